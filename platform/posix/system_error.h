// The C library's errors as the Win32 result codes the logic expects, and the system's
// texts for those codes.
#pragma once
#include <cstdint>
#include <string>

namespace tarnix::platform {

// The one map from errno values to Win32 codes, for the devices and the settings files alike:
// ENOENT 2, ENOTDIR 3, EMFILE 4 (never "absent"), EACCES and EBUSY 5 (the port is in use),
// EBADF 6, EROFS 19, EIO 21 (the device is gone or not ready), ENOTTY 50, EINVAL 87,
// ENOSPC 112, ENAMETOOLONG 123, and 31 for the rest.
long Win32Error(int error_number);

// The text Windows gives for the code, without a line end; "System error <code>." for
// codes the table does not know.
std::string Win32ErrorText(uint32_t code);

}  // namespace tarnix::platform
