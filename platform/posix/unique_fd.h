// A file descriptor and a folder listing, owned by platform::Unique: closed on every way out.
#pragma once
#include <dirent.h>
#include <unistd.h>

#include "platform/unique.h"

namespace tarnix::platform {

using UniqueFd = Unique<ClosedBy<int, ::close, -1>>;
using UniqueDir = Unique<ClosedBy<DIR*, ::closedir, nullptr>>;

}  // namespace tarnix::platform
