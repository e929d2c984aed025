// The shell as the logic sees it: open a target (a web address, a mail address, a file)
// with the program the user has associated with it.
#pragma once
#include <string>

namespace tarnix::platform {

class Shell {
public:
    virtual ~Shell() = default;
    // The "open" verb, no owner, shown normally; true when the shell started something.
    virtual bool Open(const std::string& target) = 0;
};

}  // namespace tarnix::platform
