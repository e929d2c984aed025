// A modal dialog from a template of the current resource module. An exception in the dialog's
// handling must not unwind through the system's dialog code: the procedure hands it over, the
// dialog ends, and the exception is thrown again once the dialog is gone.
#pragma once
#include <windows.h>

#include <exception>

namespace tarnix::platform {

class ModalDialogRun {
public:
    // Runs the dialog owned by `owner`; given no owner, the thread's active top-level window owns
    // it (and is disabled while it runs), as a dialog without a parent window has. The value given
    // to EndDialog, or -1 when the dialog cannot be created; rethrows what Fail() caught.
    INT_PTR Run(unsigned template_id, HWND owner, DLGPROC procedure, LPARAM param);

    // From a catch block of the dialog's procedure: keeps the exception and ends the dialog.
    void Fail(HWND dialog);

private:
    std::exception_ptr failure_;
};

// Where a dialog stands once it has initialised, as the dialog framework places it: centred
// on its owner, or on the work area when it has none (or the owner is hidden or minimised),
// and kept inside the work area of the owner's monitor. A dialog whose window rectangle is
// no longer `before` moved itself while it initialised and stays where it put itself.
void PlaceInitialisedDialog(HWND dialog, const RECT& before);

}  // namespace tarnix::platform
