// A shell for the native tests: remembers every target it was asked to open and opens
// only the ones it was told it can.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace tarnix::fakes {

class FakeShell final : public platform::Shell {
public:
    bool Open(const std::string& target) override;

    std::set<std::string> openable;  // targets that open; everything else fails
    std::vector<std::string> asked;  // every call, in order
};

}  // namespace tarnix::fakes
