// AddFrequencyRange: shows the add-frequency-range dialog.
#pragma once
#include "frame/win32/connection_points.h"
#include "tarnix_h.h"

namespace tarnix::frame {

class CAddFrequencyRange final : public ConnectableDualObject<IAddFrequencyRange, &IID_IAddFrequencyRange> {
public:
    STDMETHODIMP SetupFrequencyRangeToAdd(LONG hWnd) override;
};

}  // namespace tarnix::frame
