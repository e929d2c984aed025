// The tool's manual page and bash completion, made from its own command table.
#pragma once
#include <cstdio>

namespace tarnix::cli {

// tarnix(1) in roff: every command with its usage and help, the options, the exit codes, the
// environment variables and the files.
void PrintManualPage(FILE* out);
// A bash completion script: the commands, each command's options and fixed words, and the
// value types' names where a command takes a TYPE.
void PrintBashCompletion(FILE* out);

}  // namespace tarnix::cli
