#include "platform/posix/change_watch.h"

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/paths.h"

namespace tarnix::platform {
namespace {

// A folder's entries; not their bytes (a write to /dev/null is a change of /dev's entry).
constexpr uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kFileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

ChangeWatch::~ChangeWatch() { Disarm(); }

void ChangeWatch::Disarm() {
    if (fd_ < 0) return;
    // The descriptor is closed only while it is still this watch: a program that closed it
    // may have another file under its number now. Asking for the watch of "/" again gives
    // its number back and changes nothing, in a child made by fork (which shares the
    // watch) too; the events are never read, so neither takes them from the other.
    if (inotify_add_watch(fd_, "/", kFolderEvents) == first_watch_) close(fd_);
    fd_ = -1;
    first_watch_ = -1;
}

void ChangeWatch::Swap(ChangeWatch& other) noexcept {
    std::swap(fd_, other.fd_);
    std::swap(first_watch_, other.first_watch_);
    std::swap(quiet_, other.quiet_);
}

bool ChangeWatch::Arm(const std::vector<std::string>& paths) {
    Disarm();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    // A watch of its own on "/", which every path has above it, proves the descriptor at its
    // close. The one taken away before it leaves its notice in the queue: the count of a quiet
    // watch is that notice, where a quiet pipe, socket or file under the same number has none.
    const int marker = inotify_add_watch(fd_, "/", kFolderEvents);
    if (marker >= 0 && inotify_rm_watch(fd_, marker) == 0) first_watch_ = inotify_add_watch(fd_, "/", kFolderEvents);
    if (first_watch_ < 0 || ioctl(fd_, FIONREAD, &quiet_) != 0 || quiet_ <= 0) {
        close(fd_);
        fd_ = -1;
        first_watch_ = -1;
        return false;
    }
    return Add(paths);
}

bool ChangeWatch::Add(const std::vector<std::string>& paths) {
    if (fd_ < 0) return false;
    for (const std::string& path : paths)
        if (!Watch(path)) {
            Disarm();
            return false;
        }
    return true;
}

// The path itself when it is there, and its folder (or, when that is not there either, the
// nearest folder above it that is): a file replaced or made anew is a change of that folder.
bool ChangeWatch::Watch(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 &&
        inotify_add_watch(fd_, path.c_str(), S_ISDIR(info.st_mode) ? kFolderEvents : kFileEvents) < 0)
        return false;
    for (std::string folder = FolderOf(path);; folder = FolderOf(folder)) {
        if (inotify_add_watch(fd_, folder.c_str(), kFolderEvents) >= 0) return true;
        if (errno != ENOENT && errno != ENOTDIR) return false;
        if (folder == "/") return false;
    }
}

bool ChangeWatch::Unchanged() const {
    if (fd_ < 0) return false;
    // Events are counted, not read: nothing is taken from a descriptor this may no longer own.
    int pending = 0;
    return ioctl(fd_, FIONREAD, &pending) == 0 && pending == quiet_;
}

}  // namespace tarnix::platform
