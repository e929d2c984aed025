// IData: the About box and the Band Plan Editor.
#include "frame/win32/data.h"

namespace tarnix::frame {

STDMETHODIMP CData::AboutBox(BSTR, BSTR) { return E_NOTIMPL; }
STDMETHODIMP CData::ShowBandBandEditor(int) { return E_NOTIMPL; }

}  // namespace tarnix::frame
