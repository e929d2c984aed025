/*
 * Serves strings by id from a map and records each id asked for, found or not. FromStringTable
 * fills such a map by scanning .rc text line by line, taking entries between STRINGTABLE and END.
 */
#include "fakes/fake_resources.h"

#include <cctype>
#include <sstream>

namespace tarnix::fakes {

std::optional<std::string> FakeResources::LoadString(unsigned id) {
    requested.push_back(id);
    auto found = strings.find(id);
    if (found == strings.end()) return std::nullopt;
    return found->second;
}

FakeResources FakeResources::FromStringTable(const std::string& rc_text) {
    FakeResources out;
    std::istringstream lines(rc_text);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, 2, "//") == 0) continue;
        // On a line of one word the search gives npos, and substr cuts the huge count to the end
        // of the line.
        const std::string word = line.substr(first, line.find_first_of(" \t", first) - first);
        if (word == "STRINGTABLE") inside = true;
        if (word == "END") inside = false;
        const auto quote = line.find('"');
        // An entry must start with a digit, so one with a symbolic id is passed over.
        if (!inside || quote == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[first]))) continue;
        const unsigned id = static_cast<unsigned>(std::stoul(line.substr(first)));
        std::string text;
        for (std::size_t i = quote + 1; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                // Taking the next character here keeps an escaped quote from ending the text.
                const char escaped = line[++i];
                text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            } else {
                text += line[i];
            }
        }
        out.strings[id] = text;
    }
    return out;
}

}  // namespace tarnix::fakes
