/*
 * Runs a modal dialog and carries an exception from its procedure past the system's code to the
 * caller of Run.
 */
#include "platform/win32/modal_dialog.h"

#include <utility>

#include "platform/win32/module_context.h"

namespace tarnix::platform {
namespace {

HWND ActiveTopLevelWindow() {
    HWND active = GetActiveWindow();
    if (!active) return nullptr;
    HWND top = GetAncestor(active, GA_ROOT);
    return top ? top : active;
}

}  // namespace

INT_PTR ModalDialogRun::Run(unsigned template_id, HWND owner, DLGPROC procedure, LPARAM param) {
    failure_ = nullptr;
    const INT_PTR result = DialogBoxParamA(static_cast<HINSTANCE>(ResourceModule()), MAKEINTRESOURCEA(template_id),
                                           owner ? owner : ActiveTopLevelWindow(), procedure, param);
    // The exchange empties the member before throwing, so the next run starts with none.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return result;
}

void ModalDialogRun::Fail(HWND dialog) {
    // The first exception wins; a later one raised while the dialog closes does not replace it.
    if (!failure_) failure_ = std::current_exception();
    ::EndDialog(dialog, IDCANCEL);
}

}  // namespace tarnix::platform
