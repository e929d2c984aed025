// What scripts rely on: one JSON document under --json whatever happens, output that cannot
// be written is a failure, the version, numbers read as the help says, the system's errors
// told with their codes, and the trace channel silent until asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "cli_runner.h"
#include "support/run_program.h"
#include "temp_folder.h"
#include "include/tarnix/tarnix.h"

namespace {

using tarnix::testing::RunCli;

// GoogleTest builds a new fixture for each test, and config with it. The runs inside one test
// share that folder, so a value stored by one run of the tool can be read back by the next.
class ForScripts : public ::testing::Test {
protected:
    tarnix::testing::TempFolder config;
};

// One line holding one JSON object, and nothing after it.
void ExpectOneDocument(const std::string& out) {
    // The checks below index into the text, so an empty one has to stop here. A fatal failure
    // returns from this helper only; the calling loop goes on with its other checks.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), '{') << out;
    // Comparing the first newline with the last position rules out a missing newline and a second
    // line at once: "{}\n" gives 2 and 3 - 1, while "{}\n{}\n" gives 2 and 5.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_EQ(out[out.size() - 2], '}') << out;
}

TEST_F(ForScripts, UnderJsonEveryOutcomeIsOneDocument) {
    // The flag may stand before, between or after the other words, and more than once, without
    // changing the document. Exit 2 goes with words the tool cannot take, such as an unknown
    // command or port 256. Exit 1 goes with a well-formed question whose answer is no, such as a
    // text that has no code.
    const struct {
        std::vector<std::string> args;
        int exit_code;
        std::string out;  // the whole of stdout; "" when only its shape is checked
    } cases[] = {
        {{"--json"},
         2,
         "{\"schema\":1,\"command\":null,\"error\":\"no "
         "command\",\"exit\":2,\"code\":null,\"errno\":null,\"strerror\":null}\n"},
        {{"--json", "nosuch"},
         2,
         "{\"schema\":1,\"command\":null,\"error\":\"unknown command "
         "\\\"nosuch\\\"\",\"exit\":2,\"code\":null,\"errno\":null,\"strerror\":null}\n"},
        {{"nosuch", "--json"},
         2,
         "{\"schema\":1,\"command\":null,\"error\":\"unknown command "
         "\\\"nosuch\\\"\",\"exit\":2,\"code\":null,\"errno\":null,\"strerror\":null}\n"},
        {{"code", "power", "Nothing", "--json"},
         1,
         "{\"schema\":1,\"command\":\"code\",\"error\":\"\\\"Nothing\\\" is not a text of "
         "power\",\"exit\":1,\"code\":null,\"errno\":null,\"strerror\":null}\n"},
        {{"--json", "code", "power", "--bogus"}, 2, ""},
        {{"text", "power", "x", "--json"}, 2, ""},
        {{"settings", "get", "R", "none", "--json"}, 1, ""},
        {{"probe", "256", "--json"}, 2, ""},
        // Negative findings print their own document, and no second one.
        {{"offset", "146.52", "146.53", "--radio-type", "0", "--json"}, 1, ""},
        {{"code", "power", "High", "--json"}, 0, "{\"schema\":1,\"type\":11,\"text\":\"High\",\"code\":2}\n"},
        {{"--json", "--json", "code", "power", "High"}, 0, "{\"schema\":1,\"type\":11,\"text\":\"High\",\"code\":2}\n"},
        {{"code", "--json", "power", "High", "--json"}, 0, "{\"schema\":1,\"type\":11,\"text\":\"High\",\"code\":2}\n"},
        {{"--version", "--json"},
         0,
         std::string("{\"schema\":1,\"tool\":\"") + TARNIX_VERSION_STRING + "\",\"library\":\"" +
             TARNIX_VERSION_STRING + "\"}\n"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        // The joined command line names the failing case, since the loop has one set of checks for
        // the whole table.
        SCOPED_TRACE("tarnix " + line);
        const auto result = RunCli(c.args, config.path());
        EXPECT_EQ(result.exit_code, c.exit_code);
        ExpectOneDocument(result.out);
        if (!c.out.empty()) {
            EXPECT_EQ(result.out, c.out);
        }
        // A failure is also told in words on stderr, even when stdout holds the JSON. rfind with
        // position 0 can match only at the start, so this asks whether the text begins with
        // "tarnix: ".
        if (c.exit_code != 0) {
            EXPECT_EQ(result.err.rfind("tarnix: ", 0), 0u) << result.err;
        }
    }
}

TEST_F(ForScripts, OutputThatCannotBeWrittenFails) {
    // These strings are pasted into a shell command unquoted, so "list power --json" arrives as
    // three arguments.
    for (const char* command : {"list", "list power --json", "--version", "header"}) {
        SCOPED_TRACE(command);
        // The first argument after the script becomes $0, so the path of the tool reaches the
        // shell quoted and is not parsed as script. exec puts the tool in the shell's place, which
        // makes the exit code its own. /dev/full opens normally and fails each write with ENOSPC,
        // and LC_ALL=C keeps the system's message in the English that is searched for below.
        const auto run = tarnix::test_support::RunProgram(
            {"/bin/sh", "-c", std::string("exec \"$0\" ") + command + " >/dev/full", TARNIX_CLI},
            tarnix::test_support::EnvironmentWith({"XDG_CONFIG_HOME=" + config.path(), "LC_ALL=C"}));
        // Buffered output may meet the error only when it is flushed, so a tool that ignored the
        // result of its last flush would exit 0 here.
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find("cannot write the output: No space left on device"), std::string::npos) << run.err;
    }
}

TEST_F(ForScripts, TheVersionOfTheToolTheLibraryAndTheHeader) {
    // Rebuilding the text from the three numbers catches a release that changes one macro and
    // forgets another.
    const std::string version = std::to_string(TARNIX_VERSION_MAJOR) + "." + std::to_string(TARNIX_VERSION_MINOR) +
                                "." + std::to_string(TARNIX_VERSION_PATCH);
    EXPECT_EQ(version, TARNIX_VERSION_STRING);
    // Two decimal digits each go to minor and patch: 1.2.3 would give 10203. The numbers compare
    // in version order only while both stay below 100.
    EXPECT_EQ(TARNIX_VERSION_NUMBER, TARNIX_VERSION_MAJOR * 10000 + TARNIX_VERSION_MINOR * 100 + TARNIX_VERSION_PATCH);
    const auto result = RunCli({"--version"}, config.path());
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "tarnix " + version + "\n");
}

TEST_F(ForScripts, DwordsAreDecimalUnlessMarkedHexadecimal) {
    // A leading zero does not mean octal: "010" is ten, and "08" is accepted as eight. The prefix
    // 0x needs at least one digit and no sign after it, and must open the word, so "00x1" is
    // refused. 4294967295 is the largest 32-bit value; one more is refused and does not wrap to 0.
    const struct {
        const char* word;
        const char* stored;  // "" when refused
    } cases[] = {
        {"010", "10"},  {"0", "0"},     {"4294967295", "4294967295"},
        {"0x10", "16"}, {"0X1f", "31"}, {"0x", ""},
        {"0x-1", ""},   {"08", "8"},    {"1e3", ""},
        {"0b1", ""},    {"00x1", ""},   {"4294967296", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const auto set = RunCli({"settings", "set", "--dword", "R", "N", c.word}, config.path());
        // A refused word must not be read back: the cases share the value N, so a get would return
        // what an earlier case stored.
        if (*c.stored == '\0') {
            EXPECT_EQ(set.exit_code, 2);
            continue;
        }
        EXPECT_EQ(set.exit_code, 0) << set.err;
        // The value is printed in decimal whichever way it was written, so "0x10" comes back as
        // 16.
        EXPECT_EQ(RunCli({"settings", "get", "R", "N"}, config.path()).out, std::string(c.stored) + "\n");
    }
}

TEST_F(ForScripts, ProbeTakesThePortTablesNumbersOnly) {
    // 0 and 256 lie just outside the range at either end, and COM256 shows that the prefixed form
    // has the same limit. The message has to name the range, so that the user learns what is
    // accepted.
    for (const char* word : {"0", "256", "999", "COM256", "1000"}) {
        SCOPED_TRACE(word);
        const auto result = RunCli({"probe", word}, config.path());
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_NE(result.err.find("1 to 255"), std::string::npos) << result.err;
    }
}

TEST_F(ForScripts, TheTraceChannelSpeaksOnlyWhenAsked) {
    const auto silent = RunCli({"code", "power", "Nothing"}, config.path());
    EXPECT_EQ(silent.exit_code, 1);
    // One newline means that the error message stands alone, with no trace line beside it.
    // Printing the text on failure shows what was added.
    EXPECT_EQ(std::count(silent.err.begin(), silent.err.end(), '\n'), 1) << silent.err;
    const auto traced = RunCli({"code", "power", "Nothing"}, config.path(), {"TARNIX_TRACE=1"});
    EXPECT_EQ(traced.exit_code, 1);
    // Told at the line of the C API where the failure was first seen.
    EXPECT_TRUE(std::regex_search(
        traced.err, std::regex("(^|\n)tarnix: capi/vocabulary\\.cpp:[0-9]+ tarnix_code: result -4, code 0: "
                               ".*Nothing")))
        << traced.err;
    // TARNIX_TRACE=0 must act as if the variable were not set, so its stderr is compared whole
    // with that of the silent run.
    const auto off = RunCli({"code", "power", "Nothing"}, config.path(), {"TARNIX_TRACE=0"});
    EXPECT_EQ(off.err, silent.err);
}

// One traced run points at the line: each failure is told at the file and line of the C API
// where it was first seen, and under the name of the call.
TEST_F(ForScripts, TheTraceTellsTheLineWhereEachFailureWasSeen) {
    // The first field is what to run, and the call is the name that must turn up in at least one
    // trace line. Exit codes differ because an unknown type is a usage error for list, while the
    // other three report something not found.
    const struct {
        std::vector<std::string> args;
        int exit_code;
        std::string call;  // the failing call the tool reports
    } cases[] = {
        {{"code", "power", "Nothing"}, 1, "tarnix_code"},
        {{"list", "99"}, 2, "tarnix_value_type_from_name"},
        {{"settings", "get", "R", "Nothing"}, 1, "tarnix_settings_get"},
        {{"header", "99"}, 1, "tarnix_header"},
    };
    // The groups capture the source file, the line number and the name of the call, in that order.
    const std::regex told("tarnix: (capi/[a-z_]+\\.cpp):([0-9]+) (tarnix_[a-z_]+): result");
    // The line a failure is told at returns one: a Fail or a helper that makes one.
    const std::regex failing("\\b(Fail|NoTable|NoPlace|NoPort|NotStored|Past|PutText)\\(");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const auto run = RunCli(c.args, config.path(), {"TARNIX_TRACE=1"});
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        bool reported = false;
        // The iterator keeps references into run.err and to the regex, so both must outlive the
        // loop; a default-constructed one marks the end. One run may tell several failures. Each
        // told line is checked against the source, while the expected call needs to appear only
        // once.
        for (std::sregex_iterator m(run.err.begin(), run.err.end(), told), end; m != end; ++m) {
            const std::string file = (*m)[1], call = (*m)[3];
            const int line = std::stoi((*m)[2]);
            // The source tree must be the one the library was built from, or the line numbers
            // point at other code. If the file cannot be opened or is too short, at stays empty
            // and the check below fails.
            std::ifstream source(std::string(TARNIX_SOURCE_DIR) + "/" + file);
            std::string text, at;
            for (int n = 1; std::getline(source, text); ++n)
                if (n == line) at = text;
            EXPECT_TRUE(std::regex_search(at, failing)) << file << ":" << line << " is \"" << at << "\"";
            reported = reported || call == c.call;
        }
        EXPECT_TRUE(reported) << run.err;
    }
}

// Radio names are keys: letter case aside, the folder already there is the radio's.
TEST_F(ForScripts, RadioNamesIgnoreLetterCaseAndKeepTheirSpelling) {
    // This first write creates the radio's folder, and its spelling is the one that must survive
    // the later ones.
    ASSERT_EQ(RunCli({"settings", "set", "TX-2000a", "LastFile", "a.dat"}, config.path()).exit_code, 0);
    EXPECT_EQ(RunCli({"settings", "get", "tx-2000A", "LastFile"}, config.path()).out, "a.dat\n");
    ASSERT_EQ(RunCli({"settings", "set", "TX-2000A", "Other", "b"}, config.path()).exit_code, 0);
    EXPECT_EQ(RunCli({"port", "tx-2000a", "3"}, config.path()).exit_code, 0);
    EXPECT_EQ(RunCli({"port", "TX-2000A"}, config.path()).out, "3\n");
    // The calls above used three spellings of one radio, two of them for writing after the first.
    // A single entry shows that none of these made a second folder, and its name that none renamed
    // the first.
    std::vector<std::string> radios;
    for (const auto& entry : std::filesystem::directory_iterator(config.path() + "/tarnix/Varnok"))
        radios.push_back(entry.path().filename());
    EXPECT_EQ(radios, std::vector<std::string>{"TX-2000a"});
    // This value was written under another spelling than the folder's, so finding it shows that
    // the write went into the same file.
    const auto file = RunCli({"settings", "get", "TX-2000A", "Other"}, config.path());
    EXPECT_EQ(file.out, "b\n");
    // "VARNOK" and "settings" reach the same folder and file too.
    std::ofstream(config.path() + "/tarnix/Varnok/TX-2000a/Settings.reg", std::ios::app) << "\"Extra\" = \"c\"\n";
    EXPECT_EQ(RunCli({"settings", "get", "tx-2000a", "extra"}, config.path()).out, "c\n");
}

// Writes to a file system that is full or read-only, mounted for the tool alone.
TEST_F(ForScripts, AFailedSettingsWriteSaysWhy) {
    // Each errno has its own error code: a full disk is errno 28 with code 112, a read-only file
    // system errno 30 with code 19. Both numbers must reach the user.
    const struct {
        const char* options;
        const char* code;
        const char* error_number;
        const char* text;  // the system's words for the errno
    } cases[] = {
        {"size=8k", "112", "28", "No space left on device"},
        {"ro", "19", "30", "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string folder = config.path() + "/fs";
        // The mount point has to exist before the script runs. The second case reuses it, because
        // the first mount lived in a mount namespace that ended with its process.
        std::filesystem::create_directories(folder);
        // Fills the small file system first, so that the settings file cannot be written.
        const std::string script = std::string("mount -t tmpfs -o ") + c.options + " tarnix-test \"$1\" || exit 77\n" +
                                   "head -c 65536 /dev/zero > \"$1/fill\" 2>/dev/null\n"
                                   "XDG_CONFIG_HOME=\"$1\" \"$0\" settings set --json R LastFile " +
                                   std::string(65536, 'x') + "\n";
        // unshare -m gives the shell its own mount namespace, so the tmpfs is not seen outside it.
        // In the script $0 is the tool and $1 the folder. The 65536-byte value travels inside one
        // argument, which Linux limits to 128 KiB with 4 KiB pages, so it cannot grow much
        // further.
        const auto run =
            tarnix::test_support::RunProgram({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script, TARNIX_CLI, folder},
                                             tarnix::test_support::EnvironmentWith({"LC_ALL=C", "TARNIX_TRACE=1"}));
        // Making a namespace or mounting needs rights that a build machine may not give. The
        // script keeps exit code 77 for a failed mount, and unshare names itself in its own
        // errors; both skip the test.
        if (run.exit_code == 77 || run.err.find("unshare:") != std::string::npos)
            GTEST_SKIP() << "no private tmpfs here: " << run.err;
        EXPECT_EQ(run.exit_code, 1) << run.err;
        EXPECT_NE(run.err.find(std::string("could not be written: ") + c.text), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(std::string("could not be written: ") + c.text), std::string::npos) << run.out;
        // This is the form of the tool's own message, for example "(error 112, errno 28)". The
        // next check looks for the form of the trace line, "code 112, errno 28:", which is there
        // only because TARNIX_TRACE is set.
        EXPECT_NE(run.err.find(std::string("(error ") + c.code + ", errno " + c.error_number + ")"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(std::string("code ") + c.code + ", errno " + c.error_number + ":"), std::string::npos)
            << run.err;
        EXPECT_NE(run.out.find(std::string("\"code\":") + c.code + ",\"errno\":" + c.error_number), std::string::npos)
            << run.out;
    }
}

}  // namespace
