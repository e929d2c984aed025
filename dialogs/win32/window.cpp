#include "dialogs/win32/window.h"

#include "platform/win32/module_context.h"
#include "platform/trace.h"

namespace tarnix::dialogs {
namespace {
// The window property that leads from a control to its object.
constexpr char kObjectProperty[] = "Tarnix.SubclassedWindow";
}  // namespace

SubclassedWindow::~SubclassedWindow() { Detach(); }

SubclassedWindow* SubclassedWindow::FromHandle(HWND window) {
    return window ? static_cast<SubclassedWindow*>(GetPropA(window, kObjectProperty)) : nullptr;
}

bool SubclassedWindow::SubclassDlgItem(int id, HWND parent) {
    HWND control = GetDlgItem(parent, id);
    if (!control || hwnd_ || FromHandle(control)) return false;
    if (!SetPropA(control, kObjectProperty, this)) return false;
    hwnd_ = control;
    original_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassedWindow::Procedure)));
    if (!original_) {
        RemovePropA(control, kObjectProperty);
        hwnd_ = nullptr;
        return false;
    }
    return true;
}

void SubclassedWindow::Detach() {
    if (!hwnd_) return;
    SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
    RemovePropA(hwnd_, kObjectProperty);
    hwnd_ = nullptr;
}

LRESULT SubclassedWindow::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(original_, hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK SubclassedWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    platform::LibraryContextScope guard;
    SubclassedWindow* self = FromHandle(window);
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The control's own procedure sees its last message; then the object lets go, and
        // may delete itself, so nothing touches it afterwards.
        LRESULT result = self->Default(message, wParam, lParam);
        self->Detach();
        self->PostNcDestroy();
        return result;
    }
    LRESULT result = 0;
    bool handled = false;
    try {
        handled = self->ProcessMessage(message, wParam, lParam, &result);
    } catch (...) {
        platform::Trace("SubclassedWindow", "message 0x%04x: exception", message);
        handled = false;  // nothing may unwind through the system's frames
    }
    return handled ? result : self->Default(message, wParam, lParam);
}

bool PlainTextStatic::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message != WM_GETDLGCODE) return false;
    *result = Default(message, wParam, lParam) & ~static_cast<LRESULT>(DLGC_STATIC);
    return true;
}

}  // namespace tarnix::dialogs
