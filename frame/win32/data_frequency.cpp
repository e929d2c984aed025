// IData: frequency text and the offset rules.
#include "frame/win32/bstr.h"
#include "frame/win32/data.h"
#include "frequency/frequency_text.h"
#include "frequency/offset_rules.h"
#include "platform/place.h"
#include "platform/win32/locale.h"

namespace tarnix::frame {
namespace {

// A failure of a call through the object's own interface ends the outer call with it.
void Check(HRESULT hr, platform::Place where = platform::Place::Here()) {
    if (hr == E_OUTOFMEMORY) throw platform::OutOfMemory(where);
    if (FAILED(hr)) throw platform::Failure("call through IData failed", where);
}

}  // namespace

STDMETHODIMP CData::GetDecimalSeparator(unsigned char* ret) {
    return Unguarded([&] {
        if (!ret) return E_POINTER;
        // Read afresh from the system locale on each call and kept in state_, where
        // ConvertOffsetFrequencyToText picks it up.
        state_.decimal_separator = frequency::FetchDecimalSeparator(platform::SystemLocale());
        *ret = static_cast<unsigned char>(state_.decimal_separator);
        return S_OK;
    });
}

STDMETHODIMP CData::CalcOffsetFrequency(int RadioType, LONG rf, int* shift, LONG tf, LONG* outfreq) {
    return Guarded([&] {
        if (!shift || !outfreq) return E_POINTER;
        // The rule asks for a standard offset through the object's own interface. A failure there
        // throws out of the calculation before either result is stored, so shift and outfreq keep
        // what the caller had in them.
        auto standard_offset = [this](int32_t freq) {
            LONG offset = 0;
            Check(static_cast<IData*>(this)->GetOffsetForFrequency(freq, &offset));
            return static_cast<int32_t>(offset);
        };
        const frequency::OffsetAndShift result = frequency::CalcOffsetFrequency(RadioType, rf, tf, standard_offset);
        *shift = result.shift;
        *outfreq = result.offset;
        return S_OK;
    });
}

STDMETHODIMP CData::ConvertFrequencyToText(LONG f, int places, int cDecimal, BSTR* ret) {
    return Guarded([&] {
        // The result is nulled before converting, so a throw leaves a null string and not a stale
        // pointer. A string already in ret is overwritten without being freed.
        if (!ret) return E_POINTER;
        *ret = nullptr;
        *ret = ToBstr(frequency::FrequencyText(f, places, cDecimal).view());
        return S_OK;
    });
}

STDMETHODIMP CData::FrequencyStrToLong(BSTR freq, LONG* lfreq) {
    return Guarded([&] {
        if (!lfreq) return E_POINTER;
        *lfreq = frequency::FrequencyStrToLong(ToAnsi(freq), platform::SystemLocale());
        return S_OK;
    });
}

STDMETHODIMP CData::GetOffsetForFrequency(LONG freq, LONG* offset) {
    return Guarded([&] {
        if (!offset) return E_POINTER;
        *offset = frequency::GetOffsetForFrequency(freq);
        return S_OK;
    });
}

STDMETHODIMP CData::GetARSOffset(LONG freq, LONG* offset) {
    return Guarded([&] {
        if (!offset) return E_POINTER;
        *offset = frequency::GetARSOffset(freq);
        return S_OK;
    });
}

STDMETHODIMP CData::IsFrequencyInList(BSTR bstrList, LONG f, LONG* ret) {
    return Guarded([&] {
        if (!ret) return E_POINTER;
        *ret = -1;
        // Items are parsed by the same method a caller would use, hence the trip back from ANSI to
        // a BSTR. If one fails, the exception leaves ret at the -1 set above.
        auto read = [this](std::string_view item) {
            Bstr text(ToBstr(item));
            LONG value = 0;
            Check(static_cast<IData*>(this)->FrequencyStrToLong(text.get(), &value));
            return static_cast<int32_t>(value);
        };
        *ret = frequency::IsFrequencyInList(ToAnsi(bstrList), f, read);
        return S_OK;
    });
}

STDMETHODIMP CData::ConvertOffsetFrequencyToText(LONG of, int places, BSTR* ret) {
    return Guarded([&] {
        if (!ret) return E_POINTER;
        *ret = nullptr;
        // Calling this also refreshes state_.decimal_separator, since GetDecimalSeparator stores
        // what it finds before returning it.
        auto fetch = [this] {
            unsigned char decimal = 0;
            Check(static_cast<IData*>(this)->GetDecimalSeparator(&decimal));
            return static_cast<char>(decimal);
        };
        *ret = ToBstr(frequency::ConvertOffsetFrequencyToText(of, places, state_.decimal_separator, fetch));
        return S_OK;
    });
}

// The offset precedes the shift here, while CalcOffsetFrequency lists shift ahead of outfreq. Both
// are integers, so swapped arguments still compile.
STDMETHODIMP CData::CalcTxFrequency(LONG rf, LONG of, int shift, LONG* tf) {
    return Guarded([&] {
        if (!tf) return E_POINTER;
        *tf = frequency::CalcTxFrequency(rf, of, shift);
        return S_OK;
    });
}

}  // namespace tarnix::frame
