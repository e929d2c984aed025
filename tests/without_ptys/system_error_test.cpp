// The one map from the C library's errors to the Win32 codes, and their texts.
#include "platform/posix/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarnix::platform {
namespace {

TEST(SystemError, EachErrnoHasOneWin32Code) {
    // Several errors may share one code, as ENOENT and ENXIO share 2, so the way back from a code
    // to an errno is not unique. Rows with the same code must also carry the same text, because
    // the text is looked up by the code alone.
    const struct {
        int error_number;
        long code;
        const char* text;
    } cases[] = {
        {0, 0, "The operation completed successfully."},
        {ENOENT, 2, "The system cannot find the file specified."},
        {ENXIO, 2, "The system cannot find the file specified."},
        {ENOTDIR, 3, "The system cannot find the path specified."},
        {EMFILE, 4, "The system cannot open the file."},  // out of descriptors is no absent device
        {ENFILE, 4, "The system cannot open the file."},
        {EACCES, 5, "Access is denied."},
        {EBUSY, 5, "Access is denied."},
        {EISDIR, 5, "Access is denied."},
        {EBADF, 6, "The handle is invalid."},
        {ENOMEM, 8, "Not enough memory resources are available to process this command."},
        {EROFS, 19, "The media is write protected."},
        {EIO, 21, "The device is not ready."},
        {ENOTTY, 50, "The request is not supported."},
        {EEXIST, 80, "The file exists."},
        {EINVAL, 87, "The parameter is incorrect."},
        {ENOSPC, 112, "There is not enough space on the disk."},
        {EDQUOT, 112, "There is not enough space on the disk."},
        {ENAMETOOLONG, 123, "The filename, directory name, or volume label syntax is incorrect."},
        {ETIMEDOUT, 1460, "This operation returned because the timeout period expired."},
        {EPIPE, 31, "A device attached to the system is not functioning."},
    };
    for (const auto& c : cases) {
        // Names the errno in a failure message; without it a failed row could not be told from its
        // neighbours.
        SCOPED_TRACE(c.error_number);
        EXPECT_EQ(Win32Error(c.error_number), c.code);
        EXPECT_EQ(Win32ErrorText(static_cast<uint32_t>(c.code)), c.text);
    }
    // A code without a text of its own gets a general sentence with the number in decimal, so the
    // caller still has something to show.
    EXPECT_EQ(Win32ErrorText(4242), "System error 4242.");
}

}  // namespace
}  // namespace tarnix::platform
