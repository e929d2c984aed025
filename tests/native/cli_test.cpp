// The tarnix tool end to end: real processes, a settings folder of their own.
#include <gtest/gtest.h>

#include "cli_runner.h"

namespace {

using tarnix::testing::RunCli;

struct CliCase {
    std::vector<std::string> args;
    int exit_code;
    std::string out;  // the whole of stdout
    std::string err;  // a part of stderr ("" when stderr must be empty)
};

void Check(const std::vector<CliCase>& cases, const std::string& config = {}) {
    for (const CliCase& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE("tarnix " + line);
        const auto result = RunCli(c.args, config);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_EQ(result.out, c.out);
        if (c.err.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
            // Errors are one line.
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        }
    }
}

TEST(Cli, Vocabulary) {
    Check({
        {{"code", "power", "High"}, 0, "2\n", ""},
        {{"code", "11", "High"}, 0, "2\n", ""},
        {{"text", "power", "2"}, 0, "High\n", ""},
        {{"code", "power", "high"}, 1, "", "\"high\" is not a text of power"},
        {{"code", "loudness", "High"}, 2, "", "unknown value type \"loudness\""},
    });
}

}  // namespace
