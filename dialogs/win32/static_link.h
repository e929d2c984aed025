// CStaticLink: a static text control of a dialog turned into a link. It draws its text
// underlined in the link colour, shows the hand cursor, and opens its target on a click
// or on a space typed while it has the focus.
#pragma once
#include <windows.h>

#include "dialogs/link_label.h"
#include "dialogs/win32/window.h"

namespace tarnix::dialogs {

class CStaticLink : public LinkLabel, public SubclassedWindow {
public:
    explicit CStaticLink(const char* link = nullptr, bool deleteOnDestroy = false);
    ~CStaticLink() override;

    bool OnReflected(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    HFONT m_font = nullptr;  // the underlined copy of the control's font, made at the first drawing

protected:
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PostNcDestroy() override;

    unsigned ControlId() const override;
    std::string WindowText() const override;
    void Repaint() override;
    void Beep() override;

private:
    HBRUSH OnCtlColor(HDC dc);
    // m_color, or the scheme's link colour while high contrast is on.
    COLORREF DrawnColor() const;
    bool OnSetCursor();
    void ToggleFocusRect();

    static HCURSOR s_hand;  // loaded at the first need, kept for the life of the process
};

}  // namespace tarnix::dialogs
