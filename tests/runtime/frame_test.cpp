// The component frame through the real DLL: class objects, identities, aggregation,
// the unload rule, connection points and the registered type library.
#include <gtest/gtest.h>
#include <ocidl.h>
#include <olectl.h>

#include <string>
#include <thread>
#include <vector>

#include "support/host/host.h"

using host::Ptr;

namespace {

using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT(WINAPI*)();

using host::Export;
using host::Library;

// Runs parallel to kDefaults: index i pairs a class with its default interface. Several tests walk
// both arrays with a literal bound of 4, and ClassesNameTheirDefaultAndSourceInterfaces keeps a
// third array in the same order, so a new class has to be added in all of these places.
const CLSID* const kClasses[] = {&CLSID_Data, &CLSID_SerialPort, &CLSID_CRegData, &CLSID_AddFrequencyRange};
const IID* const kDefaults[] = {&IID_IData, &IID_ISerialPort, &IID_ICRegData, &IID_IAddFrequencyRange};

// Looks up each export twice, once by ordinal and once by name, and requires the same address, so
// clients that link by either route reach the same function.
TEST(EntryPoints, ExportedByNameAtOrdinalsOneToFive) {
    ASSERT_NE(Library(), nullptr);
    const char* names[] = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer",
                           "DllInstall"};
    for (int ordinal = 1; ordinal <= 5; ++ordinal) {
        // MAKEINTRESOURCEA packs the number into the pointer value, which GetProcAddress takes as
        // an ordinal instead of a string. Ordinal 3, for example, must match names[2],
        // DllRegisterServer.
        FARPROC by_ordinal = GetProcAddress(Library(), MAKEINTRESOURCEA(ordinal));
        EXPECT_EQ(by_ordinal, GetProcAddress(Library(), names[ordinal - 1])) << names[ordinal - 1];
        // Two failed lookups would both give null and compare equal, so the equality check needs
        // this one beside it.
        EXPECT_NE(by_ordinal, nullptr);
    }
}

TEST(EntryPoints, GetClassObjectErrors) {
    auto get = Export<GetClassObjectFn>("DllGetClassObject");
    EXPECT_EQ(get(CLSID_Data, IID_IClassFactory, nullptr), E_POINTER);
    // The out pointer starts as a non-null dummy. Reading null afterwards then proves that the
    // failing call cleared it, which COM requires; a variable that started as null would prove
    // nothing.
    void* object = reinterpret_cast<void*>(1);
    // An interface ID serves as a well-formed GUID that names no class of this library.
    EXPECT_EQ(get(IID_IData, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(get(CLSID_Data, IID_IData, &object), E_NOINTERFACE);  // a factory is not an IData
    EXPECT_EQ(object, nullptr);
}

// Asks for the factory twice, through different interfaces, and compares the two. The first
// pointer is still held during the second request, so equal addresses cannot come from memory
// being freed and reused.
TEST(EntryPoints, OneCachedFactoryPerClass) {
    auto get = Export<GetClassObjectFn>("DllGetClassObject");
    for (const CLSID* clsid : kClasses) {
        Ptr<IClassFactory> first, second;
        ASSERT_EQ(get(*clsid, IID_IClassFactory, first.out_void()), S_OK);
        ASSERT_EQ(get(*clsid, IID_IUnknown, second.out_void()), S_OK);
        // COM guarantees a stable pointer only for IUnknown, so both factory pointers are reduced
        // to that interface before they are compared.
        Ptr<IUnknown> a, b;
        first->QueryInterface(IID_IUnknown, a.out_void());
        second->QueryInterface(IID_IUnknown, b.out_void());
        EXPECT_EQ(a.get(), b.get());
    }
}

// Demands more than COM does: besides a stable IUnknown, the IDispatch and default interface
// pointers must have the very same address as the object pointer.
TEST(Identity, UnknownAndDispatchLeadToTheDefaultInterface) {
    for (int i = 0; i < 4; ++i) {
        Ptr<IUnknown> object = host::Create<IUnknown>(*kClasses[i], IID_IUnknown);
        ASSERT_TRUE(object) << i;
        Ptr<IUnknown> main, dispatch;
        ASSERT_EQ(object->QueryInterface(*kDefaults[i], main.out_void()), S_OK);
        ASSERT_EQ(object->QueryInterface(IID_IDispatch, dispatch.out_void()), S_OK);
        EXPECT_EQ(object.get(), main.get());
        EXPECT_EQ(dispatch.get(), main.get());
    }
}

// Checks a Data object against another class's interface and some common COM interfaces it does
// not offer. Each refusal must return E_NOINTERFACE and also null the out pointer.
TEST(Identity, EverythingElseIsRefused) {
    const IID* refused[] = {&IID_ISerialPort, &IID_ISupportErrorInfo, &IID_IProvideClassInfo, &IID_IPersist,
                            &IID_IClassFactory};
    auto data = host::NewData();
    ASSERT_TRUE(data);
    for (const IID* iid : refused) {
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(data->QueryInterface(*iid, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
    EXPECT_EQ(data->QueryInterface(IID_IData, nullptr), E_POINTER);
    // CRegData is the one class without a connection-point container.
    void* container = nullptr;
    // The temporary returned by NewRegData lives until the end of the full expression, so the
    // object is still held while QueryInterface runs.
    EXPECT_EQ(host::NewRegData()->QueryInterface(IID_IConnectionPointContainer, &container), E_NOINTERFACE);
}

// A minimal outer object: enough to be the controlling unknown of an aggregate.
class Outer final : public IUnknown {
public:
    // Answers IUnknown with the outer object itself, which makes it the identity of the whole
    // aggregate, and forwards other interfaces to inner. The comma expression stores the pointer,
    // counts the reference and then yields S_OK. With no inner set, the out pointer is nulled and
    // the request refused.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown)) return *object = this, AddRef(), S_OK;
        return inner ? inner->QueryInterface(riid, object) : (*object = nullptr, E_NOINTERFACE);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Only counts and never deletes, because the test keeps this object on the stack. The count is
    // there to be read by the test.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // Starts at one for the test's own hold on the object.
    ULONG refs = 1;
    // Not an owning pointer. The test sets it once the aggregate exists and clears it before the
    // aggregate is released.
    IUnknown* inner = nullptr;
};

TEST(Aggregation, OnlyForIUnknown) {
    Outer outer;
    void* object = reinterpret_cast<void*>(1);
    // While being created as part of an aggregate, an object may be asked only for IUnknown, since
    // the outer object needs the inner's own, non-delegating IUnknown to control its lifetime.
    // Asking for IData directly must therefore fail.
    EXPECT_EQ(CoCreateInstance(CLSID_Data, &outer, CLSCTX_INPROC_SERVER, IID_IData, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);

    for (const CLSID* clsid : kClasses) {
        Ptr<IUnknown> inner;
        // This is the aggregate's non-delegating IUnknown: its references keep the inner object
        // alive and are separate from those counted in outer.refs.
        ASSERT_EQ(CoCreateInstance(*clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, inner.out_void()), S_OK);
        outer.inner = inner.get();
        // The aggregate's interfaces delegate their IUnknown to the outer object.
        Ptr<IDispatch> dispatch;
        ASSERT_EQ(inner->QueryInterface(IID_IDispatch, dispatch.out_void()), S_OK);
        // The count is compared with a value taken here rather than with a fixed number, so only
        // the effect of the next AddRef matters. If before is 2, the count must read 3 after
        // AddRef.
        ULONG before = outer.refs;
        dispatch->AddRef();
        EXPECT_EQ(outer.refs, before + 1);
        dispatch->Release();
        Ptr<IUnknown> identity;
        // The query goes through the delegating interface, so it reaches Outer::QueryInterface and
        // must come back with the outer object, not with inner.
        dispatch->QueryInterface(IID_IUnknown, identity.out_void());
        EXPECT_EQ(identity.get(), static_cast<IUnknown*>(&outer));
        identity.reset();
        // The pointer the outer object holds into the aggregate does not count on the aggregate.
        dispatch.detach();
        // The reference obtained with dispatch was counted on the outer object, so after the
        // detach it is given back here by hand. Leaving it out would make outer.refs grow with
        // every class in the loop.
        outer.Release();
        // Cleared before inner goes out of scope at the end of the pass. Otherwise outer would
        // carry a dangling pointer into the next CoCreateInstance call, which may query it.
        outer.inner = nullptr;
    }
}

// Follows the answer of DllCanUnloadNow, S_OK for unused and S_FALSE for in use, while objects and
// server locks come and go.
TEST(Unload, LiveObjectsAndServerLocksKeepTheLibrary) {
    auto can_unload = Export<CanUnloadFn>("DllCanUnloadNow");
    // The baseline. The answer covers the whole process, so an object still alive from an earlier
    // test would make this fail before anything here is tried.
    ASSERT_EQ(can_unload(), S_OK);
    {
        auto settings = host::NewRegData();
        ASSERT_TRUE(settings);
        EXPECT_EQ(can_unload(), S_FALSE);
    }
    EXPECT_EQ(can_unload(), S_OK);

    Ptr<IClassFactory> factory;
    ASSERT_EQ(Export<GetClassObjectFn>("DllGetClassObject")(CLSID_CRegData, IID_IClassFactory, factory.out_void()),
              S_OK);
    // Lock calls have to balance: the TRUE here is undone by the FALSE below, and the library must
    // report itself in use in between.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    // The factory pointer is still held at this point, yet the library must say it can be
    // unloaded. Holding a factory does not count; a client that wants to keep the library has to
    // use LockServer.
    EXPECT_EQ(can_unload(), S_OK);

    // A failed QueryInterface of a new object leaves no count behind.
    void* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ISerialPort, &object), E_NOINTERFACE);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ICRegData, nullptr), E_POINTER);
    EXPECT_EQ(can_unload(), S_OK);
}

// The classes expose a connection-point container, but it is empty: lookups find nothing and the
// enumerator ends at once. A client that probes for events gets a proper answer instead of a
// missing interface.
TEST(ConnectionPoints, ContainerWithNoPoints) {
    Ptr<IUnknown> objects[] = {host::Create<IUnknown>(CLSID_Data, IID_IUnknown),
                               host::Create<IUnknown>(CLSID_SerialPort, IID_IUnknown),
                               host::Create<IUnknown>(CLSID_AddFrequencyRange, IID_IUnknown)};
    // Runs parallel to objects. Even the event interfaces that the type library lists as sources
    // of SerialPort and AddFrequencyRange must not be found. Data has no source interface, so its
    // own IID_IData fills the slot.
    const IID* events[] = {&IID_IData, &DIID__ISerialPortEvents, &DIID__IAddFrequencyRangeEvents};
    for (int i = 0; i < 3; ++i) {
        Ptr<IConnectionPointContainer> container;
        ASSERT_EQ(objects[i]->QueryInterface(IID_IConnectionPointContainer, container.out_void()), S_OK);
        IConnectionPoint* point = reinterpret_cast<IConnectionPoint*>(1);
        EXPECT_EQ(container->FindConnectionPoint(*events[i], &point), CONNECT_E_NOCONNECTION);
        EXPECT_EQ(point, nullptr);
        EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, &point), CONNECT_E_NOCONNECTION);

        Ptr<IEnumConnectionPoints> points;
        ASSERT_EQ(container->EnumConnectionPoints(points.out()), S_OK);
        IConnectionPoint* fetched[2] = {};
        // Starts at a value that cannot be right, so reading zero below proves that Next wrote the
        // count.
        ULONG count = 7;
        // S_FALSE is the enumerator's way of saying that it delivered fewer items than requested,
        // here none of two.
        EXPECT_EQ(points->Next(2, fetched, &count), S_FALSE);
        EXPECT_EQ(count, 0u);
        // The container's IUnknown is the object's.
        Ptr<IUnknown> identity;
        container->QueryInterface(IID_IUnknown, identity.out_void());
        EXPECT_EQ(identity.get(), objects[i].get());
    }
}

// One expected type library entry. The interface, id and kind select the function; name and help
// are the strings it must carry.
struct MethodRow {
    const IID* iid;
    MEMBERID id;
    // Needed beside the id because a property's getter and setter share one: Counter has id 3
    // twice, as PROPERTYGET and as PROPERTYPUT.
    INVOKEKIND kind;
    const wchar_t* name;
    // Cannot be derived from the name: GetString of ICRegData, for instance, is documented as
    // "method GetRegistryString".
    const wchar_t* help;
};

// The whole catalogue: every method of the six interfaces.
const MethodRow kMethods[] = {
    {&IID_IData, 1, INVOKE_FUNC, L"TranslateKey", L"method TranslateKey"},
    {&IID_IData, 2, INVOKE_FUNC, L"AboutBox", L"method AboutBox"},
    {&IID_IData, 3, INVOKE_PROPERTYGET, L"Counter", L"property Counter"},
    {&IID_IData, 3, INVOKE_PROPERTYPUT, L"Counter", L"property Counter"},
    {&IID_IData, 4, INVOKE_FUNC, L"TranslateValue", L"method TranslateValue"},
    {&IID_IData, 5, INVOKE_FUNC, L"GetStringList", L"method GetStringList"},
    {&IID_IData, 6, INVOKE_FUNC, L"GetDecimalSeparator", L"method GetDecimalSeparator"},
    {&IID_IData, 7, INVOKE_FUNC, L"CalcOffsetFrequency", L"method CalcOffsetFrequency"},
    {&IID_IData, 8, INVOKE_FUNC, L"GetHeader", L"method GetHeader"},
    {&IID_IData, 9, INVOKE_FUNC, L"ConvertFrequencyToText", L"method ConvertFrequencyToText"},
    {&IID_IData, 10, INVOKE_FUNC, L"FrequencyStrToLong", L"method FrequencyStrToLong"},
    {&IID_IData, 11, INVOKE_FUNC, L"GetOffsetForFrequency", L"method GetOffsetForFrequency"},
    {&IID_IData, 12, INVOKE_FUNC, L"GetARSOffset", L"method GetARSOffset"},
    {&IID_IData, 13, INVOKE_FUNC, L"IsFrequencyInList", L"method IsFrequencyInList"},
    {&IID_IData, 14, INVOKE_FUNC, L"ConvertOffsetFrequencyToText", L"method ConvertOffsetFrequencyToText"},
    {&IID_IData, 15, INVOKE_FUNC, L"CalcTxFrequency", L"method CalcTxFrequency"},
    {&IID_IData, 16, INVOKE_FUNC, L"ShowBandBandEditor", L"method ShowBandBandEditor"},
    {&IID_ISerialPort, 1, INVOKE_FUNC, L"SetupPort", L"method SetupPort"},
    {&IID_ISerialPort, 2, INVOKE_FUNC, L"GetSelectedComPort", L"method GetSelectedComPort"},
    {&IID_ISerialPort, 3, INVOKE_FUNC, L"WriteCommBytes", L"method WriteCommBytes"},
    {&IID_ISerialPort, 4, INVOKE_FUNC, L"WriteCommBytesEx", L"method WriteCommBytesEx"},
    {&IID_ISerialPort, 5, INVOKE_FUNC, L"FindComPorts", L"method FindComPorts"},
    {&IID_ISerialPort, 6, INVOKE_FUNC, L"ClosePort", L"method ClosePort"},
    {&IID_ISerialPort, 7, INVOKE_FUNC, L"GetCommError", L"method GetCommError"},
    {&IID_ISerialPort, 8, INVOKE_FUNC, L"GetPortNum", L"method GetPortNum"},
    {&IID_ISerialPort, 9, INVOKE_FUNC, L"SetPortNum", L"method SetPortNum"},
    {&IID_ISerialPort, 10, INVOKE_FUNC, L"OpenPort", L"method OpenPort"},
    {&IID_ISerialPort, 11, INVOKE_FUNC, L"Open", L"method Open"},
    {&IID_ISerialPort, 12, INVOKE_FUNC, L"ReadComm", L"method ReadComm"},
    {&IID_ISerialPort, 13, INVOKE_FUNC, L"WriteComm", L"method WriteComm"},
    {&IID_ISerialPort, 14, INVOKE_FUNC, L"PurgeComm", L"method PurgeComm"},
    {&IID_ISerialPort, 15, INVOKE_FUNC, L"WriteCommByte", L"method WriteCommByte"},
    {&IID_ISerialPort, 16, INVOKE_FUNC, L"ReadCommByte", L"method ReadCommByte"},
    {&IID_ISerialPort, 17, INVOKE_FUNC, L"ValidateIsVarnokCable", L"method ValidateIsVarnokCable"},
    {&IID_ICRegData, 1, INVOKE_FUNC, L"GetString", L"method GetRegistryString"},
    {&IID_ICRegData, 2, INVOKE_FUNC, L"SetString", L"method SetRegistryString"},
    {&IID_ICRegData, 3, INVOKE_FUNC, L"GetDWord", L"method GetRegistryDWord"},
    {&IID_ICRegData, 4, INVOKE_FUNC, L"SetDWord", L"method SetRegistryDWord"},
    {&IID_ICRegData, 5, INVOKE_FUNC, L"GetBinary", L"method GetBinary"},
    {&IID_ICRegData, 6, INVOKE_FUNC, L"SetBinary", L"method SetBinary"},
    {&IID_IAddFrequencyRange, 1, INVOKE_FUNC, L"SetupFrequencyRangeToAdd", L"method SetupFrequencyRangeToAdd"},
    {&DIID__ISerialPortEvents, 1, INVOKE_FUNC, L"OnPortSelection", L"method OnPortSelection"},
    {&DIID__IAddFrequencyRangeEvents, 1, INVOKE_FUNC, L"OnAddFrequency", L"method OnAddFrequency"},
};

TEST(TypeLibrary, RegisteredWithItsIdentityAndCatalogue) {
    Ptr<ITypeLib> library;
    // Finds the library through the registry, so this fails unless it has been registered for the
    // bitness and user the test runs under.
    ASSERT_EQ(LoadRegTypeLib(LIBID_TARNIXLib, 1, 0, LOCALE_NEUTRAL, library.out()), S_OK);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_TARNIXLib));
    EXPECT_EQ(attributes->lcid, 0u);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    // The library must be marked for the same bitness as the running process, judged by its
    // pointer size.
    EXPECT_EQ(attributes->syskind, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
    library->ReleaseTLibAttr(attributes);
    host::Bstr name, help;
    // Member id -1 stands for the library itself rather than one of its types.
    ASSERT_EQ(library->GetDocumentation(-1, name.out(), help.out(), nullptr, nullptr), S_OK);
    EXPECT_EQ(name.ansi(), "TARNIXLib");
    EXPECT_EQ(help.ansi(), "Tarnix 1.0 Type Library");

    for (const MethodRow& row : kMethods) {
        SCOPED_TRACE(host::Bstr(row.name).ansi());
        Ptr<ITypeInfo> info;
        ASSERT_EQ(library->GetTypeInfoOfGuid(*row.iid, info.out()), S_OK);
        // A dual interface's dispatch half lists IDispatch's methods before its own, which
        // ITypeInfo2::GetFuncIndexOfMemId does not count under Wine: look the member up.
        TYPEATTR* attributes = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
        // Copied out because the attribute block belongs to the type info and must not be read
        // after ReleaseTypeAttr.
        const UINT functions = attributes->cFuncs;
        info->ReleaseTypeAttr(attributes);
        bool found = false;
        for (UINT index = 0; index < functions && !found; ++index) {
            FUNCDESC* function = nullptr;
            ASSERT_EQ(info->GetFuncDesc(index, &function), S_OK);
            // Both parts must match, so a Counter getter alone does not satisfy the setter's row.
            // The result is worked out before the descriptor is released, and the loop stops at
            // the first hit.
            found = function->memid == row.id && function->invkind == row.kind;
            info->ReleaseFuncDesc(function);
        }
        EXPECT_TRUE(found);
        host::Bstr method, doc;
        // Documentation is looked up by member id alone, so both Counter rows read the same
        // strings here. Only the search above tells getter and setter apart.
        ASSERT_EQ(info->GetDocumentation(row.id, method.out(), doc.out(), nullptr, nullptr), S_OK);
        EXPECT_EQ(method.ansi(), host::Bstr(row.name).ansi());
        EXPECT_EQ(doc.ansi(), host::Bstr(row.help).ansi());
    }
}

TEST(TypeLibrary, ClassesNameTheirDefaultAndSourceInterfaces) {
    Ptr<ITypeLib> library;
    ASSERT_EQ(LoadRegTypeLib(LIBID_TARNIXLib, 1, 0, LOCALE_NEUTRAL, library.out()), S_OK);
    // Same order as kClasses. A null entry means that no source interface is expected, and
    // found_source then starts out true.
    const IID* sources[] = {nullptr, &DIID__ISerialPortEvents, nullptr, &DIID__IAddFrequencyRangeEvents};
    for (int i = 0; i < 4; ++i) {
        Ptr<ITypeInfo> coclass;
        ASSERT_EQ(library->GetTypeInfoOfGuid(*kClasses[i], coclass.out()), S_OK);
        TYPEATTR* attributes = nullptr;
        coclass->GetTypeAttr(&attributes);
        EXPECT_TRUE(attributes->wTypeFlags & TYPEFLAG_FCANCREATE);
        int implemented = attributes->cImplTypes;
        coclass->ReleaseTypeAttr(attributes);
        bool found_default = false, found_source = sources[i] == nullptr;
        for (int k = 0; k < implemented; ++k) {
            HREFTYPE ref = 0;
            INT flags = 0;
            coclass->GetRefTypeOfImplType(k, &ref);
            coclass->GetImplTypeFlags(k, &flags);
            Ptr<ITypeInfo> implementation;
            // A type reference handle has meaning only within the type info that issued it, so it
            // is resolved through the same coclass.
            coclass->GetRefTypeInfo(ref, implementation.out());
            TYPEATTR* implemented_attributes = nullptr;
            implementation->GetTypeAttr(&implemented_attributes);
            GUID guid = implemented_attributes->guid;
            implementation->ReleaseTypeAttr(implemented_attributes);
            // The flags are compared whole, not tested bit by bit. The default interface must
            // carry exactly FDEFAULT (1) and the event interface exactly FDEFAULT with FSOURCE
            // (3), so the two cannot be mistaken for each other.
            if (flags == IMPLTYPEFLAG_FDEFAULT && IsEqualGUID(guid, *kDefaults[i])) found_default = true;
            if (flags == (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE) && sources[i] && IsEqualGUID(guid, *sources[i]))
                found_source = true;
        }
        EXPECT_TRUE(found_default) << i;
        EXPECT_TRUE(found_source) << i;
    }
}

// The GUID of the type that implemented type `index` of `info` refers to.
GUID BaseOf(ITypeInfo* info, UINT index) {
    HREFTYPE ref = 0;
    Ptr<ITypeInfo> base;
    // Any failure yields GUID_NULL, which never equals IID_IDispatch, so the caller's comparison
    // fails instead of the helper having to report the error.
    if (FAILED(info->GetRefTypeOfImplType(index, &ref)) || FAILED(info->GetRefTypeInfo(ref, base.out())))
        return GUID_NULL;
    TYPEATTR* attributes = nullptr;
    if (FAILED(base->GetTypeAttr(&attributes))) return GUID_NULL;
    GUID guid = attributes->guid;
    base->ReleaseTypeAttr(attributes);
    return guid;
}

TEST(TypeLibrary, EveryInterfaceDerivesFromIDispatch) {
    Ptr<ITypeLib> library;
    ASSERT_EQ(LoadRegTypeLib(LIBID_TARNIXLib, 1, 0, LOCALE_NEUTRAL, library.out()), S_OK);
    const struct {
        const IID* iid;
        // True for interfaces that also have a vtable form, false for the event interfaces, which
        // are reached through IDispatch only.
        bool dual;
    } interfaces[] = {{&IID_IData, true},
                      {&IID_ISerialPort, true},
                      {&IID_ICRegData, true},
                      {&IID_IAddFrequencyRange, true},
                      {&DIID__ISerialPortEvents, false},
                      {&DIID__IAddFrequencyRangeEvents, false}};
    for (const auto& row : interfaces) {
        Ptr<ITypeInfo> info;
        ASSERT_EQ(library->GetTypeInfoOfGuid(*row.iid, info.out()), S_OK);
        Ptr<ITypeLib> container;
        UINT index = 0;
        // Gives the position of the type within its library, which is used only to fetch a
        // readable name for failure messages.
        ASSERT_EQ(info->GetContainingTypeLib(container.out(), &index), S_OK);
        host::Bstr name;
        container->GetDocumentation(index, name.out(), nullptr, nullptr, nullptr);
        SCOPED_TRACE(name.ansi());
        EXPECT_TRUE(IsEqualGUID(BaseOf(info.get(), 0), IID_IDispatch));
        if (!row.dual) continue;
        // The vtable half of a dual interface has the same base.
        HREFTYPE vtable = 0;
        Ptr<ITypeInfo> half;
        // Index -1 asks the dispatch form of a dual interface for its vtable partner. Pure
        // dispatch interfaces have none, which is why they leave the loop above.
        ASSERT_EQ(info->GetRefTypeOfImplType(-1, &vtable), S_OK);
        ASSERT_EQ(info->GetRefTypeInfo(vtable, half.out()), S_OK);
        EXPECT_TRUE(IsEqualGUID(BaseOf(half.get(), 0), IID_IDispatch));
    }
}

// A host thread in the multithreaded apartment gets the apartment-model objects through
// proxies built from the type library, and calls them early-bound.
TEST(Apartments, MultithreadedHostCallsThroughProxies) {
    // The registry name depends on the bitness, so 32-bit and 64-bit runs under one user do not
    // work on the same key.
    const std::string radio = sizeof(void*) == 8 ? "Tarnix Test MTA 64" : "Tarnix Test MTA 32";
    // Every result starts as E_FAIL, so a step that was skipped because an earlier one failed
    // shows up as a failure after the join.
    HRESULT created_data = E_FAIL, created_reg = E_FAIL, header_hr = E_FAIL, string_hr = E_FAIL;
    HRESULT data_proxy = E_FAIL, reg_proxy = E_FAIL;
    std::string header, value;
    // The thread only records results, and the assertions run after the join, since an ASSERT in
    // here would leave just the lambda. Capturing by reference is sound because the join comes
    // before the locals go out of scope.
    std::thread host_thread([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            // The interface pointers live in this inner block so that they are released before
            // CoUninitialize ends the thread's use of COM.
            Ptr<IData> data;
            created_data = CoCreateInstance(CLSID_Data, nullptr, CLSCTX_INPROC_SERVER, IID_IData, data.out_void());
            Ptr<ICRegData> reg;
            created_reg =
                CoCreateInstance(CLSID_CRegData, nullptr, CLSCTX_INPROC_SERVER, IID_ICRegData, reg.out_void());
            if (data) {
                Ptr<IClientSecurity> proxy;  // answered by a proxy only
                data_proxy = data->QueryInterface(IID_IClientSecurity, proxy.out_void());
                host::Bstr text;
                header_hr = data->GetHeader(1, text.out());
                header = text.ansi();
            }
            if (reg) {
                Ptr<IClientSecurity> proxy;
                reg_proxy = reg->QueryInterface(IID_IClientSecurity, proxy.out_void());
                host::Bstr got;
                // The setting does not exist under this test name, so the supplied default has to
                // travel through the proxy and back.
                string_hr = reg->GetString(host::Bstr::FromAnsi(radio).get(), host::Bstr(L"Missing").get(),
                                           host::Bstr(L"fallback").get(), got.out());
                value = got.ansi();
            }
        }
        CoUninitialize();
    });
    host_thread.join();
    // Runs ahead of the assertions because a failing ASSERT would return and leave the key behind.
    // The result is ignored, so it does not matter whether the key was there.
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\Varnok\\" + radio).c_str());
    // Creation is checked first and stops the test, as the later results would only repeat their
    // E_FAIL start values.
    ASSERT_EQ(created_data, S_OK);
    ASSERT_EQ(created_reg, S_OK);
    EXPECT_EQ(data_proxy, S_OK);
    EXPECT_EQ(reg_proxy, S_OK);
    EXPECT_EQ(header_hr, S_OK);
    EXPECT_EQ(header, "Receive\nFrequency");
    EXPECT_EQ(string_hr, S_OK);
    EXPECT_EQ(value, "fallback");
}

// Checks the IDispatch side that scripting clients use: one type info, describing IData, and names
// resolved to the ids in the type library.
TEST(LateBinding, DispatchServedFromTheTypeLibrary) {
    auto data = host::NewData();
    ASSERT_TRUE(data);
    UINT count = 0;
    EXPECT_EQ(data->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    Ptr<ITypeInfo> info;
    ASSERT_EQ(data->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.out()), S_OK);
    TYPEATTR* attributes = nullptr;
    info->GetTypeAttr(&attributes);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, IID_IData));
    info->ReleaseTypeAttr(attributes);
    // Only index 0 is valid, in line with the count of one reported above.
    EXPECT_EQ(data->GetTypeInfo(1, LOCALE_USER_DEFAULT, info.out()), DISP_E_BADINDEX);

    // GetIDsOfNames takes non-const strings, hence the cast on the literal.
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"GetHeader")};
    DISPID id = 0;
    EXPECT_EQ(data->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    // The same id that the kMethods catalogue lists for GetHeader.
    EXPECT_EQ(id, 8);
    names[0] = const_cast<LPOLESTR>(L"NoSuchMethod");
    EXPECT_EQ(data->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
}

}  // namespace

namespace {

// The expected signature of one method. names holds one entry more than flags and types, because
// the method's own name comes first.
struct ParameterRow {
    const IID* iid;
    MEMBERID id;
    INVOKEKIND kind;
    std::vector<std::string> names;  // the method, then its parameters
    std::vector<USHORT> flags;       // PARAMFLAG_ of each parameter
    std::vector<VARTYPE> types;      // VT_ of each parameter (VT_PTR for pointers)
};

std::string TypeName(ITypeInfo* info, const TYPEDESC& type) {
    // An empty string stands for a type that is not user-defined or cannot be resolved, so a
    // comparison with a real type name fails.
    if (type.vt != VT_USERDEFINED) return {};
    Ptr<ITypeInfo> referenced;
    if (FAILED(info->GetRefTypeInfo(type.hreftype, referenced.out()))) return {};
    host::Bstr name;
    referenced->GetDocumentation(MEMBERID_NIL, name.out(), nullptr, nullptr, nullptr);
    return name.ansi();
}

TEST(TypeLibrary, ParametersByNameDirectionAndType) {
    // Flags are compared exactly, so out also demands the retval mark: out is 2 + 8 = 10 and inout
    // is 1 + 2 = 3. The hWnd of SetupFrequencyRangeToAdd is expected with no direction at all,
    // written as 0.
    const USHORT in = PARAMFLAG_FIN, out = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, inout = PARAMFLAG_FIN | PARAMFLAG_FOUT;
    const ParameterRow rows[] = {
        {&IID_IData,
         4,
         INVOKE_FUNC,
         {"TranslateValue", "value", "ValueType", "ret"},
         {in, in, inout},
         {VT_INT, VT_INT, VT_PTR}},
        {&IID_IData,
         5,
         INVOKE_FUNC,
         {"GetStringList", "ai", "ValueType", "retStringList"},
         {in, in, out},
         {VT_PTR, VT_INT, VT_PTR}},
        {&IID_IData,
         7,
         INVOKE_FUNC,
         {"CalcOffsetFrequency", "RadioType", "rf", "shift", "tf", "outfreq"},
         {in, in, inout, in, out},
         {VT_INT, VT_I4, VT_PTR, VT_I4, VT_PTR}},
        {&IID_ISerialPort,
         10,
         INVOKE_FUNC,
         {"OpenPort", "hWnd", "BaudRate", "Parity", "ByteSize", "StopBits", "bOpen"},
         {in, in, in, in, in, out},
         {VT_USERDEFINED, VT_UI4, VT_UI1, VT_UI1, VT_UI1, VT_PTR}},
        {&IID_ISerialPort,
         3,
         INVOKE_FUNC,
         {"WriteCommBytes", "lpvBuf", "cbWrite", "DelayMilliSec", "ret"},
         {in, in, in, out},
         {VT_PTR, VT_INT, VT_INT, VT_PTR}},
        {&IID_ICRegData,
         5,
         INVOKE_FUNC,
         {"GetBinary", "Radio", "Setting", "ByteArray", "ByteArraySize", "value"},
         {in, in, inout, in, out},
         {VT_BSTR, VT_BSTR, VT_PTR, VT_I2, VT_PTR}},
        {&IID_ICRegData,
         3,
         INVOKE_FUNC,
         {"GetDWord", "Radio", "Setting", "Default", "value"},
         {in, in, in, out},
         {VT_BSTR, VT_BSTR, VT_UI4, VT_PTR}},
        {&IID_IAddFrequencyRange, 1, INVOKE_FUNC, {"SetupFrequencyRangeToAdd", "hWnd"}, {0}, {VT_I4}},
    };
    Ptr<ITypeLib> library;
    ASSERT_EQ(LoadRegTypeLib(LIBID_TARNIXLib, 1, 0, LOCALE_NEUTRAL, library.out()), S_OK);
    for (const ParameterRow& row : rows) {
        SCOPED_TRACE(row.names[0]);
        // The vtable half of the dual interface, where every parameter shows.
        Ptr<ITypeInfo> dispatch, info;
        ASSERT_EQ(library->GetTypeInfoOfGuid(*row.iid, dispatch.out()), S_OK);
        HREFTYPE vtable = 0;
        ASSERT_EQ(dispatch->GetRefTypeOfImplType(-1, &vtable), S_OK);
        ASSERT_EQ(dispatch->GetRefTypeInfo(vtable, info.out()), S_OK);
        Ptr<ITypeInfo2> info2;
        info->QueryInterface(IID_ITypeInfo2, info2.out_void());
        UINT index = 0;
        // The index counts within this type info, so it may only be passed to GetFuncDesc of the
        // same one.
        ASSERT_EQ(info2->GetFuncIndexOfMemId(row.id, row.kind, &index), S_OK);
        FUNCDESC* function = nullptr;
        ASSERT_EQ(info->GetFuncDesc(index, &function), S_OK);
        // Must hold the method name and all its parameters. The longest row, OpenPort, needs 7 of
        // the 8 slots; a longer method needs a larger array and limit.
        BSTR names[8] = {};
        UINT count = 0;
        info->GetNames(function->memid, names, 8, &count);
        ASSERT_EQ(count, row.names.size());
        for (UINT i = 0; i < count; ++i) {
            // GetNames hands over ownership of each string, and the wrapper takes it so that it is
            // freed once on each pass.
            host::Bstr owned;
            *owned.out() = names[i];
            EXPECT_EQ(owned.ansi(), row.names[i]);
        }
        // In the vtable form the return value is an ordinary last parameter and the function
        // itself returns an HRESULT, as checked below. That is why the rows list ret, value or
        // bOpen among the parameters.
        ASSERT_EQ(function->cParams, static_cast<SHORT>(row.flags.size()));
        for (SHORT p = 0; p < function->cParams; ++p) {
            const ELEMDESC& parameter = function->lprgelemdescParam[p];
            EXPECT_EQ(parameter.paramdesc.wParamFlags, row.flags[p]) << "parameter " << p;
            // For a pointer this sees only VT_PTR; the type pointed to is not compared.
            EXPECT_EQ(parameter.tdesc.vt, row.types[p]) << "parameter " << p;
            if (parameter.tdesc.vt == VT_USERDEFINED) EXPECT_EQ(TypeName(info.get(), parameter.tdesc), "wireHWND");
        }
        EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_HRESULT);
        EXPECT_EQ(function->funckind, FUNC_PUREVIRTUAL);
        // The descriptor owns the parameter array read above, so it is released only after the
        // last check.
        info->ReleaseFuncDesc(function);
    }
}

}  // namespace
