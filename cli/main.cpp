// tarnix: the library's vocabulary, frequencies, settings and serial link from the shell.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command.h"
#include "tarnix/tarnix.h"

namespace tarnix::cli {

bool Invocation::TakeFlag(const std::string& flag) {
    for (auto word = words_.begin(); word != words_.end(); ++word) {
        if (*word == "--") break;
        if (*word == flag) {
            words_.erase(word);
            return true;
        }
    }
    return false;
}

std::optional<std::string> Invocation::TakeOption(const std::string& name, bool* bad) {
    for (std::size_t i = 0; i < words_.size(); ++i) {
        const std::string& word = words_[i];
        if (word == "--") break;
        if (word == name) {
            if (i + 1 >= words_.size()) {
                *bad = true;
                return std::nullopt;
            }
            std::string value = words_[i + 1];
            words_.erase(words_.begin() + i, words_.begin() + i + 2);
            return value;
        }
        if (word.compare(0, name.size() + 1, name + "=") == 0) {
            std::string value = word.substr(name.size() + 1);
            words_.erase(words_.begin() + i);
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Invocation::UnknownOption() const {
    for (const std::string& word : words_) {
        if (word == "--") break;
        // A lone "-" and negative numbers are words, not options.
        if (word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9')) return word;
    }
    return std::nullopt;
}

std::vector<std::string> Invocation::Positional() const {
    std::vector<std::string> out;
    bool ended = false;
    for (const std::string& word : words_) {
        if (word == "--" && !ended) {
            ended = true;
            continue;
        }
        out.push_back(word);
    }
    return out;
}

static void ErrorLine(const Invocation& call, const std::string& what) {
    std::fprintf(stderr, "tarnix: %s: %s\n", call.command().c_str(), what.c_str());
}

int Usage(const Invocation& call, const std::string& what) {
    ErrorLine(call, what + " (see tarnix " + call.command() + " --help)");
    return kUsage;
}

int Negative(const Invocation& call, const std::string& what) {
    ErrorLine(call, what);
    return kNegative;
}

void Warn(const Invocation& call, const std::string& what) { ErrorLine(call, what); }

std::string LastLibraryError() {
    size_t length = 0;
    tarnix_last_error_message(nullptr, 0, &length);
    std::string text(length + 1, '\0');
    tarnix_last_error_message(text.data(), text.size(), &length);
    text.resize(length);
    for (char& c : text)
        if (c == '\n') c = ';';
    // The library's sentences end with a period; the tool's lines are built around them.
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

void Print(const Invocation& call, const Json& json, const std::string& plain) {
    if (call.json()) {
        std::printf("%s\n", json.Write().c_str());
    } else {
        std::fwrite(plain.data(), 1, plain.size(), stdout);
    }
}

int CheckWordCount(const Invocation& call, const Command& command, std::size_t least, std::size_t most) {
    if (auto option = call.UnknownOption()) return Usage(call, "unknown option " + *option);
    const std::size_t count = call.Positional().size();
    if (count < least) return Usage(call, std::string("missing words: tarnix ") + command.name + " " + command.usage);
    if (count > most) return Usage(call, std::string("too many words: tarnix ") + command.name + " " + command.usage);
    return kSuccess;
}

const Command* FindCommand(const std::string& name) {
    for (auto table : {CoreCommands(), SerialCommands()})
        for (const Command& command : table)
            if (name == command.name) return &command;
    return nullptr;
}

static void PrintOverview(FILE* out) {
    std::fprintf(out, "usage: tarnix COMMAND [--json] [--help] [WORDS]\n\ncommands:\n");
    for (auto table : {CoreCommands(), SerialCommands()})
        for (const Command& command : table) {
            const std::string line = std::string(command.name) + " " + command.usage;
            if (line.size() <= 28)
                std::fprintf(out, "  %-28s  %s\n", line.c_str(), command.summary);
            else
                std::fprintf(out, "  %s\n  %-28s  %s\n", line.c_str(), "", command.summary);
        }
    std::fprintf(out,
                 "\n--json prints one JSON document for scripts; --help explains a command.\n"
                 "Exit codes: 0 success, 1 negative finding, 2 bad usage.\n");
}

static void PrintHelp(const Command& command) {
    std::printf("usage: tarnix %s %s\n\n%s\n", command.name, command.usage, command.summary);
    if (command.help && *command.help) std::printf("\n%s", command.help);
}

static int Main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::fprintf(stderr, "tarnix: no command (see tarnix --help)\n");
        return kUsage;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        PrintOverview(stdout);
        return kSuccess;
    }
    const Command* command = FindCommand(words[0]);
    if (!command) {
        std::fprintf(stderr, "tarnix: unknown command \"%s\" (see tarnix --help)\n", words[0].c_str());
        return kUsage;
    }
    Invocation call(words[0], std::vector<std::string>(words.begin() + 1, words.end()), false);
    const bool help = call.TakeFlag("--help") || call.TakeFlag("-h");
    const bool json = call.TakeFlag("--json");
    if (help) {
        PrintHelp(*command);
        return kSuccess;
    }
    Invocation run(call.command(), call.words(), json);
    return command->run(run);
}

}  // namespace tarnix::cli

int main(int argc, char** argv) { return tarnix::cli::Main(argc, argv); }
