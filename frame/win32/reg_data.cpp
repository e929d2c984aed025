// ICRegData: per-radio settings.
#include "frame/win32/reg_data.h"

namespace tarnix::frame {

STDMETHODIMP CCRegData::GetString(BSTR, BSTR, BSTR, BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CCRegData::SetString(BSTR, BSTR, BSTR) { return E_NOTIMPL; }
STDMETHODIMP CCRegData::GetDWord(BSTR, BSTR, ULONG, ULONG*) { return E_NOTIMPL; }
STDMETHODIMP CCRegData::SetDWord(BSTR, BSTR, ULONG) { return E_NOTIMPL; }
STDMETHODIMP CCRegData::GetBinary(BSTR, BSTR, unsigned char*, short, short*) { return E_NOTIMPL; }
STDMETHODIMP CCRegData::SetBinary(BSTR, BSTR, unsigned char*, short, short*) { return E_NOTIMPL; }

}  // namespace tarnix::frame
