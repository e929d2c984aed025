/*
 * Finds windows of this process by caption, reads and presses their controls, and takes pictures
 * of them from the screen. The searches pass a pointer to their own state through EnumWindows or
 * EnumChildWindows to a callback, whose return value tells whether to go on. A Watcher ties these
 * together: its thread waits for a window and runs the answer on it, or else closes the process's
 * dialogs until Join.
 */
#include "support/host/windows.h"

#include <algorithm>
#include <cstdio>

namespace host {
namespace {

struct Search {
    const std::string* caption;
    HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    // Read without sending a message: the window's thread may be waiting for this one.
    wchar_t wide[512] = {};
    int length = InternalGetWindowText(window, wide, 512);
    char text[1024] = {};
    // One byte is held back so that text stays zero-terminated; the whole caption must match, case
    // included.
    WideCharToMultiByte(CP_ACP, 0, wide, length, text, sizeof text - 1, nullptr, nullptr);
    if (*search->caption != text) return TRUE;
    search->found = window;
    return FALSE;
}

// EnumChildWindows also walks the children of children, so only windows whose direct parent is the
// dialog, which Children puts in front, are taken.
BOOL CALLBACK Collect(HWND window, LPARAM param) {
    auto* out = reinterpret_cast<std::vector<HWND>*>(param);
    if (GetParent(window) == out->front()) out->push_back(window);
    return TRUE;
}

}  // namespace

HWND FindOwnWindow(const std::string& caption, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    // Looks at least once, even with a timeout of 0; the unsigned difference stays right when the
    // tick count wraps.
    do {
        Search search{&caption, nullptr};
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(20);
    } while (GetTickCount() - start < timeout_ms);
    return nullptr;
}

std::string WindowText(HWND window) {
    char text[1024] = {};
    // WM_GETTEXT works across threads where GetWindowText of another thread's control may not.
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

std::string ControlText(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control ? WindowText(control) : std::string("<no control>");
}

std::string ClassName(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

void PressButton(HWND dialog, int id) {
    // Posted, not sent, so this returns without waiting for the dialog to handle the press, even
    // when the handler opens another modal box.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::vector<HWND> Children(HWND dialog) {
    std::vector<HWND> out{dialog};
    EnumChildWindows(dialog, Collect, reinterpret_cast<LPARAM>(&out));
    // The dialog was there only for Collect to compare against.
    out.erase(out.begin());
    return out;
}

namespace {

// What the screen shows of a window, bottom row first, 24 bits a pixel; empty for no window.
std::vector<unsigned char> ScreenOf(HWND window, BITMAPINFOHEADER* info) {
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return {};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Copied from the screen, so a window lying over this one is in the picture as well.
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // GetDIBits needs the bitmap selected into no device context.
    SelectObject(memory, old);

    *info = BITMAPINFOHEADER{};
    info->biSize = sizeof *info;
    info->biWidth = width;
    info->biHeight = height;
    info->biPlanes = 1;
    info->biBitCount = 24;
    // Rows are padded to four bytes: a width of 5 takes 15 bytes of colour, and (15 + 3) & ~3
    // gives 16.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * height);
    GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace

bool WaitUntilPainted(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    BITMAPINFOHEADER info{};
    std::vector<unsigned char> last;
    for (int tries = 0; tries < 80; ++tries) {
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        std::vector<unsigned char> now = ScreenOf(window, &info);
        const bool black = std::all_of(now.begin(), now.end(), [](unsigned char c) { return c == 0; });
        // The first try cannot pass, as last is still empty, so the equal pictures are at least
        // one sleep of 25 ms apart.
        if (!now.empty() && !black && now == last) return true;
        last = std::move(now);
        Sleep(25);  // the display catches up
    }
    return false;
}

bool SaveWindowBitmap(HWND window, const std::string& path) {
    BITMAPINFOHEADER info{};
    const std::vector<unsigned char> pixels = ScreenOf(window, &info);
    if (pixels.empty()) return false;

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, 14 + 40 = 54 bytes in, as 24-bit pictures need
    // no colour table.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    std::fclose(out);
    return true;
}

namespace {

BOOL CALLBACK Dismiss(HWND window, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // #32770 is the window class of standard dialogs and message boxes.
    if (pid != GetCurrentProcessId() || !IsWindowVisible(window) || ClassName(window) != "#32770") return TRUE;
    // A Yes/No box has no Cancel; every other box and dialog here takes it.
    PostMessageA(window, WM_COMMAND, GetDlgItem(window, IDNO) ? IDNO : IDCANCEL, 0);
    return TRUE;
}

}  // namespace

void DismissOwnDialogs() { EnumWindows(Dismiss, 0); }

// The answer runs on the watcher's thread, as the caller may be blocked in the call that shows the
// window.
Watcher::Watcher(std::string caption, std::function<void(HWND)> answer, DWORD timeout_ms)
    : caption_(std::move(caption)), thread_([this, answer = std::move(answer), timeout_ms] {
          HWND window = FindOwnWindow(caption_, timeout_ms);
          found_ = window != nullptr;
          if (window) {
              answer(window);
              return;
          }
          std::fprintf(stderr, "watcher: no window captioned \"%s\" within %lu ms\n", caption_.c_str(), timeout_ms);
          // Whatever shows instead is closed, so that the call that shows it returns and the test
          // fails by the caption, not by the suite's time-out.
          while (!stop_) {
              DismissOwnDialogs();
              Sleep(50);
          }
      }) {}

Watcher::~Watcher() { Join(); }

bool Watcher::Join() {
    // This ends only the loop that closes dialogs; a search still running goes on until it finds
    // the window or times out, and an answer runs to its end. found_ is not atomic, so it is read
    // only after the join.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return found_;
}

}  // namespace host
