// String resources for the native tests: set one by one, or read from an .rc string table.
#pragma once
#include <map>
#include <vector>

#include "platform/resources.h"

namespace tarnix::fakes {

class FakeResources final : public platform::Resources {
public:
    std::optional<std::string> LoadString(unsigned id) override;

    // The entries of every STRINGTABLE block of .rc text, with C escapes undone.
    static FakeResources FromStringTable(const std::string& rc_text);

    std::map<unsigned, std::string> strings;
    std::vector<unsigned> requested;  // every id asked for, in order
};

}  // namespace tarnix::fakes
