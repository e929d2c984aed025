// IData: frequency text and the offset rules.
#include "frame/win32/data.h"

namespace tarnix::frame {

STDMETHODIMP CData::GetDecimalSeparator(unsigned char*) { return E_NOTIMPL; }
STDMETHODIMP CData::CalcOffsetFrequency(int, LONG, int*, LONG, LONG*) { return E_NOTIMPL; }
STDMETHODIMP CData::ConvertFrequencyToText(LONG, int, int, BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CData::FrequencyStrToLong(BSTR, LONG*) { return E_NOTIMPL; }
STDMETHODIMP CData::GetOffsetForFrequency(LONG, LONG*) { return E_NOTIMPL; }
STDMETHODIMP CData::GetARSOffset(LONG, LONG*) { return E_NOTIMPL; }
STDMETHODIMP CData::IsFrequencyInList(BSTR, LONG, LONG*) { return E_NOTIMPL; }
STDMETHODIMP CData::ConvertOffsetFrequencyToText(LONG, int, BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CData::CalcTxFrequency(LONG, LONG, int, LONG*) { return E_NOTIMPL; }

}  // namespace tarnix::frame
