#include "frame/win32/dispatch.h"

#include <climits>
#include <span>
#include <vector>

namespace tarnix::frame {
namespace {

constexpr int kMaxParameters = 6;

// Where a method leaves its return value before it becomes the caller's VARIANT.
union ReturnValue {
    int integer;
    LONG i4;
    SHORT i2;
    ULONG ui4;
    BYTE ui1;
    BSTR bstr;
};

// The in-arguments in declaration order (DISPPARAMS holds them last first).
using Arguments = const VARIANTARG* const*;
using Call = HRESULT (*)(IDispatch* self, Arguments in, ReturnValue* out);

struct Member {
    const wchar_t* name;
    DISPID id;
    INVOKEKIND kind;
    // Every parameter's name, the return value's included, as named arguments find them.
    const wchar_t* parameters[kMaxParameters];
    // The fast path: the in-parameters' types and the return value's VARIANT type
    // (VT_EMPTY for none). Without a call the member always goes to the type library.
    VARTYPE in[kMaxParameters];
    VARTYPE returns;
    Call call;
    // A byte buffer and the parameter that counts its bytes.
    int buffer = -1;
    int count = -1;
    VARTYPE count_type = VT_EMPTY;
};

template <class Interface>
Interface* As(IDispatch* self) {
    return static_cast<Interface*>(self);
}

// An argument as the method's parameter takes it: of the declared type, or a narrower
// integer that widens to it without loss (a script's small literals are 16-bit). The
// type library's own coercion gives these the same value; anything else is left to it.
bool Widened(VARTYPE declared, const VARIANTARG& given, VARIANTARG* out) {
    V_VT(out) = declared;
    switch (declared) {
        case VT_INT:
        case VT_I4:
            switch (V_VT(&given)) {
                case VT_I4:
                case VT_INT:
                    return V_I4(out) = V_I4(&given), true;
                case VT_I2:
                    return V_I4(out) = V_I2(&given), true;
                case VT_UI1:
                    return V_I4(out) = V_UI1(&given), true;
                default:
                    return false;
            }
        case VT_I2:
            if (V_VT(&given) == VT_I2) return V_I2(out) = V_I2(&given), true;
            if (V_VT(&given) == VT_UI1) return V_I2(out) = V_UI1(&given), true;
            return false;
        case VT_UI4:
            switch (V_VT(&given)) {
                case VT_UI4:
                case VT_UINT:
                    return V_UI4(out) = V_UI4(&given), true;
                case VT_UI1:
                    return V_UI4(out) = V_UI1(&given), true;
                default:
                    return false;
            }
        case VT_UI1:
            if (V_VT(&given) == VT_UI1) return V_UI1(out) = V_UI1(&given), true;
            return false;
        case VT_BSTR:  // the caller's string, only read
            if (V_VT(&given) == VT_BSTR) return V_BSTR(out) = V_BSTR(&given), true;
            return false;
        default:
            return false;
    }
}

// The member table of each interface, in the type library's order of members: a name
// belongs to the first member that has it.
const Member kData[] = {
    {L"TranslateKey",
     1,
     INVOKE_FUNC,
     {L"src", L"KeyString", L"ret"},
     {VT_BSTR, VT_INT},
     VT_I4,
     [](IDispatch* s, Arguments a, ReturnValue* r) {
         return As<IData>(s)->TranslateKey(V_BSTR(a[0]), V_INT(a[1]), &r->integer);
     }},
    {L"AboutBox",
     2,
     INVOKE_FUNC,
     {L"version", L"copyright"},
     {VT_BSTR, VT_BSTR},
     VT_EMPTY,
     [](IDispatch* s, Arguments a, ReturnValue*) { return As<IData>(s)->AboutBox(V_BSTR(a[0]), V_BSTR(a[1])); }},
    {L"Counter",
     3,
     INVOKE_PROPERTYGET,
     {L"pVal"},
     {},
     VT_I2,
     [](IDispatch* s, Arguments, ReturnValue* r) { return As<IData>(s)->get_Counter(&r->i2); }},
    {L"Counter", 3, INVOKE_PROPERTYPUT, {L"newVal"}, {}, VT_EMPTY, nullptr},
    {L"TranslateValue", 4, INVOKE_FUNC, {L"value", L"ValueType", L"ret"}, {}, VT_EMPTY, nullptr},
    {L"GetStringList", 5, INVOKE_FUNC, {L"ai", L"ValueType", L"retStringList"}, {}, VT_EMPTY, nullptr},
    {L"GetDecimalSeparator",
     6,
     INVOKE_FUNC,
     {L"ret"},
     {},
     VT_UI1,
     [](IDispatch* s, Arguments, ReturnValue* r) { return As<IData>(s)->GetDecimalSeparator(&r->ui1); }},
    {L"CalcOffsetFrequency", 7, INVOKE_FUNC, {L"RadioType", L"rf", L"shift", L"tf", L"outfreq"}, {}, VT_EMPTY, nullptr},
    {L"GetHeader",
     8,
     INVOKE_FUNC,
     {L"ColumnNdx", L"retStr"},
     {VT_INT},
     VT_BSTR,
     [](IDispatch* s, Arguments a, ReturnValue* r) { return As<IData>(s)->GetHeader(V_INT(a[0]), &r->bstr); }},
    {L"ConvertFrequencyToText",
     9,
     INVOKE_FUNC,
     {L"f", L"places", L"cDecimal", L"ret"},
     {VT_I4, VT_INT, VT_INT},
     VT_BSTR,
     [](IDispatch* s, Arguments a, ReturnValue* r) {
         return As<IData>(s)->ConvertFrequencyToText(V_I4(a[0]), V_INT(a[1]), V_INT(a[2]), &r->bstr);
     }},
    {L"FrequencyStrToLong",
     10,
     INVOKE_FUNC,
     {L"freq", L"lfreq"},
     {VT_BSTR},
     VT_I4,
     [](IDispatch* s, Arguments a, ReturnValue* r) { return As<IData>(s)->FrequencyStrToLong(V_BSTR(a[0]), &r->i4); }},
    {L"GetOffsetForFrequency",
     11,
     INVOKE_FUNC,
     {L"freq", L"offset"},
     {VT_I4},
     VT_I4,
     [](IDispatch* s, Arguments a, ReturnValue* r) { return As<IData>(s)->GetOffsetForFrequency(V_I4(a[0]), &r->i4); }},
    {L"GetARSOffset",
     12,
     INVOKE_FUNC,
     {L"freq", L"offset"},
     {VT_I4},
     VT_I4,
     [](IDispatch* s, Arguments a, ReturnValue* r) { return As<IData>(s)->GetARSOffset(V_I4(a[0]), &r->i4); }},
    {L"IsFrequencyInList",
     13,
     INVOKE_FUNC,
     {L"bstrList", L"f", L"ret"},
     {VT_BSTR, VT_I4},
     VT_I4,
     [](IDispatch* s, Arguments a, ReturnValue* r) {
         return As<IData>(s)->IsFrequencyInList(V_BSTR(a[0]), V_I4(a[1]), &r->i4);
     }},
    {L"ConvertOffsetFrequencyToText",
     14,
     INVOKE_FUNC,
     {L"of", L"places", L"ret"},
     {VT_I4, VT_INT},
     VT_BSTR,
     [](IDispatch* s, Arguments a, ReturnValue* r) {
         return As<IData>(s)->ConvertOffsetFrequencyToText(V_I4(a[0]), V_INT(a[1]), &r->bstr);
     }},
    {L"CalcTxFrequency",
     15,
     INVOKE_FUNC,
     {L"rf", L"of", L"shift", L"tf"},
     {VT_I4, VT_I4, VT_INT},
     VT_I4,
     [](IDispatch* s, Arguments a, ReturnValue* r) {
         return As<IData>(s)->CalcTxFrequency(V_I4(a[0]), V_I4(a[1]), V_INT(a[2]), &r->i4);
     }},
    {L"ShowBandBandEditor",
     16,
     INVOKE_FUNC,
     {L"EditorType"},
     {VT_INT},
     VT_EMPTY,
     [](IDispatch* s, Arguments a, ReturnValue*) { return As<IData>(s)->ShowBandBandEditor(V_INT(a[0])); }},
};

const Member kSerialPort[] = {
    {L"SetupPort",
     1,
     INVOKE_FUNC,
     {L"sRegistrySetting", L"port"},
     {VT_BSTR},
     VT_I4,
     [](IDispatch* s, Arguments a, ReturnValue* r) {
         return As<ISerialPort>(s)->SetupPort(V_BSTR(a[0]), &r->integer);
     }},
    {L"GetSelectedComPort",
     2,
     INVOKE_FUNC,
     {L"sRegistrySetting", L"port"},
     {VT_BSTR},
     VT_I4,
     [](IDispatch* s, Arguments a, ReturnValue* r) {
         return As<ISerialPort>(s)->GetSelectedComPort(V_BSTR(a[0]), &r->integer);
     }},
    {L"WriteCommBytes",
     3,
     INVOKE_FUNC,
     {L"lpvBuf", L"cbWrite", L"DelayMilliSec", L"ret"},
     {},
     VT_EMPTY,
     nullptr,
     0,
     1,
     VT_INT},
    {L"WriteCommBytesEx",
     4,
     INVOKE_FUNC,
     {L"lpvBuf", L"cbWrite", L"DelayMilliSec", L"ret"},
     {},
     VT_EMPTY,
     nullptr,
     0,
     1,
     VT_INT},
    {L"FindComPorts",
     5,
     INVOKE_FUNC,
     {L"port", L"retport"},
     {VT_INT},
     VT_I4,
     [](IDispatch* s, Arguments a, ReturnValue* r) {
         return As<ISerialPort>(s)->FindComPorts(V_INT(a[0]), &r->integer);
     }},
    {L"ClosePort",
     6,
     INVOKE_FUNC,
     {},
     {},
     VT_EMPTY,
     [](IDispatch* s, Arguments, ReturnValue*) { return As<ISerialPort>(s)->ClosePort(); }},
    {L"GetCommError",
     7,
     INVOKE_FUNC,
     {L"err"},
     {},
     VT_I4,
     [](IDispatch* s, Arguments, ReturnValue* r) { return As<ISerialPort>(s)->GetCommError(&r->integer); }},
    {L"GetPortNum",
     8,
     INVOKE_FUNC,
     {L"port"},
     {},
     VT_I4,
     [](IDispatch* s, Arguments, ReturnValue* r) { return As<ISerialPort>(s)->GetPortNum(&r->integer); }},
    {L"SetPortNum",
     9,
     INVOKE_FUNC,
     {L"port"},
     {VT_INT},
     VT_EMPTY,
     [](IDispatch* s, Arguments a, ReturnValue*) { return As<ISerialPort>(s)->SetPortNum(V_INT(a[0])); }},
    {L"OpenPort",
     10,
     INVOKE_FUNC,
     {L"hWnd", L"BaudRate", L"Parity", L"ByteSize", L"StopBits", L"bOpen"},
     {},
     VT_EMPTY,
     nullptr},
    {L"Open", 11, INVOKE_FUNC, {L"hWnd", L"bOpen"}, {}, VT_EMPTY, nullptr},
    {L"ReadComm", 12, INVOKE_FUNC, {L"lpvBuf", L"cbRead", L"ret"}, {}, VT_EMPTY, nullptr, 0, 1, VT_INT},
    {L"WriteComm", 13, INVOKE_FUNC, {L"lpvBuf", L"cbWrite", L"ret"}, {}, VT_EMPTY, nullptr, 0, 1, VT_INT},
    {L"PurgeComm",
     14,
     INVOKE_FUNC,
     {},
     {},
     VT_EMPTY,
     [](IDispatch* s, Arguments, ReturnValue*) { return As<ISerialPort>(s)->PurgeComm(); }},
    {L"WriteCommByte",
     15,
     INVOKE_FUNC,
     {L"b", L"ret"},
     {VT_UI1},
     VT_I4,
     [](IDispatch* s, Arguments a, ReturnValue* r) {
         return As<ISerialPort>(s)->WriteCommByte(V_UI1(a[0]), &r->integer);
     }},
    {L"ReadCommByte",
     16,
     INVOKE_FUNC,
     {L"ret"},
     {},
     VT_UI1,
     [](IDispatch* s, Arguments, ReturnValue* r) { return As<ISerialPort>(s)->ReadCommByte(&r->ui1); }},
    {L"ValidateIsVarnokCable", 17, INVOKE_FUNC, {L"hWnd", L"bRet"}, {}, VT_EMPTY, nullptr},
};

const Member kRegData[] = {
    {L"GetString",
     1,
     INVOKE_FUNC,
     {L"Radio", L"Setting", L"Default", L"value"},
     {VT_BSTR, VT_BSTR, VT_BSTR},
     VT_BSTR,
     [](IDispatch* s, Arguments a, ReturnValue* r) {
         return As<ICRegData>(s)->GetString(V_BSTR(a[0]), V_BSTR(a[1]), V_BSTR(a[2]), &r->bstr);
     }},
    {L"SetString",
     2,
     INVOKE_FUNC,
     {L"Radio", L"Setting", L"value"},
     {VT_BSTR, VT_BSTR, VT_BSTR},
     VT_EMPTY,
     [](IDispatch* s, Arguments a, ReturnValue*) {
         return As<ICRegData>(s)->SetString(V_BSTR(a[0]), V_BSTR(a[1]), V_BSTR(a[2]));
     }},
    {L"GetDWord",
     3,
     INVOKE_FUNC,
     {L"Radio", L"Setting", L"Default", L"value"},
     {VT_BSTR, VT_BSTR, VT_UI4},
     VT_UI4,
     [](IDispatch* s, Arguments a, ReturnValue* r) {
         return As<ICRegData>(s)->GetDWord(V_BSTR(a[0]), V_BSTR(a[1]), V_UI4(a[2]), &r->ui4);
     }},
    {L"SetDWord",
     4,
     INVOKE_FUNC,
     {L"Radio", L"Setting", L"value"},
     {VT_BSTR, VT_BSTR, VT_UI4},
     VT_EMPTY,
     [](IDispatch* s, Arguments a, ReturnValue*) {
         return As<ICRegData>(s)->SetDWord(V_BSTR(a[0]), V_BSTR(a[1]), V_UI4(a[2]));
     }},
    {L"GetBinary",
     5,
     INVOKE_FUNC,
     {L"Radio", L"Setting", L"ByteArray", L"ByteArraySize", L"value"},
     {},
     VT_EMPTY,
     nullptr,
     2,
     3,
     VT_I2},
    {L"SetBinary",
     6,
     INVOKE_FUNC,
     {L"Radio", L"Setting", L"ByteArray", L"ByteArraySize", L"value"},
     {},
     VT_EMPTY,
     nullptr,
     2,
     3,
     VT_I2},
};

// Its one parameter has no direction: left to the type library.
const Member kAddFrequencyRange[] = {
    {L"SetupFrequencyRangeToAdd", 1, INVOKE_FUNC, {L"hWnd"}, {}, VT_EMPTY, nullptr},
};

std::span<const Member> MembersOf(Described which) {
    switch (which) {
        case Described::Data:
            return kData;
        case Described::SerialPort:
            return kSerialPort;
        case Described::RegData:
            return kRegData;
        default:
            return kAddFrequencyRange;
    }
}

// Letters, digits and underscores compare without regard to case; a name with any other
// character is compared the way the runtime compares names, which folds and ignores more.
bool SameName(const wchar_t* ours, const wchar_t* theirs) {
    if (!theirs) return false;
    for (const wchar_t *a = ours, *b = theirs;; ++a, ++b) {
        wchar_t c = *b;
        const bool plain =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
        if (!plain && c != 0) return lstrcmpiW(ours, theirs) == 0;
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
        wchar_t d = *a;
        if (d >= L'a' && d <= L'z') d = static_cast<wchar_t>(d - L'a' + L'A');
        if (c != d) return false;
        if (c == 0) return true;
    }
}

int ParameterCount(const Member& member) {
    int n = 0;
    while (n < kMaxParameters && member.parameters[n]) ++n;
    return n;
}

int InCount(const Member& member) {
    int n = 0;
    while (n < kMaxParameters && member.in[n] != VT_EMPTY) ++n;
    return n;
}

// The member an Invoke of this identifier and these flags reaches: the first of the
// identifier whose kind the flags name.
const Member* Selected(std::span<const Member> members, DISPID id, WORD flags) {
    for (const Member& member : members)
        if (member.id == id && (member.kind & flags)) return &member;
    return nullptr;
}

// The argument of a parameter, positional or named; null when the caller gave none.
VARIANTARG* ArgumentOf(const DISPPARAMS& params, int parameter) {
    if (!params.rgvarg || params.cNamedArgs > params.cArgs || (params.cNamedArgs && !params.rgdispidNamedArgs))
        return nullptr;
    const UINT positional = params.cArgs - params.cNamedArgs;
    if (static_cast<UINT>(parameter) < positional) return &params.rgvarg[params.cArgs - 1 - parameter];
    for (UINT k = 0; k < params.cNamedArgs; ++k)
        if (params.rgdispidNamedArgs[k] == parameter) return &params.rgvarg[k];
    return nullptr;
}

HRESULT InvokeDirectly(const Member& member, IDispatch* self, const VARIANTARG* in, VARIANT* result,
                       EXCEPINFO* exception) {
    const VARIANTARG* arguments[kMaxParameters] = {};
    for (int k = 0; k < kMaxParameters; ++k) arguments[k] = &in[k];
    ReturnValue value{};
    const HRESULT hr = member.call(self, arguments, &value);
    if (member.returns != VT_EMPTY) {
        if (result) {
            V_VT(result) = member.returns;
            switch (member.returns) {
                case VT_BSTR:
                    V_BSTR(result) = value.bstr;
                    break;
                case VT_I2:
                    V_I2(result) = value.i2;
                    break;
                case VT_UI1:
                    V_UI1(result) = value.ui1;
                    break;
                case VT_UI4:
                    V_UI4(result) = value.ui4;
                    break;
                default:
                    V_I4(result) = value.i4;
                    break;
            }
        } else if (member.returns == VT_BSTR) {
            SysFreeString(value.bstr);
        }
    }
    // A failed method is an exception to a late-bound caller, as the type library reports it.
    if (FAILED(hr)) {
        if (exception) exception->scode = hr;
        return DISP_E_EXCEPTION;
    }
    return S_OK;
}

// Whether the call can go straight to the method: flags that name no more than a call or a
// read, no named arguments, and every argument given as the parameter takes it (in[]).
bool Direct(const Member& member, WORD flags, const DISPPARAMS* params, VARIANTARG* in) {
    if (!member.call || !params || params->cNamedArgs != 0 || (params->cArgs && !params->rgvarg)) return false;
    if (flags & ~(DISPATCH_METHOD | DISPATCH_PROPERTYGET)) return false;
    const int count = InCount(member);
    if (params->cArgs != static_cast<UINT>(count)) return false;
    for (int k = 0; k < count; ++k)
        if (!Widened(member.in[k], params->rgvarg[params->cArgs - 1 - k], &in[k])) return false;
    return true;
}

// Keeps an array's data in place while a call reads or fills it.
class ArrayData {
public:
    ArrayData() = default;
    ArrayData(const ArrayData&) = delete;
    ArrayData& operator=(const ArrayData&) = delete;
    ~ArrayData() {
        if (array_) SafeArrayUnaccessData(array_);
    }
    // The bytes of an array of one-byte elements, and how many there are.
    bool Open(SAFEARRAY* array, unsigned char** data, LONG* count) {
        if (!array || SafeArrayGetElemsize(array) != 1) return false;
        void* bytes = nullptr;
        if (FAILED(SafeArrayAccessData(array, &bytes))) return false;
        array_ = array;
        unsigned long long elements = 1;
        for (USHORT d = 0; d < array->cDims; ++d) {
            elements *= array->rgsabound[d].cElements;
            if (elements > LONG_MAX) elements = LONG_MAX;
        }
        *data = static_cast<unsigned char*>(bytes);
        *count = array->cDims ? static_cast<LONG>(elements) : 0;
        return true;
    }

private:
    SAFEARRAY* array_ = nullptr;
};

// A byte buffer's parameter is a plain pointer, so the type library hands the method the
// caller's one byte (VT_UI1|VT_BYREF) or a byte of its own for any value it can turn into
// one: the count is held to 1. A byte array (VT_ARRAY|VT_UI1, also by reference or in a
// referenced variant) goes in as its data, with its own length as the bound.
HRESULT InvokeWithBoundedBuffer(const Member& member, ITypeInfo* info, IDispatch* self, DISPID id, WORD flags,
                                const DISPPARAMS& params, VARIANT* result, EXCEPINFO* exception, UINT* arg_error) {
    std::vector<VARIANTARG> arguments(params.rgvarg, params.rgvarg + params.cArgs);  // the caller's, not copied deeply
    DISPPARAMS bounded = params;
    bounded.rgvarg = arguments.data();
    ArrayData array_data;
    LONG bound = 1;
    if (VARIANTARG* buffer = ArgumentOf(bounded, member.buffer)) {
        const VARIANTARG* held = buffer;
        if (V_VT(held) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(held)) held = V_VARIANTREF(held);
        SAFEARRAY* array = nullptr;
        bool is_array = true;
        if (V_VT(held) == (VT_ARRAY | VT_UI1))
            array = V_ARRAY(held);
        else if (V_VT(held) == (VT_ARRAY | VT_UI1 | VT_BYREF))
            array = V_ARRAYREF(held) ? *V_ARRAYREF(held) : nullptr;
        else
            is_array = false;
        if (is_array) {
            unsigned char* data = nullptr;
            bound = 0;
            if (!array_data.Open(array, &data, &bound)) data = nullptr, bound = 0;
            V_VT(buffer) = VT_UI1 | VT_BYREF;
            V_UI1REF(buffer) = data;
        }
    }
    if (VARIANTARG* count = ArgumentOf(bounded, member.count)) {
        // A count the type library would refuse is left for it to refuse.
        VARIANT value;
        VariantInit(&value);
        const VARTYPE type = member.count_type == VT_I2 ? VT_I2 : VT_I4;
        if (SUCCEEDED(VariantChangeType(&value, count, 0, type))) {
            const LONG given = type == VT_I2 ? V_I2(&value) : V_I4(&value);
            if (given > bound) {
                V_VT(count) = type;
                if (type == VT_I2)
                    V_I2(count) = static_cast<SHORT>(bound);
                else
                    V_I4(count) = bound;
            }
        }
    }
    return info->Invoke(self, id, flags, &bounded, result, exception, arg_error);
}

}  // namespace

HRESULT DispatchNames(Described which, LPOLESTR* names, UINT count, DISPID* ids) {
    ITypeInfo* info = nullptr;
    HRESULT hr = Module::Instance().TypeInfo(which, &info);  // late binding needs the registered library
    if (FAILED(hr)) return hr;
    if (count == 0) return S_OK;
    if (!names || !ids) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (!names[0]) return DISP_E_UNKNOWNNAME;
    for (const Member& member : MembersOf(which)) {
        if (!SameName(member.name, names[0])) continue;
        ids[0] = member.id;
        // The remaining names are parameters of that member, numbered in declaration order.
        const int parameters = ParameterCount(member);
        hr = S_OK;
        for (UINT i = 1; i < count; ++i) {
            int p = 0;
            while (p < parameters && !SameName(member.parameters[p], names[i])) ++p;
            if (p < parameters)
                ids[i] = p;
            else
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    // Not a member of the interface itself: the type library also searches the interfaces it
    // derives from, and sets the identifiers of names it does not know as it sees fit.
    return info->GetIDsOfNames(names, count, ids);
}

HRESULT DispatchInvoke(Described which, IDispatch* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* exception, UINT* arg_error) {
    ITypeInfo* info = nullptr;
    HRESULT hr = Module::Instance().TypeInfo(which, &info);
    if (FAILED(hr)) return hr;
    if (const Member* member = Selected(MembersOf(which), id, flags)) {
        VARIANTARG in[kMaxParameters] = {};
        if (Direct(*member, flags, params, in)) return InvokeDirectly(*member, self, in, result, exception);
        if (member->buffer >= 0 && params && (params->rgvarg || params->cArgs == 0))
            return InvokeWithBoundedBuffer(*member, info, self, id, flags, *params, result, exception, arg_error);
    }
    return info->Invoke(self, id, flags, params, result, exception, arg_error);
}

}  // namespace tarnix::frame
