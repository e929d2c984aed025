// IData: the channel-field vocabulary.
#include <span>

#include "frame/text_conversion.h"
#include "frame/win32/bstr.h"
#include "frame/win32/data.h"
#include "platform/win32/code_page.h"
#include "platform/win32/resources.h"
#include "vocabulary/heading_cache.h"
#include "vocabulary/translation.h"

namespace tarnix::frame {
namespace {

// A one-dimensional array of 16-bit integers; anything else holds no codes to read.
// Arrays made without a recorded element type (as some hosts make their fixed arrays)
// count by their element size; the codes are read as unsigned either way.
bool HoldsCodes(SAFEARRAY* array) {
    if (!array || SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != sizeof(short)) return false;
    VARTYPE type = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &type))) return true;
    return type == VT_I2 || type == VT_UI2;
}

// The heading as the caller receives it: the ANSI text back in wide characters.
std::u16string Widened(const std::string& text) { return AnsiToWide(platform::SystemCodePage(), text); }

// One per loaded library: the guard makes the library's own string table current.
vocabulary::HeadingCache<std::u16string, &Widened> g_headings;

}  // namespace

STDMETHODIMP CData::TranslateKey(BSTR src, int KeyString, int* ret) {
    return Guarded([&] {
        if (!ret) return E_POINTER;
        *ret = -1;
        *ret = vocabulary::TranslateKey(vocabulary::SharedMaps(), ToAnsi(src), KeyString);
        return S_OK;
    });
}

STDMETHODIMP CData::get_Counter(short* pVal) {
    return Unguarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = vocabulary::GetCounter(state_);
        return S_OK;
    });
}

STDMETHODIMP CData::put_Counter(short newVal) {
    return Unguarded([&] {
        vocabulary::SetCounter(state_, newVal);
        return S_OK;
    });
}

STDMETHODIMP CData::TranslateValue(int value, int ValueType, BSTR* ret) {
    return Guarded([&] {
        if (!ret) return E_POINTER;
        auto text = vocabulary::TranslateValue(vocabulary::SharedMaps(), value, ValueType);
        if (!text) return S_OK;  // no table: the caller's string stays
        // The new string first, so that running out of memory leaves the caller's string.
        BSTR replacement = ToBstr(*text);
        SysFreeString(*ret);
        *ret = replacement;
        return S_OK;
    });
}

STDMETHODIMP CData::GetStringList(SAFEARRAY** ai, int ValueType, BSTR* retStringList) {
    return Guarded([&] {
        if (!retStringList) return E_POINTER;
        *retStringList = nullptr;
        // A missing array, or one that is not a list of 16-bit codes, gives empty text.
        // Elements are read from the lower bound to the upper bound, whatever the lower bound.
        std::string list;
        SAFEARRAY* array = ai ? *ai : nullptr;
        if (HoldsCodes(array)) {
            ArrayLock lock(SUCCEEDED(SafeArrayLock(array)) ? array : nullptr);
            const ULONG count = array->rgsabound[0].cElements;
            if (lock && count > 0 && array->pvData) {
                std::span<const int16_t> codes(static_cast<const int16_t*>(array->pvData), count);
                list = vocabulary::GetStringList(vocabulary::SharedMaps(), codes, ValueType);
            }
        }
        *retStringList = ToBstr(list);
        return S_OK;
    });
}

STDMETHODIMP CData::GetHeader(int ColumnNdx, BSTR* retStr) {
    return Guarded([&] {
        if (!retStr) return E_POINTER;
        *retStr = nullptr;
        const std::u16string& heading = g_headings.Get(platform::SystemResources(), ColumnNdx);
        *retStr =
            SysAllocStringLen(reinterpret_cast<const OLECHAR*>(heading.data()), static_cast<UINT>(heading.size()));
        return *retStr ? S_OK : E_OUTOFMEMORY;
    });
}

}  // namespace tarnix::frame
