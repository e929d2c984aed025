// The registration scripts, run against an in-memory registry.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/fake_registry.h"
#include "frame/registry_script.h"

namespace tarnix::frame {
namespace {

using platform::Hive;

// Reads a script from the source tree in full, so the tests run the same text that lies in the
// resources directory.
std::string Resource(const std::string& name) {
    std::ifstream file(std::string(TARNIX_SOURCE_DIR) + "/resources/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// This array and the two below are parallel: index i means the same class in each. A new class
// needs an entry at the same position in all three, and the loops that count to 4 need the new
// bound.
const char* const kScripts[] = {"Data.rgs", "SerialPort.rgs", "CRegData.rgs", "AddFrequencyRange.rgs"};
const char* const kClasses[] = {"Data", "SerialPort", "CRegData", "AddFrequencyRange"};
const char* const kClsids[] = {"{1D3F652A-5DA9-4073-8C6B-4902954F4EC2}", "{AC9E09DE-51EC-46AE-A6DF-54B657C34E08}",
                               "{4A053B34-4BE1-4F1B-A7C5-708249F8436B}", "{899F450D-CAFC-4A21-83CE-CF61FEE64324}"};
// The path contains a space, which must reach InprocServer32 as it is.
const Replacements kModule = {{"MODULE", "C:\\Program Files\\Radio\\Tarnix.dll"}};

// Runs one script by its index and returns the code of the run. The result of parsing is passed on
// unchecked, so a script that failed to parse has to fail when it is run.
long RunScript(fakes::FakeRegistry& registry, int index, bool registering) {
    return RunRegistryScript(registry, ParseRegistryScript(Resource(kScripts[index]), kModule), registering);
}

TEST(RegistryScripts, RegisterWritesExactlyTheClassKeys) {
    for (int i = 0; i < 4; ++i) {
        // A fresh registry for each script shows that a script creates every key it needs and does
        // not lean on another one.
        fakes::FakeRegistry registry;
        ASSERT_EQ(RunScript(registry, i, true), 0) << kScripts[i];
        // For "Data" these become "Data Class", "Tarnix.Data.1" and "Tarnix.Data". The versioned
        // and the independent name each point to the class id, and the class id points back to
        // both.
        const std::string name = kClasses[i], clsid = kClsids[i], description = name + " Class";
        const std::string versioned = "Tarnix." + name + ".1", independent = "Tarnix." + name;
        const std::string key = "CLSID\\" + clsid;
        struct Expect {
            std::string path, value, text;
        } expected[] = {
            {versioned, "", description},
            {versioned + "\\CLSID", "", clsid},
            {independent, "", description},
            {independent + "\\CLSID", "", clsid},
            {independent + "\\CurVer", "", versioned},
            {key, "", description},
            {key + "\\ProgID", "", versioned},
            {key + "\\VersionIndependentProgID", "", independent},
            {key + "\\InprocServer32", "", "C:\\Program Files\\Radio\\Tarnix.dll"},
            {key + "\\InprocServer32", "ThreadingModel", "Apartment"},
            {key + "\\TypeLib", "", "{8F22A8B7-B9CB-4B2E-BE68-379AEF3AC844}"},
        };
        for (const Expect& e : expected) {
            EXPECT_EQ(registry.String(Hive::ClassesRoot, e.path, e.value), e.text) << e.path;
            EXPECT_EQ(registry.Find(Hive::ClassesRoot, e.path, e.value)->type, platform::kRegSz);
        }
        // This key carries no value, so it cannot be part of the table and is checked by its
        // presence.
        EXPECT_TRUE(registry.HasKey(Hive::ClassesRoot, key + "\\Programmable"));
        // ProgID, VersionIndependentProgID, Programmable, InprocServer32 and TypeLib.
        // InprocServer32 holds two values but counts as one key, so a sixth key would be one the
        // script should not write.
        EXPECT_EQ(registry.KeysBelow(Hive::ClassesRoot, key).size(), 5u);
        EXPECT_EQ(registry.open_handles(), 0);
    }
}

TEST(RegistryScripts, RegisteringTwiceLeavesOneCleanCopy) {
    fakes::FakeRegistry registry;
    const std::string key = std::string("CLSID\\") + kClsids[0];
    ASSERT_EQ(RunScript(registry, 0, true), 0);
    // Leftovers of an older registration below the class key go with ForceRemove.
    registry.Put(Hive::ClassesRoot, key + "\\LocalServer32", "", platform::kRegSz, {'x', 0});
    // The script writes Programmable itself. Creating it again over the old one would leave this
    // subkey in place, so it goes only if the whole class key is deleted first.
    registry.Put(Hive::ClassesRoot, key + "\\Programmable\\Stale", "", platform::kRegSz, {'x', 0});
    ASSERT_EQ(RunScript(registry, 0, true), 0);
    EXPECT_FALSE(registry.HasKey(Hive::ClassesRoot, key + "\\LocalServer32"));
    EXPECT_FALSE(registry.HasKey(Hive::ClassesRoot, key + "\\Programmable\\Stale"));
    EXPECT_EQ(registry.KeysBelow(Hive::ClassesRoot, key).size(), 5u);
}

TEST(RegistryScripts, UnregisterRemovesTheClassButNeverClsid) {
    fakes::FakeRegistry registry;
    registry.Put(Hive::ClassesRoot, "CLSID\\{00000000-0000-0000-0000-000000000001}", "", platform::kRegSz, {0});
    // All four are registered before the first is removed, so that they share one CLSID key when
    // unregistering starts.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(RunScript(registry, i, true), 0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(RunScript(registry, i, false), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(registry.HasKey(Hive::ClassesRoot, std::string("CLSID\\") + kClsids[i]));
        EXPECT_FALSE(registry.HasKey(Hive::ClassesRoot, std::string("Tarnix.") + kClasses[i]));
        EXPECT_FALSE(registry.HasKey(Hive::ClassesRoot, std::string("Tarnix.") + kClasses[i] + ".1"));
    }
    EXPECT_TRUE(registry.HasKey(Hive::ClassesRoot, "CLSID"));
    EXPECT_TRUE(registry.HasKey(Hive::ClassesRoot, "CLSID\\{00000000-0000-0000-0000-000000000001}"));
    // Unregistering what is not there is no failure.
    EXPECT_EQ(RunScript(registry, 0, false), 0);
}

TEST(RegistryScripts, AFailingKeyStopsRegistrationWithItsCode) {
    fakes::FakeRegistry registry;
    // The keys named after the class come before CLSID in the script, so the run fails partway
    // through.
    registry.refuse_create = {"HKCR\\CLSID"};
    // The registry's own error code is returned unchanged. What was written before the failure is
    // not rolled back, but every opened key must be closed.
    EXPECT_EQ(RunScript(registry, 0, true), platform::kAccessDenied);
    EXPECT_TRUE(registry.HasKey(Hive::ClassesRoot, "Tarnix.Data"));  // keys before it stay
    EXPECT_EQ(registry.open_handles(), 0);
}

TEST(RegistryScripts, ModulePathIsTextWhateverItHolds) {
    fakes::FakeRegistry registry;
    // A quote, braces and a percent sign all mean something in the script language. The path must
    // come through as plain text, without ending the string or the block it stands in.
    const std::string odd = "C:\\Users\\O'Neil } { %\\Tarnix.dll";
    auto script = ParseRegistryScript(Resource(kScripts[0]), {{"MODULE", odd}});
    ASSERT_TRUE(script.ok) << script.error;
    ASSERT_EQ(RunRegistryScript(registry, script, true), 0);
    EXPECT_EQ(registry.String(Hive::ClassesRoot, std::string("CLSID\\") + kClsids[0] + "\\InprocServer32", ""), odd);
}

TEST(RegistryScripts, MalformedScriptsFailWithoutWriting) {
    // In order: a string without its end, a missing closing brace, an unknown hive, an unknown
    // type letter, a replacement that was not supplied, and a named value that tries to hold a
    // subkey.
    const char* bad[] = {
        "HKCR { Key = s 'unterminated }", "HKCR { Key = s 'a' ",          "HKXX { Key = s 'a' }",
        "HKCR { Key = q 'a' }",           "HKCR { Key = s '%UNKNOWN%' }", "HKCR { val V = s 'a' { Sub } }",
    };
    for (const char* text : bad) {
        fakes::FakeRegistry registry;
        auto script = ParseRegistryScript(text, kModule);
        EXPECT_FALSE(script.ok) << text;
        // Running a script that did not parse must fail as well, before the first key is created.
        EXPECT_NE(RunRegistryScript(registry, script, true), 0) << text;
        EXPECT_TRUE(registry.KeysBelow(Hive::ClassesRoot, "").empty()) << text;
    }
}

TEST(RegistryScripts, NumbersAndQuotedNames) {
    fakes::FakeRegistry registry;
    // Inside a string two quotes stand for one, so 'it''s' gives "it's", and a quoted key name may
    // contain a space.
    auto script = ParseRegistryScript("HKCU { 'Odd Name' = s 'it''s' { val Count = d '258' } }", {});
    ASSERT_TRUE(script.ok) << script.error;
    ASSERT_EQ(RunRegistryScript(registry, script, true), 0);
    EXPECT_EQ(registry.String(Hive::CurrentUser, "Odd Name", ""), "it's");
    const auto* count = registry.Find(Hive::CurrentUser, "Odd Name", "Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->type, platform::kRegDword);
    // 258 is 0x0102, stored with the lowest byte first as 2, 1, 0, 0. The digits are therefore
    // read as decimal.
    EXPECT_EQ(count->data, (std::vector<uint8_t>{2, 1, 0, 0}));
}

}  // namespace
}  // namespace tarnix::frame
