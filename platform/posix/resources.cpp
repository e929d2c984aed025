/*
 * Looks text up by number in a table built into the binary, reached through one shared object made
 * at its first use.
 */
#include "platform/posix/resources.h"

namespace tarnix::platform {
namespace {

struct StringEntry {
    unsigned id;
    const char* text;
};

constexpr StringEntry kStrings[] = {
#include "string_table.inc"
};

}  // namespace

// An unlisted id gives nullopt; of duplicate ids the first wins.
std::optional<std::string> CompiledResources::LoadString(unsigned id) {
    for (const StringEntry& entry : kStrings)
        if (entry.id == id) return std::string(entry.text);
    return std::nullopt;
}

Resources& SystemResources() {
    static CompiledResources resources;
    return resources;
}

}  // namespace tarnix::platform
