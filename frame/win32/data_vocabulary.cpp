// IData: the channel-field vocabulary.
#include "frame/win32/data.h"

namespace tarnix::frame {

STDMETHODIMP CData::TranslateKey(BSTR, int, int*) { return E_NOTIMPL; }
STDMETHODIMP CData::get_Counter(short*) { return E_NOTIMPL; }
STDMETHODIMP CData::put_Counter(short) { return E_NOTIMPL; }
STDMETHODIMP CData::TranslateValue(int, int, BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CData::GetStringList(SAFEARRAY**, int, BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CData::GetHeader(int, BSTR*) { return E_NOTIMPL; }

}  // namespace tarnix::frame
