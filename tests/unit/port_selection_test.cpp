// Port selection: the remembered port in the settings key, the dialog's lists, its check box
// and OK, and SetupPort's round of them, against an in-memory registry and a fake combo box.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "fakes/fake_port_ui.h"
#include "fakes/fake_registry.h"
#include "serial/port_selection.h"
#include "serial/remembered_port.h"

namespace tarnix::serial {
namespace {

using fakes::FakeClassifier;
using fakes::FakePortList;
using fakes::FakePortUi;
using fakes::FakeRegistry;
using platform::Hive;

// The settings key for the radio name "RadioA", which most of these tests pass in.
const std::string kKey = "Software\\Varnok\\RadioA\\Settings";

// The bytes as a registry DWORD stores them, lowest first: 0x01020304 gives 4, 3, 2, 1.
std::vector<uint8_t> Dword(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// The 20 entries of the unfiltered list. Here the index of an entry equals its port number, with
// "None" as port 0.
std::vector<std::string> FullList() {
    std::vector<std::string> out{"None"};
    for (int n = 1; n <= 19; ++n) out.push_back("Com " + std::to_string(n));
    return out;
}

// --- The remembered port ------------------------------------------------------------------

TEST(RememberedPort, NothingStoredGivesZeroAndCreatesTheEmptyKey) {
    FakeRegistry registry;
    PortState state;
    // A number left from before shows that the call really sets the port to 0 and does not just
    // return it.
    state.port_number = 7;
    EXPECT_EQ(GetSelectedComPort(registry, "RadioA", state), 0);
    EXPECT_EQ(state.port_number, 0);
    EXPECT_TRUE(registry.HasKey(Hive::CurrentUser, kKey));
    EXPECT_EQ(registry.Find(Hive::CurrentUser, kKey, "comport"), nullptr);
    // The first thing logged is a create: even reading goes through creating the key, which is why
    // the empty key exists afterwards.
    EXPECT_EQ(registry.log.front(), "create hkcu\\software\\varnok\\radioa\\settings 0xf003f");
    EXPECT_EQ(registry.open_handles(), 0);
}

TEST(RememberedPort, StoredBytesBecomeThePortNumber) {
    // The value's type is not checked and its number is not limited: binary data is taken like a
    // DWORD, and 0xFFFFFFFF comes back as -1. Only the size matters, with at most four bytes
    // accepted.
    struct Case {
        uint32_t type;
        std::vector<uint8_t> data;
        int32_t expected;
    } cases[] = {
        {platform::kRegDword, Dword(3), 3},
        {platform::kRegDword, Dword(25), 25},
        {platform::kRegDword, Dword(0xFFFFFFFF), -1},
        {platform::kRegDword, Dword(0x01020304), 0x01020304},
        {platform::kRegBinary, {5}, 5},              // a short value fills only its own bytes
        {platform::kRegBinary, {1, 0, 0, 0, 0}, 0},  // one that does not fit is not taken
        {platform::kRegDword, {}, 0},
    };
    for (const Case& c : cases) {
        FakeRegistry registry;
        registry.Put(Hive::CurrentUser, kKey, "comport", c.type, c.data);
        PortState state;
        // The old number must not survive a value that is empty or too long; those cases expect 0,
        // not 42.
        state.port_number = 42;
        EXPECT_EQ(GetSelectedComPort(registry, "RadioA", state), c.expected) << c.data.size();
        EXPECT_EQ(state.port_number, c.expected);
        EXPECT_EQ(registry.open_handles(), 0);
    }
}

TEST(RememberedPort, KeyThatCannotBeCreatedGivesZero) {
    FakeRegistry registry;
    // The value is there and would read as 4, so the 0 below comes from the refused create alone.
    registry.Put(Hive::CurrentUser, kKey, "comport", platform::kRegDword, Dword(4));
    registry.refuse_create = {"HKCU\\Software\\Varnok\\RadioA"};
    PortState state;
    state.port_number = 4;
    EXPECT_EQ(GetSelectedComPort(registry, "RadioA", state), 0);
    EXPECT_EQ(state.port_number, 0);
}

TEST(RememberedPort, RadioNameIsInsertedUnchanged) {
    // The name goes into the path without escaping. A backslash in it makes one more key level,
    // and an empty name leaves two backslashes in a row.
    const struct {
        const char* radio;
        const char* key;
    } cases[] = {
        {"RadioA", "Software\\Varnok\\RadioA\\Settings"},
        {"Radio\\Deep", "Software\\Varnok\\Radio\\Deep\\Settings"},
        {"", "Software\\Varnok\\\\Settings"},
    };
    for (const auto& c : cases) {
        FakeRegistry registry;
        PortState state;
        EXPECT_EQ(StoreChosenPort(registry, c.radio, 6, state), 6);
        EXPECT_NE(registry.Find(Hive::CurrentUser, c.key, "comport"), nullptr) << c.radio;
    }
}

TEST(RememberedPort, StoringAChoiceWritesADword) {
    // Zero is stored like any other choice and does not delete the value. 300 shows that storing
    // applies no upper limit either.
    for (int32_t choice : {5, 0, 98, 300}) {
        FakeRegistry registry;
        PortState state;
        state.port_number = 9;
        EXPECT_EQ(StoreChosenPort(registry, "RadioA", choice, state), choice);
        EXPECT_EQ(state.port_number, choice);
        const auto* value = registry.Find(Hive::CurrentUser, kKey, "comport");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, platform::kRegDword);
        EXPECT_EQ(value->data, Dword(choice));
        EXPECT_EQ(registry.log.front(), "create hkcu\\software\\varnok\\radioa\\settings 0xf003f");
        EXPECT_EQ(registry.open_handles(), 0);
    }
}

TEST(RememberedPort, CancelStoresNothingAndLeavesNoPort) {
    FakeRegistry registry;
    registry.Put(Hive::CurrentUser, kKey, "comport", platform::kRegDword, Dword(7));
    PortState state;
    state.port_number = 7;
    // The cancel code is handed back to the caller unchanged, so it can be told from choosing
    // "None", which returns 0. The port number in the state becomes 0 in both cases.
    EXPECT_EQ(StoreChosenPort(registry, "RadioA", kPortChoiceCancelled, state), -1111);
    EXPECT_EQ(state.port_number, 0);
    EXPECT_TRUE(registry.log.empty());  // the key is not even opened
    EXPECT_EQ(registry.Find(Hive::CurrentUser, kKey, "comport")->data, Dword(7));
}

TEST(RememberedPort, KeyThatCannotBeCreatedStoresNothing) {
    FakeRegistry registry;
    // Refusing a key two levels up is enough to make the settings key fail.
    registry.refuse_create = {"HKCU\\Software\\Varnok"};
    PortState state;
    state.port_number = 2;
    // The return value is 0 and not the choice, so a caller does not take a port that was not
    // stored.
    EXPECT_EQ(StoreChosenPort(registry, "RadioA", 5, state), 0);
    EXPECT_EQ(state.port_number, 0);
    EXPECT_FALSE(registry.HasKey(Hive::CurrentUser, kKey));
}

// --- The dialog's lists -------------------------------------------------------------------

TEST(PortEntries, Texts) {
    // The second argument marks a port with a cable, which adds two spaces and the cable's name to
    // the text.
    EXPECT_EQ(PortEntryText(0, false), "None");
    EXPECT_EQ(PortEntryText(3, false), "Com 3");
    EXPECT_EQ(PortEntryText(12, true), "Com 12  Varnok Cable");
    EXPECT_EQ(PortEntryText(98, false), "Com 98");
}

TEST(PortDialogLists, FullListWithThePortToPreselect) {
    const struct {
        int32_t preselect;
        const char* selected;
    } cases[] = {{0, "None"},    {3, "Com 3"},   {19, "Com 19"},      {20, "<none>"},
                 {25, "<none>"}, {-1, "<none>"}, {INT_MIN, "<none>"}, {INT_MAX, "<none>"}};
    for (const auto& c : cases) {
        FakePortList list;
        PortSelection dialog(c.preselect);
        dialog.OnInitDialog(list);
        EXPECT_EQ(list.entries, FullList());
        EXPECT_EQ(list.SelectedText(), c.selected) << c.preselect;
        // The table maps a list index to a port and has 256 slots. Those without an entry stay 0.
        for (int i = 0; i < 256; ++i) ASSERT_EQ(dialog.port_table[i], i < 20 ? i : 0) << i;
        EXPECT_EQ(dialog.show_available, 0);
    }
}

TEST(PortDialogLists, OkGivesThePortOfTheSelectedEntry) {
    FakePortList list;
    PortSelection dialog(3);
    dialog.OnInitDialog(list);
    // OK takes the port from the table slot of the selected index; it does not parse the entry's
    // text.
    list.Select(5);
    EXPECT_EQ(dialog.OnOk(list), 5);
    EXPECT_EQ(dialog.selected_port, 5);
    list.Select(0);
    EXPECT_EQ(dialog.OnOk(list), 0);
    list.Select(-1);
    EXPECT_EQ(dialog.OnOk(list), 0);  // nothing selected
}

TEST(PortDialogLists, OkNeverReadsOutsideThePortTable) {
    FakePortList list;
    PortSelection dialog(0);
    // With 7 in every slot, a port read from the table can be told from the 0 given for an index
    // outside it. Index 255 is the last valid one.
    dialog.port_table.fill(7);
    const struct {
        int index;
        int32_t port;
    } cases[] = {{255, 7}, {256, 0}, {1000, 0}, {-2, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    for (const auto& c : cases) {
        // The fake reports this index as the selection whatever entries it holds.
        list.scripted_selection = &c.index;
        EXPECT_EQ(dialog.OnOk(list), c.port) << c.index;
    }
}

TEST(PortDialogLists, IndicesOutsideThePortTableAreNotRecorded) {
    // The members either side of the table would take a stray write.
    FakePortList list;
    // The fake returns these as the indices of the added entries, in order. "None" and "Com 1" get
    // slots 0 and 1, ports 2 to 7 get indices outside the table and must be skipped, and port 8
    // gets slot 2, which is why that slot holds 8 below.
    list.scripted_indices = {0, 1, 256, 257, 259, -1, -2, -4, 2};
    PortSelection dialog(3);
    dialog.OnInitDialog(list);
    EXPECT_EQ(dialog.selected_port, 3);
    EXPECT_EQ(dialog.show_available, 0);
    EXPECT_EQ(dialog.port_table[0], 0);
    EXPECT_EQ(dialog.port_table[1], 1);
    EXPECT_EQ(dialog.port_table[2], 8);
}

struct AvailableList : testing::Test {
    // The classifier keeps a pointer to this object to see which cursor is shown during a test, so
    // it is declared after it.
    FakePortUi ui;
    FakeClassifier classifier{&ui};
    FakePortList list;
    PortSelection dialog{3};

    // Sets the member to the state of the check box first, as the handler reads it from there, and
    // then calls the handler.
    void Click(bool checked) {
        dialog.show_available = checked ? 1 : 0;
        dialog.OnShowAvailableClicked(list, classifier, ui);
    }
};

TEST_F(AvailableList, ListsUsablePortsAndSelectsTheFirstCable) {
    // Port number and class. Port 12 is unusable and is left out, 98 is the last port tested, and
    // the cable on 99 lies beyond the tested range. Ports without an entry here are not listed.
    classifier.classes = {{2, kClassUsable},    {4, kClassCable},   {7, kClassUsable},  {9, kClassCable},
                          {12, kClassUnusable}, {20, kClassUsable}, {98, kClassUsable}, {99, kClassCable}};
    dialog.OnInitDialog(list);
    Click(true);

    EXPECT_EQ(list.resets, 1);
    EXPECT_EQ(list.entries, (std::vector<std::string>{"None", "Com 2", "Com 4  Varnok Cable", "Com 7",
                                                      "Com 9  Varnok Cable", "Com 20", "Com 98"}));
    // A cable wins over the port the dialog was opened with, and of the cables on 4 and 9 the
    // lower port is selected.
    EXPECT_EQ(list.SelectedText(), "Com 4  Varnok Cable");
    // In the filtered list the index is no longer the port number: index 3 stands for port 7. OK
    // therefore depends on the table being rebuilt along with the list.
    const uint8_t ports[] = {0, 2, 4, 7, 9, 20, 98};
    for (int i = 0; i < 256; ++i) ASSERT_EQ(dialog.port_table[i], i < 7 ? ports[i] : 0) << i;
    EXPECT_EQ(dialog.show_available, 0);  // the box shows unchecked again

    std::vector<int32_t> all;
    for (int n = 1; n <= 98; ++n) all.push_back(n);
    EXPECT_EQ(classifier.tested, all);
    EXPECT_EQ(classifier.calls, (std::vector<std::pair<int32_t, int32_t>>{{1, 98}}));  // all at once
    // Every test runs under the wait cursor, and the previous cursor comes back.
    EXPECT_TRUE(classifier.tested_without_wait_cursor.empty());
    EXPECT_EQ(ui.wait_shown, 1);
    EXPECT_EQ(ui.restored, 1);
    EXPECT_EQ(ui.cursor, FakePortUi::kArrow);
    EXPECT_TRUE(ui.messages.empty());

    // Index 4 is "Com 9  Varnok Cable", so OK must give 9 and not 4.
    list.Select(4);
    EXPECT_EQ(dialog.OnOk(list), 9);
}

// A box shown while the ports are tested runs a message loop, which can bring another
// click: it is ignored, and the list comes out as one test makes it.
TEST_F(AvailableList, AClickWhileTheTestRunsIsIgnored) {
    classifier.classes = {{2, kClassUsable}, {4, kClassCable}};
    dialog.OnInitDialog(list);
    int inner = 0;
    // The fake runs this in the middle of a test. The counter allows a single inner click, so a
    // handler that failed to ignore it would show up as a second call and not as endless
    // recursion.
    classifier.during = [&] {
        EXPECT_TRUE(dialog.Testing());
        if (inner++ == 0) Click(true);
    };
    Click(true);
    EXPECT_EQ(classifier.calls.size(), 1u);
    EXPECT_EQ(list.resets, 1);
    EXPECT_EQ(list.entries, (std::vector<std::string>{"None", "Com 2", "Com 4  Varnok Cable"}));
    EXPECT_EQ(list.SelectedText(), "Com 4  Varnok Cable");
    // The inner click set the member to 1 again, so the outer one has to clear it when it ends.
    EXPECT_EQ(dialog.show_available, 0);
    EXPECT_FALSE(dialog.Testing());

    // Once it is over, a click tests again.
    Click(true);
    EXPECT_EQ(classifier.calls.size(), 2u);
}

TEST_F(AvailableList, WithoutACableNoneIsSelected) {
    for (auto classes : {std::map<int32_t, int>{}, std::map<int32_t, int>{{1, kClassUsable}, {5, kClassUsable}},
                         std::map<int32_t, int>{{1, 0}, {2, 5}, {3, -1}}}) {  // odd classes list nothing
        classifier.classes = classes;
        // The list has not been filled by OnInitDialog here, so a click must build it from
        // nothing.
        Click(true);
        EXPECT_EQ(list.SelectedText(), "None");
        // Only the second map contains port 5. Its two usable ports and "None" make three entries;
        // the other maps leave "None" alone.
        EXPECT_EQ(list.entries.size(), 1 + (classes.count(5) ? 2 : 0));
        list.Select(0);
        EXPECT_EQ(dialog.OnOk(list), 0);
    }
}

TEST_F(AvailableList, EveryCheckedClickTestsAgainAndAnUncheckedOneRestoresTheFullList) {
    classifier.classes = {{6, kClassCable}};
    dialog.OnInitDialog(list);
    Click(true);
    EXPECT_EQ(list.entries, (std::vector<std::string>{"None", "Com 6  Varnok Cable"}));
    // Port 6 changes from cable to usable between the clicks, so a result kept from the first test
    // would show the wrong text and selection.
    classifier.classes = {{6, kClassUsable}, {8, kClassCable}};
    Click(true);
    EXPECT_EQ(list.entries, (std::vector<std::string>{"None", "Com 6", "Com 8  Varnok Cable"}));
    EXPECT_EQ(list.SelectedText(), "Com 8  Varnok Cable");
    EXPECT_EQ(classifier.tested.size(), 2u * 98);
    EXPECT_EQ(ui.wait_shown, 2);

    // Unchecked: the full list with the port to preselect, and no port is tested.
    Click(false);
    // The dialog was made with port 3, and that number is still the one to preselect after two
    // filtered lists.
    EXPECT_EQ(list.entries, FullList());
    EXPECT_EQ(list.SelectedText(), "Com 3");
    for (int i = 0; i < 20; ++i) ASSERT_EQ(dialog.port_table[i], i);  // entry 2 was "Com 8"
    EXPECT_EQ(classifier.tested.size(), 2u * 98);
    EXPECT_EQ(ui.wait_shown, 2);
    EXPECT_EQ(dialog.show_available, 0);
}

// --- SetupPort's round --------------------------------------------------------------------

// A dialog answered as a user would: the list filled at start, then the user's action.
struct SetupRound {
    FakeRegistry registry;
    PortState state;
    FakePortList list;
    // INT_MIN stays in these two fields if SetupPort does not open the dialog at all.
    int32_t preselected = INT_MIN;
    int32_t port_number_during_dialog = INT_MIN;
    std::vector<std::string> shown;
    std::string selected_at_start;

    // Runs SetupPort with a callback in place of the real dialog. The callback notes what it was
    // given and what the list showed, then lets the user function act; the number that function
    // returns is what the dialog hands back to SetupPort.
    int32_t Setup(std::function<int32_t(PortSelection&)> user) {
        return SetupPort(registry, "RadioA", state, [&](int32_t preselect) {
            preselected = preselect;
            // Taken while the dialog is open, to show that the remembered port is already in the
            // state by then.
            port_number_during_dialog = state.port_number;
            PortSelection dialog(preselect);
            dialog.OnInitDialog(list);
            shown = list.entries;
            selected_at_start = list.SelectedText();
            return user(dialog);
        });
    }
    // Selects the entry by its text and presses OK. If no entry has that text, the selection stays
    // as it was.
    int32_t Choose(const std::string& entry, PortSelection& dialog) {
        for (size_t i = 0; i < list.entries.size(); ++i)
            if (list.entries[i] == entry) list.Select(static_cast<int>(i));
        return dialog.OnOk(list);
    }
    const FakeRegistry::Value* Stored() { return registry.Find(Hive::CurrentUser, kKey, "comport"); }
};

TEST(SetupRound, WhatIsPreselectedReturnedAndStored) {
    // In the case of port 25, nothing in the list matches, so OK reads no selection and 0 replaces
    // the stored 25. In the refused case "Com 5" is chosen, but nothing can be stored, so the
    // result is 0 and the earlier port number 6 is gone.
    struct Case {
        const char* name;
        std::optional<uint32_t> remembered;  // comport before the round
        bool key_refused;                    // the settings key cannot be created
        int32_t port_before;                 // the object's port number before the round
        const char* choose;                  // selected before OK; "": OK as it is; null: Cancel
        int32_t result, preselected;
        const char* selected_at_start;
        std::optional<uint32_t> stored;  // comport afterwards; none: no value at all
        int32_t port_after;
    } const cases[] = {
        {"the remembered port preselected, the choice stored", 3, false, 0, "Com 5", 5, 3, "Com 3", 5, 5},
        {"None stores zero", 3, false, 0, "None", 0, 3, "Com 3", 0, 0},
        {"a remembered port outside the list selects nothing; OK stores zero", 25, false, 0, "", 0, 25, "<none>", 0, 0},
        {"Cancel leaves the stored port and no port number", 7, false, 0, nullptr, -1111, 7, "Com 7", 7, 0},
        {"nothing stored preselects None", std::nullopt, false, 0, "Com 19", 19, 0, "None", 19, 19},
        {"a key that cannot be created stores nothing", std::nullopt, true, 6, "Com 5", 0, 0, "None", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupRound round;
        if (c.remembered)
            round.registry.Put(Hive::CurrentUser, kKey, "comport", platform::kRegDword, Dword(*c.remembered));
        if (c.key_refused) round.registry.refuse_create = {"HKCU\\Software\\Varnok\\RadioA"};
        round.state.port_number = c.port_before;
        EXPECT_EQ(round.Setup([&](PortSelection& dialog) {
            // The null pointer for Cancel has to be tested before the first character is read to
            // tell the empty text from an entry.
            if (!c.choose) return kPortChoiceCancelled;
            return *c.choose ? round.Choose(c.choose, dialog) : dialog.OnOk(round.list);
        }),
                  c.result);
        EXPECT_EQ(round.preselected, c.preselected);
        EXPECT_EQ(round.port_number_during_dialog, c.preselected);
        EXPECT_EQ(round.selected_at_start, c.selected_at_start);
        EXPECT_EQ(round.shown, FullList());
        EXPECT_EQ(round.state.port_number, c.port_after);
        EXPECT_EQ(round.registry.open_handles(), 0);
        const FakeRegistry::Value* stored = round.Stored();
        // This must stop the test on a mismatch, because the lines below read the expected value
        // whenever a stored one exists.
        ASSERT_EQ(stored != nullptr, c.stored.has_value());
        if (stored) {
            EXPECT_EQ(stored->type, platform::kRegDword);
            EXPECT_EQ(stored->data, Dword(*c.stored));
            // A fresh state makes sure that the number read back comes from the registry and not
            // from the round itself.
            PortState later;
            EXPECT_EQ(GetSelectedComPort(round.registry, "RadioA", later), static_cast<int32_t>(*c.stored));
        }
        if (c.key_refused) {
            EXPECT_FALSE(round.registry.HasKey(Hive::CurrentUser, kKey));
        }
    }
}

}  // namespace
}  // namespace tarnix::serial
