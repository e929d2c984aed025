// Registry scripts: the small language in which each class states its registration keys.
//
//   HKCR { Name = s 'text' { val Other = s 'x'  Sub = d '7' }  NoRemove CLSID { ForceRemove {guid} ... } }
//
// Registering creates every key and value; a ForceRemove key is deleted with everything
// below it first. Unregistering deletes every key that is not NoRemove, with everything
// below it; a NoRemove key is only walked into. %NAME% placeholders are replaced first.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace tarnix::frame {

struct ScriptValue {
    char kind = 0;  // 's' string, 'd' number; 0 for none
    std::string text;
};

struct ScriptKey {
    std::string name;
    bool force_remove = false;
    bool no_remove = false;
    bool is_value = false;  // "val Name = ..." sets a named value of the parent key
    ScriptValue value;      // a key's unnamed value, or the named value
    std::vector<ScriptKey> children;
};

struct ScriptRoot {
    platform::Hive hive;
    std::vector<ScriptKey> keys;
};

struct ParsedScript {
    bool ok = false;
    std::string error;  // where parsing stopped, when not ok
    std::vector<ScriptRoot> roots;
};

using Replacements = std::map<std::string, std::string>;

ParsedScript ParseRegistryScript(const std::string& text, const Replacements& replacements);

// Runs a script; returns the first failing Win32 code (registering stops there), or 0.
// Unregistering goes on through every key and ignores keys that are already gone.
long RunRegistryScript(platform::Registry& registry, const ParsedScript& script, bool registering);

}  // namespace tarnix::frame
