// press_button CAPTION ID COUNT: for a client that cannot answer its own dialogs (a script),
// waits for a visible window of any process with this caption, presses its button ID as a
// click would, and waits for the window to go; COUNT times. Exit 0 when every window came and
// went, 1 when one did not show within 20 seconds.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/host/windows.h"

namespace {

struct Search {
    const char* caption;
    HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if (IsWindowVisible(window) && host::WindowText(window) == search->caption) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND Find(const char* caption, DWORD timeout_ms) {
    for (DWORD waited = 0; waited <= timeout_ms; waited += 50) {
        Search search{caption, nullptr};
        EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(50);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: press_button CAPTION ID COUNT\n");
        return 2;
    }
    const int id = std::atoi(argv[2]), count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        HWND window = Find(argv[1], 20000);
        if (!window) {
            std::fprintf(stderr, "press_button: no window \"%s\" (%d of %d)\n", argv[1], i + 1, count);
            return 1;
        }
        host::PressButton(window, id);
        for (int waited = 0; IsWindow(window) && waited < 10000; waited += 50) Sleep(50);
    }
    return 0;
}
