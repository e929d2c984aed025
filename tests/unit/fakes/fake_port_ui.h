// Stand-ins for what the port dialog drives: its combo box, the wait cursor, and the port test.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "serial/port_selection.h"

namespace tarnix::fakes {

// A combo box that behaves as the real one (CB_ADDSTRING appends and gives the index), or
// gives whatever indices a test scripts, to show that no index reaches outside the port table.
class FakePortList final : public serial::PortListControl {
public:
    void Reset() override {
        entries.clear();
        selection = -1;
        ++resets;
    }
    int Add(const std::string& text) override {
        entries.push_back(text);
        if (next_index < scripted_indices.size()) return scripted_indices[next_index++];
        return static_cast<int>(entries.size()) - 1;
    }
    void Select(int index) override {
        selects.push_back(index);
        selection = index >= 0 && index < static_cast<int>(entries.size()) ? index : -1;
    }
    int Selection() override { return scripted_selection ? *scripted_selection : selection; }

    std::string SelectedText() const { return selection < 0 ? "<none>" : entries[selection]; }

    std::vector<std::string> entries;
    int selection = -1;
    int resets = 0;
    std::vector<int> selects;           // every CB_SETCURSEL
    std::vector<int> scripted_indices;  // what the next CB_ADDSTRING calls give back
    size_t next_index = 0;
    const int* scripted_selection = nullptr;  // what CB_GETCURSEL gives back instead
};

// The wait cursor's state, and message boxes that nobody expects here.
class FakePortUi final : public platform::UserInterface {
public:
    int ShowMessage(platform::WindowHandle, const std::string& text, const std::string&, uint32_t) override {
        messages.push_back(text);
        return platform::kIdOk;
    }
    platform::CursorHandle ShowWaitCursor() override {
        ++wait_shown;
        platform::CursorHandle previous = cursor;
        cursor = kWait;
        return previous;
    }
    void RestoreCursor(platform::CursorHandle previous) override {
        ++restored;
        cursor = previous;
    }
    std::string SystemErrorText(uint32_t) override { return {}; }

    static constexpr platform::CursorHandle kArrow = 1, kWait = 32514;
    platform::CursorHandle cursor = kArrow;
    int wait_shown = 0, restored = 0;
    std::vector<std::string> messages;
};

// Ports by class (unlisted ports are absent: class 3); notes each test and the cursor it ran under.
class FakeClassifier final : public serial::PortClassifier {
public:
    explicit FakeClassifier(const FakePortUi* ui = nullptr) : ui_(ui) {}
    std::vector<int> Classify(int32_t first, int32_t last) override {
        calls.push_back({first, last});
        if (during) during();
        std::vector<int> found;
        for (int32_t port = first; port <= last; ++port) {
            tested.push_back(port);
            if (ui_ && ui_->cursor != FakePortUi::kWait) tested_without_wait_cursor.push_back(port);
            auto known = classes.find(port);
            found.push_back(known == classes.end() ? serial::kClassUnusable : known->second);
        }
        return found;
    }
    std::map<int32_t, int> classes;
    std::vector<int32_t> tested, tested_without_wait_cursor;
    std::vector<std::pair<int32_t, int32_t>> calls;  // first and last port of each call
    std::function<void()> during;                    // what happens while the ports are tested (a box's loop)

private:
    const FakePortUi* ui_;
};

}  // namespace tarnix::fakes
