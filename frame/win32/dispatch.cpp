#include "frame/win32/dispatch.h"

#include <array>
#include <climits>
#include <cstring>
#include <span>

#include "frame/win32/handles.h"
#include "platform/trace.h"

namespace tarnix::frame {
namespace {

constexpr int kMaxParameters = 6;
// More than any member takes, with room to spare for a wrong call the type library answers.
// A block that claims more is refused before anything in it is read: its count cannot be
// true of any caller, and the type library would read as far as it claims.
constexpr UINT kMaxArguments = 32;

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

enum Direction : unsigned char { kNone, kIn, kOut, kInOut, kRetval };

struct Parameter {
    const wchar_t* name;  // as named arguments find it
    VARTYPE type;         // the declared type; a pointer is VT_BYREF
    Direction direction;
};

struct Member {
    const wchar_t* name;
    DISPID id;
    INVOKEKIND kind;
    Parameter parameters[kMaxParameters];
    // The fast path: the return value's VARIANT type (VT_EMPTY for none) and the call
    // through the vtable. Without a call the member always goes to the type library; a
    // window member's call is taken only for a window given as a script gives it.
    VARTYPE returns;
    Call call;
};

template <class Interface>
Interface* As(IDispatch* self) {
    return static_cast<Interface*>(self);
}

// A window argument as the window path below leaves it: the handle as a VT_PTR's pointer.
HWND WindowOf(const VARIANTARG* argument) { return static_cast<HWND>(V_BYREF(argument)); }

// Each interface's members, and MembersOf over the generated list of interfaces.
#include "dispatch_members.inc"

// ---- Byte buffers --------------------------------------------------------------------------

// A byte buffer's parameter is a plain pointer with a parameter that counts its bytes. The
// type library hands the method the caller's own bytes only for VT_UI1|VT_BYREF, with the
// caller's count; for any other form it passes a byte of its own, and the count is held to
// that one byte, as it is for a script's variable holding a byte. A byte array (VT_ARRAY|
// VT_UI1, also by reference or in a referenced variant) goes in as its data, with its own
// length as the bound.
struct ByteBuffer {
    Described which;
    const wchar_t* member;
    const wchar_t* buffer;
    const wchar_t* count;
};

constexpr ByteBuffer kByteBuffers[] = {
    {Described::SerialPort, L"WriteCommBytes", L"lpvBuf", L"cbWrite"},
    {Described::SerialPort, L"WriteCommBytesEx", L"lpvBuf", L"cbWrite"},
    {Described::SerialPort, L"ReadComm", L"lpvBuf", L"cbRead"},
    {Described::SerialPort, L"WriteComm", L"lpvBuf", L"cbWrite"},
    {Described::CRegData, L"GetBinary", L"ByteArray", L"ByteArraySize"},
    {Described::CRegData, L"SetBinary", L"ByteArray", L"ByteArraySize"},
};

struct BoundedMember {
    Described which;
    DISPID id;
    int buffer;  // parameter indexes
    int count;
    VARTYPE count_type;
};

constexpr bool Same(const wchar_t* a, const wchar_t* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

constexpr int IndexOf(const Member& member, const wchar_t* name) {
    for (int p = 0; p < kMaxParameters && member.parameters[p].name; ++p)
        if (Same(member.parameters[p].name, name)) return p;
    return -1;
}

// Resolved while compiling: an override that names a member or a parameter the interfaces
// do not have, or a buffer that is not a byte pointer, stops the build.
consteval std::array<BoundedMember, std::size(kByteBuffers)> ResolveByteBuffers() {
    std::array<BoundedMember, std::size(kByteBuffers)> out{};
    for (size_t i = 0; i < std::size(kByteBuffers); ++i) {
        const ByteBuffer& b = kByteBuffers[i];
        bool found = false;
        for (const Member& member : MembersOf(b.which)) {
            if (!Same(member.name, b.member)) continue;
            const int buffer = IndexOf(member, b.buffer), count = IndexOf(member, b.count);
            if (buffer < 0 || count < 0) throw "a byte buffer names a parameter the member does not have";
            if (member.parameters[buffer].type != (VT_UI1 | VT_BYREF)) throw "a byte buffer is not a byte pointer";
            out[i] = {b.which, member.id, buffer, count, member.parameters[count].type};
            found = true;
        }
        if (!found) throw "a byte buffer names a member the interface does not have";
    }
    return out;
}
constexpr auto kBoundedMembers = ResolveByteBuffers();

const BoundedMember* BoundedOf(Described which, DISPID id) {
    for (const BoundedMember& bounded : kBoundedMembers)
        if (bounded.which == which && bounded.id == id) return &bounded;
    return nullptr;
}

// ---- Names -------------------------------------------------------------------------------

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
    while (n < kMaxParameters && member.parameters[n].name) ++n;
    return n;
}

// ---- The direct path ---------------------------------------------------------------------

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
        case VT_BSTR:
            // The caller's string, only read. A null string goes the type library's way, which
            // hands the method an empty one.
            if (V_VT(&given) == VT_BSTR && V_BSTR(&given)) return V_BSTR(out) = V_BSTR(&given), true;
            return false;
        default:
            return false;
    }
}

// The member an Invoke of this identifier and these flags reaches: the first of the
// identifier whose kind the flags name.
const Member* Selected(std::span<const Member> members, DISPID id, WORD flags) {
    for (const Member& member : members)
        if (member.id == id && (member.kind & flags)) return &member;
    return nullptr;
}

void SetResult(VARTYPE type, const ReturnValue& value, VARIANT* result) {
    V_VT(result) = type;
    switch (type) {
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
}

HRESULT InvokeDirectly(const Member& member, IDispatch* self, const VARIANTARG* in, VARIANT* result,
                       EXCEPINFO* exception) {
    const VARIANTARG* arguments[kMaxParameters] = {};
    for (int k = 0; k < kMaxParameters; ++k) arguments[k] = &in[k];
    ReturnValue value{};
    const HRESULT hr = member.call(self, arguments, &value);
    // A failed method is an exception to a late-bound caller, as the type library reports it,
    // and the caller's result stays as it was.
    if (FAILED(hr)) {
        if (member.returns == VT_BSTR) SysFreeString(value.bstr);
        if (exception) exception->scode = hr;
        return DISP_E_EXCEPTION;
    }
    if (member.returns != VT_EMPTY) {
        if (result)
            SetResult(member.returns, value, result);
        else if (member.returns == VT_BSTR)
            SysFreeString(value.bstr);
    }
    return S_OK;
}

// Whether the call can go straight to the method: flags that name no more than a call or a
// read, no named arguments, and every argument given as the parameter takes it.
bool Direct(const Member& member, WORD flags, const DISPPARAMS& params, VARIANTARG* in) {
    if (!member.call || params.cNamedArgs != 0) return false;
    if (flags & ~(DISPATCH_METHOD | DISPATCH_PROPERTYGET)) return false;
    int count = 0;
    while (count < kMaxParameters && member.parameters[count].name && member.parameters[count].direction != kRetval)
        ++count;
    if (params.cArgs != static_cast<UINT>(count)) return false;
    for (int k = 0; k < count; ++k)
        if (!Widened(member.parameters[k].type, params.rgvarg[params.cArgs - 1 - k], &in[k])) return false;
    return true;
}

// ---- Calls through the type library with arguments of our own ----------------------------

// A copy of the caller's argument block for the type library: some slots are replaced by
// arguments of our own, and after the call whatever the runtime wrote into any other slot
// (an in/out argument given by value is converted where it lies) goes back to the caller, who
// owns it from then on. The copy is shallow: the caller's strings and arrays stay the caller's.
class ArgumentBlock {
public:
    explicit ArgumentBlock(const DISPPARAMS& params) : caller_(params), block_(params) {
        if (params.cArgs) std::memcpy(copy_.data(), params.rgvarg, params.cArgs * sizeof(VARIANTARG));
        block_.rgvarg = copy_.data();
    }

    // The slot of a parameter, positional or named; -1 when the caller gave none.
    int SlotOf(int parameter) const {
        const UINT positional = caller_.cArgs - caller_.cNamedArgs;
        if (parameter < 0) return -1;
        if (static_cast<UINT>(parameter) < positional) return static_cast<int>(caller_.cArgs - 1 - parameter);
        for (UINT k = 0; k < caller_.cNamedArgs; ++k)
            if (caller_.rgdispidNamedArgs[k] == parameter) return static_cast<int>(k);
        return -1;
    }
    const VARIANTARG& Given(int slot) const { return caller_.rgvarg[slot]; }
    void Replace(int slot, const VARIANTARG& ours) {
        copy_[slot] = ours;
        ours_[slot] = true;
    }

    HRESULT Invoke(ITypeInfo* info, IDispatch* self, DISPID id, WORD flags, VARIANT* result, EXCEPINFO* exception,
                   UINT* arg_error) {
        const HRESULT hr = info->Invoke(self, id, flags, &block_, result, exception, arg_error);
        for (UINT k = 0; k < caller_.cArgs; ++k)
            if (!ours_[k] && std::memcmp(&copy_[k], &caller_.rgvarg[k], sizeof(VARIANTARG)) != 0)
                caller_.rgvarg[k] = copy_[k];
        return hr;
    }

private:
    const DISPPARAMS& caller_;
    DISPPARAMS block_;
    std::array<VARIANTARG, kMaxArguments> copy_;
    std::array<bool, kMaxArguments> ours_{};
};

// The variant a script's variable refers to, or null for any other argument.
const VARIANT* Referenced(const VARIANTARG& given) {
    return V_VT(&given) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(&given) ? V_VARIANTREF(&given) : nullptr;
}

// An array argument of these elements, by value or by reference; null for another form.
SAFEARRAY* ArrayOf(const VARIANT& value, VARTYPE element) {
    if (V_VT(&value) == (VT_ARRAY | element)) return V_ARRAY(&value);
    if (V_VT(&value) == (VT_ARRAY | element | VT_BYREF)) return V_ARRAYREF(&value) ? *V_ARRAYREF(&value) : nullptr;
    return nullptr;
}

bool IsArrayOf(const VARIANT& value, VARTYPE element) { return (V_VT(&value) & ~VT_BYREF) == (VT_ARRAY | element); }

// The bytes of an array of one-byte elements and how many there are; false when it has none
// to give.
bool OpenBytes(SAFEARRAY* array, ArrayData* data, unsigned char** bytes, LONG* count) {
    if (!array || SafeArrayGetElemsize(array) != 1) return false;
    void* start = nullptr;
    if (FAILED(SafeArrayAccessData(array, &start))) return false;
    data->reset(array);
    unsigned long long elements = 1;
    for (USHORT d = 0; d < array->cDims; ++d) {
        elements *= array->rgsabound[d].cElements;
        if (elements > LONG_MAX) elements = LONG_MAX;
    }
    *bytes = static_cast<unsigned char*>(start);
    *count = array->cDims ? static_cast<LONG>(elements) : 0;
    return true;
}

// The count argument held to the bound; a count the type library would refuse is left for it
// to refuse.
void BoundCount(ArgumentBlock& block, int slot, VARTYPE declared, LONG bound) {
    if (slot < 0) return;
    VARIANT value;
    VariantInit(&value);
    const VARTYPE type = declared == VT_I2 ? VT_I2 : VT_I4;
    if (FAILED(VariantChangeType(&value, const_cast<VARIANTARG*>(&block.Given(slot)), 0, type))) return;
    const LONG given = type == VT_I2 ? V_I2(&value) : V_I4(&value);
    if (given <= bound) return;
    if (type == VT_I2)
        V_I2(&value) = static_cast<SHORT>(bound);
    else
        V_I4(&value) = bound;
    block.Replace(slot, value);
}

HRESULT InvokeWithBoundedBuffer(const BoundedMember& bounded, ITypeInfo* info, IDispatch* self, DISPID id, WORD flags,
                                const DISPPARAMS& params, VARIANT* result, EXCEPINFO* exception, UINT* arg_error) {
    ArgumentBlock block(params);
    ArrayData array_data;
    const int buffer = block.SlotOf(bounded.buffer);
    LONG bound = 1;
    if (buffer >= 0) {
        const VARIANT* held = Referenced(block.Given(buffer));
        const VARIANT& value = held ? *held : block.Given(buffer);
        if (IsArrayOf(value, VT_UI1)) {
            unsigned char* bytes = nullptr;
            bound = 0;
            if (!OpenBytes(ArrayOf(value, VT_UI1), &array_data, &bytes, &bound)) bytes = nullptr, bound = 0;
            VARIANTARG data;
            V_VT(&data) = VT_UI1 | VT_BYREF;
            V_UI1REF(&data) = bytes;
            block.Replace(buffer, data);
        } else if (V_VT(&block.Given(buffer)) == (VT_UI1 | VT_BYREF)) {
            bound = LONG_MAX;  // the caller's own buffer, with the caller's count
        } else if (held && V_VT(held) == VT_UI1) {
            // A script's variable holding a byte, which the type library refuses: that one byte.
            VARIANTARG byte;
            V_VT(&byte) = VT_UI1 | VT_BYREF;
            V_UI1REF(&byte) = const_cast<BYTE*>(&V_UI1(held));
            block.Replace(buffer, byte);
        }
    }
    BoundCount(block, block.SlotOf(bounded.count), bounded.count_type, bound);
    return block.Invoke(info, self, id, flags, result, exception, arg_error);
}

// ---- Script hosts' forms -----------------------------------------------------------------

// A script passes its variables as VT_VARIANT|VT_BYREF and its arrays as arrays of VARIANT,
// which the type library refuses for an in/out string or integer and for an array of 16-bit
// integers. These become arguments the type library takes here, and an in/out value goes back
// into the caller's variable, as a string or a long, once the method has run.

bool InOutValue(const Parameter& p) {
    return p.direction == kInOut &&
           (p.type == (VT_BSTR | VT_BYREF) || p.type == (VT_INT | VT_BYREF) || p.type == (VT_I4 | VT_BYREF));
}

// An array its variant calls one of VARIANT that really holds VARIANTs (or none at all):
// elements of another kind, read as variants, would be taken for pointers.
bool HoldsVariants(const VARIANT& value) {
    if (!IsArrayOf(value, VT_VARIANT)) return false;
    SAFEARRAY* array = ArrayOf(value, VT_VARIANT);
    if (!array) return true;
    VARTYPE type = VT_EMPTY;
    const bool variants =
        (array->fFeatures & FADF_VARIANT) ||
        ((array->fFeatures & FADF_HAVEVARTYPE) && SUCCEEDED(SafeArrayGetVartype(array, &type)) && type == VT_VARIANT);
    return variants && SafeArrayGetElemsize(array) == sizeof(VARIANT);
}

bool IsScriptForm(const Parameter& p, const VARIANTARG& given) {
    const VARIANT* held = Referenced(given);
    if (InOutValue(p)) return held != nullptr;
    if (p.type != (VT_ARRAY | VT_I2 | VT_BYREF)) return false;
    const VARIANT& value = held ? *held : given;
    return HoldsVariants(value) || (held && IsArrayOf(value, VT_I2));
}

// An array of 16-bit integers of a one-dimensional array of VARIANT, with its bounds; false
// when an element is not a number that fits. The elements are read where they lie: the
// caller's array may have been made without the mark that its elements are variants, and a
// copy of such an element would be a shallow one.
bool ShortsOf(SAFEARRAY* variants, SafeArray* out) {
    if (!variants || SafeArrayGetDim(variants) != 1) return true;  // no codes: the method's empty text
    SAFEARRAYBOUND bound = variants->rgsabound[0];
    out->reset(SafeArrayCreate(VT_I2, 1, &bound));
    if (!*out) return false;
    void* start = nullptr;
    if (FAILED(SafeArrayAccessData(variants, &start))) return false;
    ArrayData data(variants);
    if (!start && bound.cElements) return false;
    const VARIANT* elements = static_cast<const VARIANT*>(start);
    SHORT* codes = static_cast<SHORT*>(out->get()->pvData);
    for (ULONG k = 0; k < bound.cElements; ++k) {
        VARIANT code;
        VariantInit(&code);
        if (FAILED(VariantChangeType(&code, const_cast<VARIANT*>(&elements[k]), 0, VT_I2))) return false;
        codes[k] = V_I2(&code);
    }
    return true;
}

struct ScriptArgument {
    VARIANT value;      // the in/out value of the declared type
    VARIANT* held;      // the caller's variable it goes back to
    SafeArray codes;    // an array made of the caller's VARIANTs
    SAFEARRAY* passed;  // the array handed on by reference
};

// The argument of the declared type in place of a script's form; false with the type
// library's answer when the value cannot be had.
bool ScriptArgumentOf(const Parameter& p, const VARIANTARG& given, ScriptArgument* out, VARIANTARG* ours) {
    const VARIANT* held = Referenced(given);
    if (InOutValue(p)) {
        // An int is a long here, and VT_I4 is what the runtime takes by reference for it and
        // what a script host knows as a number (VT_INT is no type of a script).
        const VARTYPE type = p.type == (VT_BSTR | VT_BYREF) ? VT_BSTR : VT_I4;
        if (FAILED(VariantChangeType(&out->value, const_cast<VARIANT*>(held), 0, type))) return false;
        out->held = const_cast<VARIANT*>(held);
        V_VT(ours) = type | VT_BYREF;
        if (type == VT_BSTR)
            V_BSTRREF(ours) = &V_BSTR(&out->value);
        else
            V_I4REF(ours) = &V_I4(&out->value);
        return true;
    }
    const VARIANT& value = held ? *held : given;
    out->passed = ArrayOf(value, VT_I2);
    if (IsArrayOf(value, VT_VARIANT)) {
        if (!ShortsOf(ArrayOf(value, VT_VARIANT), &out->codes)) return false;
        out->passed = out->codes.get();
    }
    V_VT(ours) = VT_ARRAY | VT_I2 | VT_BYREF;
    V_ARRAYREF(ours) = &out->passed;
    return true;
}

bool HasScriptForms(const Member& member, const ArgumentBlock& block) {
    for (int p = 0; p < ParameterCount(member); ++p) {
        const int slot = block.SlotOf(p);
        if (slot >= 0 && IsScriptForm(member.parameters[p], block.Given(slot))) return true;
    }
    return false;
}

HRESULT InvokeWithScriptForms(const Member& member, ITypeInfo* info, IDispatch* self, DISPID id, WORD flags,
                              ArgumentBlock& block, VARIANT* result, EXCEPINFO* exception, UINT* arg_error) {
    std::array<ScriptArgument, kMaxParameters> converted{};
    for (ScriptArgument& c : converted) VariantInit(&c.value);
    HRESULT hr = S_OK;
    for (int p = 0; p < ParameterCount(member) && hr == S_OK; ++p) {
        const int slot = block.SlotOf(p);
        if (slot < 0 || !IsScriptForm(member.parameters[p], block.Given(slot))) continue;
        VARIANTARG ours;
        if (!ScriptArgumentOf(member.parameters[p], block.Given(slot), &converted[p], &ours)) {
            if (arg_error) *arg_error = static_cast<UINT>(slot);
            hr = DISP_E_TYPEMISMATCH;
        } else {
            block.Replace(slot, ours);
        }
    }
    if (hr == S_OK) hr = block.Invoke(info, self, id, flags, result, exception, arg_error);
    // The method ran (it may also have failed): its in/out values are the caller's now.
    const bool ran = hr == S_OK || hr == DISP_E_EXCEPTION;
    for (ScriptArgument& c : converted) {
        if (ran && c.held) {
            VariantClear(c.held);
            *c.held = c.value;
        } else {
            VariantClear(&c.value);
        }
    }
    return hr;
}

// ---- A window from a script --------------------------------------------------------------

// The type library cannot take a window (a wireHWND, a record) from a late-bound caller, so a
// script could not open a port. A window given as an integer (VT_I2, VT_I4, VT_INT, VT_UI4, by
// value, by reference or in a script's variable), or none (VT_EMPTY), is taken here instead: the other
// arguments are converted to their declared types, as the type library converts them, and the
// method is called through the vtable. Any other form of window goes to the type library.

int WindowParameter(const Member& member) {
    for (int p = 0; p < ParameterCount(member); ++p)
        if (member.parameters[p].type == VT_PTR && member.parameters[p].direction == kIn) return p;
    return -1;
}

// Handles are 32-bit values; a signed one widens as the system widens handles, with its sign.
// A host of the Basic family passes its variable by reference in its own type (VT_I4|VT_BYREF
// for a Long), as it passes every variable to a late-bound call.
bool WindowFrom(const VARIANTARG& given, VARIANTARG* out) {
    const VARIANT* held = Referenced(given);
    const VARIANT& value = held ? *held : given;
    if (V_ISBYREF(&value) && !V_BYREF(&value)) return false;
    LONG_PTR handle = 0;
    switch (V_VT(&value)) {
        case VT_EMPTY:
            break;
        case VT_I2:
            handle = V_I2(&value);
            break;
        case VT_I2 | VT_BYREF:
            handle = *V_I2REF(&value);
            break;
        case VT_I4:
            handle = V_I4(&value);
            break;
        case VT_I4 | VT_BYREF:
            handle = *V_I4REF(&value);
            break;
        case VT_INT:
            handle = V_INT(&value);
            break;
        case VT_INT | VT_BYREF:
            handle = *V_INTREF(&value);
            break;
        case VT_UI4:
            handle = static_cast<LONG_PTR>(V_UI4(&value));
            break;
        case VT_UI4 | VT_BYREF:
            handle = static_cast<LONG_PTR>(*V_UI4REF(&value));
            break;
        default:
            return false;
    }
    V_VT(out) = VT_PTR;
    V_BYREF(out) = reinterpret_cast<void*>(handle);
    return true;
}

// A window member's call when its window is one of the forms above: true with the call's
// result in `hr`; false, having done nothing, to leave the call to the type library.
bool InvokeWithWindow(const Member& member, IDispatch* self, WORD flags, const DISPPARAMS& params, VARIANT* result,
                      EXCEPINFO* exception, UINT* arg_error, HRESULT* hr) {
    const int window = WindowParameter(member);
    if (window < 0 || !member.call || (flags & ~(DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return false;
    int count = 0;
    while (count < ParameterCount(member) && member.parameters[count].direction != kRetval) ++count;
    if (params.cArgs != static_cast<UINT>(count)) return false;
    const ArgumentBlock block(params);
    VARIANTARG in[kMaxParameters] = {};
    const int window_slot = block.SlotOf(window);
    if (window_slot < 0 || !WindowFrom(block.Given(window_slot), &in[window])) return false;
    for (int p = 0; p < count; ++p) {
        const int slot = block.SlotOf(p);
        if (slot < 0) return false;  // a missing argument: the type library's own answer
        if (p == window || Widened(member.parameters[p].type, block.Given(slot), &in[p])) continue;
        const VARIANT* held = Referenced(block.Given(slot));
        if (!held && V_VT(&block.Given(slot)) == (VT_VARIANT | VT_BYREF)) return false;  // a variable of nothing
        VARIANT* source = const_cast<VARIANT*>(held ? held : &block.Given(slot));
        if (V_ISBYREF(source) && !V_BYREF(source)) return false;  // a reference to nothing
        // The window members take numbers only, which need no clearing afterwards.
        VariantInit(&in[p]);
        *hr = VariantChangeType(&in[p], source, 0, member.parameters[p].type);
        if (FAILED(*hr)) {
            if (arg_error) *arg_error = static_cast<UINT>(slot);
            return true;
        }
    }
    *hr = InvokeDirectly(member, self, in, result, exception);
    return true;
}

// ---- Refusals ----------------------------------------------------------------------------

// Why a parameter block cannot be read as it claims, or null when it can.
const char* Hostile(const DISPPARAMS& params) {
    if (params.cArgs > kMaxArguments) return "more arguments than any member takes";
    if (params.cArgs && !params.rgvarg) return "arguments without an array";
    if (params.cNamedArgs > params.cArgs) return "more named arguments than arguments";
    if (params.cNamedArgs && !params.rgdispidNamedArgs) return "named arguments without their identifiers";
    return nullptr;
}

}  // namespace

HRESULT DispatchNames(Described which, LPOLESTR* names, UINT count, DISPID* ids) {
    ITypeInfo* info = nullptr;
    HRESULT hr = Module::Instance().TypeInfo(which, &info);  // late binding needs the registered library
    if (FAILED(hr)) return hr;
    if (!names || !ids) return E_INVALIDARG;
    if (count == 0) {
        // The runtime looks at the first name all the same; its identifier is not the caller's.
        DISPID ignored = DISPID_UNKNOWN;
        return info->GetIDsOfNames(names, 1, &ignored) == S_OK ? S_OK : DISP_E_UNKNOWNNAME;
    }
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
            while (p < parameters && !SameName(member.parameters[p].name, names[i])) ++p;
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
    if (!params) return E_INVALIDARG;
    if (const char* why = Hostile(*params)) {
        platform::Trace("IDispatch::Invoke", "refused a parameter block: %s", why);
        return params->cArgs > kMaxArguments ? DISP_E_BADPARAMCOUNT : E_INVALIDARG;
    }
    if (const Member* member = Selected(MembersOf(which), id, flags)) {
        VARIANTARG in[kMaxParameters] = {};
        if (Direct(*member, flags, *params, in)) return InvokeDirectly(*member, self, in, result, exception);
        if (InvokeWithWindow(*member, self, flags, *params, result, exception, arg_error, &hr)) return hr;
        if (const BoundedMember* bounded = BoundedOf(which, id))
            return InvokeWithBoundedBuffer(*bounded, info, self, id, flags, *params, result, exception, arg_error);
        ArgumentBlock block(*params);
        if (HasScriptForms(*member, block))
            return InvokeWithScriptForms(*member, info, self, id, flags, block, result, exception, arg_error);
    }
    return info->Invoke(self, id, flags, params, result, exception, arg_error);
}

}  // namespace tarnix::frame
