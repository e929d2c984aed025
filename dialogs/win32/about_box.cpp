#include "dialogs/win32/about_box.h"

#include "dialogs/about_text.h"
#include "platform/win32/locale.h"
#include "resources/resource.h"

namespace tarnix::dialogs {

CAboutBox::CAboutBox() : Dialog(IDD_ABOUTBOX) {}

INT_PTR CAboutBox::ShowAbout(const std::string& version, const std::string& copyright) {
    m_copyrightText = copyright;
    AboutLines lines = SplitVersionText(version, platform::SystemLocale());
    m_titleText = std::move(lines.title);
    m_versionText = std::move(lines.version);
    return DoModal();
}

void CAboutBox::DoDataExchange(DataExchange& exchange) {
    exchange.Text(IDC_ABOUT_COPYRIGHT, m_copyrightText);
    exchange.Text(IDC_ABOUT_TITLE, m_titleText);
    exchange.Text(IDC_ABOUT_VERSION, m_versionText);
}

BOOL CAboutBox::OnInitDialog() {
    Dialog::OnInitDialog();
    // With no link of their own and no string resources 208 and 209, the labels open the
    // texts the template gives them.
    m_webLink.m_link.clear();
    m_webLink.SubclassDlgItem(IDC_ABOUT_WEBLINK, GetSafeHwnd());
    m_mailLink.m_link.clear();
    m_mailLink.SubclassDlgItem(IDC_ABOUT_MAILLINK, GetSafeHwnd());
    const int host_texts[] = {IDC_ABOUT_TITLE, IDC_ABOUT_COPYRIGHT, IDC_ABOUT_VERSION};
    for (int i = 0; i < 3; ++i) hostTexts_[i].SubclassDlgItem(host_texts[i], GetSafeHwnd());
    return TRUE;  // the focus goes to the Close button, the only tab stop
}

bool CAboutBox::OnCommand(WORD id, WORD code, HWND control) {
    if (id == IDC_ABOUT_CLOSE && code == BN_CLICKED) {
        EndDialog(IDOK);
        return true;
    }
    return Dialog::OnCommand(id, code, control);
}

}  // namespace tarnix::dialogs
