// Per-user registration: the same registry scripts, run below HKCU\Software\Classes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/fake_registry.h"
#include "frame/per_user_classes.h"
#include "frame/registry_script.h"

namespace tarnix::frame {
namespace {

using platform::Hive;

const char* const kScripts[] = {"Data.rgs", "SerialPort.rgs", "CRegData.rgs", "AddFrequencyRange.rgs"};
const Replacements kModule = {{"MODULE", "C:\\Users\\radio\\AppData\\Local\\Tarnix\\Tarnix.dll"}};

// Parses and runs the scripts in array order and stops at the first nonzero code, which it
// returns. With registering false the same scripts remove what they wrote.
long RunAll(platform::Registry& registry, bool registering) {
    for (const char* name : kScripts) {
        std::ifstream file(std::string(TARNIX_SCRIPTS_DIR) + "/" + name);
        std::stringstream text;
        text << file.rdbuf();
        if (long rc = RunRegistryScript(registry, ParseRegistryScript(text.str(), kModule), registering)) return rc;
    }
    return 0;
}

// Every key that registering for the machine writes below HKCR, with its values.
std::vector<std::string> MachineKeys() {
    fakes::FakeRegistry machine;
    // EXPECT is used here because a fatal ASSERT needs a function that returns void.
    EXPECT_EQ(RunAll(machine, true), 0);
    std::vector<std::string> keys;
    // The canonical form is in lower case and starts with the hive, as in "hkcr\clsid". Dropping
    // five characters removes the hive and its backslash, so the rest can be put below another
    // root.
    for (const std::string& canonical : machine.KeysBelow(Hive::ClassesRoot, "")) keys.push_back(canonical.substr(5));
    EXPECT_EQ(keys.size(), 1u + 4u * 11u);  // CLSID, and per class five keys of its identifiers and six of its own
    return keys;
}

TEST(PerUserClasses, RegisteringWritesTheMachineKeysBelowTheUsersClasses) {
    // The machine registry is filled directly and serves as the reference for what the wrapper
    // writes into the user's.
    fakes::FakeRegistry machine, user;
    ASSERT_EQ(RunAll(machine, true), 0);
    PerUserClasses per_user(user);
    ASSERT_EQ(RunAll(per_user, true), 0);

    EXPECT_TRUE(user.KeysBelow(Hive::ClassesRoot, "").empty());
    EXPECT_TRUE(user.KeysBelow(Hive::LocalMachine, "").empty());
    const std::vector<std::string> keys = MachineKeys();
    // An equal count, together with the loop that finds each machine key, rules out extra keys.
    EXPECT_EQ(user.KeysBelow(Hive::CurrentUser, "Software\\Classes").size(), keys.size());
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(user.HasKey(Hive::CurrentUser, "Software\\Classes\\" + key));
        // The empty name is the key's default value. A key without a ThreadingModel must lack it
        // on both sides.
        for (const char* name : {"", "ThreadingModel"})
            EXPECT_EQ(user.String(Hive::CurrentUser, "Software\\Classes\\" + key, name),
                      machine.String(Hive::ClassesRoot, key, name));
    }
    EXPECT_EQ(user.open_handles(), 0);
}

TEST(PerUserClasses, UnregisteringRemovesThemAndKeepsTheUsersOtherClasses) {
    fakes::FakeRegistry user;
    // A class that belongs to something else shares the CLSID key, so unregistering may not remove
    // that key as a whole.
    user.Put(Hive::CurrentUser, "Software\\Classes\\CLSID\\{00000000-0000-0000-0000-000000000001}", "",
             platform::kRegSz, {0});
    // This has the same name as a key the scripts delete. It survives only if deletions are
    // redirected to the user's hive as well as writes.
    user.Put(Hive::ClassesRoot, "Tarnix.Data", "", platform::kRegSz, {'m', 0});  // the machine's stays
    PerUserClasses per_user(user);
    ASSERT_EQ(RunAll(per_user, true), 0);
    ASSERT_EQ(RunAll(per_user, false), 0);

    EXPECT_EQ(user.KeysBelow(Hive::CurrentUser, "Software\\Classes"),
              (std::vector<std::string>{"hkcu\\software\\classes\\clsid",
                                        "hkcu\\software\\classes\\clsid\\{00000000-0000-0000-0000-000000000001}"}));
    EXPECT_EQ(user.String(Hive::ClassesRoot, "Tarnix.Data", ""), "m");
}

TEST(PerUserClasses, OtherHivesAndTheRootItself) {
    fakes::FakeRegistry user;
    PerUserClasses per_user(user);
    // Only HKCR is redirected; keys of the other two hives must arrive under their own paths.
    auto script = ParseRegistryScript("HKLM { Software { Tarnix = s 'x' } } HKCU { Radio = s 'y' }", {});
    ASSERT_TRUE(script.ok) << script.error;
    ASSERT_EQ(RunRegistryScript(per_user, script, true), 0);
    EXPECT_EQ(user.String(Hive::LocalMachine, "Software\\Tarnix", ""), "x");
    EXPECT_EQ(user.String(Hive::CurrentUser, "Radio", ""), "y");
    // Deleting the root would take every class of the user: refused.
    user.Put(Hive::CurrentUser, "Software\\Classes\\.txt", "", platform::kRegSz, {0});
    // An empty path below HKCR stands for Software\Classes itself.
    EXPECT_NE(per_user.DeleteTree(Hive::ClassesRoot, ""), 0);
    EXPECT_TRUE(user.HasKey(Hive::CurrentUser, "Software\\Classes\\.txt"));
}

}  // namespace
}  // namespace tarnix::frame
