// Per-call cost of Data's operations through the registered DLL: early-bound through the
// IData table and late-bound through IDispatch, each with the caller's string handling;
// the late-bound calls beside the runtime's own in-process server, the scripting
// dictionary, in the same run.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/host/host.h"

namespace {

using host::Now;

// Runs the call in growing batches until a batch takes about 0.2 s; prints and returns
// ns per call.
double Measure(const char* name, const std::function<void()>& call) {
    // Each pass is timed by itself, and only the last one gives the figure, so the shorter ones
    // before it serve as warm-up. A call of 100 ns takes about 0.10 s in the batch of 1,048,576
    // and goes on to 4,194,304, about 0.42 s, where the loop ends.
    for (long batch = 16;; batch *= 4) {
        const double start = Now();
        for (long i = 0; i < batch; ++i) call();
        const double elapsed = Now() - start;
        // The second test bounds the work for a call too short to fill 0.2 s. The batch of exactly
        // 2^26 does not meet it, so the largest batch possible is 2^28, which still fits a 32-bit
        // long.
        if (elapsed > 0.2 || batch > (1L << 26)) {
            const double ns = elapsed / static_cast<double>(batch) * 1e9;
            std::printf("  %-44s %12.1f ns\n", name, ns);
            return ns;
        }
    }
}

// The goal is only printed beside the quotient, never compared with it. 60 ns against 150 ns
// prints 0.40x.
void Ratio(const char* what, double ours, double theirs, double goal) {
    std::printf("  %-44s %12.2fx  (goal at most %.1fx)\n", what, ours / theirs, goal);
}

// One late-bound call with its identifier looked up once, as compiled clients keep it.
class LateCall {
public:
    // Takes the arguments in the order of the method's parameters and stores them reversed, since
    // DISPPARAMS wants the last one first: {key, 11} is kept as {11, key}. The VARIANTs are copied
    // bit by bit and the object gets no AddRef, so the strings and the object must outlive this.
    LateCall(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args)
        : object_(object), flags_(flags), args_(args.rbegin(), args.rend()) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id_);
    }
    void operator()() {
        DISPPARAMS params = {args_.data(), nullptr, static_cast<UINT>(args_.size()), 0};
        VARIANT result;
        // Invoke expects an initialised result, and the clearing afterwards frees a returned
        // string. Without it, a batch would leak one string per call; its cost is part of the
        // figure.
        VariantInit(&result);
        object_->Invoke(id_, IID_NULL, LOCALE_USER_DEFAULT, flags_, &params, &result, nullptr, nullptr);
        VariantClear(&result);
    }

private:
    IDispatch* object_;
    WORD flags_;
    std::vector<VARIANT> args_;
    DISPID id_ = DISPID_UNKNOWN;
};

VARIANT I4(LONG value) {
    VARIANT v;
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

}  // namespace

int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        host::Ptr<IData> data = host::NewData();
        if (!data) {
            std::printf("Tarnix.Data is not registered\n");
            return 1;
        }
        host::Ptr<IDispatch> dispatch;
        data->QueryInterface(IID_IDispatch, dispatch.out_void());
        std::printf("Data through Tarnix.dll (%d-bit), early-bound:\n", static_cast<int>(sizeof(void*) * 8));

        host::Bstr key(L"Mid-H");
        const double early_key = Measure("TranslateKey(\"Mid-H\", 11)", [&] {
            int code = 0;
            data->TranslateKey(key.get(), 11, &code);
        });
        // Declared outside the call, so each call is handed the pointer that the one before left;
        // the other string calls below start from null.
        BSTR text = nullptr;
        Measure("TranslateValue(6, 11)", [&] { data->TranslateValue(6, 11, &text); });
        SysFreeString(text);
        // One array serves every call and is destroyed at the end of the block. Its seven elements
        // are the codes 0 to 6.
        SAFEARRAY* codes = SafeArrayCreateVector(VT_I2, 0, 7);
        for (short i = 0; i < 7; ++i) static_cast<short*>(codes->pvData)[i] = i;
        Measure("GetStringList(0..6, 11)", [&] {
            BSTR list = nullptr;
            data->GetStringList(&codes, 11, &list);
            SysFreeString(list);
        });
        // Allocating and freeing the string both count, as a client pays for both.
        const double early_header = Measure("GetHeader(15)", [&] {
            BSTR heading = nullptr;
            data->GetHeader(15, &heading);
            SysFreeString(heading);
        });
        // The pointer returned is a temporary that dies with the statement, which puts the release
        // inside the timing.
        Measure("CoCreateInstance(Data) + Release", [&] { host::NewData(); });
        host::Ptr<IClassFactory> factory;
        // The factory is fetched once, outside the timing, so the next figure leaves out COM's
        // activation work that the one above includes.
        CoGetClassObject(CLSID_Data, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.out_void());
        Measure("IClassFactory::CreateInstance(Data) + Release", [&] {
            host::Ptr<IData> created;
            factory->CreateInstance(nullptr, IID_IData, created.out_void());
        });

        host::Bstr frequency(L"146.525 MHz");
        Measure("FrequencyStrToLong(\"146.525 MHz\")", [&] {
            LONG f = 0;
            data->FrequencyStrToLong(frequency.get(), &f);
        });
        Measure("ConvertFrequencyToText(146520000, 3, '.')", [&] {
            BSTR out = nullptr;
            data->ConvertFrequencyToText(146520000, 3, '.', &out);
            SysFreeString(out);
        });
        // 999 items from 144.0000 to 156.4750, each with a tab after it, then 446.0000 without
        // one. No earlier item equals the 446000000 Hz sought, so the match is the thousandth.
        std::string items;
        for (int i = 0; i < 999; ++i) {
            char item[16];
            std::snprintf(item, sizeof item, "%.4f\t", 144.0 + i * 0.0125);
            items += item;
        }
        items += "446.0000";
        host::Bstr list = host::Bstr::FromAnsi(items);
        Measure("IsFrequencyInList(1,000 items, match last)", [&] {
            LONG position = 0;
            data->IsFrequencyInList(list.get(), 446000000, &position);
        });

        std::printf("Late-bound by name (GetIDsOfNames and Invoke on every call):\n");
        Measure("TranslateKey", [&] {
            // The string is borrowed from key, which still owns it, so the arguments are not
            // cleared.
            VARIANT args[2];
            V_VT(&args[0]) = VT_BSTR;
            V_BSTR(&args[0]) = key.get();
            args[1] = I4(11);
            VARIANT result;
            VariantInit(&result);
            host::CallByName(dispatch.get(), L"TranslateKey", DISPATCH_METHOD, args, 2, &result);
        });
        Measure("GetHeader", [&] {
            VARIANT arg = I4(15);
            VARIANT result;
            VariantInit(&result);
            host::CallByName(dispatch.get(), L"GetHeader", DISPATCH_METHOD, &arg, 1, &result);
            VariantClear(&result);
        });
        Measure("FrequencyStrToLong", [&] {
            VARIANT arg;
            V_VT(&arg) = VT_BSTR;
            V_BSTR(&arg) = frequency.get();
            VARIANT result;
            VariantInit(&result);
            host::CallByName(dispatch.get(), L"FrequencyStrToLong", DISPATCH_METHOD, &arg, 1, &result);
        });

        // The runtime's own server, called the same way: Item gives a stored string as
        // GetHeader gives a heading, Exists looks a string key up as TranslateKey does.
        host::Ptr<IDispatch> dictionary;
        CLSID dictionary_class;
        // A missing registration and a failed creation both leave the pointer null, so one check
        // covers them.
        if (SUCCEEDED(CLSIDFromProgID(L"Scripting.Dictionary", &dictionary_class)))
            CoCreateInstance(dictionary_class, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, dictionary.out_void());
        if (!dictionary) {
            std::printf("Scripting.Dictionary is not available\n");
            return 1;
        }
        host::Bstr heading(L"Tx\nPower");
        VARIANT entry[2];
        V_VT(&entry[0]) = VT_BSTR;
        V_BSTR(&entry[0]) = key.get();
        V_VT(&entry[1]) = VT_BSTR;
        V_BSTR(&entry[1]) = heading.get();
        // Untimed. Item and Exists then both find their key; Item on a missing key would add an
        // empty entry instead.
        LateCall(dictionary.get(), L"Add", DISPATCH_METHOD, {entry[0], entry[1]})();

        std::printf("Late-bound through IDispatch::Invoke, identifiers looked up once:\n");
        // Measure receives copies of these objects, which share the same interface pointers and
        // strings; LateCall frees neither, so copying is harmless.
        LateCall header(dispatch.get(), L"GetHeader", DISPATCH_METHOD, {I4(15)});
        LateCall translate(dispatch.get(), L"TranslateKey", DISPATCH_METHOD, {entry[0], I4(11)});
        LateCall item(dictionary.get(), L"Item", DISPATCH_PROPERTYGET, {entry[0]});
        LateCall exists(dictionary.get(), L"Exists", DISPATCH_METHOD, {entry[0]});
        const double late_header = Measure("Data.GetHeader(15)", header);
        const double late_item = Measure("Dictionary.Item(\"Mid-H\")", item);
        const double late_key = Measure("Data.TranslateKey(\"Mid-H\", 11)", translate);
        const double late_exists = Measure("Dictionary.Exists(\"Mid-H\")", exists);

        std::printf("Ratios:\n");
        Ratio("late GetHeader / dictionary Item", late_header, late_item, 0.5);
        Ratio("late TranslateKey / dictionary Exists", late_key, late_exists, 0.5);
        // Unlike the two above, this sets Data against itself: a call that returns a new string
        // may take twice as long as one that returns a number.
        Ratio("early GetHeader / early TranslateKey", early_header, early_key, 2.0);
        SafeArrayDestroy(codes);
    }
    // The block has ended, so the interface pointers declared in it are gone before COM is shut
    // down on this thread.
    CoUninitialize();
    return 0;
}
