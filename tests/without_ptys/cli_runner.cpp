/*
 * Turns a test's words and settings folder into one child run of the tool, and hands back its exit
 * code, stdout and stderr.
 */
#include "cli_runner.h"

#include "support/run_program.h"

namespace tarnix::testing {
namespace {

// The caller's settings folder and locale must not reach the tool.
bool CallersSettingOrLocale(const std::string& entry) {
    return entry.rfind("XDG_CONFIG_HOME=", 0) == 0 || entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& config,
                 const std::vector<std::string>& environment) {
    std::vector<std::string> overrides = {"XDG_CONFIG_HOME=" + config, "LC_ALL=C"};
    // The test's own entries follow the two fixed ones, so TARNIX_TRACE=1, say, can be added for a
    // single run.
    overrides.insert(overrides.end(), environment.begin(), environment.end());
    std::vector<std::string> argv = {TARNIX_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    const test_support::ProgramRun run =
        test_support::RunProgram(argv, test_support::EnvironmentWith(overrides, CallersSettingOrLocale));
    return {run.exit_code, run.out, run.err};
}

}  // namespace tarnix::testing
