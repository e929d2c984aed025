// The settings store on real files: what lands on disk, writers in several processes, a
// writer killed halfway, damaged files and radio names that try to leave the folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/registry.h"
#include "settings/reg_data.h"
#include "temp_folder.h"

namespace tarnix::platform {
namespace {

namespace fs = std::filesystem;
using settings::RegData;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened reads as "", so comparing with an empty text cannot tell a missing
// file from an empty one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates the parent folders, so a test can plant a file before the store has written anything.
// The stream is a temporary and closes at the end of its statement, so the text is in the file
// when the function returns.
void WriteFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every entry below a folder, as paths relative to it.
std::vector<std::string> Entries(const std::string& folder) {
    // The iterator does not enter linked folders, throws when the folder is missing, and gives
    // entries in no fixed order, hence the sort below.
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        out.push_back(fs::relative(entry.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Runs body in a child process and returns its wait status.
int InChild(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        // _exit skips destructors and exit handlers, so the child neither cleans up the parent's
        // temporary folder nor goes on to run the remaining tests. Only the wait status comes
        // back: a failed EXPECT inside body would not reach the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The members depend on each other in the order of declaration: folder is made from temp, registry
// from folder and store from registry. Moving one up would use another before it is built.
class SettingsFiles : public ::testing::Test {
protected:
    std::string File(const std::string& radio) const { return folder + "/Varnok/" + radio + "/Settings.reg"; }

    testing::TempFolder temp;
    std::string folder = temp.path() + "/tarnix";
    FileRegistry registry{FileRegistryOptions{.folder = folder, .kept_damaged = {}, .before_rename = {}}};
    RegData store{registry};
};

TEST_F(SettingsFiles, TypesAndBytesRoundTripThroughTheFile) {
    // 300 bytes hold the values 0 to 255 and then 0 to 43, so each byte value, zero included, has
    // to survive the text format of the file.
    Bytes block(300);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
    // 255 characters are the most that GetString gives back. The write of 256 succeeds, but
    // reading it yields the default.
    const std::string text255(255, 'x');
    // Valid UTF-8, then a lone 0xe9 that is not, then two control characters: strings are kept as
    // bytes and not checked as text.
    const std::string high = "\xc3\xa9t\xe9 \x7f\x01";
    ASSERT_TRUE(store.SetString("TX-2000", "LastFile", "a.dat"));
    ASSERT_TRUE(store.SetString("TX-2000", "Long", text255));
    ASSERT_TRUE(store.SetString("TX-2000", "TooLong", text255 + "y"));
    ASSERT_TRUE(store.SetString("TX-2000", "High", high));
    ASSERT_TRUE(store.SetDWord("TX-2000", "comport", 0xfffffffe));
    ASSERT_EQ(store.SetBinary("TX-2000", "Block", block.data(), static_cast<int16_t>(block.size())), 1);

    // Read by a fresh registry, from the file alone.
    FileRegistry other{FileRegistryOptions{.folder = folder, .kept_damaged = {}, .before_rename = {}}};
    RegData reader{other};
    EXPECT_EQ(reader.GetString("TX-2000", "LastFile", "none"), "a.dat");
    EXPECT_EQ(reader.GetString("TX-2000", "Long", "none"), text255);
    EXPECT_EQ(reader.GetString("TX-2000", "TooLong", "none"), "none");
    EXPECT_EQ(reader.GetString("TX-2000", "High", "none"), high);
    // Value names ignore letter case, as the names of radios do.
    EXPECT_EQ(reader.GetString("TX-2000", "lastfile", "none"), "a.dat");
    EXPECT_EQ(reader.GetDWord("TX-2000", "comport", 0), 0xfffffffeu);
    // The fill value shows where the read stops: index 300 is the first byte past the block and
    // must still be 0xaa.
    Bytes back(400, 0xaa);
    EXPECT_EQ(reader.GetBinary("TX-2000", "Block", back.data(), 400), 1);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), back.begin()));
    EXPECT_EQ(back[300], 0xaa);
    // A buffer one byte too small is a failure, not a shortened block.
    EXPECT_EQ(reader.GetBinary("TX-2000", "Block", back.data(), 299), 0);
    EXPECT_EQ(back[0], 0);

    const auto value = reader.ReadValue("TX-2000", "LastFile");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, kRegSz);
    // The data holds the five characters and no closing zero.
    EXPECT_EQ(value->data, (Bytes{'a', '.', 'd', 'a', 't'}));
    // A DWORD is held as four bytes with the lowest first, so 0xfffffffe begins with 0xfe. The
    // file shows the same value in decimal, 4294967294.
    EXPECT_EQ(reader.ReadValue("TX-2000", "comport")->data, (Bytes{0xfe, 0xff, 0xff, 0xff}));

    const std::string text = ReadFile(File("TX-2000"));
    EXPECT_NE(text.find("\"LastFile\" = \"a.dat\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"comport\" = dword:4294967294\n"), std::string::npos) << text;
    // The mode must be exactly 0600: settings are for their owner alone.
    EXPECT_EQ(fs::status(File("TX-2000")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // No temporary file is left behind.
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"Varnok", "Varnok/TX-2000", "Varnok/TX-2000/Settings.reg"}));
}

TEST_F(SettingsFiles, ReadersOfAMissingKeyGetTheDefaultsAndCreateNothing) {
    EXPECT_EQ(store.GetString("Nobody", "LastFile", "none"), "none");
    EXPECT_EQ(store.GetDWord("Nobody", "comport", 9), 9u);
    // Even the top folder is absent, so reading made no folder on its way to the missing key.
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SettingsFiles, TwoProcessesWritingOneKeyLoseNothing) {
    constexpr int kProcesses = 4;
    constexpr int kValues = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // InChild would wait for each child in turn. Forking them all before the first wait is
        // what makes the writers overlap.
        const pid_t pid = fork();
        if (pid == 0) {
            // Each child opens a registry of its own and does not use the one inherited from the
            // fixture, as separate programs would. A write replaces the whole file by a rename, so
            // without a lock held from reading to renaming, one process would drop the values
            // another had just added.
            FileRegistry own{FileRegistryOptions{.folder = folder, .kept_damaged = {}, .before_rename = {}}};
            RegData writer{own};
            // The write stands to the left of && in the loop, so it is still made after an earlier
            // one failed.
            bool all = true;
            for (int v = 0; v < kValues; ++v)
                all = writer.SetDWord("Shared", "p" + std::to_string(p) + "v" + std::to_string(v), p * 1000 + v) && all;
            // The exit code is the child's only report, and the parent checks it before looking at
            // the values.
            _exit(all ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The highest value written is 3 * 1000 + 39 = 3039, so the default 99999 can only mean a lost
    // one.
    for (int p = 0; p < kProcesses; ++p)
        for (int v = 0; v < kValues; ++v)
            EXPECT_EQ(store.GetDWord("Shared", "p" + std::to_string(p) + "v" + std::to_string(v), 99999),
                      static_cast<uint32_t>(p * 1000 + v));
}

TEST_F(SettingsFiles, AWriteKilledBeforeItsRenameLosesNothing) {
    ASSERT_TRUE(store.SetString("TX-2000", "LastFile", "a.dat"));
    ASSERT_TRUE(store.SetDWord("TX-2000", "comport", 3));
    const std::string before = ReadFile(File("TX-2000"));

    // The hook runs when the new contents are in a temporary file but not yet under the real name.
    // SIGKILL cannot be caught, so the child gets no chance to tidy up or to release its lock by
    // itself.
    const int status = InChild([&] {
        FileRegistry dying{FileRegistryOptions{
            .folder = folder, .kept_damaged = {}, .before_rename = [] { kill(getpid(), SIGKILL); }}};
        RegData(dying).SetString("TX-2000", "LastFile", "b.dat");
    });
    // Without this check a child that never reached the hook would go unnoticed, and the
    // comparisons below would prove nothing about a killed write.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(ReadFile(File("TX-2000")), before);
    EXPECT_EQ(store.GetString("TX-2000", "LastFile", "none"), "a.dat");
    EXPECT_EQ(Entries(folder).size(), 4u);  // the dead writer's temporary file is still there

    // The next write takes the lock the dead one held, and clears its leftovers away.
    ASSERT_TRUE(store.SetString("TX-2000", "LastFile", "c.dat"));
    // Written before the killed write and not touched since, so it shows that the next write
    // carried the old values over.
    EXPECT_EQ(store.GetDWord("TX-2000", "comport", 0), 3u);
    EXPECT_EQ(store.GetString("TX-2000", "LastFile", "none"), "c.dat");
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"Varnok", "Varnok/TX-2000", "Varnok/TX-2000/Settings.reg"}));
}

TEST_F(SettingsFiles, ADamagedFileReadsAsDefaultsAndIsKeptAsideAtTheNextWrite) {
    std::vector<std::pair<std::string, std::string>> told;
    FileRegistry watched{FileRegistryOptions{
        .folder = folder,
        .kept_damaged = [&](const std::string& file, const std::string& kept) { told.emplace_back(file, kept); },
        .before_rename = {}}};
    RegData writer{watched};
    // Only the second line is wrong, yet LastFile on the first reads as its default too: a file is
    // taken whole or not at all.
    const std::string damaged = "\"LastFile\" = \"a.dat\"\n\"comport\" = dword:three\n";
    WriteFile(File("TX-2000"), damaged);

    EXPECT_EQ(writer.GetString("TX-2000", "LastFile", "none"), "none");
    EXPECT_EQ(writer.GetDWord("TX-2000", "comport", 0), 0u);
    int error = 0;
    EXPECT_EQ(std::get<platform::FileDamage>(ReadKeyFile(File("TX-2000"), &error)).line, 2u);
    EXPECT_EQ(ReadFile(File("TX-2000")), damaged);  // reading changes nothing
    EXPECT_TRUE(told.empty());

    ASSERT_TRUE(writer.SetDWord("TX-2000", "comport", 4));
    EXPECT_EQ(ReadFile(File("TX-2000") + ".bad"), damaged);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(File("TX-2000"), File("TX-2000") + ".bad"));
    EXPECT_EQ(writer.GetDWord("TX-2000", "comport", 0), 4u);
    // The write started from an empty key. The readable line of the damaged file was not carried
    // over and is found only in the .bad copy.
    EXPECT_EQ(writer.GetString("TX-2000", "LastFile", "none"), "none");

    // Damaged again: the first damaged file stays as it was, the second goes beside it.
    WriteFile(File("TX-2000"), "second damage\n");
    // The name .bad is taken, so the copy gets a number: .bad.1.
    ASSERT_TRUE(writer.SetDWord("TX-2000", "comport", 5));
    EXPECT_EQ(ReadFile(File("TX-2000") + ".bad"), damaged);
    EXPECT_EQ(ReadFile(File("TX-2000") + ".bad.1"), "second damage\n");
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(SettingsFiles, RadioNamesNeverLeaveTheFolder) {
    // Both slash and backslash are tried, because a backslash separates keys and becomes a folder
    // separator on disk. Empty parts, as in "a\\\\b", are refused like "..". The name with a zero
    // byte needs its length given, or it would end at "a".
    const std::string hostile[] = {
        "..",  ".",   "",       "../outside",           "a/b", "/etc", "..\\..\\outside", "a\\..",
        "\\a", "a\\", "a\\\\b", std::string("a\0b", 3),
    };
    const uint8_t byte = 1;
    for (const std::string& radio : hostile) {
        SCOPED_TRACE(radio);
        EXPECT_EQ(store.SetBinary(radio, "x", &byte, 1), 0);
        EXPECT_FALSE(store.SetDWord(radio, "x", 1));
        EXPECT_EQ(store.GetDWord(radio, "x", 7), 7u);
        // The registry is asked directly as well, so the refusal does not rest on the store in
        // front of it.
        KeyHandle key = 0;
        EXPECT_EQ(registry.CreateKey(Hive::CurrentUser, settings::SettingsKeyPath(settings::kRoot, radio),
                                     kKeyAllAccess, &key),
                  kInvalidName);
    }
    // Looks at the parent of the settings folder, because "..\\..\\outside" would climb from
    // Varnok to just there.
    EXPECT_EQ(Entries(temp.path()), std::vector<std::string>{});

    // Names that only look odd are names: a backslash makes deeper folders, as deeper keys.
    const struct {
        std::string radio;
        std::string file;
    } fine[] = {
        {"A\\B", "Varnok/A/B/Settings.reg"},
        {"...", "Varnok/.../Settings.reg"},
        {".hidden", "Varnok/.hidden/Settings.reg"},
        {"FT 60 \xc3\xa9", "Varnok/FT 60 \xc3\xa9/Settings.reg"},
    };
    for (const auto& c : fine) {
        SCOPED_TRACE(c.radio);
        EXPECT_TRUE(store.SetDWord(c.radio, "x", 1));
        EXPECT_TRUE(fs::is_regular_file(folder + "/" + c.file));
    }
    for (const std::string& entry : Entries(temp.path())) EXPECT_EQ(entry.rfind("tarnix", 0), 0u) << entry;
}

TEST_F(SettingsFiles, DeleteTreeTakesTheKeyAndEveryKeyBelow) {
    ASSERT_TRUE(store.SetDWord("A", "x", 1));
    ASSERT_TRUE(store.SetDWord("A\\B", "x", 2));
    ASSERT_TRUE(store.SetDWord("C", "x", 3));
    // A link below the key goes with it; what it leads to stays.
    WriteFile(temp.path() + "/outside/kept", "kept");
    // The deletion has to remove the link itself and not walk through it, or the file outside
    // would be lost.
    fs::create_directory_symlink(temp.path() + "/outside", folder + "/Varnok/A/B/link");
    EXPECT_EQ(registry.DeleteTree(Hive::CurrentUser, "Software\\Varnok\\A"), kSuccess);
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"Varnok", "Varnok/C", "Varnok/C/Settings.reg"}));
    EXPECT_EQ(ReadFile(temp.path() + "/outside/kept"), "kept");
    // A key that is gone and a name that is not allowed give different codes, so a caller can
    // treat the first as already done.
    EXPECT_EQ(registry.DeleteTree(Hive::CurrentUser, "Software\\Varnok\\A"), kFileNotFound);
    EXPECT_EQ(registry.DeleteTree(Hive::CurrentUser, "Software\\Varnok\\.."), kInvalidName);
}

TEST_F(SettingsFiles, OnlyTheUsersHiveExists) {
    KeyHandle key = 0;
    EXPECT_EQ(registry.CreateKey(Hive::LocalMachine, "Software\\Varnok\\X\\Settings", kKeyAllAccess, &key),
              kAccessDenied);
    EXPECT_EQ(registry.OpenKey(Hive::ClassesRoot, "CLSID", kKeyQueryValue, &key), kAccessDenied);
    // A refused call leaves the handle at 0, so there is nothing to close.
    EXPECT_EQ(key, 0u);
}

TEST(SettingsFolder, FollowsTheEnvironment) {
    const char* saved_config = getenv("XDG_CONFIG_HOME");
    const char* saved_home = getenv("HOME");
    // Copies are taken because setenv may invalidate what getenv returned. From here on the saved
    // pointers serve only to tell whether a variable was set.
    const std::string config = saved_config ? saved_config : "", home = saved_home ? saved_home : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(UserSettingsFolder(), "/cfg/tarnix");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the convention says
    EXPECT_EQ(UserSettingsFolder(), "/home/u/.config/tarnix");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserSettingsFolder(), "/home/u/.config/tarnix");
    // A variable that was unset is unset again and not left empty, so later tests in this process
    // find the environment as it was.
    saved_config ? setenv("XDG_CONFIG_HOME", config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    saved_home ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
}  // namespace tarnix::platform
