#include "dialogs/win32/static_link.h"

#include "platform/win32/resources.h"
#include "platform/win32/shell.h"

namespace tarnix::dialogs {

HCURSOR CStaticLink::s_hand = nullptr;

CStaticLink::CStaticLink(const char* link, bool deleteOnDestroy)
    : LinkLabel(link, deleteOnDestroy, platform::SystemShell(), platform::SystemResources()) {}

CStaticLink::~CStaticLink() {
    // The label owns only the underlined copy it made, not the control's own font.
    if (m_font) DeleteObject(m_font);
}

bool CStaticLink::OnReflected(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message != WM_CTLCOLORSTATIC) return false;
    HBRUSH brush = OnCtlColor(reinterpret_cast<HDC>(wParam));
    // No brush means that the label does not draw its own text; false leaves the colours to the
    // dialog's default handling.
    if (!brush) return false;
    *result = reinterpret_cast<LRESULT>(brush);
    return true;
}

namespace {

// While the user's high-contrast scheme is on, the fixed blue and purple are hard to read on
// its background: the label takes the scheme's own link colour, visited or not.
bool HighContrastOn() {
    HIGHCONTRASTW scheme{};
    scheme.cbSize = sizeof scheme;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof scheme, &scheme, 0) &&
           (scheme.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace

COLORREF CStaticLink::DrawnColor() const { return HighContrastOn() ? GetSysColor(COLOR_HOTLIGHT) : m_color; }

HBRUSH CStaticLink::OnCtlColor(HDC dc) {
    if (!DrawsItsOwnText(static_cast<std::uint32_t>(GetWindowLongA(GetSafeHwnd(), GWL_STYLE)))) return nullptr;
    if (!m_font) {
        // Once per label: a later change of the control's font keeps the first copy.
        HGDIOBJ base = reinterpret_cast<HGDIOBJ>(SendMessageA(GetSafeHwnd(), WM_GETFONT, 0, 0));
        if (!base) base = GetCurrentObject(dc, OBJ_FONT);  // a control without a font draws in the DC's
        LOGFONTA font{};
        if (base && GetObjectA(base, sizeof font, &font) == sizeof font) {
            font.lfUnderline = 1;
            m_font = CreateFontIndirectA(&font);
        }
    }
    if (m_font) SelectObject(dc, m_font);
    SetTextColor(dc, DrawnColor());
    SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

bool CStaticLink::OnSetCursor() {
    if (!s_hand) s_hand = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));  // IDC_HAND
    if (!s_hand) return false;  // the default cursor now, another try at the next request
    SetCursor(s_hand);
    return true;
}

// Both branches leave the rectangle in screen coordinates, which are then mapped to the parent.
// The frame lies one pixel outside the measured area, so it is drawn in the parent's DC: a text of
// 80 by 16 at the client origin gives (-1, -1, 81, 17) relative to the control.
void CStaticLink::ToggleFocusRect() {
    HWND control = GetSafeHwnd();
    HWND parent = GetParent(control);
    RECT rect{};
    if (!FocusRectHugsText(static_cast<std::uint32_t>(GetWindowLongA(control, GWL_STYLE)))) {
        GetWindowRect(control, &rect);
    } else {
        // Left-aligned text starts at the client origin: measure it in the control's own font.
        HDC dc = GetDC(control);
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
        HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
        SetRectEmpty(&rect);
        std::string text = WindowText();
        // DT_CALCRECT draws nothing; it only extends the empty rectangle to the size of the text.
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT);
        if (previous) SelectObject(dc, previous);
        ReleaseDC(control, dc);
        MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    }
    InflateRect(&rect, 1, 1);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    // Inverted pixels: the second drawing takes the rectangle away again.
    HDC dc = GetDC(parent);
    DrawFocusRect(dc, &rect);
    ReleaseDC(parent, dc);
}

bool CStaticLink::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_NCHITTEST:
            // A plain static lets the mouse through to the dialog; a link takes it.
            *result = HTCLIENT;
            return true;
        case WM_LBUTTONUP:
            Navigate();
            *result = 0;
            return true;
        case WM_SETCURSOR:
            if (!OnSetCursor()) return false;
            *result = TRUE;
            // TRUE stops further cursor handling, which would otherwise replace the hand.
            return true;
        // Asks the dialog manager to leave typed characters to this control; the WM_CHAR case
        // handles the space.
        case WM_GETDLGCODE:
            *result = DLGC_WANTCHARS;
            return true;
        case WM_CHAR:
            if (wParam != ' ') return false;
            Navigate();
            *result = 0;
            return true;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            ToggleFocusRect();
            *result = 0;
            return true;
        default:
            return false;
    }
}

void CStaticLink::PostNcDestroy() { LinkLabel::PostNcDestroy(); }

unsigned CStaticLink::ControlId() const { return static_cast<unsigned>(GetDlgCtrlID(GetSafeHwnd())); }

std::string CStaticLink::WindowText() const {
    HWND control = GetSafeHwnd();
    std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

void CStaticLink::Repaint() { InvalidateRect(GetSafeHwnd(), nullptr, TRUE); }

void CStaticLink::Beep() { MessageBeep(0); }

}  // namespace tarnix::dialogs
