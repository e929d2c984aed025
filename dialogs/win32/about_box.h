// CAboutBox: the library's About dialog (template 102), with its two link labels.
#pragma once
#include <windows.h>

#include <string>

#include "dialogs/win32/dialog.h"
#include "dialogs/win32/static_link.h"
#include "dialogs/win32/window.h"

namespace tarnix::dialogs {

class CAboutBox : public Dialog {
public:
    CAboutBox();

    // Shows the title and version lines of `version` ("title|version") and the copyright
    // line; returns when the dialog closes, with its result.
    virtual INT_PTR ShowAbout(const std::string& version, const std::string& copyright);

    std::string m_copyrightText;
    std::string m_titleText;
    std::string m_versionText;
    CStaticLink m_webLink;
    CStaticLink m_mailLink;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    BOOL OnInitDialog() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    PlainTextStatic hostTexts_[3];  // controls 205, 206 and 207
};

}  // namespace tarnix::dialogs
