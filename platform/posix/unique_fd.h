// A file descriptor owned by platform::Unique: closed on every way out.
#pragma once
#include <unistd.h>

#include "platform/unique.h"

namespace tarnix::platform {

using UniqueFd = Unique<ClosedBy<int, ::close, -1>>;

}  // namespace tarnix::platform
