// The Win32 result codes that the platform interfaces give and the logic tests: one set
// for the registry, the serial devices and every other call.
#pragma once

namespace tarnix::platform {

constexpr long kSuccess = 0;             // ERROR_SUCCESS
constexpr long kFileNotFound = 2;        // ERROR_FILE_NOT_FOUND
constexpr long kPathNotFound = 3;        // ERROR_PATH_NOT_FOUND
constexpr long kTooManyOpenFiles = 4;    // ERROR_TOO_MANY_OPEN_FILES
constexpr long kAccessDenied = 5;        // ERROR_ACCESS_DENIED
constexpr long kInvalidHandle = 6;       // ERROR_INVALID_HANDLE
constexpr long kNotEnoughMemory = 8;     // ERROR_NOT_ENOUGH_MEMORY
constexpr long kWriteProtect = 19;       // ERROR_WRITE_PROTECT
constexpr long kOutOfMemory = 14;        // ERROR_OUTOFMEMORY
constexpr long kNotReady = 21;           // ERROR_NOT_READY
constexpr long kGenFailure = 31;         // ERROR_GEN_FAILURE
constexpr long kNotSupported = 50;       // ERROR_NOT_SUPPORTED
constexpr long kFileExists = 80;         // ERROR_FILE_EXISTS
constexpr long kInvalidParameter = 87;   // ERROR_INVALID_PARAMETER
constexpr long kDiskFull = 112;          // ERROR_DISK_FULL
constexpr long kInvalidName = 123;       // ERROR_INVALID_NAME
constexpr long kFileTooLarge = 223;      // ERROR_FILE_TOO_LARGE
constexpr long kMoreData = 234;          // ERROR_MORE_DATA
constexpr long kNoMoreItems = 259;       // ERROR_NO_MORE_ITEMS
constexpr long kOperationAborted = 995;  // ERROR_OPERATION_ABORTED
constexpr long kKeyDeleted = 1018;       // ERROR_KEY_DELETED: the key of an open handle is gone
constexpr long kTimeout = 1460;          // ERROR_TIMEOUT

}  // namespace tarnix::platform
