// The tarnix tool in the locales of its users: names ignore the case of every letter in the
// locale's encoding, and the decimal character is one whole character.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "temp_folder.h"

namespace {

struct Step {
    std::vector<std::string> args;
    int exit_code;
    std::string out;  // the whole of stdout
    std::string err;  // a part of stderr; "" when it must be empty
};

// The steps in order, under the locale, in one settings folder.
void RunIn(const std::string& locale, const std::vector<Step>& steps) {
    tarnix::testing::TempFolder config;
    const auto drop = [](const std::string& entry) {
        return entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0;
    };
    const auto environment =
        tarnix::test_support::EnvironmentWith({"XDG_CONFIG_HOME=" + config.path(), "LC_ALL=" + locale}, drop);
    for (const Step& step : steps) {
        std::string line;
        for (const auto& a : step.args) line += a + " ";
        SCOPED_TRACE(locale + ": tarnix " + line);
        std::vector<std::string> argv = {TARNIX_CLI};
        argv.insert(argv.end(), step.args.begin(), step.args.end());
        const auto run = tarnix::test_support::RunProgram(argv, environment);
        EXPECT_EQ(run.exit_code, step.exit_code);
        EXPECT_EQ(run.out, step.out);
        if (step.err.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(step.err), std::string::npos) << run.err;
    }
}

TEST(CliLocales, NamesIgnoreTheCaseOfEveryLetter) {
    RunIn("de_DE.UTF-8", {
                             {{"port", "Funkgerät", "3"}, 0, "", ""},
                             {{"port", "FUNKGERÄT"}, 0, "3\n", ""},
                             {{"port", "Funkgerat"}, 1, "", "no port remembered"},
                             {{"settings", "set", "Радио", "Größe", "Grüße.dat"}, 0, "", ""},
                             {{"settings", "get", "РАДИО", "GRÖẞE"}, 0, "Grüße.dat\n", ""},
                             {{"settings", "get", "радио", "GRÖSSE"}, 1, "", "no setting"},
                             {{"settings", "set", "ΡΑΔΙΌΦΩΝΟ", "x", "1"}, 0, "", ""},
                             {{"settings", "get", "ραδιόφωνο", "X"}, 0, "1\n", ""},
                         });
    // Simple folding is the same in every locale: I and i are one letter, İ and ı two more.
    RunIn("tr_TR.UTF-8", {
                             {{"port", "IŞIK", "2"}, 0, "", ""},
                             {{"port", "işik"}, 0, "2\n", ""},
                             {{"port", "ışık"}, 1, "", "no port remembered"},
                             {{"port", "İŞİK"}, 1, "", "no port remembered"},
                         });
    // Shift-JIS: "ＴＸガ" and "ｔｘガ" are one radio; "ｔｘヌ" differs from it only in a trail
    // byte that is "k" where "ガ" has "K", and is another.
    const std::string upper = "\x82\x73\x82\x77\x83\x4b", lower = "\x82\x94\x82\x98\x83\x4b";
    const std::string other = "\x82\x94\x82\x98\x83\x6b";
    RunIn("ja_JP.SJIS",
          {
              {{"port", upper, "4"}, 0, "", ""},
              {{"port", lower}, 0, "4\n", ""},
              {{"port", other}, 1, "", "no port remembered"},
              {{"settings", "set", upper, "LastFile", "a.dat"}, 0, "", ""},
              // JSON is UTF-8 in every locale.
              {{"settings", "get", "--json", lower, "lastfile"},
               0,
               "{\"schema\":1,\"radio\":\"ｔｘガ\",\"name\":\"lastfile\",\"type\":\"string\",\"value\":\"a.dat\"}\n",
               ""},
          });
}

TEST(CliLocales, TheDecimalCharacterIsOneWholeCharacter) {
    RunIn("ps_AF.UTF-8",
          {
              // The locale's "٫" takes two bytes: ".".
              {{"freq-text", "146520000", "3"}, 0, "146.520\n", ""},
              {{"freq", "146.520"}, 0, "146520000\n", ""},
              {{"offset", "146.94"}, 0, "offset     600 kHz\ndirection  Minus\ntransmit   146.3400\n", ""},
              {{"freq-text", "146520000", "3", "--decimal", "٫"}, 0, "146٫520\n", ""},
              {{"freq-text", "146520000", "--decimal", "ab"}, 2, "", "\"ab\" is 2 characters"},
              {{"freq-text", "146520000", "--decimal", ""}, 2, "", "\"\" is 0 characters"},
              {{"freq-text", "146520000", "--decimal", "\xd9"}, 2, "", "not text in the locale's encoding"},
          });
    RunIn("de_DE.UTF-8", {
                             {{"freq-text", "146520000", "3"}, 0, "146,520\n", ""},
                             {{"freq-text", "146520000", "3", "--decimal", "·"}, 0, "146·520\n", ""},
                         });
    RunIn("ja_JP.SJIS", {
                            {{"freq-text", "146520000", "3", "--decimal", "\x81\x45"},
                             0,
                             "146\x81\x45"
                             "520\n",
                             ""},
                        });
    // The C locale's texts are UTF-8, as the library and Python take them.
    RunIn("C", {
                   {{"freq-text", "146520000", "3", "--decimal", "·"}, 0, "146·520\n", ""},
                   {{"freq-text", "146520000", "--decimal", "\xd9"}, 2, "", "not text in the locale's encoding"},
               });
}

}  // namespace
