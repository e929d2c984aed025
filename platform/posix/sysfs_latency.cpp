/*
 * Finds the latency timer that sysfs shows for an ftdi_sio tty, lowers it and later puts the old
 * value back. Find follows the device's links to a ttyUSB name and reads the timer's file. Lower
 * notes the old value and the file in the LatencyHold, and Restore works from that hold alone, so
 * the caller keeps it between the two.
 */
#include "platform/posix/sysfs_latency.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/posix/paths.h"
#include "platform/posix/sysfs_attribute.h"
#include "platform/posix/unique_fd.h"

namespace tarnix::platform {
namespace {

std::string ReadLink(const std::string& path) {
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    // readlink adds no terminator, so the length is passed; a path that is no link gives an empty
    // text.
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

std::optional<uint32_t> ReadValue(const std::string& file) {
    const std::optional<std::string> text = ReadAttribute(file);
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text->c_str(), &end, 10);
    // Without a digit strtoul leaves end at the start. "16\n" gives 16; "300" is refused.
    if (end == text->c_str() || value > 255) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// Root may write a file whatever its mode says; a file marked read-only for everyone is
// left alone all the same. Only a regular file is an attribute (a FIFO would hold the open).
bool Writable(const std::string& file) {
    // O_NONBLOCK makes the open of a FIFO without a reader fail at once.
    const UniqueFd fd(open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return false;
    struct stat info {};
    return fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

bool WriteValue(const std::string& file, uint32_t value) {
    if (!Writable(file)) return false;
    UniqueFd fd(open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd) return false;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u\n", value);
    const bool written = write(fd.get(), text, static_cast<size_t>(length)) == length;
    // sysfs reports a refused value at the close.
    return close(fd.release()) == 0 && written;
}

}  // namespace

std::vector<std::string> NamesAlong(std::string path) {
    std::vector<std::string> names{BaseName(path)};
    // The limit ends a circle of links.
    for (int hop = 0; hop < 16; ++hop) {
        const std::string target = ReadLink(path);
        if (target.empty()) break;
        // A relative target counts from the link's own folder: /dev/serial/by-id/x with
        // ../../ttyUSB0 becomes /dev/serial/by-id/../../ttyUSB0, whose last name is ttyUSB0.
        path = target[0] == '/' ? target : path.substr(0, path.find_last_of('/') + 1) + target;
        names.push_back(BaseName(path));
    }
    return names;
}

std::optional<LatencyTimer> SysfsLatency::Find(const std::string& device) const {
    // devpts holds ptys alone, and no link to an adapter.
    if (device.rfind("/dev/pts/", 0) == 0) return std::nullopt;
    for (const std::string& name : NamesAlong(device)) {
        if (name.rfind("ttyUSB", 0) != 0) continue;
        const std::string folder = root_ + "/bus/usb-serial/devices/" + name;
        if (BaseName(ReadLink(folder + "/driver")) != "ftdi_sio") continue;
        LatencyTimer timer;
        timer.tty = name;
        timer.file = folder + "/latency_timer";
        const std::optional<uint32_t> value = ReadValue(timer.file);
        if (!value) continue;
        timer.value = *value;
        timer.writable = Writable(timer.file);
        return timer;
    }
    return std::nullopt;
}

void SysfsLatency::Lower(int port, LatencyHold& hold) {
    const std::string device = device_of_port_(port);
    if (device.empty()) return;
    const std::optional<LatencyTimer> timer = Find(device);
    // A timer already at or below kLowLatency is left alone, so this never raises one.
    if (!timer || timer->value <= kLowLatency || !timer->writable) return;
    if (!WriteValue(timer->file, kLowLatency)) return;
    // Filled in only after the write succeeded, so a failed one leaves nothing to restore.
    hold.saved = timer->value;
    hold.location = timer->file;
    hold.lowered = true;
}

void SysfsLatency::Restore(LatencyHold& hold) {
    if (!hold.lowered) return;
    // Cleared before the write, so a second Restore does nothing.
    hold.lowered = false;
    WriteValue(hold.location, hold.saved);
}

}  // namespace tarnix::platform
