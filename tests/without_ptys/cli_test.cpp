// The tarnix tool end to end: the built program in child processes, each table in a
// settings folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "temp_folder.h"

namespace {

using tarnix::testing::RunCli;

// Starts the built tool once for each command line and compares its exit code, stdout and stderr.
// Check takes a table of cases from top to bottom and passes each to RunCli; tests whose output is
// long, or that need another locale, call RunCli themselves. The temporary folder of the fixture
// is what carries over between runs, so a case that reads a setting or a port depends on the cases
// before it. In the tables 0 means done, 1 means that the request was understood but has no usable
// result, and 2 means a wrong command line.
struct CliCase {
    // The words after the program's name; RunCli puts the program in front.
    std::vector<std::string> args;
    int exit_code;
    std::string out;  // the whole of stdout
    std::string err;  // a part of the one line on stderr; "" when stderr must be empty
};

// Uses EXPECT throughout, so a mismatch does not stop the table. A later case may then fail just
// because an earlier one did not store its value, so the first failure is the one to look at.
void Check(const std::vector<CliCase>& cases, const std::string& config) {
    for (const CliCase& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        // Names the command in each failure below. The words are joined without quotes, so an
        // empty word or one with spaces can't be told apart here.
        SCOPED_TRACE("tarnix " + line);
        const auto result = RunCli(c.args, config);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_EQ(result.out, c.out);
        // The empty string needs its own branch: find("") matches in any text, so the search below
        // would accept whatever was printed.
        if (c.err.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
            // The first line break has to be the last character: "tarnix: x\n" has 10 characters
            // and its break at index 9. Empty output would pass this line, since npos equals
            // size_t 0 - 1, but it fails the search above.
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "not one line: " << result.err;
            // rfind from position 0 can match nowhere but at the start, which makes it a prefix
            // test. The help checks below use it in the same way.
            EXPECT_EQ(result.err.rfind("tarnix: ", 0), 0u) << result.err;
        }
    }
}

class Cli : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each TEST_F, so no test sees the settings of
    // another.
    tarnix::testing::TempFolder config;
};

// The table holds command lines that are refused as they stand, except the last one. There "--"
// ends the options, so "-5 dB" is looked up as a text and gives 1, where "--bogus" gives 2 as an
// unknown option.
TEST_F(Cli, CommandLineFramework) {
    Check(
        {
            {{}, 2, "", "no command"},
            {{"frobnicate"}, 2, "", "unknown command \"frobnicate\""},
            {{"code", "power", "High", "--bogus"}, 2, "", "unknown option --bogus"},
            {{"code", "power"}, 2, "", "missing words: tarnix code TYPE TEXT"},
            {{"text", "power", "2", "3"}, 2, "", "too many words"},
            {{"code", "power", "--", "-5 dB"}, 1, "", "\"-5 dB\" is not a text of power"},
        },
        config.path());
    // --help on the tool and on every command: stdout, exit 0, wherever it stands; a document
    // under --json (the Python suite parses each one).
    const auto overview = RunCli({"--help"}, config.path());
    EXPECT_EQ(overview.exit_code, 0);
    EXPECT_EQ(overview.out.rfind("usage: tarnix COMMAND", 0), 0u);
    const auto overview_json = RunCli({"--help", "--json"}, config.path());
    EXPECT_EQ(overview_json.exit_code, 0);
    // The command is null for the tool's own help, where the help of a single command has its
    // name.
    EXPECT_EQ(overview_json.out.rfind("{\"schema\":1,\"command\":null,\"usage\":\"tarnix COMMAND", 0), 0u);
    // The manual page and the completion, as they are and as a document's text.
    for (const auto& [option, member] :
         {std::pair{"--manual-page", "manual_page"}, std::pair{"--bash-completion", "bash_completion"}}) {
        SCOPED_TRACE(option);
        const auto plain = RunCli({option}, config.path());
        const auto json = RunCli({"--json", option}, config.path());
        EXPECT_EQ(json.exit_code, 0);
        EXPECT_EQ(json.out.rfind(std::string("{\"schema\":1,\"") + member + "\":\"", 0), 0u) << json.out;
        // The line breaks of the page or script have to be escaped inside the JSON string, which
        // leaves the one that ends the document.
        EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1) << "one line: " << json.out;
        // The document holds the whole text plus its wrapping, so it must be longer than the plain
        // output; a text cut short would show here.
        EXPECT_GT(json.out.size(), plain.out.size());
    }
    for (const char* command : {"list", "code", "text", "header", "freq", "freq-text", "offset", "settings", "port"}) {
        SCOPED_TRACE(command);
        // The line start and the space after the name make the match exact: without the space,
        // "freq" would be found in the line of "freq-text". The closing quote does the same for
        // the JSON below.
        EXPECT_NE(overview.out.find(std::string("\n  ") + command + " "), std::string::npos);
        EXPECT_NE(overview_json.out.find(std::string("{\"name\":\"") + command + "\""), std::string::npos);
        const auto help = RunCli({command, "--help"}, config.path());
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: tarnix ") + command + " ", 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
        // Help is given although "x" is not a sensible argument for these commands, so --help has
        // to be handled before the words are checked.
        const auto json = RunCli({command, "x", "--json", "--help"}, config.path());
        EXPECT_EQ(json.exit_code, 0);
        EXPECT_EQ(
            json.out.rfind(
                std::string("{\"schema\":1,\"command\":\"") + command + "\",\"usage\":\"tarnix " + command + " ", 0),
            0u)
            << json.out;
        EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1) << "one line: " << json.out;
        EXPECT_EQ(json.err, "");
        // The document's help is the text's, after the usage and the summary.
        const std::size_t rest = help.out.find("\n\n", help.out.find("\n\n") + 2);
        // The text is the usage, a blank line, the summary, a blank line and then the help, and
        // rest is the second blank line. This must be an ASSERT: with npos, rest + 2 would wrap
        // round to 1 and the comparison below would use the wrong part.
        ASSERT_NE(rest, std::string::npos) << help.out;
        // Compares 20 characters without escaping them, so the help of a command must not have a
        // quote, backslash or line break that early.
        EXPECT_NE(json.out.find("\"help\":\"" + help.out.substr(rest + 2, 20)), std::string::npos) << json.out;
    }
}

// A value type may be given by name in any case or by number, so "POWER" and "11" are the same,
// while the text of a value must match exactly. A text or code that its table lacks gives 1; an
// unknown type, or a code that is no number, gives 2. The list without a type shows the gaps in
// the numbering, such as 12, which is refused as a type.
TEST_F(Cli, Vocabulary) {
    Check(
        {
            {{"list", "power"}, 0, "0\tLow\n1\tMedium\n2\tHigh\n3\tLow2\n4\tLow3\n5\tMid-L\n6\tMid-H\n", ""},
            {{"list", "--json", "2"},
             0,
             "{\"schema\":1,\"type\":2,\"name\":\"offset-direction\",\"values\":[{\"code\":0,\"text\":\"Simplex\"},"
             "{\"code\":1,\"text\":\"Minus\"},{\"code\":2,\"text\":\"Plus\"},{\"code\":3,\"text\":\"-DUP\"},"
             "{\"code\":4,\"text\":\"+DUP\"},{\"code\":5,\"text\":\"Split\"}]}\n",
             ""},
            {{"list"},
             0,
             "1\tdcs-polarity\n2\toffset-direction\n3\tpreset-offset\n4\tmode\n7\tpager\n8\tskip\n9\tstep\n"
             "10\ttone-mode\n11\tpower\n13\tctcss\n",
             ""},
            {{"list", "12"}, 2, "", "unknown value type \"12\""},
            {{"code", "power", "High"}, 0, "2\n", ""},
            {{"code", "POWER", "High"}, 0, "2\n", ""},
            {{"code", "ctcss", "67.0 Hz"}, 0, "0\n", ""},
            {{"code", "11", "High", "--json"}, 0, "{\"schema\":1,\"type\":11,\"text\":\"High\",\"code\":2}\n", ""},
            {{"code", "power", "high"}, 1, "", "\"high\" is not a text of power"},
            {{"code", "loudness", "High"}, 2, "", "unknown value type \"loudness\""},
            {{"text", "power", "2"}, 0, "High\n", ""},
            {{"text", "--json", "power", "6"}, 0, "{\"schema\":1,\"type\":11,\"code\":6,\"text\":\"Mid-H\"}\n", ""},
            {{"text", "power", "9"}, 1, "", "code 9 is not in the table of power"},
            {{"text", "power", "two"}, 2, "", "CODE \"two\" is not a number"},
            {{"header", "15"}, 0, "Tx\nPower\n", ""},
            {{"header", "15", "--json"}, 0, "{\"schema\":1,\"column\":15,\"text\":\"Tx\\nPower\"}\n", ""},
            {{"header", "57"}, 1, "", "column 57 has no heading"},
        },
        config.path());
    const auto headings = RunCli({"header"}, config.path());
    EXPECT_EQ(headings.exit_code, 0);
    // In the full list the line break of "Tx\nPower" becomes a space, which keeps each column on
    // one line; "header 15" above prints the break itself.
    EXPECT_NE(headings.out.find("\n15\tTx Power\n"), std::string::npos) << headings.out;
}

// Under a Shift-JIS locale "ガ" (83 4B) and "ヌ" (83 6B) end in the bytes of "K" and "k":
// they are characters, not a kilohertz mark. The C locale reads the same bytes one by one.
TEST_F(Cli, DoubleByteCharactersAreNoKilohertzMark) {
    // The first and last cases hold the same bytes. In Shift-JIS 83 4B is one character, so 446
    // has no unit and is read as megahertz, 446000000 Hz. In the C locale 4B is the letter K, and
    // 446 kilohertz are 446000 Hz. The fourth case has a real "kHz" after such a character, and it
    // still counts.
    const struct {
        // A whole environment entry, because RunCli leaves out its default LC_ALL=C when it finds
        // one that starts with "LC_ALL=".
        const char* locale;
        std::string text;
        const char* hz;
    } cases[] = {
        {"LC_ALL=ja_JP.SJIS", "446\x83\x4B", "446000000\n"},
        {"LC_ALL=ja_JP.SJIS", "446\x83\x4A", "446000000\n"},
        {"LC_ALL=ja_JP.SJIS", "146.52\x83\x6B", "146000052\n"},
        {"LC_ALL=ja_JP.SJIS", "7125\x83\x4AkHz", "7125000\n"},
        {"LC_ALL=C", "446\x83\x4B", "446000\n"},
    };
    // Not a table for Check, which has no way to pass a locale.
    for (const auto& c : cases) {
        const auto run = RunCli({"freq", c.text}, config.path(), {c.locale});
        EXPECT_EQ(run.exit_code, 0) << c.locale << ' ' << c.text << ' ' << run.err;
        EXPECT_EQ(run.out, c.hz) << c.locale << ' ' << c.text;
    }
}

// A number without a unit is scaled by its size: 146.52 is megahertz and 146520 is kilohertz, both
// 146520000 Hz. With RX alone the standard offset is used, so 442 gives 442 + 5 = 447.00. With TX
// the distance counts: 146.545 - 146.52 is 25 kHz, accepted by default but not for radio type 0,
// which prints its result on stdout and still exits with 1. The JSON case shows that the numbers
// stay exact, 6250 and 146526250, while the texts shorten them to "006 kHz" and "146.5262".
TEST_F(Cli, FrequenciesAndOffsets) {
    Check(
        {
            {{"freq", "146.52"}, 0, "146520000\n", ""},
            {{"freq", "7125 kHz"}, 0, "7125000\n", ""},
            {{"freq", "146520", "--json"}, 0, "{\"schema\":1,\"text\":\"146520\",\"hz\":146520000}\n", ""},
            {{"freq", "abc"}, 1, "", "\"abc\" holds no frequency"},
            {{"freq-text", "146520000", "3"}, 0, "146.520\n", ""},
            {{"freq-text", "146520000"}, 0, "146.5200\n", ""},
            {{"freq-text", "--decimal", ",", "146520000", "3"}, 0, "146,520\n", ""},
            {{"freq-text", "146520000", "7"}, 2, "", "PLACES is a number from 1 to 6"},
            {{"freq-text", "146.52"}, 2, "", "is not a number of hertz"},
            {{"freq-text", "146520000", "--decimal"}, 2, "", "--decimal takes one character"},
            {{"offset", "146.94"}, 0, "offset     600 kHz\ndirection  Minus\ntransmit   146.3400\n", ""},
            {{"offset", "146.94", "146.34"}, 0, "offset     600 kHz\ndirection  Minus\ntransmit   146.3400\n", ""},
            {{"offset", "442", "--places", "2"}, 0, "offset     5.00 MHz\ndirection  Plus\ntransmit   447.00\n", ""},
            {{"offset", "146.52", "146.545"}, 0, "offset     025 kHz\ndirection  Plus\ntransmit   146.5450\n", ""},
            {{"offset", "146.52", "146.545", "--radio-type", "0"},
             1,
             "offset     600 kHz\ndirection  no usable offset\ntransmit   none\n",
             "no usable offset for radio type 0"},
            {{"offset", "146.52", "146.52625", "--radio-type=1", "--json"},
             0,
             "{\"schema\":1,\"rx\":146520000,\"tx\":146526250,\"offset\":6250,\"offset_text\":\"006 "
             "kHz\",\"direction\":2,"
             "\"direction_text\":\"Plus\",\"transmit\":146526250,\"transmit_text\":\"146.5262\",\"usable\":true}\n",
             ""},
            {{"offset", "abc"}, 2, "", "RX \"abc\" is not a frequency"},
            {{"offset", "146.94", "--radio-type", "5"}, 2, "", "--radio-type is 0 or 1"},
        },
        config.path());
}

// The cases form one story in one folder, so their order matters. Count is stored as 0x10 and read
// as 16; the refused values -1 and 4294967296, which is one more than 32 bits hold, must leave it
// so, as the list near the end shows. That list follows the order of first storing, with the port
// as "comport" between Block and Name. A case added in the middle that stores a value changes both
// expected lists.
TEST_F(Cli, SettingsAndTheRememberedPort) {
    Check(
        {
            {{"settings", "get", "TX-2000", "LastFile"}, 1, "", "no setting \"LastFile\" for the radio \"TX-2000\""},
            {{"settings", "set", "TX-2000", "LastFile", "a.dat"}, 0, "", ""},
            {{"settings", "get", "TX-2000", "lastfile"}, 0, "a.dat\n", ""},
            {{"settings", "set", "--dword", "TX-2000", "Count", "0x10"}, 0, "", ""},
            {{"settings", "get", "TX-2000", "Count", "--json"},
             0,
             "{\"schema\":1,\"radio\":\"TX-2000\",\"name\":\"Count\",\"type\":\"dword\",\"value\":16}\n",
             ""},
            {{"settings", "set", "--binary", "TX-2000", "Block", "01 a0 FF"}, 0, "", ""},
            {{"settings", "get", "TX-2000", "Block"}, 0, "01 a0 ff\n", ""},
            {{"settings", "set", "--dword", "TX-2000", "Count", "-1"}, 2, "", "is not a 32-bit unsigned number"},
            {{"settings", "set", "--dword", "TX-2000", "Count", "4294967296"}, 2, "", "32-bit"},
            {{"settings", "set", "--binary", "TX-2000", "Block", "1"}, 2, "", "hexadecimal bytes"},
            {{"settings", "set", "--dword", "--binary", "TX-2000", "x", "1"}, 2, "", "give one of"},
            {{"settings", "get", "--dword", "TX-2000", "x"}, 2, "", "is for set"},
            {{"settings", "get", "TX-2000"}, 2, "", "usage: tarnix settings get RADIO NAME"},
            {{"settings", "put", "TX-2000", "x"}, 2, "", "\"put\" is neither get, list nor set"},
            {{"settings", "set", "../outside", "x", "y"}, 2, "", "cannot name a settings folder"},
            {{"settings", "get", "a/b", "x"}, 2, "", "cannot name a settings folder"},
            {{"port", "TX-2000"}, 1, "", "no port remembered for the radio \"TX-2000\""},
            {{"port", "TX-2000", "4"}, 0, "", ""},
            {{"port", "TX-2000"}, 0, "4\n", ""},
            {{"port", "TX-2000", "--json"}, 0, "{\"schema\":1,\"radio\":\"TX-2000\",\"port\":4}\n", ""},
            {{"settings", "get", "TX-2000", "comport"}, 0, "4\n", ""},
            // JSON stays valid for any bytes: UTF-8 as it is, other bytes as their characters.
            {{"settings", "set", "TX-2000", "Name", "\xc3\xa9t\xe9\x01"}, 0, "", ""},
            {{"settings", "get", "TX-2000", "Name", "--json"},
             0,
             "{\"schema\":1,\"radio\":\"TX-2000\",\"name\":\"Name\",\"type\":\"string\",\"value\":"
             "\"\xc3\xa9t\\u00e9\\u0001\"}\n",
             ""},
            {{"settings", "list", "TX-2000"},
             0,
             "LastFile\ta.dat\nCount\t16\nBlock\t01 a0 ff\ncomport\t4\nName\t\xc3\xa9t\xe9\x01\n",
             ""},
            {{"settings", "list", "TX-2000", "--json"},
             0,
             "{\"schema\":1,\"radio\":\"TX-2000\",\"values\":[{\"name\":\"LastFile\",\"type\":\"string\",\"value\":\"a."
             "dat\"},"
             "{\"name\":\"Count\",\"type\":\"dword\",\"value\":16},{\"name\":\"Block\",\"type\":\"binary\","
             "\"value\":\"01 a0 ff\"},{\"name\":\"comport\",\"type\":\"dword\",\"value\":4},{\"name\":\"Name\","
             "\"type\":\"string\",\"value\":\"\xc3\xa9t\\u00e9\\u0001\"}]}\n",
             ""},
            {{"settings", "list", "TX-2001"}, 0, "", ""},
            {{"settings", "list", "TX-2000", "x"}, 2, "", "usage: tarnix settings list RADIO"},
            {{"port", "TX-2000", "COM4"}, 2, "", "is not a port number"},
            {{"port", ".."}, 2, "", "cannot name a settings folder"},
        },
        config.path());
    EXPECT_FALSE(std::filesystem::exists(config.path() + "/outside"));
}

// A damaged file affects reading and writing differently. A read finds no values, not even the
// intact LastFile, and exits with 1. A write succeeds with 0, moves the old file aside and says so
// on stderr. The last read has an empty stderr, so the new file is whole again.
TEST_F(Cli, ADamagedSettingsFileIsToldAndKept) {
    const std::string file = config.path() + "/tarnix/Varnok/TX-2000/Settings.reg";
    Check({{{"settings", "set", "TX-2000", "LastFile", "a.dat"}, 0, "", ""}}, config.path());
    std::ofstream(file, std::ios::app) << "\"comport\" = dword:three\n";
    Check(
        {
            {{"settings", "get", "TX-2000", "LastFile"}, 1, "", file + ", line 4: a number was expected; its values"},
            {{"port", "TX-2000"}, 1, "", "no port remembered"},
            {{"settings", "set", "TX-2000", "LastFile", "b.dat"},
             0,
             "",
             file + " could not be read as settings: kept as " + file + ".bad"},
            {{"settings", "get", "TX-2000", "LastFile"}, 0, "b.dat\n", ""},
        },
        config.path());
    EXPECT_TRUE(std::filesystem::exists(file + ".bad"));
}

}  // namespace
