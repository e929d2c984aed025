// ICRegData: per-radio settings.
#include "frame/win32/reg_data.h"

#include "frame/win32/bstr.h"
#include "platform/win32/code_page.h"
#include "platform/win32/registry.h"

namespace tarnix::frame {

CCRegData::CCRegData()
    : store_(platform::SystemRegistry(), &platform::SystemWideRegistry(), &platform::SystemCodePage()) {}

// Text from the store wins even when it is empty, because the test is on the optional and not on
// its length. With nothing stored, a null Default leaves *value null and the call still returns
// S_OK.
STDMETHODIMP CCRegData::GetString(BSTR Radio, BSTR Setting, BSTR Default, BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    return Guarded([&]() -> HRESULT {
        std::optional<settings::HostText> stored = store_.ReadText(ToHostText(Radio), ToHostText(Setting));
        if (stored) {
            *value = HostTextBstr(*stored);
        } else if (Default) {
            // The caller's own text, not its ANSI form: nothing of it is lost on the way back.
            *value = SysAllocStringLen(Default, SysStringLen(Default));
            // An empty but non-null Default yields an empty BSTR, so null here means only that the
            // allocation failed. SysStringLen reads the stored length, so zero characters inside
            // the text are copied too.
            if (!*value) return E_OUTOFMEMORY;
        }
        return S_OK;
    });
}

STDMETHODIMP CCRegData::SetString(BSTR Radio, BSTR Setting, BSTR value) {
    return Guarded([&] {
        store_.SetString(ToHostText(Radio), ToHostText(Setting), ToHostText(value));
        return S_OK;
    });
}

// Default goes into the store, which settles the result itself, whereas GetString applies its
// default here. *value is written only after the store returns.
STDMETHODIMP CCRegData::GetDWord(BSTR Radio, BSTR Setting, ULONG Default, ULONG* value) {
    if (!value) return E_POINTER;
    return Guarded([&] {
        *value = store_.GetDWord(ToHostText(Radio), ToHostText(Setting), Default);
        return S_OK;
    });
}

STDMETHODIMP CCRegData::SetDWord(BSTR Radio, BSTR Setting, ULONG value) {
    return Guarded([&] {
        store_.SetDWord(ToHostText(Radio), ToHostText(Setting), value);
        return S_OK;
    });
}

// ByteArray and the signed ByteArraySize reach the store unchanged, so a null buffer or a size of
// zero or less is dealt with there. The count starts at 0, which is what the caller reads if the
// store call does not complete.
STDMETHODIMP CCRegData::GetBinary(BSTR Radio, BSTR Setting, unsigned char* ByteArray, short ByteArraySize,
                                  short* value) {
    if (!value) return E_POINTER;
    *value = 0;
    return Guarded([&] {
        *value = store_.GetBinary(ToHostText(Radio), ToHostText(Setting), ByteArray, ByteArraySize);
        return S_OK;
    });
}

STDMETHODIMP CCRegData::SetBinary(BSTR Radio, BSTR Setting, unsigned char* ByteArray, short ByteArraySize,
                                  short* value) {
    if (!value) return E_POINTER;
    *value = 0;
    return Guarded([&] {
        *value = store_.SetBinary(ToHostText(Radio), ToHostText(Setting), ByteArray, ByteArraySize);
        return S_OK;
    });
}

}  // namespace tarnix::frame
