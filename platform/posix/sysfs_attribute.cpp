/*
 * Reads a small file whole, with a bound on its size and no wait at the open. The type is checked
 * on the open descriptor, so the file that was checked is the file that is read.
 */
#include "platform/posix/sysfs_attribute.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/unique_fd.h"

namespace tarnix::platform {

std::optional<std::string> ReadAttribute(const std::string& file) {
    constexpr std::size_t kPage = 4096;
    const UniqueFd fd(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string text(kPage, '\0');
    std::size_t done = 0;
    // Reads may come in pieces; the loop ends at the end of the file or a full page.
    while (done < kPage) {
        const ssize_t n = read(fd.get(), text.data() + done, kPage - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return text;
}

}  // namespace tarnix::platform
