// tarnix: the library's vocabulary, frequencies, settings and serial link from the shell.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cli/command.h"
#include "cli/manual.h"
#include "tarnix/tarnix.h"

namespace tarnix::cli {

// Takes the command line apart, runs the command it names and settles what the shell sees on
// stdout, stderr and as exit code. Main notes --json, Run finds the command in the tables and
// hands it the words left after the help and JSON flags, and the command pulls its own options out
// before CheckWordCount, which refuses those that remain. Output and error helpers record their
// work in g_outcome, from which Main decides whether --json still needs an error document. The
// signal watch must start first, and the check of stdout comes last because it may change the exit
// code.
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

// Accepts "--n 5" and "--n=5" and removes what it took. Both an absent option and one without its
// value give nullopt; bad tells them apart, and since it is never cleared here, the caller must
// set it to false first.
std::optional<std::string> Invocation::TakeOption(const std::string& name, bool* bad) {
    for (std::size_t i = 0; i < words_.size(); ++i) {
        const std::string& word = words_[i];
        if (word == "--") break;
        if (word == name) {
            if (i + 1 >= words_.size()) {
                *bad = true;
                return std::nullopt;
            }
            // The value is copied before the erase, because word refers into the vector that is
            // about to shift.
            std::string value = words_[i + 1];
            words_.erase(words_.begin() + i, words_.begin() + i + 2);
            return value;
        }
        // The "=" is part of the comparison, so a longer option with the same beginning does not
        // match. For the name "--n", "--n=5" gives "5" from index 4, and "--n=" gives an empty
        // value, not nullopt.
        if (word.compare(0, name.size() + 1, name + "=") == 0) {
            std::string value = word.substr(name.size() + 1);
            words_.erase(words_.begin() + i);
            return value;
        }
    }
    return std::nullopt;
}

// Finds what the Take methods left behind, so it is meaningful only after them. "-x" is reported,
// "-5" is not, and nothing after "--" is looked at.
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
        // Only the first "--" is a separator; a later one is kept, so "a -- -b --" yields "a",
        // "-b" and "--".
        if (word == "--" && !ended) {
            ended = true;
            continue;
        }
        out.push_back(word);
    }
    return out;
}

namespace {

// Under --json stdout holds exactly one document: the command's, or one that carries its error.
struct Outcome {
    bool printed = false;
    std::string error;  // the last error line's text
    int32_t code = 0;   // the library's Windows code and errno behind it, when it failed
    int error_number = 0;
};
Outcome g_outcome;

}  // namespace

static void ErrorLine(const Invocation& call, const std::string& what) {
    // The latest text wins: a warning followed by a failure leaves the failure's text for the
    // error document.
    g_outcome.error = what;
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
    // The first call has no buffer and only asks for the length; the second fills one with room
    // for the terminating zero, which the resize then cuts off.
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

int LibraryFailure(const Invocation& call) {
    const int32_t code = tarnix_last_error_code();
    const int error_number = tarnix_last_error_errno();
    const std::string message = LastLibraryError();
    std::string numbers;
    if (code) numbers = "error " + std::to_string(code);
    if (error_number) {
        numbers += (numbers.empty() ? "" : ", ") + std::string("errno ") + std::to_string(error_number);
        // The system's words, where the message does not say them already.
        const std::string words = std::strerror(error_number);
        if (message.find(words) == std::string::npos) numbers += ": " + words;
    }
    const int exit = Negative(call, message + (numbers.empty() ? "" : " (" + numbers + ")"));
    g_outcome.code = code;
    g_outcome.error_number = error_number;
    return exit;
}

// Every document starts with the version of its shape.
static void PrintDocument(Json json) {
    std::printf("%s\n", json.AddFirst("schema", Json::Number(kJsonSchema)).Write().c_str());
}

void Print(const Invocation& call, const Json& json, const std::string& plain) {
    g_outcome.printed = true;
    if (call.json()) {
        PrintDocument(json);
    } else {
        std::fwrite(plain.data(), 1, plain.size(), stdout);
    }
}

int CheckWordCount(const Invocation& call, const Command& command, std::size_t least, std::size_t most) {
    // Options are checked before the count, because Positional would count a leftover "-x" as a
    // word. Callers test the result as a truth value, which relies on kSuccess being 0.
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

static const char* const kExitCodes[][2] = {
    {"0", "success"},
    {"1", "a negative finding or a failure"},
    {"2", "a wrong command line"},
};

static void PrintOverview(bool json) {
    g_outcome.printed = true;
    if (json) {
        Json commands = Json::Array();
        for (auto table : {CoreCommands(), SerialCommands()})
            for (const Command& command : table)
                commands.Push(Json::Object()
                                  .Add("name", Json::Text(command.name))
                                  .Add("usage", Json::Text(std::string("tarnix ") + command.name + " " + command.usage))
                                  .Add("summary", Json::Text(command.summary)));
        Json exits = Json::Object();
        for (const auto& exit : kExitCodes) exits.Add(exit[0], Json::Text(exit[1]));
        PrintDocument(Json::Object()
                          .Add("command", Json::Null())
                          .Add("usage", Json::Text("tarnix COMMAND [--json] [--help] [WORDS]"))
                          .Add("commands", std::move(commands))
                          .Add("exit_codes", std::move(exits)));
        return;
    }
    std::printf("usage: tarnix COMMAND [--json] [--help] [WORDS]\n\ncommands:\n");
    for (auto table : {CoreCommands(), SerialCommands()})
        for (const Command& command : table) {
            const std::string line = std::string(command.name) + " " + command.usage;
            if (line.size() <= 28)
                std::printf("  %-28s  %s\n", line.c_str(), command.summary);
            else
                std::printf("  %s\n  %-28s  %s\n", line.c_str(), "", command.summary);
        }
    std::printf(
        "\n--json prints one JSON document for scripts, also for an error and for --help; --help\n"
        "explains a command; --version tells the version; --manual-page and --bash-completion\n"
        "print the manual page and the bash completion.\n"
        "Exit codes: 0 success, 1 negative finding, 2 bad usage.\n");
}

// Help for people as text, and as a document under --json.
static void PrintHelp(const Command& command, bool json) {
    g_outcome.printed = true;
    if (json) {
        PrintDocument(Json::Object()
                          .Add("command", Json::Text(command.name))
                          .Add("usage", Json::Text(std::string("tarnix ") + command.name + " " + command.usage))
                          .Add("summary", Json::Text(command.summary))
                          .Add("help", Json::Text(command.Help() ? command.Help() : "")));
        return;
    }
    std::printf("usage: tarnix %s %s\n\n%s\n", command.name, command.usage, command.summary);
    if (const char* help = command.Help(); help && *help) std::printf("\n%s", help);
}

// The tool's version, and the library's when it is another.
static void PrintVersion(bool json) {
    g_outcome.printed = true;
    const std::string library = tarnix_version();
    if (json) {
        PrintDocument(
            Json::Object().Add("tool", Json::Text(TARNIX_VERSION_STRING)).Add("library", Json::Text(library)));
    } else if (library == TARNIX_VERSION_STRING) {
        std::printf("tarnix %s\n", TARNIX_VERSION_STRING);
    } else {
        std::printf("tarnix %s (library %s)\n", TARNIX_VERSION_STRING, library.c_str());
    }
}

// The manual page or the completion as it is, or under --json as the text of a document.
static void PrintGenerated(const char* member, void (*print)(FILE*), bool json) {
    g_outcome.printed = true;
    if (!json) {
        print(stdout);
        return;
    }
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out) throw std::bad_alloc();
    print(out);
    std::fclose(out);
    const std::string written(text, size);
    std::free(text);
    PrintDocument(Json::Object().Add(member, Json::Text(written)));
}

// SIGINT, SIGTERM and SIGHUP wait for a thread of their own: it gives the ports back as they
// were found, then ends the tool by the same signal, as if it had not been caught. A signal
// the tool was started with ignored stays ignored. Only the serial link's commands open
// ports: the others end on a signal as any program does, without the thread's cost at start.
static void WatchSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        // The call above passes no new action, so it only reads the current one. Signals that are
        // ignored stay out of the set and are neither blocked nor waited for.
        if (sigaction(signal_number, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&set, signal_number);
    }
    // Threads inherit the mask, so this has to happen before others are started; a thread with the
    // signal unblocked could take it away from sigwait. If blocking fails, the signals keep their
    // usual effect.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    // The set is captured by value because the detached thread outlives this function.
    std::thread([set] {
        int signal_number = 0;
        if (sigwait(&set, &signal_number) != 0) return;
        tarnix_restore_ports();
        // Death by a signal does not flush stdio, so buffered output is written here.
        std::fflush(stdout);
        signal(signal_number, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal_number);
        // The signal is still blocked in this thread, and raise would leave it pending without
        // this.
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(signal_number);
        // Reached only if the raise did not end the process; SIGINT, number 2, then gives 130.
        _exit(128 + signal_number);
    }).detach();
}

// A document for a command that printed none under --json.
static void PrintErrorDocument(const std::string& command, int code) {
    if (g_outcome.printed) return;
    Json json = Json::Object();
    json.Add("command", command.empty() ? Json::Null() : Json::Text(command))
        .Add("error", Json::Text(g_outcome.error))
        .Add("exit", Json::Number(code))
        .Add("code", g_outcome.code ? Json::Number(g_outcome.code) : Json::Null())
        .Add("errno", g_outcome.error_number ? Json::Number(g_outcome.error_number) : Json::Null())
        .Add("strerror", g_outcome.error_number ? Json::Text(std::strerror(g_outcome.error_number)) : Json::Null());
    PrintDocument(std::move(json));
}

// Output that could not be written is a failure: a script must not take it for a result.
static int CheckOutput(const std::string& command, int code) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    // The stream's error flag also catches a write that failed before this flush. In that case
    // errno may still be 0, hence the general wording as a fallback.
    if (flushed && !std::ferror(stdout)) return code;
    const char* cause = errno ? std::strerror(errno) : "write error";
    std::fprintf(stderr, "tarnix: %s%scannot write the output: %s\n", command.c_str(), command.empty() ? "" : ": ",
                 cause);
    // A code that already reports a failure is kept; only success is turned into a negative
    // result.
    return code == kSuccess ? kNegative : code;
}

static int Usage(const std::string& what) {
    g_outcome.error = what;
    std::fprintf(stderr, "tarnix: %s (see tarnix --help)\n", what.c_str());
    return kUsage;
}

static int Run(const std::vector<std::string>& words, bool json) {
    if (words.empty()) return Usage("no command");
    if (words[0] == "--version") {
        PrintVersion(json);
        return kSuccess;
    }
    if (words[0] == "--manual-page" || words[0] == "--bash-completion") {
        PrintGenerated(words[0] == "--manual-page" ? "manual_page" : "bash_completion",
                       words[0] == "--manual-page" ? PrintManualPage : PrintBashCompletion, json);
        return kSuccess;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        PrintOverview(json);
        return kSuccess;
    }
    const Command* command = FindCommand(words[0]);
    if (!command) return Usage("unknown command \"" + words[0] + "\"");
    Invocation call(words[0], std::vector<std::string>(words.begin() + 1, words.end()), false);
    const bool help = call.TakeFlag("--help") || call.TakeFlag("-h");
    // Main has seen --json already, however often it was given.
    while (call.TakeFlag("--json")) continue;
    if (help) {
        PrintHelp(*command, json);
        return kSuccess;
    }
    Invocation run(call.command(), call.words(), json);
    for (const Command& opener : SerialCommands())
        if (&opener == command) WatchSignals();
    return command->run(run, *command);
}

static int Main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    // --json may come anywhere before "--", also before the command.
    bool json = false;
    for (const std::string& word : words) {
        if (word == "--") break;
        if (word == "--json") json = true;
    }
    while (!words.empty() && words.front() == "--json") words.erase(words.begin());
    const int code = Run(words, json);
    const std::string command = words.empty() || !FindCommand(words[0]) ? "" : words[0];
    if (json) PrintErrorDocument(command, code);
    return CheckOutput(command, code);
}

}  // namespace tarnix::cli

int main(int argc, char** argv) { return tarnix::cli::Main(argc, argv); }
