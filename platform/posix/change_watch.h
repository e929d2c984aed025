// Whether files and folders may have changed since they were looked at, told by inotify: one
// ioctl, where a stamp of each takes a stat. What is watched: a file's bytes and attributes,
// a folder's entries coming, going and moving, either of them being removed or moved, and,
// for a path that is not there, its coming (through the nearest folder above it that is).
#pragma once
#include <string>
#include <vector>

namespace tarnix::platform {

class ChangeWatch {
public:
    ChangeWatch() = default;
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // Starts a new watch of the paths, files and folders alike, forgetting the old one. False
    // when the system gives none (no inotify, or its limits reached): nothing is watched then.
    bool Arm(const std::vector<std::string>& paths);
    // Adds paths to the armed watch; false (and nothing watched any more) when it cannot.
    bool Add(const std::vector<std::string>& paths);
    // True while the watch is armed and nothing it watches has changed.
    bool Unchanged() const;
    void Disarm();
    // Trades watches with `other`: a watch armed outside a lock is put in place under it.
    void Swap(ChangeWatch& other) noexcept;

private:
    bool Watch(const std::string& path);

    int fd_ = -1;
    int first_watch_ = -1;  // proof, before the descriptor is closed, that it is still this watch's
    int quiet_ = 0;         // what the queue holds while nothing has changed: the marker's notice
};

}  // namespace tarnix::platform
