// The tarnix tool's command framework: a table of commands, each with its usage and help,
// the options every command takes (--json, --help) and the exit codes.
#pragma once
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/json.h"

namespace tarnix::cli {

enum Exit : int {
    kSuccess = 0,
    kNegative = 1,  // the command ran and its finding is negative (not found, no cable, ...)
    kUsage = 2,     // the command line is wrong
};

// One command line, after the command's name: its words with --json and --help taken out.
class Invocation {
public:
    Invocation(std::string command, std::vector<std::string> words, bool json)
        : command_(std::move(command)), words_(std::move(words)), json_(json) {}

    const std::string& command() const { return command_; }
    bool json() const { return json_; }

    // Takes a flag out of the words; true when it was there.
    bool TakeFlag(const std::string& flag);
    // Takes "--name VALUE" or "--name=VALUE" out of the words. A missing VALUE is a usage
    // error, reported through *bad.
    std::optional<std::string> TakeOption(const std::string& name, bool* bad);
    // The words left, once every option of the command is taken (a word that still starts
    // with "-" is an unknown option), and the same without the "--" that ends the options.
    const std::vector<std::string>& words() const { return words_; }
    std::vector<std::string> Positional() const;
    std::optional<std::string> UnknownOption() const;

private:
    std::string command_;
    std::vector<std::string> words_;
    bool json_;
};

// Errors are one line on stderr: "tarnix: <command>: <what>".
int Usage(const Invocation& call, const std::string& what);
int Negative(const Invocation& call, const std::string& what);
void Warn(const Invocation& call, const std::string& what);
// The library's last error as one line (its lines joined by "; ").
std::string LastLibraryError();
// A failure of the library: its message, with the Windows code and the errno behind it
// ("(error 5, errno 13: Permission denied)", without the words the message says already), as
// a negative finding. Under --json the error
// document carries both numbers.
int LibraryFailure(const Invocation& call);

// The version of every JSON document the tool prints: its "schema" member. It grows when a
// member changes its meaning or goes; members are only added within one version.
inline constexpr int kJsonSchema = 1;

// Prints a result: the JSON document with --json, else the plain text (each ending with a
// line feed of its own).
void Print(const Invocation& call, const Json& json, const std::string& plain);

struct Command {
    const char* name;
    const char* usage;                                     // the words after the name: "TYPE TEXT"
    const char* summary;                                   // one line for the list of commands
    const char* help;                                      // the rest of the command's --help
    int (*run)(Invocation& call, const Command& command);  // handed its own row
    // Help asked of the library when it is shown, in place of `help` (the value types' names).
    const char* (*library_help)() = nullptr;

    const char* Help() const { return library_help ? library_help() : help; }
};

// The commands of the vocabulary, frequencies and settings (core_commands.cpp) and of the
// serial link (serial_commands.cpp).
std::span<const Command> CoreCommands();
std::span<const Command> SerialCommands();

// "Wrong number of words" for a command, with its usage.
int CheckWordCount(const Invocation& call, const Command& command, std::size_t least, std::size_t most);
const Command* FindCommand(const std::string& name);

}  // namespace tarnix::cli
