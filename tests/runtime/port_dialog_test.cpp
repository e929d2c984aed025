// Port selection through the real DLL: the "Comm Port Setup" dialog as the library's file
// holds it and as it shows under Xvfb, answered by a watcher thread as a person would, and
// the remembered port in the real registry.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/host/host.h"
#include "support/host/windows.h"

namespace {

constexpr int kPortList = 203, kShowAvailable = 204;
constexpr int kCancelled = -1111;
const char kCaption[] = "Comm Port Setup";

// --- The remembered port in the registry --------------------------------------------------

std::string SettingsPath(const std::string& radio) { return "Software\\Varnok\\" + radio + "\\Settings"; }

void Forget(const std::string& radio) { RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\Varnok\\" + radio).c_str()); }

void Remember(const std::string& radio, DWORD port) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, SettingsPath(radio).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "comport", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
    RegCloseKey(key);
}

bool KeyExists(const std::string& radio) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsPath(radio).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

struct Stored {
    DWORD type = 0;
    DWORD size = 0;
    DWORD value = 0;
};
// "comport" as RegQueryValueEx reads it, or nothing when it is missing.
std::optional<Stored> Comport(const std::string& radio) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsPath(radio).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    Stored out;
    out.size = sizeof out.value;
    LONG rc = RegQueryValueExA(key, "comport", nullptr, &out.type, reinterpret_cast<BYTE*>(&out.value), &out.size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    return out;
}

// A radio of the test's own, without settings before and after.
class Radio {
public:
    explicit Radio(std::string name) : name_("TarnixTest-" + std::move(name)) { Forget(name_); }
    ~Radio() { Forget(name_); }
    const std::string& name() const { return name_; }
    host::Bstr bstr() const { return host::Bstr::FromAnsi(name_); }

private:
    std::string name_;
};

// --- The dialog as the watcher sees it ----------------------------------------------------

struct Control {
    int id;
    std::string class_name, text;
    LONG style;
    RECT rect;  // in the dialog's client coordinates
};

struct DialogView {
    std::string caption;
    HWND owner = nullptr;
    LONG style = 0;
    std::vector<Control> controls;
    std::vector<std::string> entries;
    int selection = -2;
    LRESULT check = -1;
    RECT base{};  // 4 horizontal and 8 vertical dialog units, in pixels
    std::string Selected() const {
        return selection >= 0 && selection < int(entries.size()) ? entries[selection] : "<none>";
    }
};

std::vector<std::string> Entries(HWND combo) {
    std::vector<std::string> out;
    const int count = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::string text(size_t(SendMessageA(combo, CB_GETLBTEXTLEN, i, 0)) + 1, '\0');
        const LRESULT length = SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(length < 0 ? 0 : size_t(length));
        out.push_back(text);
    }
    return out;
}

DialogView Read(HWND dialog) {
    DialogView view;
    view.caption = host::WindowText(dialog);
    view.owner = GetWindow(dialog, GW_OWNER);
    view.style = GetWindowLongA(dialog, GWL_STYLE);
    for (HWND child : host::Children(dialog)) {
        RECT rect{};
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        view.controls.push_back({GetDlgCtrlID(child), host::ClassName(child), host::WindowText(child),
                                 GetWindowLongA(child, GWL_STYLE), rect});
    }
    HWND combo = GetDlgItem(dialog, kPortList);
    view.entries = Entries(combo);
    view.selection = int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    view.check = SendMessageA(GetDlgItem(dialog, kShowAvailable), BM_GETCHECK, 0, 0);
    view.base = {0, 0, 4, 8};
    MapDialogRect(dialog, &view.base);
    return view;
}

// What a person does in the dialog.
void Choose(HWND dialog, const std::string& entry) {
    HWND combo = GetDlgItem(dialog, kPortList);
    const auto entries = Entries(combo);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == entry) SendMessageA(combo, CB_SETCURSEL, i, 0);
}
// A click on the check box: it toggles and tells the dialog, which rebuilds the list before
// the click returns.
void ClickShowAvailable(HWND dialog) { SendMessageA(GetDlgItem(dialog, kShowAvailable), BM_CLICK, 0, 0); }
void PressEscape(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
    HWND focus = info.hwndFocus ? info.hwndFocus : dialog;
    PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}
void CloseBox(HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

std::string BuildFile(const std::string& name) {
    const std::wstring folder = host::BuildFolder();
    return std::string(folder.begin(), folder.end()) + "\\" + name;
}

// Saves the dialog once it has painted itself.
void Picture(HWND dialog, const std::string& name) {
    EXPECT_TRUE(host::WaitUntilPainted(dialog)) << name;
    host::SaveWindowBitmap(dialog, BuildFile(name));
}

struct Outcome {
    HRESULT hr = E_FAIL;
    int port = 12345;
    bool shown = false;
    bool left_open = false;
    DialogView seen;  // as the dialog first showed
};

// SetupPort on this thread while a watcher looks at the dialog and then acts as the user.
// Should the user's action leave the dialog open, the watcher cancels it so the test ends.
Outcome SetupPortAnswered(ISerialPort* serial, const std::string& radio, std::function<void(HWND)> user) {
    Outcome out;
    host::Watcher watcher(kCaption, [&](HWND dialog) {
        Sleep(50);
        out.seen = Read(dialog);
        user(dialog);
        for (int i = 0; i < 200 && IsWindow(dialog); ++i) Sleep(25);
        out.left_open = IsWindow(dialog);
        if (out.left_open) host::PressButton(dialog, IDCANCEL);
    });
    host::Bstr name = host::Bstr::FromAnsi(radio);
    out.hr = serial->SetupPort(name.get(), &out.port);
    out.shown = watcher.Join();
    EXPECT_TRUE(out.shown) << "no window captioned \"" << kCaption << "\" showed";
    EXPECT_FALSE(out.left_open) << "the user's action did not end the dialog";
    return out;
}

int Selected(ISerialPort* serial, const std::string& radio) {
    int port = 12345;
    host::Bstr name = host::Bstr::FromAnsi(radio);
    EXPECT_EQ(serial->GetSelectedComPort(name.get(), &port), S_OK);
    return port;
}

// The object's port number, which SetupPort and GetSelectedComPort leave for Open.
int PortNumber(ISerialPort* serial) {
    int port = 12345;
    EXPECT_EQ(serial->GetPortNum(&port), S_OK);
    return port;
}

std::vector<std::string> FullList() {
    std::vector<std::string> out{"None"};
    for (int n = 1; n <= 19; ++n) out.push_back("Com " + std::to_string(n));
    return out;
}

// --- The host's own handlers while the dialog runs ----------------------------------------

// A host with a visible window whose timer fires inside the dialog's message loop, as the
// host's handlers do while a method runs: it looks at the object and the window, and then
// cancels the dialog.
struct TimerScenario {
    ISerialPort* object = nullptr;  // the host's one reference
    bool release_last = false;      // the timer drops the host's reference instead
    bool fired = false;
    ULONG refs_seen = 0;  // AddRef's answer in the timer
    HWND owner = nullptr;
    BOOL host_enabled = TRUE;
    HRESULT can_unload = E_FAIL;  // DllCanUnloadNow in the timer
    DWORD started = GetTickCount();
    bool gave_up = false;  // the dialog did not show in time
};
TimerScenario* g_scenario = nullptr;

HRESULT CanUnloadNow() {
    using CanUnloadFn = HRESULT(WINAPI*)();
    auto can_unload = reinterpret_cast<CanUnloadFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("Tarnix.dll"), "DllCanUnloadNow")));
    return can_unload ? can_unload() : E_FAIL;
}

// The timer gives the dialog this long to show; then it closes whatever shows instead, so that
// SetupPort returns and the test fails by the caption.
constexpr DWORD kTimerPatience = 10000;

void CALLBACK OnHostTimer(HWND window, UINT, UINT_PTR id, DWORD) {
    TimerScenario& s = *g_scenario;
    if (s.fired) return;
    HWND dialog = host::FindOwnWindow(kCaption, 0);
    if (!dialog && GetTickCount() - s.started > kTimerPatience) {
        s.gave_up = true;
        host::DismissOwnDialogs();
        return;
    }
    if (!dialog) return;
    KillTimer(window, id);
    s.fired = true;
    s.owner = GetWindow(dialog, GW_OWNER);
    s.host_enabled = IsWindowEnabled(window);
    if (s.release_last) {
        s.object->Release();
        s.object = nullptr;
    } else {
        s.refs_seen = s.object->AddRef();
        s.object->Release();
    }
    s.can_unload = CanUnloadNow();
    host::PressButton(dialog, IDCANCEL);
}

TEST(PortSelection, TheHostsHandlersRunWhileTheObjectAndTheHostsWindowAreHeld) {
    for (bool release_last : {false, true}) {
        SCOPED_TRACE(release_last ? "the timer releases the host's reference" : "the timer looks");
        Radio radio("Held");
        HWND window = CreateWindowExA(0, "STATIC", "Tarnix host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SetActiveWindow(window);
        ASSERT_EQ(GetActiveWindow(), window);
        TimerScenario scenario;
        scenario.release_last = release_last;
        ASSERT_EQ(CoCreateInstance(CLSID_SerialPort, nullptr, CLSCTX_INPROC_SERVER, IID_ISerialPort,
                                   reinterpret_cast<void**>(&scenario.object)),
                  S_OK);
        ISerialPort* object = scenario.object;
        g_scenario = &scenario;
        SetTimer(window, 1, 100, OnHostTimer);
        host::Bstr name = host::Bstr::FromAnsi(radio.name());
        int port = 12345;
        const HRESULT hr = object->SetupPort(name.get(), &port);
        g_scenario = nullptr;
        KillTimer(window, 1);

        EXPECT_EQ(hr, S_OK);
        ASSERT_TRUE(scenario.fired) << "no window captioned \"" << kCaption << "\" within " << kTimerPatience << " ms"
                                    << (scenario.gave_up ? "" : ", and the timer did not give up");
        EXPECT_EQ(scenario.owner, window) << "a dialog given no window takes the active one";
        EXPECT_FALSE(scenario.host_enabled) << "the host's window takes no input under the dialog";
        EXPECT_TRUE(IsWindowEnabled(window));
        EXPECT_EQ(scenario.can_unload, S_FALSE) << "the object lives while its method runs";
        if (release_last) {
            EXPECT_EQ(CanUnloadNow(), S_OK) << "the method's own reference was the last";
        } else {
            EXPECT_GT(scenario.refs_seen, 2u) << "the host's reference, the method's own and the timer's";
            EXPECT_EQ(object->Release(), 0u) << "the host's release after the call is the last";
        }
        DestroyWindow(window);
    }
}

// --- The template in the library's file ---------------------------------------------------

using host::Library;

// Reads a DLGTEMPLATE (the form of a DIALOG statement) as it lies in the resource.
class TemplateReader {
public:
    explicit TemplateReader(const BYTE* at) : at_(at) {}
    WORD Word() {
        WORD v;
        memcpy(&v, at_, 2);
        at_ += 2;
        return v;
    }
    DWORD Dword() {
        DWORD v;
        memcpy(&v, at_, 4);
        at_ += 4;
        return v;
    }
    short Short() { return short(Word()); }
    // A string, or 0xFFFF and an ordinal, given as "#ordinal".
    std::string NameOrOrdinal() {
        WORD first = Word();
        if (first == 0xFFFF) return "#" + std::to_string(Word());
        std::string out;
        for (WORD c = first; c != 0; c = Word()) out += char(c);
        return out;
    }
    void AlignDword(const BYTE* base) {
        while ((at_ - base) % 4) ++at_;
    }
    void Skip(size_t bytes) { at_ += bytes; }
    const BYTE* at() const { return at_; }

private:
    const BYTE* at_;
};

struct TemplateItem {
    DWORD style;
    short x, y, cx, cy;
    WORD id;
    std::string window_class, text;
};

TEST(PortDialogTemplate, IsTemplate201ExactlyAsDrawn) {
    ASSERT_NE(Library(), nullptr);
    HRSRC found = FindResourceA(Library(), MAKEINTRESOURCEA(201), MAKEINTRESOURCEA(5));  // RT_DIALOG
    ASSERT_NE(found, nullptr);
    const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(Library(), found)));
    ASSERT_NE(base, nullptr);
    TemplateReader read(base);
    const DWORD style = read.Dword();
    ASSERT_NE(style >> 16, 0xFFFFu) << "a DIALOGEX template";
    EXPECT_EQ(read.Dword(), 0u);  // extended style
    const WORD items = read.Word();
    const short x = read.Short(), y = read.Short(), cx = read.Short(), cy = read.Short();
    EXPECT_EQ(style & ~DWORD(DS_SETFONT), DWORD(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(style & DS_SETFONT, DWORD(DS_SETFONT));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(cx, 186);
    EXPECT_EQ(cy, 54);
    EXPECT_EQ(read.NameOrOrdinal(), "");  // no menu
    EXPECT_EQ(read.NameOrOrdinal(), "");  // the system's dialog class
    EXPECT_EQ(read.NameOrOrdinal(), kCaption);
    EXPECT_EQ(read.Word(), 8);
    EXPECT_EQ(read.NameOrOrdinal(), "MS Sans Serif");

    std::vector<TemplateItem> got;
    for (WORD i = 0; i < items; ++i) {
        read.AlignDword(base);
        TemplateItem item{};
        item.style = read.Dword();
        EXPECT_EQ(read.Dword(), 0u) << i;  // extended style
        item.x = read.Short();
        item.y = read.Short();
        item.cx = read.Short();
        item.cy = read.Short();
        item.id = read.Word();
        item.window_class = read.NameOrOrdinal();
        item.text = read.NameOrOrdinal();
        read.Skip(read.Word());
        got.push_back(item);
    }
    // Control, class (0x80 button, 0x82 static, 0x85 combo box), type bits, and the styles it must and must not have.
    const struct {
        WORD id;
        const char* window_class;
        const char* text;
        short x, y, cx, cy;
        DWORD type_mask, type, with, without;
    } expected[] = {
        {1, "#128", "OK", 129, 10, 50, 14, 0xF, BS_DEFPUSHBUTTON, WS_TABSTOP, 0},
        {2, "#128", "Cancel", 129, 29, 50, 14, 0xF, BS_PUSHBUTTON, WS_TABSTOP, 0},
        {0xFFFF, "#130", "Serial Port", 7, 16, 33, 8, 0x1F, SS_LEFT, 0, WS_TABSTOP},
        {203, "#133", "", 42, 15, 80, 104, 0x3, CBS_DROPDOWNLIST, WS_VSCROLL, CBS_SORT},
        {204, "#128", "Show only available ports.", 7, 33, 98, 10, 0xF, BS_AUTOCHECKBOX, WS_TABSTOP, 0},
    };
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        const auto& e = expected[i];
        const TemplateItem& g = got[i];
        SCOPED_TRACE(e.text);
        EXPECT_EQ(g.id, e.id);
        EXPECT_EQ(g.window_class, e.window_class);
        EXPECT_EQ(g.text, e.text);
        EXPECT_EQ(g.x, e.x);
        EXPECT_EQ(g.y, e.y);
        EXPECT_EQ(g.cx, e.cx);
        EXPECT_EQ(g.cy, e.cy);
        EXPECT_EQ(g.style & e.type_mask, e.type);
        EXPECT_EQ(g.style & (WS_CHILD | WS_VISIBLE), DWORD(WS_CHILD | WS_VISIBLE));
        EXPECT_EQ(g.style & e.with, e.with);
        EXPECT_EQ(g.style & e.without, 0u);
        EXPECT_EQ(g.style & WS_DISABLED, 0u);
    }
}

// --- The remembered port ------------------------------------------------------------------

TEST(PortSelection, NothingStoredGivesZeroAndCreatesTheEmptyKey) {
    Radio radio("Empty");
    auto serial = host::NewSerialPort();
    ASSERT_TRUE(serial);
    EXPECT_EQ(Selected(serial.get(), radio.name()), 0);
    EXPECT_TRUE(KeyExists(radio.name()));
    EXPECT_FALSE(Comport(radio.name()));
    host::Bstr name = radio.bstr();
    EXPECT_EQ(serial->GetSelectedComPort(name.get(), nullptr), E_POINTER);
    EXPECT_EQ(serial->SetupPort(name.get(), nullptr), E_POINTER);
}

TEST(PortSelection, RememberedPortEarlyAndLateBound) {
    Radio radio("Remembered");
    Remember(radio.name(), 12);
    auto serial = host::NewSerialPort();
    ASSERT_TRUE(serial);
    EXPECT_EQ(Selected(serial.get(), radio.name()), 12);
    EXPECT_EQ(PortNumber(serial.get()), 12);

    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    host::Bstr name = radio.bstr();
    argument.bstrVal = name.get();
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(host::CallByName(serial.get(), L"GetSelectedComPort", DISPATCH_METHOD, &argument, 1, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 12);
}

// --- The dialog ---------------------------------------------------------------------------

// A name longer than a registry key's name may be: the settings key cannot be created.
TEST(PortSelection, RadioWhoseKeyCannotBeCreatedGivesZeroAndStoresNothing) {
    const std::string radio(300, 'R');
    HKEY probe = nullptr;
    ASSERT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, SettingsPath(radio).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &probe, nullptr),
              ERROR_SUCCESS);
    auto serial = host::NewSerialPort();
    EXPECT_EQ(Selected(serial.get(), radio), 0);
    const Outcome out = SetupPortAnswered(serial.get(), radio, [](HWND dialog) {
        Choose(dialog, "Com 5");
        host::PressButton(dialog, IDOK);
    });
    ASSERT_TRUE(out.shown);
    EXPECT_EQ(out.seen.Selected(), "None");
    EXPECT_EQ(out.port, 0);
    EXPECT_EQ(PortNumber(serial.get()), 0);
    EXPECT_FALSE(KeyExists(radio));
}

TEST(PortSelection, DialogShowsTheFullListWithTheRememberedPortAndStoresTheChoice) {
    Radio radio("Choose");
    Remember(radio.name(), 3);
    auto serial = host::NewSerialPort();
    ASSERT_TRUE(serial);
    const Outcome out = SetupPortAnswered(serial.get(), radio.name(), [](HWND dialog) {
        Picture(dialog, "port-dialog.bmp");
        Choose(dialog, "Com 5");
        host::PressButton(dialog, IDOK);
    });
    ASSERT_TRUE(out.shown);
    EXPECT_EQ(out.hr, S_OK);
    EXPECT_EQ(out.port, 5);
    const auto stored = Comport(radio.name());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, DWORD(REG_DWORD));
    EXPECT_EQ(stored->size, 4u);
    EXPECT_EQ(stored->value, 5u);
    EXPECT_EQ(PortNumber(serial.get()), 5);
    EXPECT_EQ(Selected(serial.get(), radio.name()), 5);

    const DialogView& seen = out.seen;
    EXPECT_EQ(seen.caption, kCaption);
    EXPECT_EQ(seen.owner, nullptr);  // SetupPort has no window to give it
    EXPECT_EQ(seen.style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), LONG(WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(seen.entries, FullList());
    EXPECT_EQ(seen.Selected(), "Com 3");
    EXPECT_EQ(seen.check, BST_UNCHECKED);

    // The controls as they show, in template order, where the template puts them.
    const struct {
        int id;
        const char* class_name;
        const char* text;
        int x, y, cx, cy;  // dialog units; a combo box's height is that of its drop-down
    } expected[] = {
        {IDOK, "Button", "OK", 129, 10, 50, 14},
        {IDCANCEL, "Button", "Cancel", 129, 29, 50, 14},
        {-1, "Static", "Serial Port", 7, 16, 33, 8},
        {kPortList, "ComboBox", "Com 3", 42, 15, 80, -1},
        {kShowAvailable, "Button", "Show only available ports.", 7, 33, 98, 10},
    };
    ASSERT_GT(seen.base.right, 0);
    auto across = [&](int units) { return MulDiv(units, seen.base.right, 4); };
    auto down = [&](int units) { return MulDiv(units, seen.base.bottom, 8); };
    ASSERT_EQ(seen.controls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = expected[i];
        const Control& c = seen.controls[i];
        SCOPED_TRACE(e.text);
        EXPECT_EQ(short(c.id), e.id);
        EXPECT_EQ(c.class_name, e.class_name);
        EXPECT_EQ(c.text, e.text);
        EXPECT_NEAR(c.rect.left, across(e.x), 1);
        EXPECT_NEAR(c.rect.top, down(e.y), 1);
        EXPECT_NEAR(c.rect.right - c.rect.left, across(e.cx), 1);
        if (e.cy > 0) EXPECT_NEAR(c.rect.bottom - c.rect.top, down(e.cy), 1);
    }
}

// OK stores 0 for None, and for a dialog that selected nothing (a remembered port it does
// not list).
TEST(PortSelection, OkStoresZeroForNoneAndForNothingSelected) {
    const struct {
        const char* name;
        uint32_t remembered;
        const char* choose;      // null: OK with the selection the dialog showed
        int selection_at_start;  // CB_ERR: nothing selected
    } cases[] = {
        {"None", 3, "None", 3},
        {"Outside", 25, nullptr, CB_ERR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Radio radio(c.name);
        Remember(radio.name(), c.remembered);
        auto serial = host::NewSerialPort();
        const Outcome out = SetupPortAnswered(serial.get(), radio.name(), [&](HWND dialog) {
            if (c.choose) Choose(dialog, c.choose);
            host::PressButton(dialog, IDOK);
        });
        ASSERT_TRUE(out.shown);
        EXPECT_EQ(out.seen.entries, FullList());
        EXPECT_EQ(out.seen.selection, c.selection_at_start);
        EXPECT_EQ(out.port, 0);
        EXPECT_EQ(PortNumber(serial.get()), 0);
        ASSERT_TRUE(Comport(radio.name()));
        EXPECT_EQ(Comport(radio.name())->value, 0u);
        EXPECT_EQ(Comport(radio.name())->type, DWORD(REG_DWORD));
    }
}

TEST(PortSelection, EveryWayOfCancellingStoresNothing) {
    const struct {
        const char* how;
        void (*act)(HWND);
    } ways[] = {
        {"Cancel", [](HWND dialog) { host::PressButton(dialog, IDCANCEL); }},
        {"Escape", PressEscape},
        {"close box", CloseBox},
        {"WM_CLOSE", [](HWND dialog) { PostMessageA(dialog, WM_CLOSE, 0, 0); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        Radio radio("Cancel");
        Remember(radio.name(), 7);
        auto serial = host::NewSerialPort();
        const Outcome out = SetupPortAnswered(serial.get(), radio.name(), [&](HWND dialog) {
            Choose(dialog, "Com 9");
            way.act(dialog);
        });
        ASSERT_TRUE(out.shown);
        EXPECT_EQ(out.hr, S_OK);
        EXPECT_EQ(out.port, kCancelled);
        EXPECT_EQ(PortNumber(serial.get()), 0);  // though the remembered 7 was read first
        EXPECT_EQ(out.seen.Selected(), "Com 7");
        ASSERT_TRUE(Comport(radio.name()));
        EXPECT_EQ(Comport(radio.name())->value, 7u);
    }
}

TEST(PortSelection, NothingStoredPreselectsNoneAndCancelStoresNothing) {
    Radio radio("Fresh");
    auto serial = host::NewSerialPort();
    const Outcome out =
        SetupPortAnswered(serial.get(), radio.name(), [](HWND dialog) { host::PressButton(dialog, IDCANCEL); });
    ASSERT_TRUE(out.shown);
    EXPECT_EQ(out.seen.Selected(), "None");
    EXPECT_EQ(out.port, kCancelled);
    EXPECT_TRUE(KeyExists(radio.name()));
    EXPECT_FALSE(Comport(radio.name()));
}

// --- The available list on virtual serial pairs -------------------------------------------
//
// Run by tests/runtime/port_dialog.sh, layout "portdialog": COM2 silent, COM3 and COM12 echo
// with the cable's lines; every other port fails at once. Elsewhere these tests skip.

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool WaitCursorShows() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    return GetCursorInfo(&info) && info.hCursor == LoadCursor(nullptr, IDC_WAIT);
}

class SerialPortDialog : public testing::Test {
protected:
    void SetUp() override {
        if (Env("TARNIX_SERIAL_LAYOUT") != "portdialog") GTEST_SKIP() << "runs from tests/runtime/port_dialog.sh";
    }
};

TEST_F(SerialPortDialog, ShowOnlyAvailablePortsTestsThemAndMarksTheCable) {
    Radio radio("Available");
    Remember(radio.name(), 2);
    auto serial = host::NewSerialPort();
    ASSERT_TRUE(serial);
    struct Click {
        bool wait_cursor = false, cursor_back = false;
        DialogView after;
        double took = 0;  // ms from the click until the dialog answers again
    } clicks[2];
    int kind = 0;
    ASSERT_EQ(serial->FindComPorts(2, &kind), S_OK);
    ASSERT_EQ(kind, 2);
    std::string picture = Env("TARNIX_SERIAL_DIR");
    for (char& c : picture)
        if (c == '/') c = '\\';
    picture = "Z:" + picture + "\\port-dialog-available.bmp";

    const Outcome out = SetupPortAnswered(serial.get(), radio.name(), [&](HWND dialog) {
        for (Click& click : clicks) {
            const auto clicked = std::chrono::steady_clock::now();
            PostMessageA(GetDlgItem(dialog, kShowAvailable), BM_CLICK, 0, 0);
            for (int i = 0; i < 400 && !click.wait_cursor; ++i, Sleep(5)) click.wait_cursor = WaitCursorShows();
            // The dialog answers once the ports are tested and the list is rebuilt.
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
            click.took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked).count();
            click.cursor_back = !WaitCursorShows();
            click.after = Read(dialog);
        }
        EXPECT_TRUE(host::WaitUntilPainted(dialog));
        host::SaveWindowBitmap(dialog, picture);
        Choose(dialog, "Com 12  Varnok Cable");
        host::PressButton(dialog, IDOK);
    });
    ASSERT_TRUE(out.shown);
    EXPECT_EQ(out.seen.entries, FullList());
    EXPECT_EQ(out.seen.Selected(), "Com 2");

    // A free port is listed, the cable's ports are marked and the first of them selected; the
    // box shows unchecked again, so the second click tests the ports again.
    const std::vector<std::string> available = {"None", "Com 2", "Com 3  Varnok Cable", "Com 12  Varnok Cable"};
    for (const Click& click : clicks) {
        EXPECT_EQ(click.after.entries, available);
        EXPECT_EQ(click.after.Selected(), "Com 3  Varnok Cable");
        EXPECT_EQ(click.after.check, BST_UNCHECKED);
        EXPECT_TRUE(click.wait_cursor);
        EXPECT_TRUE(click.cursor_back);
        // Three ports open, tested together, then each cable's answer (which a joined port
        // could also give) again alone: about three quiet waits of the probe (3000 ms each).
        EXPECT_LT(click.took, 4 * 3000.0);
    }
    EXPECT_EQ(out.port, 12);
    ASSERT_TRUE(Comport(radio.name()));
    EXPECT_EQ(Comport(radio.name())->value, 12u);
    EXPECT_EQ(PortNumber(serial.get()), 12);
}

}  // namespace
