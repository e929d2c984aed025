/*
 * Records the target before the lookup, so refused opens are listed too.
 */
#include "fakes/fake_shell.h"

namespace tarnix::fakes {

bool FakeShell::Open(const std::string& target) {
    asked.push_back(target);
    return openable.count(target) != 0;
}

}  // namespace tarnix::fakes
