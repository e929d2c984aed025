#include "platform/posix/system_error.h"

#include <cerrno>
#include <cstring>

#include "platform/result.h"

namespace tarnix::platform {

namespace {

thread_local NotedFailure g_noted;  // trivially destroyed: nothing runs at thread exit

}  // namespace

long NoteErrno(int error_number) { return NoteFailure(Win32Error(error_number), error_number); }

long NoteFailure(long code, int error_number) {
    g_noted = {code, error_number};
    return code;
}

int ErrnoBehind(long code) { return code != kSuccess && g_noted.code == code ? g_noted.error_number : 0; }

void ForgetFailure() { g_noted = {}; }

// Takes the number as an argument and does not read errno, so the caller should save errno before
// another call can change it.
long Win32Error(int error_number) {
    switch (error_number) {
        case 0:
            return kSuccess;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return kFileNotFound;
        case ENOTDIR:
            return kPathNotFound;
        // Out of descriptors is no absent device.
        case EMFILE:
        case ENFILE:
            return kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EBUSY:
        // On Linux this is the same number as EAGAIN, so a separate case for EAGAIN would not
        // compile there.
        case EWOULDBLOCK:
        case EISDIR:
            return kAccessDenied;
        case EROFS:
            return kWriteProtect;
        case ENOSPC:
        case EDQUOT:
            return kDiskFull;
        case EEXIST:
            return kFileExists;
        case ENAMETOOLONG:
            return kInvalidName;
        case EBADF:
            return kInvalidHandle;
        case ENOMEM:
            return kNotEnoughMemory;
        case EIO:
        case ENOTCONN:
            return kNotReady;
        case ENOTTY:
        // ENOTSUP has the same number on Linux and is covered by this case.
        case EOPNOTSUPP:
            return kNotSupported;
        case EINVAL:
            return kInvalidParameter;
        case ETIMEDOUT:
            return kTimeout;
        default:
            // Whatever is not listed, EPIPE for example, becomes the general failure, so an
            // unknown error is not taken for success.
            return kGenFailure;
    }
}

std::string ErrnoText(int error_number) {
    char buffer[256];
    return strerror_r(error_number, buffer, sizeof buffer);  // GNU's: the text, in buffer or static
}

// Has a text for each code Win32Error can return, and for a few it does not, such as
// kOperationAborted. A new code in the map above needs a case here, or users see only its number.
std::string Win32ErrorText(uint32_t code) {
    switch (code) {
        case kSuccess:
            return "The operation completed successfully.";
        case kFileNotFound:
            return "The system cannot find the file specified.";
        case kPathNotFound:
            return "The system cannot find the path specified.";
        case kTooManyOpenFiles:
            return "The system cannot open the file.";
        case kAccessDenied:
            return "Access is denied.";
        case kInvalidHandle:
            return "The handle is invalid.";
        case kNotEnoughMemory:
            return "Not enough memory resources are available to process this command.";
        case kWriteProtect:
            return "The media is write protected.";
        case kNotReady:
            return "The device is not ready.";
        case kGenFailure:
            return "A device attached to the system is not functioning.";
        case kNotSupported:
            return "The request is not supported.";
        case kFileExists:
            return "The file exists.";
        case kInvalidParameter:
            return "The parameter is incorrect.";
        case kDiskFull:
            return "There is not enough space on the disk.";
        case kInvalidName:
            return "The filename, directory name, or volume label syntax is incorrect.";
        case kFileTooLarge:
            return "The file size exceeds the limit allowed and cannot be saved.";
        case kOperationAborted:
            return "The I/O operation has been aborted because of either a thread exit or an application request.";
        case kTimeout:
            return "This operation returned because the timeout period expired.";
        default:
            return "System error " + std::to_string(code) + ".";
    }
}

}  // namespace tarnix::platform
