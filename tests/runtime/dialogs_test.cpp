// The library's own dialogs on the real runtime: the About box and its link labels, the
// Band Plan Editor and the add-frequency-range dialog, shown by the registered DLL,
// read from their live windows and closed the ways a person closes them.
//
// No browser ever starts: the test prefix's web and mail associations lead to
// record_open.exe, which only writes the address down, and Wine's own browser launcher is
// switched off.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/host/host.h"
#include "support/host/windows.h"

#include <commctrl.h>
#include <tlhelp32.h>

namespace {

// ---- The prefix: harmless handlers for the shell's "open" of addresses ----------------

std::wstring RecordFile() { return host::BuildFolder() + L"\\opened.txt"; }

// Creates the key with any parents it lacks and writes its unnamed value, which is where the shell
// looks for a verb's command. If the key cannot be made, nothing is written and no error is
// reported here.
void SetDefault(HKEY root, const std::wstring& path, const std::wstring& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // The registry counts bytes and wants the closing null counted in: a value of two characters
    // is stored as (2 + 1) * 2 = 6 bytes.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Removes only the "shell" branch below the path, with everything under it. The scheme's own key
// and its other values stay, and a path that does not exist is left alone. The view bits are added
// to the access rights; the one caller passes 0, the default view.
void DeleteTree(HKEY root, const std::wstring& path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) return;
    RegDeleteTreeW(key, L"shell");
    RegCloseKey(key);
}

// The association of a scheme with the recorder, or with nothing at all. (Wine's classes
// root is the machine's alone: it does not merge in the user's own classes.)
void Associate(const wchar_t* scheme, bool withRecorder) {
    // The old verbs go first in both cases: without the recorder this alone leaves the scheme with
    // no open command, and with it the command written below stands alone.
    DeleteTree(HKEY_CLASSES_ROOT, scheme, 0);
    if (!withRecorder) return;
    // The shell puts the address in place of %1. Both parts are quoted so that a build folder or
    // an address with a space in it stays one argument.
    SetDefault(HKEY_CLASSES_ROOT, std::wstring(scheme) + L"\\shell\\open\\command",
               L"\"" + host::BuildFolder() + L"\\record_open.exe\" \"%1\"");
}

// Once per run: Wine's browser launcher off, and every address scheme that Wine hands to it
// led to the recorder instead.
void NeverABrowser() {
    // The initialiser of a local static runs on the first call only, so later calls change
    // nothing. A test that takes an association away must therefore put it back itself; calling
    // this again would not.
    static const bool done = [] {
        HKEY overrides = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &overrides, nullptr) == ERROR_SUCCESS) {
            RegSetValueExW(overrides, L"winebrowser.exe", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""),
                           sizeof(wchar_t));  // empty: disabled
            RegCloseKey(overrides);
        }
        for (const wchar_t* scheme : {L"http", L"https", L"mailto", L"ftp"}) Associate(scheme, true);
        SetEnvironmentVariableW(L"TARNIX_OPEN_RECORD", RecordFile().c_str());  // inherited by the recorder
        return true;
    }();
    (void)done;
}

// What the recorder wrote, one address per line.
std::vector<std::string> Opened() {
    // Reads the file anew on each call, so callers can poll it. A file that does not exist gives
    // an empty list, the same answer as a file with nothing in it.
    std::vector<std::string> lines;
    std::ifstream in(RecordFile().c_str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Tests the condition before the clock, so one that already holds returns at once, and one that
// comes true during the last sleep still counts. The time spent inside the condition counts too,
// so a slow one can overrun the limit. The unsigned subtraction survives the tick counter's wrap:
// from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
bool WaitFor(const std::function<bool()>& done, DWORD timeout_ms = 5000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeout_ms) return false;
        Sleep(20);
    }
    return true;
}

// Looks through all processes by file name, ignoring case, so a recorder started by anyone counts.
// A snapshot that cannot be taken is answered as not running.
bool RecorderRunning() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    // The first member is the structure's size, which Process32FirstW demands before it fills the
    // rest.
    PROCESSENTRY32W entry{sizeof entry};
    bool running = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !running; more = Process32NextW(snapshot, &entry))
        running = lstrcmpiW(entry.szExeFile, L"record_open.exe") == 0;
    CloseHandle(snapshot);
    return running;
}

// Waits until the recorder has written `count` addresses and has ended.
bool OpenedCount(size_t count) {
    // The count must match exactly, so one address too many also runs into the timeout. Waiting
    // for the process to end comes second because the line can be in the file while the recorder
    // still lives, and a later NothingOpened would take that process for a new open.
    return WaitFor([&] { return Opened().size() == count; }) && WaitFor([] { return !RecorderRunning(); });
}

// Nothing was opened by the input sent to the dialog so far. Its thread paints an invalidated
// window only once no input waits for it, so an open would have started the recorder by then.
bool NothingOpened(HWND dialog) {
    // Invalidates without RDW_UPDATENOW on purpose: the painting has to wait its turn in the
    // dialog's queue behind the input. Painting at once would prove nothing about the clicks and
    // keys sent before.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    // GetUpdateRect answers zero once nothing is left to paint, which is the sign that the earlier
    // input has been handled. Only then does the absence of a recorder mean something.
    if (!WaitFor([&] { return !GetUpdateRect(dialog, nullptr, FALSE); })) return false;
    return !RecorderRunning() && Opened().empty();
}

// ---- Reading and driving a live dialog -----------------------------------------------

// The pixels a window shows in a rectangle of its client area, row by row, as they are now.
std::vector<COLORREF> ReadPixels(HWND window, const RECT& rect) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    std::vector<COLORREF> out;
    // An empty rectangle gives an empty list before any drawing object is made; no bitmap could be
    // made for it.
    if (width <= 0 || height <= 0) return out;
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info{};
    // The negative height puts the top row first in memory, which gives the promised row order. At
    // 32 bits a pixel the rows carry no padding, so one running index reaches every pixel.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
    // GDI may hold drawing calls back in a batch. The copy has to be finished before the bitmap's
    // memory is read directly below.
    GdiFlush();
    const auto* quads = static_cast<const RGBQUAD*>(bits);
    for (int i = 0; i < width * height; ++i) out.push_back(RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue));
    // The bitmap has to leave the memory context before it can be deleted, so the old one is
    // selected back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    return out;
}

// The pixels once the window has painted: what it has still to paint is painted first (the
// window's thread answers before RedrawWindow returns), then the screen is read until two
// reads agree. A picture of nothing but black is a window the display does not show yet.
std::vector<COLORREF> Pixels(HWND window, const RECT& rect) {
    // Starts empty, so a picture is returned after two equal reads at the earliest. After 80
    // tries, about two seconds of sleeping, the failure is recorded and the last read is returned
    // so that the caller can go on. An empty rectangle never settles and ends that way too.
    std::vector<COLORREF> last;
    for (int tries = 0; tries < 80; ++tries) {
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        std::vector<COLORREF> now = ReadPixels(window, rect);
        const bool black = std::all_of(now.begin(), now.end(), [](COLORREF pixel) { return pixel == RGB(0, 0, 0); });
        if (!now.empty() && !black && now == last) return now;
        last = std::move(now);
        Sleep(25);  // the display catches up
    }
    ADD_FAILURE() << "the window's picture never settled";
    return last;
}

// Counts exact matches only: a pixel blended between the text and its background belongs to no
// colour. Callers therefore ask for a minimum number, not for a particular one.
int CountColour(HWND window, COLORREF colour) {
    RECT client{};
    GetClientRect(window, &client);
    int n = 0;
    for (COLORREF pixel : Pixels(window, client)) n += pixel == colour;
    return n;
}

// These two must equal the colours the library draws its links in; DrawnIn and the colour request
// test both compare against them exactly.
constexpr COLORREF kUnvisited = RGB(0, 0, 255);
constexpr COLORREF kVisited = RGB(128, 0, 128);

// The label's text shows in exactly one of the two link colours.
bool DrawnIn(HWND label, COLORREF colour) {
    // The other colour has to be absent as well, so a half-repainted label does not pass. More
    // than 20 pixels are asked for so that a few stray ones are not taken for text. The wait
    // covers the time the dialog needs to handle a click and repaint.
    const COLORREF other = colour == kVisited ? kUnvisited : kVisited;
    return WaitFor([&] { return CountColour(label, colour) > 20 && CountColour(label, other) == 0; }, 2000);
}

// A control's rectangle in its dialog's client coordinates.
RECT PlaceOf(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // A null source window means screen coordinates, and a RECT is handed over as its two corner
    // points, hence the 2.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Dialog units of the template, in the dialog's pixels.
// Position and size convert each on its own, as the system places a template's controls.
RECT FromTemplate(HWND dialog, int x, int y, int cx, int cy) {
    RECT units{x, y, cx, cy};
    // The size travels through right and bottom and is added to the position only after the
    // conversion. With a base width of 7 pixels, x 67 and cx 55 give 117 + 96 = 213, whereas
    // converting the edge at 122 units directly would give 214.
    MapDialogRect(dialog, &units);
    return {units.left, units.top, units.left + units.right, units.top + units.bottom};
}

::testing::AssertionResult SamePlace(const RECT& a, const RECT& b) {
    if (EqualRect(&a, &b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.left << "," << a.top << "," << a.right << "," << a.bottom
                                         << ") vs (" << b.left << "," << b.top << "," << b.right << "," << b.bottom
                                         << ")";
}

LONG Style(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

// Asks the thread that owns the dialog, because GetFocus answers only for the calling thread and
// the answers run on the watcher's. If the query fails, the zeroed structure gives a null window.
HWND Focus(HWND dialog) {
    GUITHREADINFO info{sizeof info};
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
    return info.hwndFocus;
}

bool ToForeground(HWND dialog) {
    // The comma expression asks for the foreground and still yields false, so success is reported
    // only by a later poll that finds the dialog really in front. Each poll that does not find it
    // there asks again.
    return WaitFor([&] { return GetForegroundWindow() == dialog || (SetForegroundWindow(dialog), false); }, 2000);
}

// A key typed on the keyboard, to whatever has the focus.
void TypeKey(WORD key) {
    // The press and the release go in one SendInput call, so no other input can come between them.
    // The key reaches the foreground window's focus, which is why callers bring the dialog to the
    // front first.
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

void MouseTo(POINT screen) {
    SetCursorPos(screen.x, screen.y);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute mouse input counts the screen as 65536 steps, and the division rounds down; the
    // added 1 keeps the way back on the same pixel. On a screen 1920 wide, x 100 becomes 3413 + 1
    // = 3414, which maps back to 100, while 3413 would map back to 99.
    input.mi.dx = screen.x * 65536 / GetSystemMetrics(SM_CXSCREEN) + 1;
    input.mi.dy = screen.y * 65536 / GetSystemMetrics(SM_CYSCREEN) + 1;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
    // SendInput returns before the target window has handled the event; the pause lets the move
    // arrive before the next step.
    Sleep(50);
}

// Acts wherever the cursor stands, so MouseTo has to come first. Press and release are separate
// calls so that a test can move the mouse between them.
void MouseButton(bool down) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
    Sleep(50);
}

POINT CentreOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Real mouse input in screen coordinates: it goes to whatever window lies on top at that point,
// and so the window has to be uncovered.
void Click(HWND window) {
    MouseTo(CentreOf(window));
    MouseButton(true);
    MouseButton(false);
}

// The close box as the window's own hit test finds it on its caption.
bool ClickCloseBox(HWND dialog) {
    RECT rect{};
    GetWindowRect(dialog, &rect);
    // Halfway down the caption, below the frame. All coordinates here are the screen's, as the hit
    // test message expects them.
    const int caption = rect.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    // Goes from right to left one pixel at a time, so the first HTCLOSE is the right edge of the
    // box. A dialog without a close box never gives that answer, and the function returns false.
    for (int x = rect.right - 1; x > rect.left; --x) {
        LPARAM point = MAKELPARAM(x, caption);
        if (SendMessageA(dialog, WM_NCHITTEST, 0, point) != HTCLOSE) continue;
        // Three pixels further left, so that the click lands within the box and not on its
        // outermost column.
        MouseTo({x - 3, caption});
        MouseButton(true);
        MouseButton(false);
        return true;
    }
    return false;
}

bool Gone(HWND dialog) {
    return WaitFor([&] { return !IsWindow(dialog); }, 3000);
}

// The ways a person closes a dialog.
enum class Way { OkButton, CancelButton, CloseButton, Enter, Escape, CloseBox, CloseMessage };

const char* Name(Way way) {
    switch (way) {
        case Way::OkButton:
            return "OK";
        case Way::CancelButton:
            return "Cancel";
        case Way::CloseButton:
            return "Close";
        case Way::Enter:
            return "Enter";
        case Way::Escape:
            return "Escape";
        case Way::CloseBox:
            return "close box";
        case Way::CloseMessage:
            return "WM_CLOSE";
    }
    return "?";
}

// The assertions in here leave only this function. The caller then goes on with the dialog still
// open, and WithDialog reports that and closes it.
void CloseBy(HWND dialog, Way way) {
    switch (way) {
        case Way::OkButton:
            Click(GetDlgItem(dialog, IDOK));
            break;
        case Way::CancelButton:
            Click(GetDlgItem(dialog, IDCANCEL));
            break;
        case Way::CloseButton:
            // 201 is the About box's Close button. The other two dialogs have no such control, so
            // this way is for the About box alone.
            Click(GetDlgItem(dialog, 201));
            break;
        case Way::Enter:
            // A typed key goes to the foreground window, so the dialog has to be in front before
            // it is sent.
            ASSERT_TRUE(ToForeground(dialog));
            TypeKey(VK_RETURN);
            break;
        case Way::Escape:
            ASSERT_TRUE(ToForeground(dialog));
            TypeKey(VK_ESCAPE);
            break;
        case Way::CloseBox:
            ASSERT_TRUE(ClickCloseBox(dialog));
            break;
        case Way::CloseMessage:
            // Posted, not sent, so the watcher thread does not wait inside the dialog's closing.
            PostMessageA(dialog, WM_CLOSE, 0, 0);
            break;
    }
}

// Shows a dialog with `show` while `answer` reads and drives it from a watcher thread;
// the dialog goes away in the end even when the answer fails, so the call returns.
void WithDialog(const std::string& caption, const std::function<void(HWND)>& answer,
                const std::function<HRESULT()>& show) {
    // The watcher has to exist before the dialog is shown, since the call that shows it does not
    // return until the dialog is closed.
    host::Watcher watcher(caption, [&](HWND dialog) {
        // A failed ASSERT inside the answer returns from the answer alone, so the check below
        // still runs and the dialog does not hang the test.
        answer(dialog);
        if (!Gone(dialog)) {
            ADD_FAILURE() << "\"" << caption << "\" still open";
            // Stands for the Cancel command, posted even when the dialog has no Cancel button, so
            // that the show call blocked on the other thread can return.
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    // The call has to succeed whichever way the dialog was closed; Cancel, Escape and the close
    // box are no errors.
    EXPECT_EQ(show(), S_OK);
    EXPECT_TRUE(watcher.Join()) << "\"" << caption << "\" never showed";
}

// Pictures for the README, when the run asks for them (tests/runtime/dialogs.sh).
void SavePicture(HWND dialog, const char* name) {
    // Without the environment variable nothing is saved or checked. With it, the name "about-box"
    // gives about-box.bmp in the folder named there. Whether the dialog reached the foreground is
    // not checked; the picture is taken either way.
    char folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("TARNIX_PICTURES", folder, sizeof folder)) return;
    ToForeground(dialog);  // an active caption, as a user sees it
    EXPECT_TRUE(host::WaitUntilPainted(dialog)) << name;
    EXPECT_TRUE(host::SaveWindowBitmap(dialog, std::string(folder) + "\\" + name + ".bmp")) << name;
}

// One control as the dialog template has it. Position and size are in dialog units, and
// ExpectControls converts them, so the tables hold for any dialog font.
struct Expected {
    int id;
    const char* className;
    const char* text;
    int x, y, cx, cy;
};

void ExpectControls(HWND dialog, const std::vector<Expected>& expected) {
    std::vector<HWND> children = host::Children(dialog);
    // Fatal, because the loop below indexes both lists with the same number. The controls are
    // compared by position since four labels of the About box share the id 0xFFFF and cannot be
    // looked up by it.
    ASSERT_EQ(children.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(std::string("control ") + std::to_string(i) + " \"" + e.text + "\"");
        HWND child = children[i];
        EXPECT_EQ(GetDlgCtrlID(child), e.id);
        EXPECT_EQ(host::ClassName(child), e.className);
        // The list view's window text is left out of the comparison; its headings and rows are
        // checked by the editor's own test.
        if (std::string(e.className) != "SysListView32") EXPECT_EQ(host::WindowText(child), e.text);
        EXPECT_TRUE(SamePlace(PlaceOf(child), FromTemplate(dialog, e.x, e.y, e.cx, e.cy)));
        EXPECT_TRUE(Style(child) & WS_VISIBLE);
    }
}

// The version text holds the title and the version line with a bar between them. The temporary
// strings live until the full expression ends, so they outlast the modal call. E_FAIL for a
// missing object makes WithDialog's S_OK check fail.
HRESULT ShowAbout(const std::string& version, const std::string& copyright) {
    auto data = host::NewData();
    if (!data) return E_FAIL;
    return data->AboutBox(host::Bstr::FromAnsi(version).get(), host::Bstr::FromAnsi(copyright).get());
}

// ---- About box ------------------------------------------------------------------------

TEST(AboutBox, ControlsAndTexts) {
    NeverABrowser();
    WithDialog(
        "About",
        [](HWND about) {
            // WS_SYSMENU is in the mask but not in the expected value: the box must have no system
            // menu, and so no close box on its caption.
            EXPECT_EQ(Style(about) & (WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_SYSMENU),
                      WS_POPUP | WS_CAPTION | DS_MODALFRAME);
            ExpectControls(about, {
                                      {201, "Button", "Close", 72, 127, 50, 14},
                                      {205, "Static", "Tarnix Programmer", 7, 7, 181, 10},
                                      {206, "Static", "Copyright (C) 2026 The Tarnix Project", 7, 30, 181, 10},
                                      {0xFFFF, "Static", "Tarnix Project", 67, 49, 55, 8},
                                      {0xFFFF, "Static", "PO Box 42", 67, 59, 39, 8},
                                      {0xFFFF, "Static", "Tarnby ZZ 00000", 67, 68, 61, 8},
                                      {0xFFFF, "Static", "Tech Support:    (555) 555-0142", 7, 86, 181, 8},
                                      {209, "Static", "mailto:support@example.com", 7, 99, 181, 8},
                                      {208, "Static", "https://www.example.org/", 7, 112, 181, 8},
                                      {207, "Static", "Version 3.50.3", 7, 18, 181, 8},
                                  });
            // The Close button is the only tab stop, and it has the focus; every static starts
            // a group, the contact lines' address block is left-aligned and the rest centred.
            std::vector<HWND> children = host::Children(about);
            for (size_t i = 0; i < children.size(); ++i) {
                const LONG style = Style(children[i]);
                // Index 0 is the Close button in the table above, and the address block takes 3 to
                // 5. A control added to the template before them shifts these numbers.
                EXPECT_EQ(bool(style & WS_TABSTOP), i == 0) << i;
                if (i == 0) continue;
                EXPECT_TRUE(style & WS_GROUP) << i;
                EXPECT_EQ(style & SS_TYPEMASK, (i >= 3 && i <= 5) ? SS_LEFT : SS_CENTER) << i;
            }
            EXPECT_EQ(Focus(about), GetDlgItem(about, 201));
            // Both links start unvisited.
            EXPECT_TRUE(DrawnIn(GetDlgItem(about, 208), kUnvisited));
            EXPECT_TRUE(DrawnIn(GetDlgItem(about, 209), kUnvisited));
            SavePicture(about, "about-box");
            host::PressButton(about, 201);
        },
        [] { return ShowAbout("Tarnix Programmer|Version 3.50.3", "Copyright (C) 2026 The Tarnix Project"); });
}

// What stands before the first bar goes to label 205 and all the rest to 207, later bars included:
// "A|B|C" gives "A" and "B|C". Without a bar the whole text is the title and the version line is
// empty.
TEST(AboutBox, VersionTextSplitsAtTheFirstBar) {
    struct Case {
        const char* version;
        const char* copyright;
        const char* title;
        const char* line;
    };
    const Case cases[] = {
        {"Radio Programmer|Version 2.1", "(C) Someone", "Radio Programmer", "Version 2.1"},
        {"A|B|C", "", "A", "B|C"},
        {"|only a version", "x", "", "only a version"},
        {"only a title|", "x", "only a title", ""},
        {"no bar at all", "x", "no bar at all", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        WithDialog(
            "About",
            [&](HWND about) {
                EXPECT_EQ(host::ControlText(about, 205), c.title);
                EXPECT_EQ(host::ControlText(about, 207), c.line);
                EXPECT_EQ(host::ControlText(about, 206), c.copyright);
                host::PressButton(about, 201);
            },
            [&] { return ShowAbout(c.version, c.copyright); });
    }
}

// By COM's convention a null BSTR means the same as an empty string, so the box has to show and
// leave the three lines blank instead of failing.
TEST(AboutBox, AbsentStringsShowEmptyLines) {
    auto data = host::NewData();
    ASSERT_TRUE(data);
    WithDialog(
        "About",
        [](HWND about) {
            for (int id : {205, 206, 207}) EXPECT_EQ(host::ControlText(about, id), "") << id;
            host::PressButton(about, 201);
        },
        [&] { return data->AboutBox(nullptr, nullptr); });
}

TEST(AboutBox, ClosesEveryWay) {
    // The box has neither OK nor Cancel buttons nor a close box, so those ways are left out. Enter
    // works because the Close button has the focus from the start.
    for (Way way : {Way::CloseButton, Way::Enter, Way::Escape, Way::CloseMessage}) {
        SCOPED_TRACE(Name(way));
        WithDialog(
            "About", [&](HWND about) { CloseBy(about, way); }, [] { return ShowAbout("T|V", "C"); });
    }
}

TEST(AboutBox, LateBound) {
    auto data = host::NewData();
    ASSERT_TRUE(data);
    WithDialog(
        "About",
        [](HWND about) {
            EXPECT_EQ(host::ControlText(about, 205), "Script");
            host::PressButton(about, 201);
        },
        [&] {
            VARIANT args[2];
            args[0].vt = args[1].vt = VT_BSTR;
            args[0].bstrVal = SysAllocString(L"Script|1.0");
            args[1].bstrVal = SysAllocString(L"Copyright");
            VARIANT result;
            VariantInit(&result);
            HRESULT hr = host::CallByName(data.get(), L"AboutBox", DISPATCH_METHOD, args, 2, &result);
            // The caller keeps ownership of the strings it passes in, so they are freed here,
            // after the box has closed and the call has returned.
            SysFreeString(args[0].bstrVal);
            SysFreeString(args[1].bstrVal);
            return hr;
        });
}

// ---- Link labels ----------------------------------------------------------------------

class LinkLabel : public ::testing::Test {
protected:
    // The associations are set again for each test because NeverABrowser acts only once per run
    // and one test takes the mail program away. Deleting the record lets every test count its
    // addresses from zero.
    void SetUp() override {
        NeverABrowser();
        Associate(L"https", true);
        Associate(L"mailto", true);
        DeleteFileW(RecordFile().c_str());
    }
    // Runs after a failed assertion as well, so a test that stops while mail has no program does
    // not pass that state on to the next.
    void TearDown() override { Associate(L"mailto", true); }
};

TEST_F(LinkLabel, ClickOpensItsTextAndTurnsVisited) {
    WithDialog(
        "About",
        [](HWND about) {
            HWND web = GetDlgItem(about, 208), mail = GetDlgItem(about, 209);
            ASSERT_TRUE(DrawnIn(web, kUnvisited));
            MouseTo(CentreOf(web));
            // GetCursorInfo demands the structure's size in its first member. The wait is needed
            // because the window changes the cursor only when it handles the mouse move.
            CURSORINFO cursor{sizeof cursor};
            EXPECT_TRUE(WaitFor(
                [&] { return GetCursorInfo(&cursor) && cursor.hCursor == LoadCursor(nullptr, IDC_HAND); }, 2000))
                << "no hand cursor over the link";
            Click(web);
            ASSERT_TRUE(OpenedCount(1));
            EXPECT_EQ(Opened(), std::vector<std::string>{"https://www.example.org/"});
            EXPECT_TRUE(DrawnIn(web, kVisited));
            // The same target again; the colour stays; the other label is untouched.
            Click(web);
            // The record grows through the whole test, so the counts are totals: web, web again,
            // then mail gives 1, 2 and 3. The newest address is the last one.
            ASSERT_TRUE(OpenedCount(2));
            EXPECT_EQ(Opened().back(), "https://www.example.org/");
            EXPECT_TRUE(DrawnIn(web, kVisited));
            EXPECT_TRUE(DrawnIn(mail, kUnvisited));
            Click(mail);
            ASSERT_TRUE(OpenedCount(3));
            EXPECT_EQ(Opened().back(), "mailto:support@example.com");
            EXPECT_TRUE(DrawnIn(mail, kVisited));
            host::PressButton(about, 201);
        },
        [] { return ShowAbout("T|V", "C"); });

    // A new About box starts unvisited again.
    WithDialog(
        "About",
        [](HWND about) {
            EXPECT_TRUE(DrawnIn(GetDlgItem(about, 208), kUnvisited));
            EXPECT_TRUE(DrawnIn(GetDlgItem(about, 209), kUnvisited));
            host::PressButton(about, 201);
        },
        [] { return ShowAbout("T|V", "C"); });
}

// What the dialog answers when a static control asks how to draw itself.
struct Drawing {
    HBRUSH brush;
    COLORREF text;
    int mode;
    LOGFONTA font;
};
// Sends the message a static control would send, but with a memory context of its own, so that
// everything the dialog set in it can be read back. The brush belongs to the dialog and is not
// deleted here.
Drawing AskColours(HWND dialog, HWND control) {
    HDC dc = CreateCompatibleDC(nullptr);
    Drawing out{};
    out.brush = reinterpret_cast<HBRUSH>(SendMessageA(dialog, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(control)));
    out.text = GetTextColor(dc);
    out.mode = GetBkMode(dc);
    // The font is copied out as a description while it is still selected, so the result stays
    // valid after the context is deleted.
    GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof out.font, &out.font);
    DeleteDC(dc);
    return out;
}

TEST_F(LinkLabel, TakesTheMouseAndTypedCharacters) {
    WithDialog(
        "About",
        [](HWND about) {
            for (int id : {208, 209}) {
                HWND label = GetDlgItem(about, id);
                const POINT centre = CentreOf(label);
                // The hit test is what makes the label clickable: a window that answers
                // HTTRANSPARENT lets the mouse message pass to the window beneath it.
                EXPECT_EQ(SendMessageA(label, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)), HTCLIENT) << id;
                // Asking for characters keeps the dialog manager from using Space for itself. The
                // exact match also means the label does not claim Tab, the arrows or Enter, which
                // keep their meaning in the dialog.
                EXPECT_EQ(SendMessageA(label, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS) << id;
            }
            // A plain static lets the mouse through to the dialog.
            HWND title = GetDlgItem(about, 205);
            const POINT centre = CentreOf(title);
            EXPECT_EQ(SendMessageA(title, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)), HTTRANSPARENT);
            host::PressButton(about, 201);
        },
        [] { return ShowAbout("T|V", "C"); });
}

TEST_F(LinkLabel, ColourRequestIsReflectedToTheLabel) {
    WithDialog(
        "About",
        [](HWND about) {
            HWND web = GetDlgItem(about, 208), title = GetDlgItem(about, 205);
            LOGFONTA own{};
            // The control's own font is the measure: the font used for drawing must have the same
            // height and face, and must be underlined.
            GetObjectA(reinterpret_cast<HGDIOBJ>(SendMessageA(web, WM_GETFONT, 0, 0)), sizeof own, &own);
            Drawing link = AskColours(about, web);
            // The null brush and the transparent mode belong together: neither the control's area
            // nor the cells behind the letters are filled, so the dialog's background shows
            // through.
            EXPECT_EQ(link.brush, GetStockObject(NULL_BRUSH));
            EXPECT_EQ(link.text, kUnvisited);
            EXPECT_EQ(link.mode, TRANSPARENT);
            EXPECT_EQ(link.font.lfUnderline, 1);
            EXPECT_EQ(link.font.lfHeight, own.lfHeight);
            EXPECT_STREQ(link.font.lfFaceName, own.lfFaceName);
            // The underlined copy is made once: the second request, and one after the
            // control's font changed, get the same font.
            HDC dc = CreateCompatibleDC(nullptr);
            SendMessageA(about, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(web));
            HGDIOBJ first = GetCurrentObject(dc, OBJ_FONT);
            HFONT other_font = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
            SendMessageA(web, WM_SETFONT, WPARAM(other_font), FALSE);
            // Takes the label's font out of the context before asking again. Otherwise the
            // comparison would also hold if the second request selected no font at all.
            SelectObject(dc, GetStockObject(SYSTEM_FONT));
            SendMessageA(about, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(web));
            EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), first);
            SelectObject(dc, GetStockObject(SYSTEM_FONT));
            DeleteDC(dc);
            // The label gets a lasting font again, the one its neighbour uses, before the test's
            // font is deleted; until then the label still refers to that font.
            SendMessageA(web, WM_SETFONT, SendMessageA(title, WM_GETFONT, 0, 0), FALSE);
            DeleteObject(other_font);
            // A plain static keeps the dialog's default colours.
            Drawing plain = AskColours(about, title);
            EXPECT_NE(plain.brush, GetStockObject(NULL_BRUSH));
            EXPECT_NE(plain.text, kUnvisited);
            // So does a label whose style is more than plain aligned text.
            SetWindowLongA(web, GWL_STYLE, Style(web) | SS_NOPREFIX);
            Drawing other = AskColours(about, web);
            EXPECT_NE(other.brush, GetStockObject(NULL_BRUSH));
            EXPECT_NE(other.text, kUnvisited);
            host::PressButton(about, 201);
        },
        [] { return ShowAbout("T|V", "C"); });
}

TEST_F(LinkLabel, TargetThatCannotOpenStaysUnvisitedAndTriesAgain) {
    Associate(L"mailto", false);  // no program at all for mail addresses
    WithDialog(
        "About",
        [](HWND about) {
            HWND mail = GetDlgItem(about, 209);
            Click(mail);
            EXPECT_TRUE(NothingOpened(about));
            // Means something only after NothingOpened, which waits until the click has been
            // handled. Before that the label would be unvisited simply because nothing had
            // happened yet.
            EXPECT_TRUE(DrawnIn(mail, kUnvisited));
            // Once a program is there, the next click opens.
            Associate(L"mailto", true);
            Click(mail);
            ASSERT_TRUE(OpenedCount(1));
            EXPECT_EQ(Opened(), std::vector<std::string>{"mailto:support@example.com"});
            EXPECT_TRUE(DrawnIn(mail, kVisited));
            host::PressButton(about, 201);
        },
        [] { return ShowAbout("T|V", "C"); });
}

TEST_F(LinkLabel, OpensOnReleaseNotOnPress) {
    WithDialog(
        "About",
        [](HWND about) {
            HWND web = GetDlgItem(about, 208);
            RECT dialog{};
            GetWindowRect(about, &dialog);
            // This point has to miss the mail link, which lies just above the web link in the
            // template, because a release there opens it even without a press.
            const POINT blank{dialog.left + 20, CentreOf(web).y - 40};  // the dialog's own background
            // Pressed on the label, released elsewhere: nothing.
            MouseTo(CentreOf(web));
            MouseButton(true);
            MouseTo(blank);
            MouseButton(false);
            EXPECT_TRUE(NothingOpened(about));
            EXPECT_TRUE(DrawnIn(web, kUnvisited));
            // Pressed elsewhere, released on the label: it opens.
            MouseButton(true);
            MouseTo(CentreOf(web));
            MouseButton(false);
            ASSERT_TRUE(OpenedCount(1));
            EXPECT_TRUE(DrawnIn(web, kVisited));
            host::PressButton(about, 201);
        },
        [] { return ShowAbout("T|V", "C"); });
}

// The dialog's pixels along the outline of a rectangle (dialog client coordinates).
std::vector<COLORREF> Outline(HWND dialog, const RECT& r) {
    std::vector<COLORREF> out;
    // Four strips one pixel thick: top, bottom, left and right. The corners appear in two strips
    // each, which does not matter as outlines are only compared with each other. A rectangle of 10
    // by 5 gives 10 + 10 + 5 + 5 = 30 pixels.
    for (const RECT& edge : {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                             RECT{r.left, r.top, r.left + 1, r.bottom}, RECT{r.right - 1, r.top, r.right, r.bottom}}) {
        auto pixels = Pixels(dialog, edge);
        out.insert(out.end(), pixels.begin(), pixels.end());
    }
    return out;
}

// The dialog is asked to move the focus, because SetFocus from the watcher thread does not reach a
// window of another thread. TRUE says that the first parameter is a control's handle, not a
// direction. The dialog also keeps its default button in step this way.
void FocusOn(HWND dialog, HWND control) { SendMessageA(dialog, WM_NEXTDLGCTL, WPARAM(control), TRUE); }

TEST_F(LinkLabel, SpaceOpensAndTheFocusRectangleComesAndGoes) {
    WithDialog(
        "About",
        [](HWND about) {
            HWND web = GetDlgItem(about, 208);
            ASSERT_TRUE(ToForeground(about));
            // A centred label: the rectangle lies 1 pixel outside the control.
            RECT around = PlaceOf(web);
            InflateRect(&around, 1, 1);
            // Taken before the label has the focus, as the picture that has to come back unchanged
            // at the end.
            const auto before = Outline(about, around);
            FocusOn(about, web);
            ASSERT_EQ(Focus(about), web);
            EXPECT_NE(Outline(about, around), before) << "no focus rectangle";
            // The label receives every typed character, so it has to pick out Space itself;
            // another key must neither open the link nor move the focus.
            TypeKey('X');
            EXPECT_TRUE(NothingOpened(about));
            ASSERT_EQ(Focus(about), web);
            TypeKey(VK_SPACE);
            ASSERT_TRUE(OpenedCount(1));
            EXPECT_TRUE(DrawnIn(web, kVisited));
            FocusOn(about, GetDlgItem(about, 201));
            // Equality with the first picture shows that the rectangle is erased completely. It
            // lies outside the label, so repainting the label alone would not remove it.
            EXPECT_EQ(Outline(about, around), before) << "the focus rectangle stayed";
            host::PressButton(about, 201);
        },
        [] { return ShowAbout("T|V", "C"); });
}

TEST_F(LinkLabel, LeftAlignedLabelsFocusRectangleHugsItsText) {
    WithDialog(
        "About",
        [](HWND about) {
            HWND mail = GetDlgItem(about, 209);
            SetWindowLongA(mail, GWL_STYLE, (Style(mail) & ~SS_TYPEMASK) | SS_LEFT);
            // A style change does not repaint by itself. The text has to be redrawn in its new
            // place, with the old one erased, before the reference pictures are taken.
            RedrawWindow(about, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            // The text's own extent in the control's font, from the control's top left corner.
            HDC dc = GetDC(mail);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(mail, WM_GETFONT, 0, 0)));
            RECT text{};
            // DT_CALCRECT only measures: it draws nothing and sets right and bottom to the width
            // and height of the text, starting from 0, 0.
            DrawTextA(dc, "mailto:support@example.com", -1, &text, DT_CALCRECT);
            SelectObject(dc, old);
            ReleaseDC(mail, dc);
            const RECT place = PlaceOf(mail);
            RECT hug{place.left - 1, place.top - 1, place.left + text.right + 1, place.top + text.bottom + 1};
            RECT whole = place;
            InflateRect(&whole, 1, 1);
            // The rightmost column of a rectangle drawn round the whole control. It has to stay as
            // it is, which tells a rectangle that fits the text from one that fits the control.
            const RECT farRight{whole.right - 1, whole.top, whole.right, whole.bottom};
            const auto hugBefore = Outline(about, hug), farBefore = Pixels(about, farRight);
            FocusOn(about, mail);
            EXPECT_NE(Outline(about, hug), hugBefore) << "no rectangle around the text";
            EXPECT_EQ(Pixels(about, farRight), farBefore) << "the rectangle went round the whole control";
            FocusOn(about, GetDlgItem(about, 201));
            EXPECT_EQ(Outline(about, hug), hugBefore);
            host::PressButton(about, 201);
        },
        [] { return ShowAbout("T|V", "C"); });
}

// ---- Band Plan Editor -----------------------------------------------------------------

HRESULT ShowEditor(int type) {
    auto data = host::NewData();
    return data ? data->ShowBandBandEditor(type) : E_FAIL;
}

// The grid's column headings, first to last.
std::vector<std::string> Headings(HWND grid) {
    std::vector<std::string> out;
    // The headings sit in a header window of the list view's own, and only that window knows their
    // number. A grid without a header gives an empty list.
    HWND header = reinterpret_cast<HWND>(SendMessageA(grid, LVM_GETHEADER, 0, 0));
    const int count = header ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        // The message carries a pointer to a buffer on this stack, which works because the dialog
        // runs in the test's own process; such messages are not carried over to another one.
        SendMessageA(grid, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
        out.push_back(text);
    }
    return out;
}

// The text of each row's first cell, top to bottom.
std::vector<std::string> RowNumbers(HWND grid) {
    std::vector<std::string> out;
    const int count = static_cast<int>(SendMessageA(grid, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // Cleared for each row, so a row that gives no text appears as an empty string and not as
        // the number of the row before.
        char text[64] = {};
        LVITEMA item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(grid, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
        out.push_back(text);
    }
    return out;
}

TEST(BandPlanEditor, ControlsAndTexts) {
    WithDialog(
        "Band Plan Editor",
        [](HWND editor) {
            // The thick frame without the modal frame is what makes this dialog resizable; the
            // About box and the range dialog have it the other way round.
            EXPECT_EQ(Style(editor) & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME),
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
            ExpectControls(editor, {
                                       {1, "Button", "OK", 199, 7, 50, 14},
                                       {2, "Button", "Cancel", 199, 24, 50, 14},
                                       {202, "SysListView32", "", 7, 10, 165, 155},
                                   });
            EXPECT_EQ(Style(GetDlgItem(editor, 1)) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
            HWND grid = GetDlgItem(editor, 202);
            EXPECT_TRUE(Style(grid) & WS_TABSTOP);
            EXPECT_EQ(Style(grid) & LVS_TYPEMASK, LVS_REPORT);
            EXPECT_TRUE(SendMessageA(grid, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_GRIDLINES);
            // What the picture in docs/com.md shows: an empty corner heading, then A to H, and
            // the rows numbered from 1.
            EXPECT_EQ(Headings(grid), (std::vector<std::string>{"", "A", "B", "C", "D", "E", "F", "G", "H"}));
            std::vector<std::string> rows;
            // The rows are compared as a whole list, so this fixes their number at 40 as well as
            // their order and labels.
            for (int n = 1; n <= 40; ++n) rows.push_back(std::to_string(n));
            EXPECT_EQ(RowNumbers(grid), rows);
            SavePicture(editor, "band-plan-editor");
            host::PressButton(editor, IDOK);
        },
        [] { return ShowEditor(0); });
}

TEST(BandPlanEditor, ResizingMovesNothing) {
    WithDialog(
        "Band Plan Editor",
        [](HWND editor) {
            // Kept in the dialog's client coordinates, so that a change of the frame's size alone
            // does not alter them.
            std::vector<RECT> before;
            for (HWND child : host::Children(editor)) before.push_back(PlaceOf(child));
            RECT frame{};
            GetWindowRect(editor, &frame);
            // One size is small enough to cut controls off and the other leaves plenty of room, so
            // a layout that followed the frame would show in either direction.
            for (SIZE size : {SIZE{200, 150}, SIZE{700, 600}}) {
                SetWindowPos(editor, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
                RECT now{};
                GetWindowRect(editor, &now);
                // Checks that the resize really took place; if the frame had refused it, the
                // unchanged controls below would prove nothing.
                EXPECT_EQ(now.right - now.left, size.cx) << "the frame does not resize";
                std::vector<HWND> children = host::Children(editor);
                ASSERT_EQ(children.size(), before.size());
                for (size_t i = 0; i < children.size(); ++i) EXPECT_TRUE(SamePlace(PlaceOf(children[i]), before[i]));
            }
            host::PressButton(editor, IDCANCEL);
        },
        [] { return ShowEditor(0); });
}

TEST(BandPlanEditor, EveryEditorTypeShowsTheSameDialogAndClosesEveryWay) {
    // Each row pairs an editor type with a way of closing, to cover both without trying every
    // combination. Negative numbers, 7 and INT_MIN are there because any number has to bring up
    // the same dialog.
    const struct {
        int type;
        Way way;
    } cases[] = {{0, Way::OkButton}, {1, Way::CancelButton}, {-1, Way::Enter},
                 {7, Way::Escape},   {0, Way::CloseBox},     {INT_MIN, Way::OkButton}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + Name(c.way));
        WithDialog(
            "Band Plan Editor",
            [&](HWND editor) {
                EXPECT_EQ(host::Children(editor).size(), 3u);
                EXPECT_EQ(host::ClassName(GetDlgItem(editor, 202)), "SysListView32");
                CloseBy(editor, c.way);
            },
            [&] { return ShowEditor(c.type); });
    }
}

// ---- Add-frequency-range dialog -------------------------------------------------------

HRESULT ShowAddRange(LONG owner) {
    // The owner is a window handle passed as a 32-bit number, and 0 stands for no owner. The
    // object lives until the modal call has returned.
    auto adder = host::NewAddFrequencyRange();
    return adder ? adder->SetupFrequencyRangeToAdd(owner) : E_FAIL;
}

TEST(AddFrequencyRange, ControlsAndTexts) {
    WithDialog(
        "Dialog",
        [](HWND dialog) {
            EXPECT_EQ(Style(dialog) & (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_THICKFRAME),
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
            ExpectControls(dialog, {
                                       {1, "Button", "OK", 129, 7, 50, 14},
                                       {2, "Button", "Cancel", 129, 24, 50, 14},
                                   });
            RECT client{};
            GetClientRect(dialog, &client);
            // A client rectangle starts at 0, 0, so comparing it with the template's 186 by 95
            // units checks the dialog's size without its frame and caption.
            EXPECT_TRUE(SamePlace(client, FromTemplate(dialog, 0, 0, 186, 95)));
            EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
            SavePicture(dialog, "add-frequency-range");
            host::PressButton(dialog, IDOK);
        },
        [] { return ShowAddRange(0); });
}

TEST(AddFrequencyRange, ClosesEveryWay) {
    for (Way way : {Way::OkButton, Way::CancelButton, Way::Enter, Way::Escape, Way::CloseBox}) {
        SCOPED_TRACE(Name(way));
        WithDialog(
            "Dialog", [&](HWND dialog) { CloseBy(dialog, way); }, [] { return ShowAddRange(0); });
    }
}

// A window that is gone, or a number that was never one, would make the dialog fail unseen.
TEST(AddFrequencyRange, AWindowThatIsGoneStillShowsTheDialog) {
    HWND gone =
        CreateWindowExA(0, "STATIC", "gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    // Destroying a window that was real leaves a number that looks like any other handle but no
    // longer names a window.
    DestroyWindow(gone);
    // Window handles carry no more than 32 significant bits, even in a 64-bit process, so the cast
    // to LONG loses nothing.
    for (LONG handle : {static_cast<LONG>(reinterpret_cast<LONG_PTR>(gone)), LONG{-1}}) {
        SCOPED_TRACE(handle);
        WithDialog(
            "Dialog",
            [](HWND dialog) {
                EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
                host::PressButton(dialog, IDOK);
            },
            [&] { return ShowAddRange(handle); });
    }
}

TEST(AddFrequencyRange, OwnedByTheHostsWindow) {
    HWND host_window = CreateWindowExA(0, "STATIC", "Tarnix host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                       nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host_window, nullptr);
    const LONG handle = static_cast<LONG>(reinterpret_cast<LONG_PTR>(host_window));
    WithDialog(
        "Dialog",
        [&](HWND dialog) {
            EXPECT_EQ(GetWindow(dialog, GW_OWNER), host_window);
            EXPECT_FALSE(IsWindowEnabled(host_window)) << "a modal dialog disables its owner";
            host::PressButton(dialog, IDCANCEL);
        },
        [&] { return ShowAddRange(handle); });
    // The owner has to be enabled again once the call has returned; otherwise the host's window
    // would stay deaf to all input.
    EXPECT_TRUE(IsWindowEnabled(host_window));

    // Late-bound, as a script passes the handle.
    auto adder = host::NewAddFrequencyRange();
    ASSERT_TRUE(adder);
    WithDialog(
        "Dialog",
        [&](HWND dialog) {
            EXPECT_EQ(GetWindow(dialog, GW_OWNER), host_window);
            host::PressButton(dialog, IDOK);
        },
        [&] {
            VARIANT arg;
            // A script passes its numbers as a 32-bit integer variant, so the same handle has to
            // work through IDispatch as well.
            arg.vt = VT_I4;
            arg.lVal = handle;
            VARIANT result;
            VariantInit(&result);
            return host::CallByName(adder.get(), L"SetupFrequencyRangeToAdd", DISPATCH_METHOD, &arg, 1, &result);
        });
    DestroyWindow(host_window);
}

// ---- In every language: placement, the host's texts as written, high contrast ----------
// tests/runtime/languages.sh runs the tests named Language* again under five languages.

std::wstring ControlTextW(HWND dialog, int id) {
    wchar_t text[256] = {};
    GetWindowTextW(GetDlgItem(dialog, id), text, 256);
    return text;
}

// Wide text as the ANSI code page gives it back: what the library's 8-bit text can show.
std::wstring ThroughCodePage(const std::wstring& text) {
    char ansi[512] = {};
    wchar_t back[512] = {};
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
    return bytes > 0 && MultiByteToWideChar(CP_ACP, 0, ansi, -1, back, 512) > 0 ? back : L"";
}

HRESULT ShowAboutW(const wchar_t* version, const wchar_t* copyright) {
    auto data = host::NewData();
    if (!data) return E_FAIL;
    // The strings are made straight from wide text. ShowAbout starts from 8-bit text, which cannot
    // hold these characters in every language.
    BSTR v = SysAllocString(version), c = SysAllocString(copyright);
    const HRESULT hr = data->AboutBox(v, c);
    SysFreeString(v);
    SysFreeString(c);
    return hr;
}

RECT WorkArea(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // With a null window the flag makes this the primary monitor, which the placement test relies
    // on when it asks before any window exists. The work area leaves out the taskbar.
    GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcWork;
}

RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Centred on `on` to within a pixel of rounding.
::testing::AssertionResult CentredOn(const RECT& dialog, const RECT& on) {
    // Compares the sums of opposite edges, which are twice the centres, so no half pixels are
    // lost. A difference of 2 in the sums is one pixel on the screen: edges 100 and 301 against 0
    // and 400 give 401 - 400 = 1, which passes.
    const LONG dx = (dialog.left + dialog.right) - (on.left + on.right);
    const LONG dy = (dialog.top + dialog.bottom) - (on.top + on.bottom);
    if (dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "dialog (" << dialog.left << "," << dialog.top << "," << dialog.right << ","
                                         << dialog.bottom << ") is not centred on (" << on.left << "," << on.top << ","
                                         << on.right << "," << on.bottom << ")";
}

::testing::AssertionResult Inside(const RECT& dialog, const RECT& area) {
    // The edges may coincide: a dialog pushed right up against the border of the area still counts
    // as inside.
    if (dialog.left >= area.left && dialog.top >= area.top && dialog.right <= area.right &&
        dialog.bottom <= area.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "dialog (" << dialog.left << "," << dialog.top << "," << dialog.right << ","
                                         << dialog.bottom << ") leaves the work area";
}

HWND HostWindow(int x, int y, int cx, int cy) {
    return CreateWindowExA(0, "STATIC", "Tarnix host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr,
                           nullptr, nullptr);
}

// The dialogs that take the active window for their owner, by caption.
HRESULT ShowOwned(const std::string& caption) {
    if (caption == "About") return ShowAbout("T|V", "C");
    if (caption == "Band Plan Editor") return ShowEditor(0);
    // Any other caption ends up here, so a misspelt one shows the port dialog and the watcher
    // waits in vain for its caption.
    auto serial = host::NewSerialPort();
    if (!serial) return E_FAIL;
    host::Bstr radio(L"Tarnix Placement");
    int port = 0;
    const HRESULT hr = serial->SetupPort(radio.get(), &port);
    // Removes the settings key that bears the radio's name from above, so the run leaves nothing
    // behind for the next one. The result was saved first and is returned whatever the clean-up
    // does.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Varnok\\Tarnix Placement");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Varnok\\Tarnix Placement");
    return hr;
}

TEST(LanguageDialogs, CentredOnTheWorkAreaWithoutAnOwner) {
    WithDialog(
        "About",
        [](HWND about) {
            EXPECT_EQ(GetWindow(about, GW_OWNER), nullptr);
            EXPECT_TRUE(CentredOn(WindowRect(about), WorkArea(about)));
            host::PressButton(about, 201);
        },
        [] { return ShowAbout("T|V", "C"); });
    WithDialog(
        "Dialog",
        [](HWND dialog) {
            EXPECT_TRUE(CentredOn(WindowRect(dialog), WorkArea(dialog)));
            host::PressButton(dialog, IDCANCEL);
        },
        [] { return ShowAddRange(0); });
    WithDialog(
        "Comm Port Setup",
        [](HWND dialog) {
            EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
            EXPECT_TRUE(CentredOn(WindowRect(dialog), WorkArea(dialog)));
            host::PressButton(dialog, IDCANCEL);
        },
        [] { return ShowOwned("Comm Port Setup"); });
}

TEST(LanguageDialogs, CentredOnTheirOwnerAndInsideItsWorkArea) {
    const RECT area = WorkArea(nullptr);
    const struct {
        const char* where;
        int x, y;
        // Where this is false, exact centring would break the second rule. The window is 500 by
        // 400, so at the bottom right its centre lies 130 pixels beyond the right edge and 140
        // below the bottom; at the top left it lies on the left edge itself. The dialog then only
        // has to stay inside the work area.
        bool centred;  // false: the owner is too near the edge for a centred dialog
    } owners[] = {
        {"in the middle", area.left + 100, area.top + 80, true},
        {"at the bottom right", area.right - 120, area.bottom - 60, false},
        {"at the top left, partly off the screen", area.left - 250, area.top - 150, false},
    };
    for (const auto& o : owners) {
        SCOPED_TRACE(o.where);
        HWND owner = HostWindow(o.x, o.y, 500, 400);
        ASSERT_NE(owner, nullptr);
        const LONG handle = static_cast<LONG>(reinterpret_cast<LONG_PTR>(owner));
        WithDialog(
            "Dialog",
            [&](HWND dialog) {
                EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
                if (o.centred) EXPECT_TRUE(CentredOn(WindowRect(dialog), WindowRect(owner)));
                EXPECT_TRUE(Inside(WindowRect(dialog), area));
                host::PressButton(dialog, IDCANCEL);
            },
            [&] { return ShowAddRange(handle); });
        // The others have the active window for their owner.
        for (const char* caption : {"About", "Band Plan Editor", "Comm Port Setup"}) {
            SCOPED_TRACE(caption);
            // Repeated before each dialog, because showing and closing the previous one moves the
            // activation. It runs on the thread that shows the dialog, as SetActiveWindow works
            // only on windows of the calling thread.
            SetForegroundWindow(owner);
            SetActiveWindow(owner);
            WithDialog(
                caption,
                [&](HWND dialog) {
                    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
                    if (o.centred) EXPECT_TRUE(CentredOn(WindowRect(dialog), WindowRect(owner)));
                    EXPECT_TRUE(Inside(WindowRect(dialog), area));
                    // The About box has no Cancel button; its only button is 201.
                    host::PressButton(dialog, std::string(caption) == "About" ? 201 : IDCANCEL);
                },
                [&] { return ShowOwned(caption); });
        }
        DestroyWindow(owner);
    }
}

// An "&" of the host's is shown, not taken for a shortcut: Space on the focused Close button
// still closes the box. "ポ" (83 7C in Shift-JIS) holds the byte of "|" and is no bar.
TEST(LanguageDialogs, HostTextsShowAsWritten) {
    const struct {
        const wchar_t* version;
        const wchar_t* copyright;
        const wchar_t* title;
        const wchar_t* line;
    } cases[] = {
        {L"Smith &Co|M\u00fcller & S\u00f8n", L"Smith &Co", L"Smith &Co", L"M\u00fcller & S\u00f8n"},
        {L"\u30bf\u30a4\u30c8\u30eb\u30dd|1.0", L"&&", L"\u30bf\u30a4\u30c8\u30eb\u30dd", L"1.0"},
        {L"\u30dd\u30dd", L"\u30dd|", L"\u30dd\u30dd", L""},
    };
    for (const auto& c : cases) {
        // The trace gives the row's index, counted from 0, instead of its wide text.
        SCOPED_TRACE(static_cast<int>(&c - cases));
        WithDialog(
            "About",
            [&](HWND about) {
                for (int id : {205, 206, 207}) EXPECT_TRUE(Style(GetDlgItem(about, id)) & SS_NOPREFIX) << id;
                EXPECT_EQ(ControlTextW(about, 205), ThroughCodePage(c.title));
                EXPECT_EQ(ControlTextW(about, 207), ThroughCodePage(c.line));
                EXPECT_EQ(ControlTextW(about, 206), ThroughCodePage(c.copyright));
                ASSERT_EQ(Focus(about), GetDlgItem(about, 201));
                ASSERT_TRUE(ToForeground(about));
                // No button is pressed for the test here: the box has to close through this key
                // alone, and WithDialog reports it if it stays open.
                TypeKey(VK_SPACE);
            },
            [&] { return ShowAboutW(c.version, c.copyright); });
    }
}

// Wine keeps no high-contrast setting (SPI_SETHIGHCONTRAST does nothing), so the library's
// own import of SystemParametersInfoW answers that the user's scheme is on.
BOOL WINAPI HighContrastOn(UINT action, UINT param, PVOID data, UINT flags) {
    // Only the question about high contrast gets a made-up answer. The signature and calling
    // convention have to match the real function, because the library calls this one through its
    // import slot.
    if (action == SPI_GETHIGHCONTRAST && data) {
        auto* scheme = static_cast<HIGHCONTRASTW*>(data);
        scheme->dwFlags = HCF_HIGHCONTRASTON | HCF_AVAILABLE;
        scheme->lpszDefaultScheme = nullptr;
        return TRUE;
    }
    // This call goes through the test program's own import, which is not patched, so it reaches
    // the real function and does not come back here.
    return SystemParametersInfoW(action, param, data, flags);
}

// Points the library's import of `function` at `replacement`; gives back what stood there.
void* PatchImport(HMODULE module, void* function, void* replacement) {
    // A module handle is the address the module is loaded at, and the offsets in its headers count
    // from there.
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The list of imported modules ends with an entry whose name is zero, and each module's list
    // of slots ends with a zero slot. The loader has already written real addresses into the
    // slots, so the function is found by its address and not by its name.
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); entry->Name; ++entry) {
        for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk); slot->u1.Function; ++slot) {
            if (reinterpret_cast<void*>(slot->u1.Function) != function) continue;
            DWORD old = 0;
            // The import table may be write-protected, so the slot is made writable for the one
            // store and then gets its former protection back.
            VirtualProtect(&slot->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slot->u1.Function, sizeof(void*), old, &old);
            return function;
        }
    }
    // Null means that the library has no such import, and nothing was changed. Callers can tell a
    // successful patch by getting the old address back.
    return nullptr;
}

TEST(LanguageDialogs, HighContrastLinksTakeTheSchemesLinkColour) {
    NeverABrowser();
    Associate(L"https", true);
    DeleteFileW(RecordFile().c_str());
    auto data = host::NewData();  // loads the library
    ASSERT_TRUE(data);
    HMODULE library = GetModuleHandleW(L"Tarnix.dll");
    ASSERT_NE(library, nullptr);
    void* real = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SystemParametersInfoW"));
    const int element = COLOR_HOTLIGHT;
    // Yellow is neither of the two normal link colours, so counting pixels can tell the scheme's
    // colour from both. The saved colour is needed because SetSysColors changes the setting for
    // the whole session.
    const COLORREF saved = GetSysColor(COLOR_HOTLIGHT), scheme_link = RGB(255, 255, 0);
    ASSERT_TRUE(SetSysColors(1, &element, &scheme_link));
    ASSERT_EQ(PatchImport(library, real, reinterpret_cast<void*>(&HighContrastOn)), real);
    // Stricter than DrawnIn: both normal link colours have to be absent, so a label that still
    // used either of them would fail.
    auto in_colour = [](HWND label, COLORREF colour) {
        return WaitFor(
            [&] {
                return CountColour(label, colour) > 20 && CountColour(label, kUnvisited) == 0 &&
                       CountColour(label, kVisited) == 0;
            },
            2000);
    };
    WithDialog(
        "About",
        [&](HWND about) {
            EXPECT_TRUE(in_colour(GetDlgItem(about, 208), scheme_link));
            EXPECT_TRUE(in_colour(GetDlgItem(about, 209), scheme_link));
            Click(GetDlgItem(about, 208));  // visited: still the scheme's colour
            EXPECT_TRUE(OpenedCount(1));
            EXPECT_TRUE(in_colour(GetDlgItem(about, 208), scheme_link));
            host::PressButton(about, 201);
        },
        [] { return ShowAbout("T|V", "C"); });
    // The same function undoes the patch with its arguments swapped: it looks for the replacement
    // and puts the real address back. This has to happen before the last box is shown.
    PatchImport(library, reinterpret_cast<void*>(&HighContrastOn), real);
    SetSysColors(1, &element, &saved);
    WithDialog(
        "About",
        [&](HWND about) {
            // The normal colour is back in a new box, which shows that the library asks for the
            // contrast setting again and does not keep the first answer.
            EXPECT_TRUE(DrawnIn(GetDlgItem(about, 208), kUnvisited));
            host::PressButton(about, 201);
        },
        [] { return ShowAbout("T|V", "C"); });
}

}  // namespace
