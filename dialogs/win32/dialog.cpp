#include "dialogs/win32/dialog.h"

#include <utility>

#include "dialogs/win32/window.h"
#include "platform/win32/module_context.h"
#include "platform/trace.h"

namespace tarnix::dialogs {

void DataExchange::Text(int id, std::string& value) {
    HWND control = GetDlgItem(dialog_, id);
    if (!control) return;
    if (!saveAndValidate_) {
        SetWindowTextA(control, value.c_str());
        return;
    }
    // One character more than the length, for the terminator GetWindowTextA writes; the resize
    // then cuts to the count it returns. A text of 5 characters gets a buffer of 6 and ends at 5.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
    value = std::move(text);
}

INT_PTR Dialog::DoModal(HWND owner) {
    return run_.Run(template_, owner, &Dialog::Procedure, reinterpret_cast<LPARAM>(this));
}

void Dialog::EndDialog(INT_PTR result) {
    // hwnd_ is null before WM_INITDIALOG and after WM_NCDESTROY, so a call outside the window's
    // life does nothing.
    if (hwnd_) ::EndDialog(hwnd_, result);
}

void Dialog::UpdateData(bool saveAndValidate) {
    DataExchange exchange(hwnd_, saveAndValidate);
    DoDataExchange(exchange);
}

BOOL Dialog::OnInitDialog() {
    // Copies fields to controls, so what the fields hold before DoModal is what the dialog opens
    // with.
    UpdateData(false);
    return TRUE;
}

bool Dialog::OnCommand(WORD id, WORD code, HWND control) {
    if (id == IDOK) return OnOK(), true;
    if (id == IDCANCEL) return OnCancel(), true;
    return false;
}

void Dialog::OnOK() {
    // The fields must be read back before the dialog ends, while the controls still hold their
    // text.
    UpdateData(true);
    EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

bool Dialog::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
    switch (message) {
        case WM_INITDIALOG:
            *result = OnInitDialog();
            return true;
        case WM_COMMAND:
            *result = 0;
            return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        case WM_CTLCOLORSTATIC:
            // A taken-over control decides its own colours.
            if (SubclassedWindow* control = SubclassedWindow::FromHandle(reinterpret_cast<HWND>(lParam))) {
                LRESULT answer = 0;
                // A control that declines leaves the message unhandled, and the default colours
                // apply.
                if (!control->OnReflected(message, wParam, lParam, &answer)) return false;
                *result = answer;
                return true;
            }
            return false;
        default:
            return false;
    }
}

INT_PTR CALLBACK Dialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    platform::LibraryContextScope guard;
    Dialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        self->hwnd_ = window;
        SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Dialog*>(GetWindowLongPtrA(window, DWLP_USER));
    }
    if (!self) return FALSE;  // the messages before WM_INITDIALOG take the default handling

    INT_PTR result = 0;
    bool handled = false;
    try {
        RECT before{};
        if (message == WM_INITDIALOG) GetWindowRect(window, &before);
        handled = self->ProcessMessage(message, wParam, lParam, &result);
        // Every dialog of the library stands where the dialog framework would put it.
        if (message == WM_INITDIALOG) platform::PlaceInitialisedDialog(window, before);
    } catch (...) {
        platform::Trace("Dialog", "message 0x%04x: exception; the dialog ends", message);
        // Nothing may unwind through the system's frames: the dialog ends, and DoModal throws.
        self->run_.Fail(window);
        handled = true;
        result = 0;
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, DWLP_USER, 0);
        self->hwnd_ = nullptr;
    }
    if (!handled) return FALSE;
    switch (message) {
        // These answer through the procedure's return value; the rest through DWLP_MSGRESULT.
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
            return result;
        default:
            SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
            return TRUE;
    }
}

}  // namespace tarnix::dialogs
