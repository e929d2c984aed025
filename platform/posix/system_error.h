// The C library's errors as the Win32 result codes the logic expects, the system's texts
// for those codes, and the errno behind the last code this thread was given.
#pragma once
#include <cstdint>
#include <string>

namespace tarnix::platform {

// The one map from errno values to Win32 codes, for the devices and the settings files alike:
// ENOENT 2, ENOTDIR 3, EMFILE 4 (never "absent"), EACCES and EBUSY 5 (the port is in use),
// EBADF 6, EROFS 19, EIO 21 (the device is gone or not ready), ENOTTY 50, EINVAL 87,
// ENOSPC 112, ENAMETOOLONG 123, and 31 for the rest.
long Win32Error(int error_number);

// The platform's failures keep the errno they saw beside the Win32 code they return, per
// thread as errno itself is: the C API tells a Linux caller the system's own number and text
// ("Permission denied" is not "held by another program", though both are code 5).
struct NotedFailure {
    long code = 0;
    int error_number = 0;  // 0 when no system call's failure stands behind the code
};

// Win32Error(error_number), kept as the thread's last failure.
long NoteErrno(int error_number);
// A code the platform chose itself, kept with the errno that says it in the system's words
// (EBUSY for a port another program holds, EISDIR for a folder), or 0 for none.
long NoteFailure(long code, int error_number);
// The errno kept with `code` when that was the thread's last failure, else 0.
int ErrnoBehind(long code);
// Forgets the thread's last failure: a call starts with none.
void ForgetFailure();

// The system's text for an errno (strerror), without a line end.
std::string ErrnoText(int error_number);

// The text Windows gives for the code, without a line end; "System error <code>." for
// codes the table does not know.
std::string Win32ErrorText(uint32_t code);

}  // namespace tarnix::platform
