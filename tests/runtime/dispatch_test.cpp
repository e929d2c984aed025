// Late binding through the objects' own IDispatch, side by side with the type library's
// ITypeInfo::Invoke and GetIDsOfNames called on the same object: the same status, result
// and argument error for every member, whether the call takes the direct way or not.
// Then the byte buffers, which the object bounds where the type library alone would not.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/host/host.h"
#include "support/host/windows.h"

using host::Ptr;

namespace {

// Storage of one call's by-reference targets: strings, variables and arrays. A by-value
// argument belongs to its slot, as a caller's does: after the call the caller clears the slot,
// whatever the call left in it. A variable owns what it holds.
class Arena {
public:
    // Growing a deque at its end leaves existing elements where they are, so the pointers the slot
    // methods return stay good while later arguments of the same call are being built. A vector
    // would move its elements and leave earlier by-reference arguments pointing at freed memory.
    Arena() = default;
    // A copy would hold the same strings and arrays, and both destructors would free them.
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    // The slots are read here, after the call, so what is freed is whatever the call left in them.
    // A method that replaces a by-reference string has its new string freed, not the pointer the
    // argument started with.
    ~Arena() {
        for (VARIANT& variant : variants_) VariantClear(&variant);
        for (BSTR text : strings_) SysFreeString(text);
        for (SAFEARRAY* array : arrays_) SafeArrayDestroy(array);
    }
    BSTR* StringSlot(const wchar_t* text) { return &strings_.emplace_back(SysAllocString(text)); }
    VARIANT* Variant(VARIANT value) { return &variants_.emplace_back(value); }
    LONG* Long(LONG value) { return &longs_.emplace_back(value); }
    // The array stays the arena's. A VARIANT made around it must not be cleared by its user, or
    // the destructor would destroy the array a second time.
    SAFEARRAY* Array(VARTYPE type, ULONG count) { return arrays_.emplace_back(SafeArrayCreateVector(type, 0, count)); }
    SAFEARRAY** ArraySlot(SAFEARRAY* array) { return &arrays_.emplace_back(array); }
    // The returned pointer is into the inner vector's own block, which stays put when further
    // buffers are added to the deque.
    BYTE* Bytes(size_t count) { return bytes_.emplace_back(count, 0xA5).data(); }

private:
    std::deque<BSTR> strings_;
    std::deque<VARIANT> variants_;
    std::deque<LONG> longs_;
    std::deque<SAFEARRAY*> arrays_;
    std::deque<std::vector<BYTE>> bytes_;
};

using Arg = std::function<VARIANT(Arena&)>;

// Sets the type alone; the caller then fills the matching member of the union.
VARIANT Make(VARTYPE type) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = type;
    return v;
}
// An Arg is a recipe, not a value: it is run once for each call and builds a new VARIANT then. The
// same LateCall can therefore be sent down both paths, and a by-value argument that one path
// converts or frees does not reach the other.
Arg I4(LONG value) {
    return [=](Arena&) {
        VARIANT v = Make(VT_I4);
        V_I4(&v) = value;
        return v;
    };
}
// VT_INT and VT_I4 are both 32 bits wide but are different type codes, so code that switches on
// the type has to meet each of them.
Arg Int(INT value) {
    return [=](Arena&) {
        VARIANT v = Make(VT_INT);
        V_INT(&v) = value;
        return v;
    };
}
Arg I2(SHORT value) {
    return [=](Arena&) {
        VARIANT v = Make(VT_I2);
        V_I2(&v) = value;
        return v;
    };
}
Arg Ui1(BYTE value) {
    return [=](Arena&) {
        VARIANT v = Make(VT_UI1);
        V_UI1(&v) = value;
        return v;
    };
}
Arg Ui4(ULONG value) {
    return [=](Arena&) {
        VARIANT v = Make(VT_UI4);
        V_UI4(&v) = value;
        return v;
    };
}
Arg R8(double value) {
    return [=](Arena&) {
        VARIANT v = Make(VT_R8);
        V_R8(&v) = value;
        return v;
    };
}
// The string is allocated anew on each run and belongs to the argument slot, which Run clears. The
// recipe keeps just the pointer to the text, so the text must outlive it, as a literal does.
Arg Str(const wchar_t* text) {
    return [=](Arena&) {
        VARIANT v = Make(VT_BSTR);
        V_BSTR(&v) = SysAllocString(text);
        return v;
    };
}
// For VT_EMPTY and VT_NULL the type code is the whole value.
Arg Of(VARTYPE type) {
    return [=](Arena&) { return Make(type); };
}
// What a caller passes for an argument it leaves out.
Arg Missing() {
    return [](Arena&) {
        VARIANT v = Make(VT_ERROR);
        // This code under VT_ERROR is the Automation convention for an omitted argument. The slot
        // still counts in cArgs, so such a call is not the same case as one with too few
        // arguments.
        V_ERROR(&v) = DISP_E_PARAMNOTFOUND;
        return v;
    };
}
// A script's variable: a variant by reference.
Arg Variable(Arg held) {
    // The inner recipe runs first and its value moves into the arena, which then owns it. The
    // argument itself is by reference, so Run does not clear it and can still show what the
    // variable holds after the call.
    return [=](Arena& arena) {
        VARIANT v = Make(VT_VARIANT | VT_BYREF);
        V_VARIANTREF(&v) = arena.Variant(held(arena));
        return v;
    };
}
// The method may put another string into the slot. Run shows the new text while the arena is still
// alive, and the arena frees it afterwards.
Arg StrRef(const wchar_t* text) {
    return [=](Arena& arena) {
        VARIANT v = Make(VT_BSTR | VT_BYREF);
        V_BSTRREF(&v) = arena.StringSlot(text);
        return v;
    };
}
Arg I4Ref(LONG value) {
    return [=](Arena& arena) {
        VARIANT v = Make(VT_I4 | VT_BYREF);
        V_I4REF(&v) = arena.Long(value);
        return v;
    };
}
Arg Codes() {
    return [](Arena&) {
        // The elements are the codes 0, 1 and 2. The array goes to the by-value slot, and clearing
        // that slot destroys it.
        SAFEARRAY* array = SafeArrayCreateVector(VT_I2, 0, 3);
        for (short i = 0; i < 3; ++i) static_cast<short*>(array->pvData)[i] = i;
        VARIANT v = Make(VT_ARRAY | VT_I2);
        V_ARRAY(&v) = array;
        return v;
    };
}
// An array of other elements that its variant calls an array of VARIANT, as a careless host
// may label it; its elements hold codes that read as string types if taken for variants.
Arg MislabelledAsVariants(VARTYPE real) {
    return [=](Arena&) {
        SAFEARRAY* array = SafeArrayCreateVector(real, 0, 4);
        // Strings are left null because destroying the array frees each element, and a pointer
        // made of filler bytes would be freed as if it were a string. For VT_UI1 the whole block
        // is 4 bytes, less than one VARIANT, so reading even the first element by the label would
        // run past it.
        if (real != VT_BSTR) std::memset(array->pvData, VT_BSTR, 4 * SafeArrayGetElemsize(array));
        VARIANT v = Make(VT_ARRAY | VT_VARIANT);
        // Just the label is wrong: the array's own descriptor still records its real element type.
        // The later VariantClear destroys the array by that record and not by the label.
        V_ARRAY(&v) = array;
        return v;
    };
}

// These values index kClasses and the object arrays, so the enumerators and kClasses must stay in
// the same order.
enum Object { kData, kSerialPort, kRegData, kAddFrequencyRange };

// An argument passed with an identifier. The identifier is the parameter's position counted from
// 0, or DISPID_PROPERTYPUT for the value of a property put.
struct Named {
    DISPID id;
    Arg value;
};

// One call as data, kept apart from the layout Invoke wants. Run turns the positional arguments
// round and puts the named ones before them.
struct LateCall {
    const char* label;
    Object object;
    DISPID id;
    WORD flags;
    std::vector<Arg> args;  // positional, in declaration order
    std::vector<Named> named = {};
};

// What a caller can observe of one call, flattened into numbers and text so that it can still be
// compared and printed after the call's strings and arrays are freed.
struct Outcome {
    HRESULT hr;
    VARTYPE type;
    std::string value;
    UINT arg_error;
    std::string exception;  // every field of the EXCEPINFO
    std::string arguments;  // every argument after the call
    ULONG references;       // the object's count after the call
    // The defaulted comparison takes in each field, so a field added to the struct is compared
    // without further work.
    bool operator==(const Outcome&) const = default;
};

// The test framework uses this operator to print both sides when a comparison fails. The numeric
// part is bounded by the buffer; the strings are streamed separately and can be of any length.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    char text[96];
    std::snprintf(text, sizeof text, "hr %08lx, vt %u, arg error %x, references %lu, value ", o.hr, o.type, o.arg_error,
                  o.references);
    return out << text << "[" << o.value << "], exception [" << o.exception << "], arguments [" << o.arguments << "]";
}

// Null and empty BSTRs mean the same to many callers, but the two paths must agree on which one
// they return, so null gets its own text.
std::string Text(BSTR text) { return text ? host::Bstr(text).ansi() : "(null)"; }

// A value as text, its type first; a null string is not an empty one.
std::string Shown(const VARIANT* value) {
    // The type code is part of the text, so a short 11 and a long 11 differ as \"2:11\" and
    // \"3:11\".
    const VARTYPE type = V_VT(value);
    std::string out = std::to_string(type) + ":";
    if (type == VT_EMPTY) return out;
    if (type == VT_BSTR) return out + Text(V_BSTR(value));
    if (type == (VT_BSTR | VT_BYREF)) return out + Text(*V_BSTRREF(value));
    // A variable is followed to what it holds. One holding a short 11 shows as \"16396:{2:11}\",
    // where 16396 is VT_VARIANT (12) plus VT_BYREF (16384).
    if (type == (VT_VARIANT | VT_BYREF)) return out + "{" + Shown(V_VARIANTREF(value)) + "}";
    // An array is shown by the length of its first dimension; a change to its elements does not
    // appear in the text. Tests that care about the contents look at them directly.
    if (type & VT_ARRAY) {
        SAFEARRAY* array = (type & VT_BYREF) ? *V_ARRAYREF(value) : V_ARRAY(value);
        return out + (array ? std::to_string(array->rgsabound[0].cElements) + " elements" : "(null)");
    }
    VARIANT text;
    VariantInit(&text);
    // The conversion goes into a separate VARIANT, so the value being shown is not altered. A type
    // with no text form, such as VT_NULL, still shows its code and then a question mark.
    if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(value), 0, VT_BSTR))) return out + "?";
    const std::string shown = out + Text(V_BSTR(&text));
    VariantClear(&text);
    return shown;
}

// A deferred fill-in shows just as present or absent: its address would say nothing useful, and it
// is not called here.
std::string Shown(const EXCEPINFO& e) {
    char text[96];
    std::snprintf(text, sizeof text, "code %u, context %lu, scode %08lx, deferred %d, ", e.wCode, e.dwHelpContext,
                  e.scode, e.pfnDeferredFillIn != nullptr);
    return text + Text(e.bstrSource) + "|" + Text(e.bstrDescription) + "|" + Text(e.bstrHelpFile);
}

// Indexed by Object, so the order must match the enumerators.
const CLSID* const kClasses[] = {&CLSID_Data, &CLSID_SerialPort, &CLSID_CRegData, &CLSID_AddFrequencyRange};
// The radio name the tests hand to CRegData. The suite's teardown deletes the registry tree of
// this name, so values written by a test should go under it.
const wchar_t kRadio[] = L"TarnixDispatchTest";

// The four objects are shared by the tests of a suite, so a property or port number set by one
// test is still set in the next. A derived fixture is a suite of its own and runs this setup and
// teardown again, with new objects.
class OwnDispatch : public testing::Test {
protected:
    static void SetUpTestSuite() {
        for (int i = 0; i < 4; ++i) objects[i] = host::Create<IDispatch>(*kClasses[i], IID_IDispatch);
    }
    static void TearDownTestSuite() {
        // Released here and not by the static array's destructors, which would run as late as
        // program exit.
        for (auto& object : objects) object.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\Varnok\\") + kRadio).c_str());
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointers without checking them.
        for (auto& object : objects) ASSERT_TRUE(object);
    }

    // One call, through the object's IDispatch or through the type library's own Invoke.
    static Outcome Run(const LateCall& call, bool own) { return Run(call, own, objects[call.object].get()); }
    static Outcome Run(const LateCall& call, bool own, IDispatch* object) {
        Arena arena;
        std::vector<VARIANT> args;
        std::vector<DISPID> names;
        // Invoke wants the named arguments at the front of the array, in the same order as their
        // identifiers, and the positional ones after them in reverse. TranslateKey with \"High\"
        // and parameter 1 named as 11 becomes the array {11, \"High\"} with the identifiers {1}.
        for (const Named& named : call.named) {
            args.push_back(named.value(arena));
            names.push_back(named.id);
        }
        // Reversed, because the last positional argument comes first in the array. An argument
        // error is an index into this array: with {\"Low\", \"eleven\"} the second argument lies
        // at index 0.
        for (auto it = call.args.rbegin(); it != call.args.rend(); ++it) args.push_back((*it)(arena));
        // Built after the last push_back, since growing a vector would move its elements and leave
        // these pointers stale.
        DISPPARAMS params = {args.data(), names.empty() ? nullptr : names.data(), static_cast<UINT>(args.size()),
                             static_cast<UINT>(names.size())};
        VARIANT result = Make(VT_I4);
        V_I4(&result) = 777;  // what the call leaves alone shows
        // Zeroed so that a call that reports no exception leaves null strings, which can be shown
        // and freed like others.
        EXCEPINFO exception = {};
        // A marker far above the index of an argument in these calls, so an argument error that
        // was not set can be told from index 0.
        UINT arg_error = 0xDEAD;
        HRESULT hr;
        if (own) {
            hr = object->Invoke(call.id, IID_NULL, 0, call.flags, &params, &result, &exception, &arg_error);
        } else {
            Ptr<ITypeInfo> info;
            // EXPECT and not ASSERT, because the fatal form returns without a value and this
            // method returns an Outcome.
            EXPECT_EQ(object->GetTypeInfo(0, 0, info.out()), S_OK);
            // The type library is given the object as the instance to call, so both paths run the
            // same method body. What differs is how the arguments are checked and converted on the
            // way.
            hr = info->Invoke(object, call.id, call.flags, &params, &result, &exception, &arg_error);
        }
        std::string after;
        // Taken before anything is cleared, so conversions made in place and new values behind
        // references are part of the outcome.
        for (const VARIANT& arg : args) after += Shown(&arg) + " ";
        // Release returns the remaining count, and the AddRef before it keeps the pair neutral. A
        // path that leaks a reference or drops one too many then shows as a different number.
        object->AddRef();
        const ULONG references = object->Release();
        Outcome outcome{hr, V_VT(&result), Shown(&result), arg_error, Shown(exception), after, references};
        VariantClear(&result);
        // The strings in an EXCEPINFO belong to the caller once Invoke returns. Their text was
        // copied into the outcome above.
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        // What the call left in a by-value slot is the caller's to clear.
        for (VARIANT& arg : args)
            if (!(V_VT(&arg) & VT_BYREF)) VariantClear(&arg);
        return outcome;
    }
    // Both calls go to the same object, its own path first, so a call with a lasting effect must
    // leave the second one the same answer. Putting 7 into Counter twice does; a member that
    // counted its calls would not.
    static void Compare(const std::vector<LateCall>& calls) {
        for (const LateCall& call : calls) {
            // Puts the label into the failure message, as the compared outcomes do not say which
            // call they come from.
            SCOPED_TRACE(call.label);
            const Outcome own = Run(call, true);
            const Outcome library = Run(call, false);
            EXPECT_EQ(own, library);
        }
    }

    // Indexed by Object; empty before the suite's setup and after its teardown.
    static Ptr<IDispatch> objects[4];
};
Ptr<IDispatch> OwnDispatch::objects[4];

constexpr WORD kMethod = DISPATCH_METHOD;
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
// What a script engine passes when the value of a call is used, because its syntax cannot tell a
// method from a property with arguments.
constexpr WORD kMethodOrGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

// No expected answers are written down: the type library's outcome is the expectation, failures
// included. AboutBox and ShowBandBandEditor appear just with too few arguments, the wrong flags or
// text that is no number, since a call that got through would open a dialog and hold up the run.
TEST_F(OwnDispatch, DataAnswersAsTheTypeLibrary) {
    // The rows run in order on one object, and some depend on it: \"Counter after the puts\" reads
    // what the rows above it left. The GetHeader rows 0, 1, 56 and 57 lie on either side of the
    // ends named first and last, and 1e12 is a double beyond the 32-bit range.
    Compare({
        {"TranslateKey", kData, 1, kMethod, {Str(L"Mid-H"), I4(11)}},
        {"TranslateKey as a script asks", kData, 1, kMethodOrGet, {Str(L"Low"), I4(11)}},
        {"TranslateKey int", kData, 1, kMethod, {Str(L"Low"), Int(11)}},
        {"TranslateKey short", kData, 1, kMethod, {Str(L"Low"), I2(11)}},
        {"TranslateKey no table", kData, 1, kMethod, {Str(L"Low"), I4(12)}},
        {"TranslateKey empty key", kData, 1, kMethod, {Str(L""), I4(11)}},
        {"TranslateKey number for text", kData, 1, kMethod, {I4(5), I4(11)}},
        {"TranslateKey text for number", kData, 1, kMethod, {Str(L"Low"), Str(L"11")}},
        {"TranslateKey bad number", kData, 1, kMethod, {Str(L"Low"), Str(L"eleven")}},
        {"TranslateKey overflow", kData, 1, kMethod, {Str(L"Low"), R8(1e12)}},
        {"TranslateKey variable", kData, 1, kMethod, {Variable(Str(L"Low")), Variable(I2(11))}},
        {"TranslateKey too few", kData, 1, kMethod, {Str(L"Low")}},
        {"TranslateKey too many", kData, 1, kMethod, {Str(L"Low"), I4(11), I4(1)}},
        {"TranslateKey missing", kData, 1, kMethod, {Str(L"Low"), Missing()}},
        {"TranslateKey named", kData, 1, kMethod, {Str(L"High")}, {{1, I4(11)}}},
        {"TranslateKey all named", kData, 1, kMethod, {}, {{1, I4(11)}, {0, Str(L"High")}}},
        {"TranslateKey unknown name", kData, 1, kMethod, {Str(L"High")}, {{7, I4(11)}}},
        {"TranslateKey as a property", kData, 1, kGet, {Str(L"Low"), I4(11)}},
        {"TranslateKey put", kData, 1, kPut, {Str(L"Low"), I4(11)}},
        {"TranslateKey no flags", kData, 1, 0, {Str(L"Low"), I4(11)}},
        {"TranslateKey method and putref", kData, 1, kMethod | DISPATCH_PROPERTYPUTREF, {Str(L"Low"), I4(11)}},
        {"AboutBox too few", kData, 2, kMethod, {Str(L"1.0")}},
        {"AboutBox as a property", kData, 2, kGet, {Str(L"1.0"), Str(L"c")}},
        {"Counter put", kData, 3, kPut, {}, {{DISPID_PROPERTYPUT, I2(7)}}},
        {"Counter get", kData, 3, kGet, {}},
        {"Counter get as a script asks", kData, 3, kMethodOrGet, {}},
        {"Counter as a method", kData, 3, kMethod, {}},
        {"Counter get with an argument", kData, 3, kGet, {I2(1)}},
        {"Counter put byte", kData, 3, kPut, {}, {{DISPID_PROPERTYPUT, Ui1(200)}}},
        {"Counter put long", kData, 3, kPut, {}, {{DISPID_PROPERTYPUT, I4(-8)}}},
        {"Counter put text", kData, 3, kPut, {}, {{DISPID_PROPERTYPUT, Str(L"9")}}},
        {"Counter put bad text", kData, 3, kPut, {}, {{DISPID_PROPERTYPUT, Str(L"nine")}}},
        {"Counter put overflow", kData, 3, kPut, {}, {{DISPID_PROPERTYPUT, I4(40000)}}},
        {"Counter put unnamed", kData, 3, kPut, {I2(5)}},
        {"Counter after the puts", kData, 3, kGet, {}},
        {"TranslateValue", kData, 4, kMethod, {I4(3), I4(2), StrRef(L"old")}},
        {"TranslateValue by value", kData, 4, kMethod, {I4(3), I4(2), Str(L"old")}},
        {"TranslateValue too few", kData, 4, kMethod, {I4(3), I4(2)}},
        {"GetStringList", kData, 5, kMethod, {Codes(), I4(11)}},
        {"GetStringList number for array", kData, 5, kMethod, {I4(1), I4(11)}},
        {"GetStringList bytes labelled VARIANTs", kData, 5, kMethod, {MislabelledAsVariants(VT_UI1), I4(11)}},
        {"GetStringList shorts labelled VARIANTs", kData, 5, kMethod, {MislabelledAsVariants(VT_I2), I4(11)}},
        {"GetStringList strings labelled VARIANTs", kData, 5, kMethod, {MislabelledAsVariants(VT_BSTR), I4(11)}},
        {"GetStringList variable of bytes labelled VARIANTs",
         kData,
         5,
         kMethod,
         {Variable(MislabelledAsVariants(VT_UI1)), I4(11)}},
        {"GetStringList variable of longs labelled VARIANTs",
         kData,
         5,
         kMethod,
         {Variable(MislabelledAsVariants(VT_I4)), I4(11)}},
        {"GetDecimalSeparator", kData, 6, kMethod, {}},
        {"GetDecimalSeparator too many", kData, 6, kMethod, {I4(1)}},
        {"CalcOffsetFrequency", kData, 7, kMethod, {I4(0), I4(146340000), I4Ref(0), I4(146940000)}},
        {"CalcOffsetFrequency too few", kData, 7, kMethod, {I4(0), I4(146340000)}},
        {"GetHeader", kData, 8, kMethod, {I4(15)}},
        {"GetHeader int", kData, 8, kMethod, {Int(1)}},
        {"GetHeader as a script asks", kData, 8, kMethodOrGet, {I4(27)}},
        {"GetHeader first", kData, 8, kMethod, {I4(1)}},
        {"GetHeader last", kData, 8, kMethod, {I4(56)}},
        {"GetHeader 0", kData, 8, kMethod, {I4(0)}},
        {"GetHeader 57", kData, 8, kMethod, {I4(57)}},
        {"GetHeader lowest", kData, 8, kMethod, {I4(INT_MIN)}},
        {"GetHeader short", kData, 8, kMethod, {I2(15)}},
        {"GetHeader byte", kData, 8, kMethod, {Ui1(15)}},
        {"GetHeader short, negative", kData, 8, kMethod, {I2(-1)}},
        {"GetHeader text", kData, 8, kMethod, {Str(L"15")}},
        {"GetHeader bad text", kData, 8, kMethod, {Str(L"abc")}},
        {"GetHeader double", kData, 8, kMethod, {R8(15.4)}},
        {"GetHeader overflow", kData, 8, kMethod, {R8(1e12)}},
        {"GetHeader empty", kData, 8, kMethod, {Of(VT_EMPTY)}},
        {"GetHeader null", kData, 8, kMethod, {Of(VT_NULL)}},
        {"GetHeader variable", kData, 8, kMethod, {Variable(I4(15))}},
        {"GetHeader by reference", kData, 8, kMethod, {I4Ref(15)}},
        {"GetHeader missing", kData, 8, kMethod, {Missing()}},
        {"GetHeader none", kData, 8, kMethod, {}},
        {"GetHeader too many", kData, 8, kMethod, {I4(15), I4(1)}},
        {"GetHeader named", kData, 8, kMethod, {}, {{0, I4(15)}}},
        {"GetHeader named return value", kData, 8, kMethod, {}, {{1, I4(15)}}},
        {"GetHeader as a property", kData, 8, kGet, {I4(15)}},
        {"GetHeader no flags", kData, 8, 0, {I4(15)}},
        {"ConvertFrequencyToText", kData, 9, kMethod, {I4(146520000), I4(3), I4('.')}},
        {"ConvertFrequencyToText text for long", kData, 9, kMethod, {Str(L"146520000"), I4(3), I4('.')}},
        {"ConvertFrequencyToText too few", kData, 9, kMethod, {I4(146520000), I4(3)}},
        {"FrequencyStrToLong", kData, 10, kMethod, {Str(L"146.52")}},
        {"FrequencyStrToLong empty", kData, 10, kMethod, {Str(L"")}},
        {"FrequencyStrToLong null string", kData, 10, kMethod, {[](Arena&) { return Make(VT_BSTR); }}},
        {"FrequencyStrToLong number for text", kData, 10, kMethod, {I4(146)}},
        {"FrequencyStrToLong too many", kData, 10, kMethod, {Str(L"146.52"), Str(L"x")}},
        {"GetOffsetForFrequency", kData, 11, kMethod, {I4(446000000)}},
        {"GetOffsetForFrequency text", kData, 11, kMethod, {Str(L"446000000")}},
        {"GetOffsetForFrequency bad text", kData, 11, kMethod, {Str(L"x")}},
        {"GetARSOffset", kData, 12, kMethod, {I4(445000001)}},
        {"GetARSOffset lowest", kData, 12, kMethod, {I4(LONG_MIN)}},
        {"IsFrequencyInList", kData, 13, kMethod, {Str(L"146.52\t147.00"), I4(147000000)}},
        {"IsFrequencyInList number for list", kData, 13, kMethod, {I4(146), I4(147000000)}},
        {"ConvertOffsetFrequencyToText", kData, 14, kMethod, {I4(600000), I4(2)}},
        {"ConvertOffsetFrequencyToText text", kData, 14, kMethod, {Str(L"600000"), I4(2)}},
        {"CalcTxFrequency", kData, 15, kMethod, {I4(146940000), I4(600000), I4(1)}},
        {"CalcTxFrequency bad second", kData, 15, kMethod, {I4(146940000), Str(L"zz"), I4(1)}},
        {"CalcTxFrequency short and byte", kData, 15, kMethod, {I4(146940000), I2(-600), Ui1(2)}},
        {"CalcTxFrequency named", kData, 15, kMethod, {I4(146940000)}, {{2, I4(2)}, {1, I4(600000)}}},
        {"ShowBandBandEditor too few", kData, 16, kMethod, {}},
        {"ShowBandBandEditor bad text", kData, 16, kMethod, {Str(L"abc")}},
        {"no such member", kData, 99, kMethod, {}},
        {"no such member, negative", kData, -5, kMethod, {}},
    });
}

TEST_F(OwnDispatch, SerialPortAnswersAsTheTypeLibrary) {
    // One byte is enough for these rows: where a byte reference goes with a count above zero, the
    // row lacks an argument or has one that cannot be converted.
    unsigned char byte = 0x41;
    // Captures the local by reference, which holds because Compare runs the recipes before this
    // test returns.
    auto byte_reference = [&](Arena&) {
        VARIANT v = Make(VT_UI1 | VT_BYREF);
        V_UI1REF(&v) = &byte;
        return v;
    };
    // With no port open a transfer would report its failure in a message box: the calls
    // here either do not reach the port or fail before the method runs.
    Compare({
        {"SetupPort too few", kSerialPort, 1, kMethod, {}},
        {"SetupPort too many", kSerialPort, 1, kMethod, {Str(L"Radio"), I4(1)}},
        {"GetSelectedComPort", kSerialPort, 2, kMethod, {Str(kRadio)}},
        {"GetSelectedComPort number for text", kSerialPort, 2, kMethod, {I4(5)}},
        {"GetSelectedComPort too few", kSerialPort, 2, kMethod, {}},
        {"WriteCommBytes nothing to write", kSerialPort, 3, kMethod, {byte_reference, I4(0), I4(0)}},
        {"WriteCommBytes bad count", kSerialPort, 3, kMethod, {byte_reference, Str(L"x"), I4(0)}},
        {"WriteCommBytes too few", kSerialPort, 3, kMethod, {byte_reference, I4(1)}},
        {"WriteCommBytesEx nothing to write", kSerialPort, 4, kMethod, {byte_reference, I4(-3), I4(0)}},
        {"WriteCommBytesEx text for buffer", kSerialPort, 4, kMethod, {Str(L"abc"), I4(1), I4(0)}},
        {"FindComPorts too few", kSerialPort, 5, kMethod, {}},
        {"FindComPorts bad text", kSerialPort, 5, kMethod, {Str(L"abc")}},
        {"ClosePort", kSerialPort, 6, kMethod, {}},
        {"ClosePort too many", kSerialPort, 6, kMethod, {I4(1)}},
        {"GetCommError", kSerialPort, 7, kMethod, {}},
        {"SetPortNum", kSerialPort, 9, kMethod, {I4(7)}},
        {"SetPortNum text", kSerialPort, 9, kMethod, {Str(L"8")}},
        {"SetPortNum bad text", kSerialPort, 9, kMethod, {Str(L"x")}},
        {"SetPortNum too few", kSerialPort, 9, kMethod, {}},
        {"SetPortNum named", kSerialPort, 9, kMethod, {}, {{0, I4(9)}}},
        {"GetPortNum", kSerialPort, 8, kMethod, {}},
        {"GetPortNum as a property", kSerialPort, 8, kGet, {}},
        {"OpenPort too few", kSerialPort, 10, kMethod, {I4(0)}},
        {"Open window as text", kSerialPort, 11, kMethod, {Str(L"0")}},
        {"Open window as a double", kSerialPort, 11, kMethod, {R8(0)}},
        {"Open too few", kSerialPort, 11, kMethod, {}},
        {"ReadComm bad count", kSerialPort, 12, kMethod, {byte_reference, Str(L"x")}},
        {"ReadComm too few", kSerialPort, 12, kMethod, {byte_reference}},
        {"WriteComm bad count", kSerialPort, 13, kMethod, {byte_reference, R8(1e12)}},
        {"WriteComm missing count", kSerialPort, 13, kMethod, {byte_reference, Missing()}},
        {"PurgeComm", kSerialPort, 14, kMethod, {}},
        {"PurgeComm too many", kSerialPort, 14, kMethod, {I4(1)}},
        {"WriteCommByte overflow", kSerialPort, 15, kMethod, {I4(300)}},
        {"WriteCommByte bad text", kSerialPort, 15, kMethod, {Str(L"x")}},
        {"WriteCommByte too few", kSerialPort, 15, kMethod, {}},
        {"ReadCommByte too many", kSerialPort, 16, kMethod, {I4(1)}},
        {"ValidateIsVarnokCable too few", kSerialPort, 17, kMethod, {}},
    });
}

// The type library cannot pass a window from a late-bound caller; the object takes one given
// as an integer or as nothing, in the forms scripts give, and converts the other arguments as
// the type library would. Port number 0: the open returns 0 and shows nothing.
TEST_F(OwnDispatch, AWindowIsTakenAsAScriptGivesIt) {
    // One call with a fixed expectation. The type library cannot serve as the reference for these,
    // so the status and the argument error are written out.
    struct Case {
        const char* label;
        DISPID id;
        WORD flags;
        std::vector<Arg> args;
        HRESULT hr;
        UINT arg_error;  // 0xDEAD: not set
    };
    // Argument errors count from the end of the declaration. OpenPort has five parameters, so a
    // bad third one, the parity, is index 2, and a bad second one, the baud rate, is index 3. The
    // rate 115200 is given as a long because a short ends at 32767.
    const Case cases[] = {
        {"Open, a short", 11, kMethod, {I2(0)}, S_OK, 0xDEAD},
        {"Open, a long, as a value", 11, kMethodOrGet, {I4(0)}, S_OK, 0xDEAD},
        {"Open, an int", 11, kMethod, {Int(0)}, S_OK, 0xDEAD},
        {"Open, an unsigned long", 11, kMethod, {Ui4(0)}, S_OK, 0xDEAD},
        {"Open, nothing", 11, kMethod, {Of(VT_EMPTY)}, S_OK, 0xDEAD},
        {"Open, a variable holding a short", 11, kMethod, {Variable(I2(0))}, S_OK, 0xDEAD},
        {"Open, a variable holding a long", 11, kMethod, {Variable(I4(0))}, S_OK, 0xDEAD},
        {"Open, an empty variable", 11, kMethod, {Variable(Of(VT_EMPTY))}, S_OK, 0xDEAD},
        {"Open, a long by reference, as Basic passes its variable", 11, kMethod, {I4Ref(0)}, S_OK, 0xDEAD},
        {"OpenPort, every argument by reference",
         10,
         kMethod,
         {I4Ref(0), I4Ref(9600), I4Ref(0), I4Ref(8), I4Ref(0)},
         S_OK,
         0xDEAD},
        {"OpenPort, script literals", 10, kMethod, {I2(0), I2(9600), I2(0), I2(8), I2(0)}, S_OK, 0xDEAD},
        {"OpenPort, a baud rate above 16 bits", 10, kMethod, {I4(0), I4(115200), I2(0), I2(8), I2(0)}, S_OK, 0xDEAD},
        {"OpenPort, variables and text",
         10,
         kMethod,
         {Variable(I2(0)), Str(L"4800"), Variable(I2(2)), I2(7), Ui1(1)},
         S_OK,
         0xDEAD},
        {"OpenPort, a parity that does not fit",
         10,
         kMethod,
         {I2(0), I2(9600), I2(300), I2(8), I2(0)},
         DISP_E_OVERFLOW,
         2},
        {"OpenPort, a baud rate that is no number",
         10,
         kMethod,
         {I2(0), Str(L"fast"), I2(0), I2(8), I2(0)},
         DISP_E_TYPEMISMATCH,
         3},
    };
    // The object is shared, and an earlier test may have left another port number on it. With a
    // number other than 0 the calls below could try to open a real port.
    ASSERT_EQ(Run({"SetPortNum", kSerialPort, 9, kMethod, {I4(0)}}, true).hr, S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome own = Run({c.label, kSerialPort, c.id, c.flags, c.args}, true);
        EXPECT_EQ(own.hr, c.hr);
        EXPECT_EQ(own.arg_error, c.arg_error);
        // The leading 3 is VT_I4 and the 0 is the method's answer. Had the method not run, the 777
        // that Run puts into the result would show as \"3:777\".
        if (c.hr == S_OK) EXPECT_EQ(own.value, "3:0");
    }
    // Too few arguments, and a window the type library is left to answer, still get its answer.
    Compare({
        {"OpenPort too few, windows as integers", kSerialPort, 10, kMethod, {I2(0), I2(9600), I2(0), I2(8)}},
        {"Open, a window as a property put", kSerialPort, 11, kPut, {I4(0)}},
        {"ValidateIsVarnokCable, a window as text", kSerialPort, 17, kMethod, {Str(L"12")}},
    });
}

// The window given as an integer is the one the method receives: the cable check's box on a
// closed object is owned by it.
TEST_F(OwnDispatch, AWindowGivenAsAnIntegerOwnsTheBox) {
    // A real window is needed, because the test later asks the system which window owns the
    // message box.
    HWND window = CreateWindowExA(0, "STATIC", "Tarnix script host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    // Windows keeps its handles within 32 significant bits, also in 64-bit processes, so a LONG
    // carries the handle without loss.
    const LONG handle = static_cast<LONG>(reinterpret_cast<LONG_PTR>(window));
    HWND owner = nullptr;
    std::string text;
    // Set up before the call, because a message box holds its caller until someone closes it.
    // Without the watcher Run would not return.
    host::Watcher box("Validate Comm Port", [&](HWND found) {
        // Owner and text are read before the button is pressed, since the box may be gone right
        // after.
        owner = GetWindow(found, GW_OWNER);
        text = host::MessageBoxText(found);
        host::PressButton(found, IDOK);
    });
    const Outcome own = Run({"ValidateIsVarnokCable", kSerialPort, 17, kMethod, {Variable(I4(handle))}}, true);
    // The locals the callback fills are read after Join, when the watcher has finished with them.
    EXPECT_TRUE(box.Join()) << "no box captioned \"Validate Comm Port\"";
    EXPECT_EQ(own.hr, S_OK);
    EXPECT_EQ(own.value, "3:0");
    EXPECT_EQ(owner, window);
    EXPECT_EQ(text, "No comport is open");

    // A Long variable of a Basic host comes by reference in its own type.
    owner = nullptr;
    // The owner was reset just above, so the window found by the first box cannot make this second
    // check pass.
    host::Watcher by_reference("Validate Comm Port", [&](HWND found) {
        owner = GetWindow(found, GW_OWNER);
        host::PressButton(found, IDOK);
    });
    const Outcome referenced = Run({"ValidateIsVarnokCable", kSerialPort, 17, kMethod, {I4Ref(handle)}}, true);
    EXPECT_TRUE(by_reference.Join()) << "no box captioned \"Validate Comm Port\"";
    // Destroyed after both boxes are done. The comparison below needs just the handle's value, not
    // a living window.
    DestroyWindow(window);
    EXPECT_EQ(referenced.hr, S_OK);
    EXPECT_EQ(owner, window);
}

// The rows share one registry key and build on each other: SetString stores \"Name\" before
// GetString reads it, and \"Number 4\" is stored before it is read as a byte. \"Absent\" is not
// written by these rows, so it leads to the default.
TEST_F(OwnDispatch, RegDataAndAddFrequencyRangeAnswerAsTheTypeLibrary) {
    // The target of the byte references, and it is one byte long. The rows that can reach the
    // method with it therefore name a size of 0 or 1; the size 70000 does not fit a SHORT and
    // fails in conversion.
    unsigned char byte = 0x42;
    auto byte_reference = [&](Arena&) {
        VARIANT v = Make(VT_UI1 | VT_BYREF);
        V_UI1REF(&v) = &byte;
        return v;
    };
    // The value 4000000000 is above the largest LONG, 2147483647, so it needs the unsigned type;
    // -1 and the short -2 come at the same parameter from the signed side.
    Compare({
        {"SetString", kRegData, 2, kMethod, {Str(kRadio), Str(L"Name"), Str(L"value")}},
        {"SetString number for text", kRegData, 2, kMethod, {Str(kRadio), Str(L"Number text"), I4(12)}},
        {"SetString too few", kRegData, 2, kMethod, {Str(kRadio), Str(L"Name")}},
        {"GetString", kRegData, 1, kMethod, {Str(kRadio), Str(L"Name"), Str(L"default")}},
        {"GetString absent", kRegData, 1, kMethod, {Str(kRadio), Str(L"Absent"), Str(L"default")}},
        {"GetString null default", kRegData, 1, kMethod, {Str(kRadio), Str(L"Absent"), Of(VT_BSTR)}},
        {"GetString number for text", kRegData, 1, kMethod, {Str(kRadio), Str(L"Absent"), I4(5)}},
        {"GetString named", kRegData, 1, kMethod, {Str(kRadio)}, {{2, Str(L"d")}, {1, Str(L"Name")}}},
        {"GetString variable", kRegData, 1, kMethod, {Variable(Str(kRadio)), Str(L"Name"), Str(L"d")}},
        {"SetDWord", kRegData, 4, kMethod, {Str(kRadio), Str(L"Number"), Ui4(4000000000u)}},
        {"SetDWord long", kRegData, 4, kMethod, {Str(kRadio), Str(L"Number 2"), I4(5)}},
        {"SetDWord negative", kRegData, 4, kMethod, {Str(kRadio), Str(L"Number 3"), I4(-1)}},
        {"SetDWord byte", kRegData, 4, kMethod, {Str(kRadio), Str(L"Number 4"), Ui1(200)}},
        {"SetDWord short", kRegData, 4, kMethod, {Str(kRadio), Str(L"Number 5"), I2(-2)}},
        {"GetDWord", kRegData, 3, kMethod, {Str(kRadio), Str(L"Number"), Ui4(7)}},
        {"GetDWord absent", kRegData, 3, kMethod, {Str(kRadio), Str(L"Absent"), Ui4(7)}},
        {"GetDWord long default", kRegData, 3, kMethod, {Str(kRadio), Str(L"Absent"), I4(7)}},
        {"GetDWord of a byte", kRegData, 3, kMethod, {Str(kRadio), Str(L"Number 4"), Ui1(1)}},
        {"GetDWord bad default", kRegData, 3, kMethod, {Str(kRadio), Str(L"Absent"), Str(L"x")}},
        {"GetDWord too few", kRegData, 3, kMethod, {Str(kRadio), Str(L"Absent")}},
        {"SetBinary one byte", kRegData, 6, kMethod, {Str(kRadio), Str(L"Byte"), byte_reference, I2(1)}},
        {"SetBinary no bytes", kRegData, 6, kMethod, {Str(kRadio), Str(L"Byte"), byte_reference, I2(0)}},
        {"SetBinary bad size", kRegData, 6, kMethod, {Str(kRadio), Str(L"Byte"), byte_reference, Str(L"x")}},
        {"SetBinary size overflow", kRegData, 6, kMethod, {Str(kRadio), Str(L"Byte"), byte_reference, I4(70000)}},
        {"GetBinary one byte", kRegData, 5, kMethod, {Str(kRadio), Str(L"Byte"), byte_reference, I2(1)}},
        {"GetBinary too few", kRegData, 5, kMethod, {Str(kRadio), Str(L"Byte"), byte_reference}},
        // The runtime converts an in/out argument given by value where it lies, freeing the string.
        {"GetBinary text for the buffer", kRegData, 5, kMethod, {Str(kRadio), Str(L"Byte"), Str(L"x"), I2(1)}},
        {"GetBinary number for the buffer", kRegData, 5, kMethod, {Str(kRadio), Str(L"Byte"), I4(7), I2(1)}},
        {"GetBinary too many", kRegData, 5, kMethod, {Str(kRadio), Str(L"Byte"), byte_reference, I2(1), I2(1)}},
        {"SetupFrequencyRangeToAdd too few", kAddFrequencyRange, 1, kMethod, {}},
        {"SetupFrequencyRangeToAdd bad text", kAddFrequencyRange, 1, kMethod, {Str(L"abc")}},
    });
}

TEST_F(OwnDispatch, NamesAsTheTypeLibraryFindsThem) {
    // The first name of a row is the member and the rest are its parameters, in whatever order the
    // row gives them. Rows with wrong case, a trailing space or unusual characters check that the
    // object's lookup matches names by the type library's rules.
    const struct {
        Object object;
        std::vector<const wchar_t*> names;
    } cases[] = {
        {kData, {L"GetHeader"}},
        {kData, {L"gEtHeAdEr"}},
        {kData, {L"GETHEADER", L"columnndx"}},
        {kData, {L"GetHeader", L"retStr"}},
        {kData, {L"GetHeader", L"nope", L"ColumnNdx"}},
        {kData, {L"NoSuchMethod"}},
        {kData, {L"NoSuchMethod", L"ColumnNdx"}},
        {kData, {L""}},
        {kData, {L"GetHeader "}},
        {kData, {L"Get-Header"}},
        {kData, {L"GetHeader\u00AD"}},    // a soft hyphen
        {kData, {L"Translate\u212Aey"}},  // the Kelvin sign
        {kData, {L"TranslateKey", L"SRC", L"keystring", L"ret", L"other"}},
        {kData, {L"Counter", L"pVal"}},
        {kData, {L"Counter", L"newVal"}},
        {kData, {L"CalcOffsetFrequency", L"outfreq", L"tf", L"shift", L"rf", L"RadioType"}},
        {kData, {L"QueryInterface"}},
        {kData, {L"Invoke"}},
        {kData, {L"GetTypeInfoCount"}},
        {kData, {L"ConvertOffsetFrequencyToText", L"of", L"places"}},
        {kData, {L"ShowBandBandEditor", L"EditorType"}},
        {kSerialPort, {L"WriteComm", L"lpvBuf", L"cbWrite", L"ret"}},
        {kSerialPort, {L"OpenPort", L"hwnd", L"baudrate", L"parity", L"bytesize", L"stopbits", L"bopen"}},
        {kSerialPort, {L"ClosePort", L"x"}},
        {kSerialPort, {L"ValidateIsVarnokCable"}},
        {kSerialPort, {L"OnPortSelection"}},
        {kSerialPort, {L"readcommbyte"}},
        {kRegData, {L"GetString", L"Default", L"radio", L"SETTING", L"value"}},
        {kRegData, {L"GetRegistryString"}},
        {kRegData, {L"SetBinary", L"ByteArraySize", L"bytearray"}},
        {kAddFrequencyRange, {L"SetupFrequencyRangeToAdd", L"hwnd"}},
        {kAddFrequencyRange, {L"OnAddFrequency"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.object << " " << host::Bstr(c.names[0]).ansi());
        const UINT count = static_cast<UINT>(c.names.size());
        // Both arrays start from the same filler, so an identifier that one side writes and the
        // other leaves alone shows as a difference, also when the call as a whole fails.
        std::vector<DISPID> own(count, 0x5555), library(count, 0x5555);
        // The interface takes non-const strings, although the names are input.
        auto** names = const_cast<LPOLESTR*>(c.names.data());
        IDispatch* object = objects[c.object].get();
        const HRESULT own_hr = object->GetIDsOfNames(IID_NULL, names, count, 0, own.data());
        Ptr<ITypeInfo> info;
        ASSERT_EQ(object->GetTypeInfo(0, 0, info.out()), S_OK);
        EXPECT_EQ(own_hr, info->GetIDsOfNames(names, count, library.data()));
        // Compared even after a failure: a lookup can find some names and not others, and the
        // caller sees the result for each.
        EXPECT_EQ(own, library);
    }
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"GetHeader");
    // The first parameter of GetIDsOfNames is reserved and must be IID_NULL. This holds even for a
    // name the object has.
    EXPECT_EQ(objects[kData]->GetIDsOfNames(IID_IData, &name, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
    // No names asked: the runtime still looks at the first, and writes no identifier.
    for (const wchar_t* first : {L"GetHeader", L"NoSuchMethod"}) {
        SCOPED_TRACE(host::Bstr(first).ansi());
        LPOLESTR names[] = {const_cast<LPOLESTR>(first)};
        // Both start as filler, and since no name is asked for, both should still hold it
        // afterwards.
        DISPID own = 0x5555, library = 0x5555;
        Ptr<ITypeInfo> info;
        ASSERT_EQ(objects[kData]->GetTypeInfo(0, 0, info.out()), S_OK);
        EXPECT_EQ(objects[kData]->GetIDsOfNames(IID_NULL, names, 0, 0, &own), info->GetIDsOfNames(names, 0, &library));
        EXPECT_EQ(own, library);
    }
}

// A parameter block whose counts cannot be true of the arrays it points at: refused before
// anything in it is read, with the caller's result left alone. None of these reach a method.
TEST_F(OwnDispatch, ParameterBlocksThatCannotBeTrueAreRefused) {
    // Three real arguments stand behind the claimed counts. Code that walked the array by a count
    // such as 2^31-1 would read far past them.
    VARIANT args[3];
    for (VARIANT& arg : args) arg = Make(VT_I4), V_I4(&arg) = 1;
    DISPID named[] = {0, 1, 2};
    // In a DISPPARAMS the argument array and the identifier array come first, then the two counts:
    // {args, named, 2, 3} means two arguments of which three are named.
    const struct {
        const char* label;
        Object object;
        DISPID id;
        DISPPARAMS params;
    } cases[] = {
        {"WriteComm claiming 2^31-1 arguments", kSerialPort, 13, {args, nullptr, 0x7fffffff, 0}},
        {"GetBinary claiming 2^24 arguments", kRegData, 5, {args, nullptr, 0x01000000, 0}},
        {"GetHeader claiming 2^32-1 arguments", kData, 8, {args, nullptr, 0xffffffff, 0}},
        {"no member, 2^31-1 arguments", kData, 99, {args, nullptr, 0x7fffffff, 0}},
        {"arguments without their array", kData, 8, {nullptr, nullptr, 1, 0}},
        {"GetBinary arguments without their array", kRegData, 5, {nullptr, nullptr, 4, 0}},
        {"named arguments without their identifiers", kData, 1, {args, nullptr, 2, 1}},
        {"more named arguments than arguments", kData, 1, {args, named, 2, 3}},
        {"huge named count", kRegData, 6, {args, named, 3, 0x7fffffff}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A copy, since Invoke takes a pointer to non-const parameters and the table is const.
        DISPPARAMS params = c.params;
        VARIANT result = Make(VT_I4);
        V_I4(&result) = 777;
        EXCEPINFO exception = {};
        UINT arg_error = 0xDEAD;
        const HRESULT hr =
            objects[c.object]->Invoke(c.id, IID_NULL, 0, kMethod, &params, &result, &exception, &arg_error);
        // Either status will do, as a block can be wrong in more than one way. The row with member
        // 99 fixes an order: its count must be refused before the missing member is reported, so
        // DISP_E_MEMBERNOTFOUND would fail here.
        EXPECT_TRUE(hr == E_INVALIDARG || hr == DISP_E_BADPARAMCOUNT) << std::hex << hr;
        EXPECT_EQ(V_VT(&result), VT_I4);
        // The result is still the value set above, so a refusal must not clear or overwrite it.
        EXPECT_EQ(V_I4(&result), 777);
        EXPECT_EQ(exception.scode, 0);
    }
    VARIANT result;
    VariantInit(&result);
    // No parameter block at all, which is an invalid argument and not a call with zero arguments.
    EXPECT_EQ(objects[kData]->Invoke(8, IID_NULL, 0, kMethod, nullptr, &result, nullptr, nullptr), E_INVALIDARG);
}

// A host's array of VARIANT codes for GetStringList, made from a descriptor (so without the
// runtime's mark that its elements are variants) or made whole: its codes are read where they
// lie, and its elements, strings included, are still the caller's afterwards.
TEST_F(OwnDispatch, AnArrayOfVariantCodesIsReadWhereItLies) {
    // Both ways of making the array must give the same answer, so the object cannot rely on one
    // mark in the descriptor to learn the element type.
    for (const bool from_descriptor : {true, false}) {
        SCOPED_TRACE(from_descriptor ? "from a descriptor" : "made whole");
        SAFEARRAY* array = nullptr;
        if (from_descriptor) {
            ASSERT_EQ(SafeArrayAllocDescriptorEx(VT_VARIANT, 1, &array), S_OK);
            // Two elements with a lower bound of 0. The bounds must be set before the data is
            // allocated, because its size is computed from them.
            array->rgsabound[0] = {2, 0};
            ASSERT_EQ(SafeArrayAllocData(array), S_OK);
        } else {
            array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
        }
        VARIANT* codes = static_cast<VARIANT*>(array->pvData);
        V_VT(&codes[0]) = VT_I4, V_I4(&codes[0]) = 6;
        V_VT(&codes[1]) = VT_BSTR, V_BSTR(&codes[1]) = SysAllocString(L"5");
        // Kept to check identity later. A call that converted the element in place and put an
        // equal string back would pass the text check but not this one.
        const BSTR code_text = V_BSTR(&codes[1]);
        // In Invoke's reversed order: the number 11 is the second parameter and comes first, the
        // array is the first parameter and comes second.
        VARIANT args[2] = {Make(VT_I4), Make(VT_ARRAY | VT_VARIANT)};
        V_I4(&args[0]) = 11;
        V_ARRAY(&args[1]) = array;
        DISPPARAMS params = {args, nullptr, 2, 0};
        VARIANT result = Make(VT_EMPTY);
        ASSERT_EQ(objects[kData]->Invoke(5, IID_NULL, 0, kMethod, &params, &result, nullptr, nullptr), S_OK);
        // The leading 8 is VT_BSTR. The codes were the long 6 and the text \"5\", so the text
        // element has been read as a number.
        EXPECT_EQ(Shown(&result), "8:Mid-H\tMid-L");
        VariantClear(&result);
        EXPECT_EQ(V_VT(&codes[1]), VT_BSTR);
        EXPECT_EQ(V_BSTR(&codes[1]), code_text);
        EXPECT_EQ(std::wstring(V_BSTR(&codes[1])), L"5");
        // A lock left behind would make the array refuse to be destroyed below.
        EXPECT_EQ(array->cLocks, 0u);
        // Clearing leaves the elements empty, so destroying the array afterwards cannot free the
        // string again, whichever way the array was made.
        VariantClear(&codes[0]);
        VariantClear(&codes[1]);
        if (from_descriptor) {
            // The data goes first, because the descriptor holds the pointer to it.
            SafeArrayDestroyData(array);
            SafeArrayDestroyDescriptor(array);
        } else {
            SafeArrayDestroy(array);
        }
    }
}

// The byte buffers of CRegData, late-bound: a byte array counts as its own length, a single
// byte of the caller's variable or by value as one byte, whatever size the caller names; a
// byte by reference and early-bound callers are trusted with their count.
class LateBoundBytes : public OwnDispatch {
protected:
    // The arena owns the array, so the returned VARIANT may be passed by value and still be looked
    // at after the call. It must not be cleared.
    static VARIANT Array(Arena& arena, std::vector<BYTE> bytes) {
        SAFEARRAY* array = arena.Array(VT_UI1, static_cast<ULONG>(bytes.size()));
        if (!bytes.empty()) std::memcpy(array->pvData, bytes.data(), bytes.size());
        VARIANT v = Make(VT_ARRAY | VT_UI1);
        V_ARRAY(&v) = array;
        return v;
    }
    // Copies as many bytes as the array says it has, whatever size was named in the call.
    static std::vector<BYTE> Bytes(const VARIANT& array) {
        SAFEARRAY* data = V_ARRAY(&array);
        const BYTE* start = static_cast<const BYTE*>(data->pvData);
        return std::vector<BYTE>(start, start + data->rgsabound[0].cElements);
    }
    // GetBinary or SetBinary by name with its buffer and size; the returned value.
    static LONG Binary(const wchar_t* method, const wchar_t* setting, VARIANT buffer, SHORT size, Arena& arena) {
        // The declared order is radio, setting, buffer, size, and this is that order reversed.
        std::vector<VARIANT> args = {I2(size)(arena), buffer, Str(setting)(arena), Str(kRadio)(arena)};
        DISPPARAMS params = {args.data(), nullptr, 4, 0};
        DISPID id = 0;
        LPOLESTR name = const_cast<LPOLESTR>(method);
        EXPECT_EQ(objects[kRegData]->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(objects[kRegData]->Invoke(id, IID_NULL, 0, kMethod, &params, &result, nullptr, nullptr), S_OK);
        // The method's return value comes back as a SHORT, nonzero for success.
        EXPECT_EQ(V_VT(&result), VT_I2);
        // These are the two strings made here. The size needs no clearing, and the buffer belongs
        // to the test that passed it.
        VariantClear(&args[2]);
        VariantClear(&args[3]);
        return V_I2(&result);
    }
    // A script's variable holding a value the caller keeps.
    static VARIANT RefTo(VARIANT* held) {
        // Points at the caller's own VARIANT and not at a copy in the arena, so a test can see
        // what the call wrote into it.
        VARIANT v = Make(VT_VARIANT | VT_BYREF);
        V_VARIANTREF(&v) = held;
        return v;
    }
    // The stored value as an early-bound caller reads it, with a buffer of exactly its size.
    static std::vector<BYTE> Stored(const wchar_t* setting, SHORT size) {
        // Reads with a new object through the typed interface, so the check does not pass through
        // the late-bound conversion being tested.
        Ptr<ICRegData> settings = host::NewRegData();
        std::vector<BYTE> buffer(static_cast<size_t>(size), 0);
        host::Bstr radio(kRadio), name(setting);
        short found = 0;
        EXPECT_EQ(settings->GetBinary(radio.get(), name.get(), buffer.data(), size, &found), S_OK);
        // An empty vector stands for a read that returned 0. Asking with a size smaller than the
        // stored value gives that too, which lets the tests pin down the stored length.
        return found ? buffer : std::vector<BYTE>();
    }
};

TEST_F(LateBoundBytes, AByteArrayIsBoundByItsLength) {
    Arena arena;
    // The array has 8 bytes and the caller claims 100; the array's length decides.
    EXPECT_EQ(Binary(L"SetBinary", L"Block", Array(arena, {1, 2, 3, 4, 5, 6, 7, 8}), 100, arena), 1);
    EXPECT_EQ(Stored(L"Block", 8), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Stored(L"Block", 7), std::vector<BYTE>());  // eight bytes were stored, not a hundred

    // The buffer is larger than the stored value and filled with 0xEE, so the test shows both that
    // eight bytes arrive and that the other eight are left as they were.
    VARIANT into = Array(arena, std::vector<BYTE>(16, 0xEE));
    EXPECT_EQ(Binary(L"GetBinary", L"Block", into, 16, arena), 1);
    std::vector<BYTE> expected = {1, 2, 3, 4, 5, 6, 7, 8};
    expected.resize(16, 0xEE);
    EXPECT_EQ(Bytes(into), expected);

    // By reference, and as a script's variable holding the array.
    VARIANT by_reference = Make(VT_ARRAY | VT_UI1 | VT_BYREF);
    VARIANT held = Array(arena, std::vector<BYTE>(8, 0));
    // Points at the array pointer inside the other VARIANT, so the array is reached through one
    // more step than when passed by value.
    V_ARRAYREF(&by_reference) = &V_ARRAY(&held);
    EXPECT_EQ(Binary(L"GetBinary", L"Block", by_reference, 8, arena), 1);
    EXPECT_EQ(Bytes(held), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
    VARIANT small = Array(arena, std::vector<BYTE>(4, 0xEE));
    // The caller says 16, but the array has room for 4 and the stored value is 8 bytes long, so
    // the read returns 0.
    EXPECT_EQ(Binary(L"GetBinary", L"Block", RefTo(&small), 16, arena), 0);
    EXPECT_EQ(Bytes(small), (std::vector<BYTE>{0, 0xEE, 0xEE, 0xEE}));  // too small: the value is not read

    VARIANT three = Array(arena, {9, 8, 7});
    // Here the bound must be found through the variable: 30 is claimed, and the three bytes of the
    // array are stored.
    EXPECT_EQ(Binary(L"SetBinary", L"Short", RefTo(&three), 30, arena), 1);
    EXPECT_EQ(Stored(L"Short", 3), (std::vector<BYTE>{9, 8, 7}));
    EXPECT_EQ(Binary(L"SetBinary", L"Empty", Array(arena, {}), 5, arena), 0);
    EXPECT_EQ(Binary(L"SetBinary", L"Short", Array(arena, {1, 2}), 1, arena), 1);  // the caller's smaller size holds
    EXPECT_EQ(Stored(L"Short", 1), std::vector<BYTE>{1});
}

// A byte by reference is the address of the caller's own buffer (a host passes the first
// element of its array so): it goes on with the caller's count, as the type library passes it.
// Any other single byte is one the caller cannot have more of, and counts as one.
TEST_F(LateBoundBytes, AByteByReferenceIsTheCallersBuffer) {
    Arena arena;
    EXPECT_EQ(Binary(L"SetBinary", L"Block", Array(arena, {1, 2, 3, 4, 5, 6, 7, 8}), 8, arena), 1);
    // The buffer really is 16 bytes, as long as the largest count named with it. This form is not
    // bounded by the object, so a larger count would run past the end.
    BYTE buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    VARIANT first = Make(VT_UI1 | VT_BYREF);
    V_UI1REF(&first) = buffer;
    EXPECT_EQ(Binary(L"GetBinary", L"Block", first, 16, arena), 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], i + 1) << i;
    for (int i = 8; i < 16; ++i) EXPECT_EQ(buffer[i], 0xEE) << i;
    EXPECT_EQ(Binary(L"GetBinary", L"Block", first, 7, arena), 0);  // the caller's count still holds

    const BYTE three[] = {0x42, 0x43, 0x44};
    // The pointer in the argument has not changed, so new contents are all the next call needs.
    std::memcpy(buffer, three, sizeof three);
    EXPECT_EQ(Binary(L"SetBinary", L"Three", first, 3, arena), 1);
    EXPECT_EQ(Stored(L"Three", 3), std::vector<BYTE>(three, three + 3));

    // A script's variable holding a byte, which the type library refuses: one byte, whatever
    // the count, and a value read goes back into the variable.
    VARIANT held = Make(VT_UI1);
    V_UI1(&held) = 0x51;
    EXPECT_EQ(Binary(L"SetBinary", L"Held", RefTo(&held), 16, arena), 1);
    EXPECT_EQ(Stored(L"Held", 1), std::vector<BYTE>{0x51});
    EXPECT_EQ(Binary(L"GetBinary", L"Block", RefTo(&held), 16, arena), 0);  // eight bytes do not fit in one
    // The failed read must leave the variable as a byte and not empty it or turn it into another
    // type.
    EXPECT_EQ(V_VT(&held), VT_UI1);
    // Cleared first, so the 0x51 found below can have come from the read alone.
    V_UI1(&held) = 0;
    EXPECT_EQ(Binary(L"GetBinary", L"Held", RefTo(&held), 16, arena), 1);
    EXPECT_EQ(V_UI1(&held), 0x51);

    // A byte by value: the one byte the type library makes of it.
    EXPECT_EQ(Binary(L"SetBinary", L"Value", Ui1(0x33)(arena), 16, arena), 1);
    EXPECT_EQ(Stored(L"Value", 1), std::vector<BYTE>{0x33});
}

TEST_F(LateBoundBytes, ByNameAndEarlyBound) {
    Arena arena;
    // The buffer and its size named: the bound still holds.
    std::vector<VARIANT> args = {Array(arena, {5, 6}), I2(10)(arena), Str(L"Named")(arena), Str(kRadio)(arena)};
    // Parameter 2 is the buffer and parameter 3 the size, matching the first two entries of the
    // array. The setting and the radio follow as positional arguments, last one first.
    DISPID names[] = {2, 3};
    DISPPARAMS params = {args.data(), names, 4, 2};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(objects[kRegData]->Invoke(6, IID_NULL, 0, kMethod, &params, &result, nullptr, nullptr), S_OK);
    // The size named is 10 while the array holds two bytes; the stored value checked next has two.
    EXPECT_EQ(V_I2(&result), 1);
    EXPECT_EQ(Stored(L"Named", 2), (std::vector<BYTE>{5, 6}));

    Ptr<ICRegData> settings = host::NewRegData();
    host::Bstr radio(kRadio), name(L"Early");
    BYTE block[16];
    for (int i = 0; i < 16; ++i) block[i] = static_cast<BYTE>(i);
    short done = 0;
    // Called through the typed interface, where a plain pointer carries no length, so the count
    // given is the one used: all 16 bytes are stored.
    EXPECT_EQ(settings->SetBinary(radio.get(), name.get(), block, 16, &done), S_OK);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Stored(L"Early", 16), std::vector<BYTE>(block, block + 16));
}

// ---- Seeded random calls -----------------------------------------------------------------
//
// Random late-bound calls on twin objects, one through the object's IDispatch and one through
// the type library: every status, result, argument error, EXCEPINFO field, argument after the
// call and reference count the same. TARNIX_DISPATCH_CALLS and TARNIX_DISPATCH_SEED change
// how many and which; a failure names its call's number and the seed, and
// TARNIX_DISPATCH_VERBOSE=1 lists every call as it starts (for one that never returns).

// What the generator knows of a member: its in-parameters, and whether it may run at all (a
// dialog, a message box or a port probe must not): one that may not is only called with too
// few arguments, or as a property put, which the type library refuses before the method.
struct Shape {
    Object object;
    DISPID id;
    // Counts what a caller passes; the return value is not included. It is what the generator
    // takes as the right number of arguments.
    int in;
    bool runs = true;
    bool buffer = false;    // has a byte buffer; GetBinary's and SetBinary's, parameter 2, is counted by 3
    bool scripted = false;  // takes a script's variables and VARIANT arrays where the runtime does not
};
// One row for each member the generator calls on purpose. A new member that opens a dialog, shows
// a box or touches a port needs false in the fourth place, or a random call will run it.
const Shape kShapes[] = {
    {kData, 1, 2},
    {kData, 2, 2, false},
    {kData, 3, 0},
    {kData, 4, 3, true, false, true},
    {kData, 5, 2, true, false, true},
    {kData, 6, 0},
    {kData, 7, 4, true, false, true},
    {kData, 8, 1},
    {kData, 9, 3},
    {kData, 10, 1},
    {kData, 11, 1},
    {kData, 12, 1},
    {kData, 13, 2},
    {kData, 14, 2},
    {kData, 15, 3},
    {kData, 16, 1, false},
    {kSerialPort, 1, 1, false},
    {kSerialPort, 2, 1, false},
    {kSerialPort, 3, 3, false, true},
    {kSerialPort, 4, 3, false, true},
    {kSerialPort, 5, 1, false},
    {kSerialPort, 6, 0},
    {kSerialPort, 7, 0},
    {kSerialPort, 8, 0},
    {kSerialPort, 9, 1},
    {kSerialPort, 10, 5, false},
    {kSerialPort, 11, 1, false},
    {kSerialPort, 12, 2, false, true},
    {kSerialPort, 13, 2, false, true},
    {kSerialPort, 14, 0},
    {kSerialPort, 15, 1, false},
    {kSerialPort, 16, 0, false},
    {kSerialPort, 17, 1, false},
    {kRegData, 1, 3},
    {kRegData, 2, 3},
    {kRegData, 3, 3},
    {kRegData, 4, 3},
    {kRegData, 5, 4, true, true},
    {kRegData, 6, 4, true, true},
    {kAddFrequencyRange, 1, 1, false},
};

class RandomCalls {
public:
    // The whole sequence follows from the seed, so a failing call can be reached again by running
    // with the same seed.
    explicit RandomCalls(unsigned seed) : random_(seed) {}

    // One call, and whether the two paths must agree on it.
    LateCall Next(bool* compare) {
        const Shape& shape = kShapes[Below(std::size(kShapes))];
        LateCall call{"random", shape.object, shape.id, Flags(), {}};
        *compare = true;
        if (Below(20) == 0) {  // perhaps no member; a plain one if any, as its arguments are not its own
            // The range takes in negative identifiers and ones above the table's. If the number
            // lands on a member that must not run, has a buffer or takes script forms, it becomes
            // 99, which is in no row; the arguments were chosen for another member.
            call.id = static_cast<DISPID>(Between(-8, 40));
            for (const Shape& other : kShapes)
                if (other.object == call.object && other.id == call.id &&
                    (!other.runs || other.buffer || other.scripted))
                    call.id = 99;
        }
        if (!shape.runs) {
            // Too few arguments: the type library passes extra ones over and runs the method.
            for (int k = Below(shape.in + 1); k < shape.in; ++k) call.args.push_back(Value());
            // The loop starts at a random k and adds an argument for each step left, so a start at
            // 0 gives the full count. That one case is emptied here. For three parameters, starts
            // of 0 to 3 give 0, 2, 1 and 0 arguments.
            if (static_cast<int>(call.args.size()) == shape.in) call.args.clear();
            // A member without parameters cannot be called with too few, so it is called as a
            // property put instead.
            call.flags = shape.in ? kMethod : kPut;
            if (shape.buffer && HasByteBuffer(call)) *compare = false;  // the object takes what the runtime refuses
            return call;
        }
        if (shape.buffer) return Buffer(shape, call, compare);
        int count = shape.in;
        // One call in six has up to two arguments too few or too many; the lower end is held at 0.
        if (Below(6) == 0) count = std::max(0, count + static_cast<int>(Between(-2, 2)));
        // The first argument to CRegData is fixed to the test's own radio name, so that what the
        // random calls store lands where the teardown deletes it.
        for (int k = 0; k < count; ++k) call.args.push_back(k == 0 && shape.object == kRegData ? Str(kRadio) : Value());
        // A property put carries its value under DISPID_PROPERTYPUT, so the positional arguments
        // are dropped for it.
        if (shape.id == 3 && shape.object == kData && (call.flags & kPut)) {
            call.args.clear();
            call.named.push_back({DISPID_PROPERTYPUT, Value()});
        } else if (!call.args.empty() && Below(5) == 0) {
            Name(call);
        }
        if (shape.scripted && HasScriptForm(call)) *compare = false;  // where the runtime refuses
        return call;
    }

private:
    // Whether an argument, positional or named, passes the test.
    template <class Test>
    static bool AnyArgument(const LateCall& call, Test test) {
        // Named arguments are looked at too, as a script form passed by name is converted just
        // like a positional one.
        std::vector<Arg> all = call.args;
        for (const Named& named : call.named) all.push_back(named.value);
        bool found = false;
        for (const Arg& arg : all) {
            // The values are built just to be looked at and are released again at the end of each
            // turn. The recipes give the same value each time, so the later call gets what was
            // inspected here.
            Arena arena;
            VARIANT v = arg(arena);
            found |= test(v);
            if (!(V_VT(&v) & VT_BYREF)) VariantClear(&v);
        }
        return found;
    }
    static bool HasScriptForm(const LateCall& call) {
        // Masking out VT_BYREF lets one comparison cover an array of VARIANT passed by value and
        // by reference.
        return AnyArgument(call, [](const VARIANT& v) {
            return V_VT(&v) == (VT_VARIANT | VT_BYREF) || (V_VT(&v) & ~VT_BYREF) == (VT_ARRAY | VT_VARIANT);
        });
    }
    // A byte array, or a script's variable holding one or a byte.
    static bool HasByteBuffer(const LateCall& call) {
        return AnyArgument(call, [](const VARIANT& v) {
            const bool variable = V_VT(&v) == (VT_VARIANT | VT_BYREF);
            // Looks one level into a variable. A plain byte by value does not count, since the
            // type library accepts it; a byte inside a variable does, since it refuses that.
            const VARIANT* held = variable ? V_VARIANTREF(&v) : &v;
            return (V_VT(held) & ~VT_BYREF) == (VT_ARRAY | VT_UI1) || (variable && V_VT(held) == VT_UI1);
        });
    }

    // A value from 0 to n - 1; n must not be 0. The plain remainder is used because the standard
    // fixes the engine's numbers but not those of its distributions, so a seed means the same
    // calls with another standard library.
    unsigned Below(size_t n) { return static_cast<unsigned>(random_() % n); }
    // Both ends are included: Between(-2, 2) takes a remainder by 5 and gives -2 to 2.
    long Between(long low, long high) { return low + static_cast<long>(random_() % (high - low + 1)); }

    WORD Flags() {
        const WORD common[] = {kMethod, kMethod, kMethod, kMethodOrGet, kGet, kPut, DISPATCH_PROPERTYPUTREF, 0};
        // Nine times in ten a combination a real caller might send, with a plain method call in
        // three of the eight places. Otherwise it is one of the 16 combinations of the four flag
        // bits, sensible or not.
        return Below(10) == 0 ? static_cast<WORD>(Below(16)) : common[Below(std::size(common))];
    }

    // Values where conversions change their answer: both sides of the byte limit, 32767 and a
    // number above it for shorts, the two ends of the 32-bit range, and numbers the fixed tests
    // use.
    LONG Number() {
        const LONG numbers[] = {0,  1,   2,   3,   5,     11,    12,        15,     56,      57,
                                -1, 255, 256, 300, 32767, 40000, 146520000, 600000, INT_MIN, INT_MAX};
        return numbers[Below(std::size(numbers))];
    }
    // Can return null, which the callers handle in their own way: Scalar makes a null string of
    // it, and Value an empty one.
    const wchar_t* Text() {
        const wchar_t* texts[] = {L"",          L"146.52",         L"Low", L"Mid-H", L"11",  L"x",
                                  L"146520000", L"146.52\t147.00", L"-5",  L"1e3",   nullptr};
        return texts[Below(std::size(texts))];
    }

    // A scalar of any type a caller can pass by value.
    Arg Scalar() {
        // One number serves whichever type is chosen, and the casts below wrap it where it does
        // not fit: 300 becomes the byte 44, and 40000 becomes the short -25536.
        const LONG n = Number();
        switch (Below(20)) {
            case 0:
                return Of(VT_EMPTY);
            case 1:
                return Of(VT_NULL);
            case 2:
                return I2(static_cast<SHORT>(n));
            case 3:
                return I4(n);
            case 4:
                return Int(n);
            case 5:
                return Ui1(static_cast<BYTE>(n));
            case 6:
                return Ui4(static_cast<ULONG>(n));
            case 7:
                // Half of these get a fraction, so that converting them to an integer has to
                // round.
                return R8(n + (Below(2) ? 0.5 : 0.0));
            case 8:
                return Missing();
            case 9: {
                const wchar_t* text = Text();
                return text ? Str(text) : Of(VT_BSTR);
            }
            case 10:
                return Typed(VT_BOOL, n ? VARIANT_TRUE : VARIANT_FALSE);
            case 11:
                return Typed(VT_I1, n);
            case 12:
                return Typed(VT_UI2, n);
            case 13:
                return Typed(VT_UINT, n);
            case 14:
                return Typed(VT_ERROR, n);
            case 15:
                return Typed(VT_R4, n);
            case 16:
                return Typed(VT_CY, n);
            case 17:
                return Typed(VT_DATE, n);
            case 18:
                return Typed(VT_I8, n);
            default:
                return Of(VT_DISPATCH);  // a null object
        }
    }
    static Arg Typed(VARTYPE type, LONG n) {
        return [=](Arena&) {
            VARIANT v = Make(type);
            switch (type) {
                case VT_BOOL:
                    V_BOOL(&v) = static_cast<VARIANT_BOOL>(n);
                    break;
                case VT_I1:
                    V_I1(&v) = static_cast<CHAR>(n);
                    break;
                case VT_UI2:
                    V_UI2(&v) = static_cast<USHORT>(n);
                    break;
                case VT_UINT:
                    V_UINT(&v) = static_cast<UINT>(n);
                    break;
                case VT_ERROR:
                    V_ERROR(&v) = n;
                    break;
                case VT_R4:
                    V_R4(&v) = static_cast<float>(n);
                    break;
                case VT_CY:
                    // A currency value is an integer scaled by 10000, so 5 is stored as 50000. The
                    // widening comes before the multiplication, which would overflow 32 bits for
                    // the larger numbers.
                    V_CY(&v).int64 = static_cast<LONGLONG>(n) * 10000;
                    break;
                case VT_DATE:
                    V_DATE(&v) = n;
                    break;
                default:
                    // Reached for VT_I8, the one remaining type that Scalar passes.
                    V_I8(&v) = n;
                    break;
            }
            return v;
        };
    }

    // Any value: a scalar, one by reference, a variable, or an array.
    Arg Value() {
        // Five of the twelve outcomes fall to the default, so plain scalars stay the most frequent
        // kind.
        switch (Below(12)) {
            case 0:
                return Variable(Scalar());
            case 1:
                return I4Ref(Number());
            case 2: {
                const wchar_t* text = Text();
                return StrRef(text ? text : L"");
            }
            case 3:
                return Array(VT_I2, Below(5));
            case 4:
                return Array(VT_VARIANT, Below(5));
            case 5:
                return Below(2) ? Array(VT_UI1, Below(5)) : Array(VT_BSTR, Below(3));
            case 6:
                return Variable(Array(Below(2) ? VT_I2 : VT_VARIANT, Below(4)));
            default:
                return Scalar();
        }
    }
    Arg Array(VARTYPE type, unsigned count) {
        // Drawn when the call is generated and not inside the recipe. Drawn inside, each run of
        // the recipe would give other elements, and the two paths would be sent different arrays.
        const LONG first = Number();
        return [=](Arena&) {
            SAFEARRAY* array = SafeArrayCreateVector(type, 0, count);
            for (LONG k = 0; k < static_cast<LONG>(count); ++k) {
                VARIANT element = Make(VT_I4);
                V_I4(&element) = first + k;
                VARIANT converted;
                VariantInit(&converted);
                if (type == VT_VARIANT) {
                    // SafeArrayPutElement stores a copy, so the local VARIANTs stay this code's
                    // own to clear.
                    SafeArrayPutElement(array, &k, &element);
                } else if (SUCCEEDED(VariantChangeType(&converted, &element, 0, type))) {
                    // A string is handed over as the BSTR itself, and other types as the address
                    // of the value. Where the conversion fails, as for -1 into a byte, the element
                    // keeps the zero the array was created with.
                    SafeArrayPutElement(array, &k,
                                        type == VT_BSTR ? static_cast<void*>(V_BSTR(&converted))
                                                        : static_cast<void*>(&V_I4(&converted)));
                }
                VariantClear(&converted);
            }
            VARIANT v = Make(VT_ARRAY | type);
            V_ARRAY(&v) = array;
            return v;
        };
    }

    // Some positional arguments become named ones, perhaps with a name the member lacks.
    void Name(LateCall& call) {
        const int total = static_cast<int>(call.args.size());
        // At least one and at most all of the arguments become named. The caller makes sure there
        // is at least one, as Below must not get 0.
        const int named = 1 + static_cast<int>(Below(total));
        for (int k = 0; k < named; ++k) {
            // Names are given from the last parameter backwards, so what remains positional is an
            // unbroken run from the first. With three arguments and two named, parameters 2 and 1
            // get names and parameter 0 stays positional.
            const int parameter = total - 1 - k;
            // One in eight gets a random identifier, which may be unknown to the member or repeat
            // one already used.
            const DISPID id = Below(8) == 0 ? static_cast<DISPID>(Between(-3, 9)) : parameter;
            call.named.push_back({id, call.args[parameter]});
        }
        // Done after the loop, which still reads the arguments being cut off.
        call.args.resize(total - named);
    }

    // A byte buffer, in a form the type library can take without running past it (the
    // caller's own 64 bytes with a count that fits, or any byte with a count of at most 1),
    // or in one it cannot (a byte array, a larger count): those only go through the object.
    LateCall Buffer(const Shape& shape, LateCall call, bool* compare) {
        // Replaces the random flags, so that these calls are made as method calls.
        call.flags = kMethod;
        call.args = {Str(kRadio), Scalar()};
        // Goes up to 64, the length of the buffer in the first case, and down to -2 for counts
        // that make no sense.
        const LONG count = Between(-2, 64);
        switch (Below(4)) {
            case 0: {
                call.args.push_back([](Arena& arena) {
                    VARIANT v = Make(VT_UI1 | VT_BYREF);
                    V_UI1REF(&v) = arena.Bytes(64);
                    return v;
                });
                call.args.push_back(Below(2) ? I2(static_cast<SHORT>(count)) : I4(count));
                break;
            }
            case 1:
                // Two times in three a plain scalar, which both paths can take; otherwise a
                // variable holding a byte, which goes through the object alone.
                if (Below(3)) {
                    call.args.push_back(Scalar());
                } else {
                    call.args.push_back(Variable(Ui1(7)));
                    *compare = false;  // a script's byte, which the runtime refuses
                }
                // At most 1, because a single converted value offers no more than one byte to read
                // or write.
                call.args.push_back(I2(static_cast<SHORT>(Between(-1, 1))));
                break;
            case 2:
                // The array has 0 to 69 bytes and the count is drawn separately, so it falls short
                // of the array's length in some calls and exceeds it in others.
                call.args.push_back(Below(2) ? Array(VT_UI1, Below(70)) : Variable(Array(VT_UI1, Below(70))));
                call.args.push_back(I4(count));
                *compare = false;  // the object bounds what the type library would not
                break;
            default:
                call.args.push_back(Scalar());
                // A single value with a count from 0 to 66. The type library would take such a
                // count as given, so the call is made through the object alone.
                call.args.push_back(I4(count + 2));
                *compare = false;
                break;
        }
        (void)shape;
        return call;
    }

    std::mt19937 random_;
};

unsigned FromEnvironment(const char* name, unsigned fallback) {
    const char* value = std::getenv(name);
    // Unset and empty both give the fallback. Text that does not start with a number reads as 0.
    return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : fallback;
}

TEST_F(OwnDispatch, RandomCallsAnswerAsTheTypeLibraryOnTwins) {
    // The default is a fixed seed, so ordinary runs repeat the same calls, and a new failure
    // points to a change in the code.
    const unsigned seed = FromEnvironment("TARNIX_DISPATCH_SEED", 19);
    const unsigned calls = FromEnvironment("TARNIX_DISPATCH_CALLS", 5000);
    std::printf("random late-bound calls: %u, seed %u\n", calls, seed);
    // The first set is called through the objects' own IDispatch and the second through the type
    // library, so a property set on one object does not feed the other's answers.
    Ptr<IDispatch> twins[2][4];
    for (auto& pair : twins)
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(pair[i] = host::Create<IDispatch>(*kClasses[i], IID_IDispatch));
    RandomCalls random(seed);
    int differences = 0;
    // Stops after ten differences, as one fault tends to repeat and would bury the log.
    for (unsigned n = 0; n < calls && differences < 10; ++n) {
        bool compare = true;
        const LateCall call = random.Next(&compare);
        SCOPED_TRACE(testing::Message() << "call " << n << " of seed " << seed << ": object " << call.object << ", id "
                                        << call.id << ", flags " << call.flags << ", " << call.args.size()
                                        << " positional, " << call.named.size() << " named");
        if (std::getenv("TARNIX_DISPATCH_VERBOSE"))
            std::fprintf(stderr, "call %u: object %d id %ld flags %u args %zu named %zu\n", n, call.object, call.id,
                         call.flags, call.args.size(), call.named.size());
        const Outcome own = Run(call, true, twins[0][call.object].get());
        // A call that is not compared has still gone through the object, where it had to return
        // without bringing the test down.
        if (!compare) continue;
        const Outcome library = Run(call, false, twins[1][call.object].get());
        EXPECT_EQ(own, library);
        // EXPECT_EQ records a failure and carries on, so the differences are counted separately
        // for the loop's limit.
        if (!(own == library)) ++differences;
    }
}

}  // namespace
