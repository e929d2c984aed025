#include "cli_runner.h"

#include <algorithm>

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
    // An entry of the caller's replaces the default of the same name.
    const bool own_locale = std::any_of(environment.begin(), environment.end(),
                                        [](const std::string& entry) { return entry.rfind("LC_ALL=", 0) == 0; });
    std::vector<std::string> overrides = {"XDG_CONFIG_HOME=" + config};
    if (!own_locale) overrides.push_back("LC_ALL=C");
    overrides.insert(overrides.end(), environment.begin(), environment.end());
    std::vector<std::string> argv = {TARNIX_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    const test_support::ProgramRun run =
        test_support::RunProgram(argv, test_support::EnvironmentWith(overrides, CallersSettingOrLocale));
    return {run.exit_code, run.out, run.err};
}

}  // namespace tarnix::testing
