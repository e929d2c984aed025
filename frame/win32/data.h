// Data: channel-field vocabulary, frequency text and offset rules, About box, Band Plan Editor.
#pragma once
#include "frame/win32/connection_points.h"
#include "tarnix_h.h"
#include "vocabulary/data_state.h"

namespace tarnix::frame {

class CData final : public ConnectableDualObject<IData, &IID_IData> {
public:
    CData();

    // Channel-field vocabulary (data_vocabulary.cpp).
    STDMETHODIMP TranslateKey(BSTR src, int KeyString, int* ret) override;
    STDMETHODIMP get_Counter(short* pVal) override;
    STDMETHODIMP put_Counter(short newVal) override;
    STDMETHODIMP TranslateValue(int value, int ValueType, BSTR* ret) override;
    STDMETHODIMP GetStringList(SAFEARRAY** ai, int ValueType, BSTR* retStringList) override;
    STDMETHODIMP GetHeader(int ColumnNdx, BSTR* retStr) override;

    // Frequency text and offset rules (data_frequency.cpp).
    STDMETHODIMP GetDecimalSeparator(unsigned char* ret) override;
    STDMETHODIMP CalcOffsetFrequency(int RadioType, LONG rf, int* shift, LONG tf, LONG* outfreq) override;
    STDMETHODIMP ConvertFrequencyToText(LONG f, int places, int cDecimal, BSTR* ret) override;
    STDMETHODIMP FrequencyStrToLong(BSTR freq, LONG* lfreq) override;
    STDMETHODIMP GetOffsetForFrequency(LONG freq, LONG* offset) override;
    STDMETHODIMP GetARSOffset(LONG freq, LONG* offset) override;
    STDMETHODIMP IsFrequencyInList(BSTR bstrList, LONG f, LONG* ret) override;
    STDMETHODIMP ConvertOffsetFrequencyToText(LONG of, int places, BSTR* ret) override;
    STDMETHODIMP CalcTxFrequency(LONG rf, LONG of, int shift, LONG* tf) override;

    // Dialogs (data_dialogs.cpp).
    STDMETHODIMP AboutBox(BSTR version, BSTR copyright) override;
    STDMETHODIMP ShowBandBandEditor(int EditorType) override;

private:
    vocabulary::DataState state_;  // the decimal character and Counter; the maps are shared
};

}  // namespace tarnix::frame
