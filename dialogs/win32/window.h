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

// A static control that shows the host's or the user's text as written (SS_NOPREFIX): an "&"
// in it is no shortcut. It also tells the dialog manager that it is no static with a
// shortcut to look for, since a dialog manager that ignores SS_NOPREFIX would otherwise
// take the character after an "&" of the host's (a space, say) away from the focused button.
class PlainTextStatic final : public SubclassedWindow {
protected:
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

}  // namespace tarnix::dialogs
