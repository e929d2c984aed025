// Runs a program to its end as a test runs one from a shell: what it printed captured, no input.
#pragma once
#include <string>
#include <vector>

namespace tarnix::test_support {

struct ProgramRun {
    int exit_code = -1;  // or 128 + the signal that ended it
    std::string out;
    std::string err;
    bool timed_out = false;  // ended by RunProgram after its time-out
};

// This process's environment, each NAME=value of `overrides` in place of its own NAME, and
// without the entries that `drop` says to leave out.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides,
                                         bool (*drop)(const std::string& entry) = nullptr);

// Runs the program at argv[0] (a path) with `environment`, standard input from /dev/null.
// A program still running after timeout_ms is killed (exit_code 128 + SIGKILL, timed_out).
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      int timeout_ms = 60000);

}  // namespace tarnix::test_support
