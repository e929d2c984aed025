// IAddFrequencyRange: the add-frequency-range dialog, owned by the host's window. The
// dialog hands nothing back and no event is raised.
#include "frame/win32/add_frequency_range.h"

#include "dialogs/win32/grid_dialogs.h"

namespace tarnix::frame {

STDMETHODIMP CAddFrequencyRange::SetupFrequencyRangeToAdd(LONG hWnd) {
    return GuardedHolding([&] {
        // A window handle travels as 32 bits; widening sign-extends, as handles are.
        HWND owner = reinterpret_cast<HWND>(static_cast<LONG_PTR>(hWnd));
        dialogs::CAddFrequencyRangeDlg dialog;
        dialog.DoModal(owner);
        return S_OK;
    });
}

}  // namespace tarnix::frame
