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

// The owner a dialog is given: the host's window, or the active one when the host gives none
// or a handle that is not (or no longer) a window, with which the dialog would not show at all.
HWND OwnerFor(HWND given) { return given && IsWindow(given) ? given : ActiveTopLevelWindow(); }

RECT WorkAreaOf(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT area{};
    if (GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return monitor.rcWork;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// The start that keeps [start, start + size) inside [low, high) where it fits, else at low.
LONG Inside(LONG start, LONG size, LONG low, LONG high) {
    if (start + size > high) start = high - size;
    return start < low ? low : start;
}

}  // namespace

void PlaceInitialisedDialog(HWND dialog, const RECT& before) {
    RECT now{};
    if (!GetWindowRect(dialog, &now) || !EqualRect(&now, &before)) return;
    HWND owner = GetWindow(dialog, GW_OWNER);
    const RECT area = WorkAreaOf(owner ? owner : dialog);
    RECT centre_on = area;
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &centre_on);
    const LONG width = now.right - now.left, height = now.bottom - now.top;
    const LONG x = centre_on.left + (centre_on.right - centre_on.left - width) / 2;
    const LONG y = centre_on.top + (centre_on.bottom - centre_on.top - height) / 2;
    SetWindowPos(dialog, nullptr, Inside(x, width, area.left, area.right), Inside(y, height, area.top, area.bottom), 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR ModalDialogRun::Run(unsigned template_id, HWND owner, DLGPROC procedure, LPARAM param) {
    failure_ = nullptr;
    const INT_PTR result = DialogBoxParamA(static_cast<HINSTANCE>(ResourceModule()), MAKEINTRESOURCEA(template_id),
                                           OwnerFor(owner), procedure, param);
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return result;
}

void ModalDialogRun::Fail(HWND dialog) {
    // The first exception wins; a later one raised while the dialog closes does not replace it.
    if (!failure_) failure_ = std::current_exception();
    ::EndDialog(dialog, IDCANCEL);
}

}  // namespace tarnix::platform
