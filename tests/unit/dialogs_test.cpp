// The dialogs' own decisions: the About box's lines, where a link label goes when it is
// clicked, how it draws, and when it deletes itself.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/about_text.h"
#include "dialogs/link_label.h"
#include "fakes/fake_locale.h"
#include "fakes/fake_shell.h"

namespace tarnix::dialogs {
namespace {

TEST(VersionText, SplitsAtTheFirstBarOnly) {
    const struct {
        const char* text;
        const char* title;
        const char* version;
    } cases[] = {
        {"Radio Programmer|Version 2.1", "Radio Programmer", "Version 2.1"},
        {"A|B|C", "A", "B|C"},
        {"||", "", "|"},
        {"|only a version", "", "only a version"},
        {"only a title|", "only a title", ""},
        {"no bar", "no bar", ""},
        {"", "", ""},
    };
    fakes::FakeLocale locale;
    for (const auto& c : cases) {
        AboutLines lines = SplitVersionText(c.text, locale);
        EXPECT_EQ(lines.title, c.title) << c.text;
        EXPECT_EQ(lines.version, c.version) << c.text;
    }
}

// "ポ" is 83 7C in Shift-JIS, and 7C is "|": only a bar of its own separates.
TEST(VersionText, TheBarIsACharacterNotATrailByte) {
    fakes::FakeLocale shift_jis(".", fakes::kShiftJis);
    AboutLines lines = SplitVersionText("\x83\x7C\x83\x7C|1.0|\x83\x7C", shift_jis);
    EXPECT_EQ(lines.title, "\x83\x7C\x83\x7C");
    EXPECT_EQ(lines.version, "1.0|\x83\x7C");
    lines = SplitVersionText("\x83\x7C", shift_jis);
    EXPECT_EQ(lines.title, "\x83\x7C");
    EXPECT_EQ(lines.version, "");
}

// The string resources of a library, by identifier; it remembers what it was asked for.
class FakeStrings final : public platform::Resources {
public:
    std::optional<std::string> LoadString(unsigned id) override {
        asked.push_back(id);
        auto found = strings.find(id);
        if (found == strings.end()) return std::nullopt;
        return found->second;
    }
    std::map<unsigned, std::string> strings;
    std::vector<unsigned> asked;
};

// A label on a control of a given id and text, counting what it does to its window.
class TestLabel : public LinkLabel {
public:
    TestLabel(const char* link, fakes::FakeShell& shell, FakeStrings& strings, bool deleteOnDestroy = false,
              bool* deleted = nullptr)
        : LinkLabel(link, deleteOnDestroy, shell, strings), deleted_(deleted) {}
    ~TestLabel() override {
        if (deleted_) *deleted_ = true;
    }
    void WindowGone() { PostNcDestroy(); }

    unsigned id = 208;
    std::string text = "https://www.example.org/";
    int repaints = 0;
    int beeps = 0;

protected:
    unsigned ControlId() const override { return id; }
    std::string WindowText() const override { return text; }
    void Repaint() override { ++repaints; }
    void Beep() override { ++beeps; }

private:
    bool* deleted_;
};

TEST(LinkLabel, StartsUnvisitedWithItsLink) {
    fakes::FakeShell shell;
    FakeStrings strings;
    TestLabel none(nullptr, shell, strings), some("mailto:a@example.com", shell, strings);
    EXPECT_EQ(none.m_link, "");
    EXPECT_EQ(some.m_link, "mailto:a@example.com");
    EXPECT_EQ(none.m_color, 0x00FF0000u);  // RGB(0, 0, 255)
    EXPECT_EQ(LinkLabel::visitedColor, 0x00800080u);
    EXPECT_FALSE(none.m_bDeleteOnDestroy);
    EXPECT_TRUE(shell.asked.empty());
}

// One click: which targets the shell is asked to open, in which order, and where it ends.
TEST(LinkLabel, NavigateTriesItsLinkThenTheStringResourceThenItsText) {
    const std::string kText = "https://www.example.org/";
    const struct {
        const char* name;
        const char* link;                   // m_link before the click
        std::optional<std::string> string;  // the string resource with the control's id
        std::string text;                   // the control's window text
        std::set<std::string> openable;
        std::vector<std::string> asked;
        bool opened;
        std::string linkAfter;
    } cases[] = {
        {"own text", nullptr, std::nullopt, kText, {kText}, {kText}, true, kText},
        {"link first",
         "mailto:x@example.com",
         "https://string.example/",
         kText,
         {"mailto:x@example.com", kText},
         {"mailto:x@example.com"},
         true,
         "mailto:x@example.com"},
        {"string before text",
         nullptr,
         "https://string.example/",
         kText,
         {"https://string.example/", kText},
         {"https://string.example/"},
         true,
         "https://string.example/"},
        {"link fails, string opens",
         "bad:",
         "https://string.example/",
         kText,
         {"https://string.example/"},
         {"bad:", "https://string.example/"},
         true,
         "https://string.example/"},
        {"all but text fail", "bad:", "worse:", kText, {kText}, {"bad:", "worse:", kText}, true, kText},
        {"empty string resource is none", nullptr, "", kText, {kText, ""}, {kText}, true, kText},
        {"nothing opens", "bad:", "worse:", kText, {}, {"bad:", "worse:", kText}, false, kText},
        {"nothing to open", nullptr, std::nullopt, "", {""}, {}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeShell shell;
        shell.openable = c.openable;
        FakeStrings strings;
        if (c.string) strings.strings[208] = *c.string;
        TestLabel label(c.link, shell, strings);
        label.text = c.text;
        EXPECT_EQ(label.Navigate(), c.opened);
        EXPECT_EQ(shell.asked, c.asked);
        EXPECT_EQ(label.m_link, c.linkAfter);
        EXPECT_EQ(label.m_color, c.opened ? LinkLabel::visitedColor : LinkLabel::unvisitedColor);
        EXPECT_EQ(label.repaints, c.opened ? 1 : 0);
        EXPECT_EQ(label.beeps, c.opened ? 0 : 1);
    }
}

TEST(LinkLabel, StringResourceIsTheOneWithTheControlsId) {
    fakes::FakeShell shell;
    shell.openable = {"https://nine.example/"};
    FakeStrings strings;
    strings.strings = {{208, "https://eight.example/"}, {209, "https://nine.example/"}};
    TestLabel label(nullptr, shell, strings);
    label.id = 209;
    EXPECT_TRUE(label.Navigate());
    EXPECT_EQ(strings.asked, std::vector<unsigned>{209});
    EXPECT_EQ(shell.asked, std::vector<std::string>{"https://nine.example/"});
}

TEST(LinkLabel, LaterClicksStartFromTheLastTarget) {
    fakes::FakeShell shell;
    FakeStrings strings;
    TestLabel label(nullptr, shell, strings);
    shell.openable = {label.text};
    ASSERT_TRUE(label.Navigate());
    shell.asked.clear();
    strings.asked.clear();
    // Opens at once from m_link; the resources are not even asked.
    EXPECT_TRUE(label.Navigate());
    EXPECT_EQ(shell.asked, std::vector<std::string>{label.text});
    EXPECT_TRUE(strings.asked.empty());
    EXPECT_EQ(label.repaints, 2);

    // Once visited, a later failure beeps but leaves the colour.
    shell.openable.clear();
    shell.asked.clear();
    EXPECT_FALSE(label.Navigate());
    EXPECT_EQ(shell.asked, (std::vector<std::string>{label.text, label.text}));
    EXPECT_EQ(label.m_color, LinkLabel::visitedColor);
    EXPECT_EQ(label.beeps, 1);

    // And each failed click tries again from the start.
    shell.openable = {label.text};
    EXPECT_TRUE(label.Navigate());
}

TEST(LinkLabel, DeletesItselfAfterItsWindowOnlyWhenAsked) {
    fakes::FakeShell shell;
    FakeStrings strings;
    bool deleted = false;
    auto* owned = new TestLabel(nullptr, shell, strings, true, &deleted);
    owned->WindowGone();
    EXPECT_TRUE(deleted);

    deleted = false;
    TestLabel member(nullptr, shell, strings, false, &deleted);
    member.WindowGone();
    EXPECT_FALSE(deleted);
}

TEST(LinkLabel, DrawsPlainAlignedTextAndPicksItsFocusRectangle) {
    const struct {
        std::uint32_t style;
        bool draws;
        bool hugs;
    } cases[] = {
        {0x0, true, true},          // SS_LEFT
        {0x1, true, false},         // SS_CENTER
        {0x2, true, false},         // SS_RIGHT
        {0x3, false, false},        // SS_ICON
        {0xB, false, false},        // SS_LEFTNOWORDWRAP
        {0x81, false, false},       // SS_CENTER | SS_NOPREFIX
        {0x80, false, true},        // SS_LEFT | SS_NOPREFIX
        {0x50020001, true, false},  // WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER
        {0x50000100, true, true},   // SS_LEFT | SS_NOTIFY: above the low byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DrawsItsOwnText(c.style), c.draws) << std::hex << c.style;
        EXPECT_EQ(FocusRectHugsText(c.style), c.hugs) << std::hex << c.style;
    }
}

}  // namespace
}  // namespace tarnix::dialogs
