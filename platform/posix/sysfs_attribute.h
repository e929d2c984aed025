// A sysfs attribute as the kernel gives it: a regular file of at most a page. A tree of
// another's making (TARNIX_SYSFS) may hold anything in its place: a FIFO, a link to
// /dev/zero, a file without end.
#pragma once
#include <optional>
#include <string>

namespace tarnix::platform {

// The file's bytes, at most a page of them, read without waiting for a writer; nothing when
// it is no regular file or cannot be read.
std::optional<std::string> ReadAttribute(const std::string& file);

}  // namespace tarnix::platform
