/*
 * Splits paths as text alone; only existence and resolution ask the file system.
 */
#include "platform/posix/paths.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace tarnix::platform {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A slash at 0, as in "/dev", gives "/" rather than an empty text.
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Without a slash, npos + 1 wraps to 0 and the whole path is returned.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::string Resolved(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace tarnix::platform
