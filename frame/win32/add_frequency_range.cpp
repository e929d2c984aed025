// IAddFrequencyRange: the add-frequency-range dialog.
#include "frame/win32/add_frequency_range.h"

namespace tarnix::frame {

STDMETHODIMP CAddFrequencyRange::SetupFrequencyRangeToAdd(LONG) { return E_NOTIMPL; }

}  // namespace tarnix::frame
