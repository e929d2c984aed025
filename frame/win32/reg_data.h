// CRegData: per-radio settings under the current user's registry.
#pragma once
#include "frame/win32/automation_object.h"
#include "settings/reg_data.h"
#include "tarnix_h.h"

namespace tarnix::frame {

class CCRegData final : public DualObject<ICRegData, &IID_ICRegData> {
public:
    CCRegData();

    STDMETHODIMP GetString(BSTR Radio, BSTR Setting, BSTR Default, BSTR* value) override;
    STDMETHODIMP SetString(BSTR Radio, BSTR Setting, BSTR value) override;
    STDMETHODIMP GetDWord(BSTR Radio, BSTR Setting, ULONG Default, ULONG* value) override;
    STDMETHODIMP SetDWord(BSTR Radio, BSTR Setting, ULONG value) override;
    STDMETHODIMP GetBinary(BSTR Radio, BSTR Setting, unsigned char* ByteArray, short ByteArraySize,
                           short* value) override;
    STDMETHODIMP SetBinary(BSTR Radio, BSTR Setting, unsigned char* ByteArray, short ByteArraySize,
                           short* value) override;

private:
    // Keeps the settings keys it used open; every value is read afresh.
    settings::RegData store_;
};

}  // namespace tarnix::frame
