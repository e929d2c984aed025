// Runs a program to its end as a test runs one from a shell: what it printed captured, no input.
#pragma once
#include <string>
#include <vector>

namespace tarnix::test_support {

struct ProgramRun {
    int exit_code = -1;  // or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// This process's environment, each NAME=value of `overrides` in place of its own NAME, and
// without the entries that `drop` says to leave out.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides,
                                         bool (*drop)(const std::string& entry) = nullptr);

// Runs the program at argv[0] (a path) with `environment`, standard input from /dev/null.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

}  // namespace tarnix::test_support
