// Answering the library's dialogs and message boxes as a person would: a watcher thread
// finds a window of this process by caption, reads its controls and presses its buttons.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace host {

// The first visible top-level window of this process with this caption, waiting up to timeout_ms.
HWND FindOwnWindow(const std::string& caption, DWORD timeout_ms = 5000);

std::string WindowText(HWND window);
std::string ControlText(HWND dialog, int id);
std::string ClassName(HWND window);
// The static text of a message box (control 0xFFFF).
inline std::string MessageBoxText(HWND box) { return ControlText(box, 0xFFFF); }
// Presses a button as a click would: WM_COMMAND(BN_CLICKED) posted to the dialog.
void PressButton(HWND dialog, int id);
// Child windows in z-order (template order for dialogs).
std::vector<HWND> Children(HWND dialog);
// Saves what the window shows as a 24-bit BMP (the .sh test converts it to PNG).
bool SaveWindowBitmap(HWND window, const std::string& path);
// Paints the window and waits, up to 2 seconds, until the screen shows the same picture of it
// twice (and one that is not all black); false if it never settles.
bool WaitUntilPainted(HWND window);

// Ends every dialog and message box of this process that is up (Cancel, or No where that is
// the box's way out).
void DismissOwnDialogs();

// Runs `answer` on a thread once a window with the caption shows. Join() waits for it and
// tells whether the window was found. Start it before the call that shows the window. A
// window that has not shown within timeout_ms is given up: the watcher says so on stderr and
// closes every dialog of the process that comes up until Join(), so that the call returns
// and the test can fail by the caption.
class Watcher {
public:
    Watcher(std::string caption, std::function<void(HWND)> answer, DWORD timeout_ms = 10000);
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    ~Watcher();
    bool Join();
    const std::string& caption() const { return caption_; }

private:
    std::string caption_;
    std::atomic<bool> stop_{false};
    bool found_ = false;
    std::thread thread_;  // last: it starts once the members above are there
};

}  // namespace host
