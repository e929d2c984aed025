// Runs the built tarnix tool as a child process and collects what it printed.
#pragma once
#include <string>
#include <vector>

namespace tarnix::testing {

struct CliResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs tarnix with the words, in the C locale unless the entries give LC_ALL, with
// XDG_CONFIG_HOME set to config and the extra environment entries given.
CliResult RunCli(const std::vector<std::string>& args, const std::string& config,
                 const std::vector<std::string>& environment = {});

}  // namespace tarnix::testing
