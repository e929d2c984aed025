// The manual page and the completion are written from the command table, so that neither can
// miss a command or an option the tool has.
#include "cli/manual.h"

#include <set>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/text_out.h"
#include "tarnix/tarnix.h"

namespace tarnix::cli {
namespace {

struct Entry {
    const char* name;
    const char* meaning;
};

constexpr Entry kOptions[] = {
    {"--json",
     "Print one JSON document on stdout for scripts, for an error too: the command's "
     "document, or {\"command\":...,\"error\":...,\"exit\":...} when it printed none. It may "
     "come anywhere before \"--\", also before the command."},
    {"--help", "Explain a command (as text), or with no command list the commands."},
    {"--version", "Print the version of the tool, and of the library when it is another."},
    {"--manual-page", "Print this manual page (roff)."},
    {"--bash-completion", "Print the bash completion script of the tool."},
};

constexpr Entry kExitCodes[] = {
    {"0", "Success."},
    {"1",
     "The finding is negative (a text not in its table, no port remembered, no cable) or the "
     "command failed: the system's error and its code on stderr. Output that cannot be written "
     "is a failure too."},
    {"2", "The command line is wrong; the error is one line on stderr."},
};

constexpr Entry kEnvironment[] = {
    {"TARNIX_PORTS",
     "The port table, as entries N=DEVICE joined by commas (\"3=/dev/ttyUSB0,4=/dev/pts/7\"), "
     "in place of the file ports and the machine's devices."},
    {"TARNIX_TRACE",
     "When 1, every failure at the library's boundary is told in a line "
     "\"tarnix: <where>: <what>\" on stderr."},
    {"TARNIX_SYSFS", "Another sysfs root than /sys, where the serial devices and their USB identity are read."},
    {"XDG_CONFIG_HOME", "The folder of the settings and of the port table's file (default ~/.config)."},
    {"HOME", "Where ~/.config lies when XDG_CONFIG_HOME is not set."},
    {"LC_NUMERIC", "The user's decimal character, for the frequency and offset texts."},
};

constexpr Entry kFiles[] = {
    {"$XDG_CONFIG_HOME/tarnix/Varnok/RADIO/Settings.reg",
     "The settings of one radio, one value a line with the registry's types (\"comport\" = dword:3). "
     "Writes are atomic and serialised between processes; a file that cannot be read as settings is "
     "kept as Settings.reg.bad at the next write."},
    {"$XDG_CONFIG_HOME/tarnix/ports", "The port table, one entry N=DEVICE a line, when TARNIX_PORTS is not set."},
    {"/dev/serial/by-id/",
     "The links of USB serial devices: ports 1 up, in name order, before the other "
     "ttyUSB, ttyACM and ttyS devices."},
};

std::vector<const Command*> AllCommands() {
    std::vector<const Command*> all;
    for (auto table : {CoreCommands(), SerialCommands()})
        for (const Command& command : table) all.push_back(&command);
    return all;
}

// Text as roff takes it: backslashes and hyphens escaped, no line that starts with a control
// character, a blank line a paragraph break.
std::string Roff(const std::string& text) {
    std::string out;
    bool line_start = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (line_start && c == '\n') {
            out += ".sp\n";
            continue;
        }
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        line_start = c == '\n';
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

void Section(FILE* out, const char* title, const Entry* entries, std::size_t count, bool bold) {
    std::fprintf(out, ".SH %s\n", title);
    for (std::size_t i = 0; i < count; ++i)
        std::fprintf(out, ".TP\n%s%s%s", bold ? ".B " : "", Roff(entries[i].name).c_str(),
                     Roff(entries[i].meaning).c_str());
}

bool Lower(char c) { return c >= 'a' && c <= 'z'; }

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Where the run of letters and hyphens that starts at `at` ends.
std::size_t OptionEnd(const std::string& usage, std::size_t at) {
    while (at < usage.size() && (Lower(usage[at]) || usage[at] == '-')) ++at;
    return at;
}

// The first word of small letters joined by bars ("get|list|set"), one alternative each.
std::vector<std::string> Alternatives(const std::string& usage) {
    for (std::size_t start = 0; start < usage.size(); ++start) {
        if (start > 0 && !Blank(usage[start - 1])) continue;
        std::vector<std::string> found;
        std::size_t at = start;
        while (true) {
            const std::size_t begin = at;
            while (at < usage.size() && Lower(usage[at])) ++at;
            if (at == begin) break;
            found.push_back(usage.substr(begin, at - begin));
            if (at + 1 >= usage.size() || usage[at] != '|' || !Lower(usage[at + 1])) break;
            ++at;
        }
        if (found.size() > 1) return found;
    }
    return {};
}

// The options (--word) and fixed words (get|set) of a command's usage line. A plain scan: the
// regular expressions of the standard library would bring its locales into the tool.
std::vector<std::string> UsageWords(const Command& command) {
    std::vector<std::string> words;
    const std::string usage = command.usage;
    for (std::size_t at = 0; at < usage.size(); ++at) {
        if (usage.compare(at, 2, "--") != 0 || at + 2 >= usage.size() || !Lower(usage[at + 2])) continue;
        const std::size_t end = OptionEnd(usage, at + 2);
        words.push_back(usage.substr(at, end - at));
        at = end - 1;
    }
    for (std::string& word : Alternatives(usage)) words.push_back(std::move(word));
    return words;
}

std::string ValueTypeNames() {
    std::string names;
    int32_t type = 0;
    for (std::size_t i = 0; tarnix_value_type_at(i, &type) == TARNIX_OK; ++i) {
        names += (names.empty() ? "" : " ") + TextOut([type](char* buf, size_t size, size_t* length) {
                     return tarnix_value_type_name(type, buf, size, length);
                 });
    }
    return names;
}

}  // namespace

void PrintManualPage(FILE* out) {
    std::fprintf(out, ".TH TARNIX 1 \"\" \"tarnix %s\" \"User Commands\"\n", TARNIX_VERSION_STRING);
    std::fprintf(out,
                 ".SH NAME\ntarnix \\- the channel vocabulary, frequencies, settings and serial link of "
                 "libtarnix from the shell\n"
                 ".SH SYNOPSIS\n.B tarnix\n.I COMMAND\n[\\fB\\-\\-json\\fR] [\\fB\\-\\-help\\fR] [\\fIWORDS\\fR]\n"
                 ".br\n.B tarnix \\-\\-help\n.br\n.B tarnix \\-\\-version\n"
                 ".SH DESCRIPTION\n"
                 "tarnix gives the library's lookups of channel fields, frequency arithmetic, per\\-radio "
                 "settings and serial port probes to the shell. Every command takes \\fB\\-\\-help\\fR and "
                 "\\fB\\-\\-json\\fR.\n"
                 ".SH COMMANDS\n");
    for (const Command* command : AllCommands()) {
        std::fprintf(out, ".TP\n.B %s", Roff(std::string(command->name) + " " + command->usage).c_str());
        std::fprintf(out, "%s", Roff(std::string(command->summary) + ".").c_str());
        if (const char* help = command->Help(); help && *help) std::fprintf(out, ".sp\n%s", Roff(help).c_str());
    }
    Section(out, "OPTIONS", kOptions, std::size(kOptions), true);
    Section(out, "EXIT STATUS", kExitCodes, std::size(kExitCodes), true);
    Section(out, "ENVIRONMENT", kEnvironment, std::size(kEnvironment), true);
    Section(out, "FILES", kFiles, std::size(kFiles), false);
}

void PrintBashCompletion(FILE* out) {
    std::string commands;
    for (const Command* command : AllCommands()) commands += std::string(commands.empty() ? "" : " ") + command->name;
    std::fprintf(out,
                 "# bash completion of tarnix, written by tarnix --bash-completion from its command table.\n"
                 "_tarnix() {\n"
                 "    local current=${COMP_WORDS[COMP_CWORD]} words\n"
                 "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
                 "        words=\"%s --help --version --json\"\n"
                 "    else\n"
                 "        case ${COMP_WORDS[1]} in\n",
                 commands.c_str());
    const std::string types = ValueTypeNames();
    for (const Command* command : AllCommands()) {
        std::string words;
        for (const std::string& word : UsageWords(*command)) words += word + " ";
        words += "--json --help";
        const bool typed =
            std::string(command->usage).rfind("TYPE", 0) == 0 || std::string(command->usage).rfind("[TYPE]", 0) == 0;
        if (typed)
            std::fprintf(out, "        %s) words=\"%s\"; [ \"$COMP_CWORD\" -eq 2 ] && words=\"$words %s\" ;;\n",
                         command->name, words.c_str(), types.c_str());
        else
            std::fprintf(out, "        %s) words=\"%s\" ;;\n", command->name, words.c_str());
    }
    std::fprintf(out,
                 "        *) words=\"\" ;;\n"
                 "        esac\n"
                 "    fi\n"
                 "    COMPREPLY=($(compgen -W \"$words\" -- \"$current\"))\n"
                 "}\n"
                 "complete -F _tarnix tarnix\n");
}

}  // namespace tarnix::cli
