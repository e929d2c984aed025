// A control of a dialog that the library takes over: its messages go to a C++ object
// first (inside the module-state guard) and on to the control's own procedure when the
// object leaves them alone. The dialog reflects some of its notifications back to it.
#pragma once
#include <windows.h>

namespace tarnix::dialogs {

class SubclassedWindow {
public:
    SubclassedWindow() = default;
    SubclassedWindow(const SubclassedWindow&) = delete;
    SubclassedWindow& operator=(const SubclassedWindow&) = delete;
    virtual ~SubclassedWindow();

    // Takes over the control `id` of `parent`; false when there is no such control or it
    // belongs to another object already.
    bool SubclassDlgItem(int id, HWND parent);
    HWND GetSafeHwnd() const { return hwnd_; }

    // The object that took over this window, if any.
    static SubclassedWindow* FromHandle(HWND window);

    // A message of the parent about this control (WM_CTLCOLORSTATIC): true when handled.
    virtual bool OnReflected(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) { return false; }

protected:
    // True when handled, with *result the answer; otherwise the control's own procedure runs.
    virtual bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) { return false; }
    // The control's own procedure.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);
    // After the window's last message; the object is free to delete itself here.
    virtual void PostNcDestroy() {}

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Detach();

    HWND hwnd_ = nullptr;
    WNDPROC original_ = nullptr;
};

}  // namespace tarnix::dialogs
