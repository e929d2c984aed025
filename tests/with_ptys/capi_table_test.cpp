// The port table the C API keeps between calls: a device opened by its node takes the number
// of the entry that leads to that node now, not to the one it led to when the table was read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tarnix/tarnix.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/ptys.h"

namespace tarnix::testing_ptys {
namespace {

namespace fs = std::filesystem;

struct Opened {
    int number = 0;
    bool that_device = false;  // the line opened is the node asked for
};

// Opens `device` by its path and closes it again.
Opened OpenedAs(const std::string& device) {
    Opened opened;
    tarnix_port* port = nullptr;
    if (tarnix_port_new(&port) != TARNIX_OK) return opened;
    int32_t open = 0, number = 0, descriptor = -1;
    if (tarnix_port_open_device(port, device.c_str(), 9600, 0, 8, 0, &open) == TARNIX_OK && open == 1) {
        tarnix_port_number(port, &number);
        tarnix_port_descriptor(port, &descriptor);
        struct stat line {
        }, asked{};
        opened.that_device =
            fstat(descriptor, &line) == 0 && stat(device.c_str(), &asked) == 0 && line.st_rdev == asked.st_rdev;
        opened.number = number;
        tarnix_port_close(port);
    }
    tarnix_port_free(port);
    return opened;
}

void LeadTo(const std::string& link, const std::string& target) {
    fs::create_symlink(target, link + ".new");
    fs::rename(link + ".new", link);
}

class CapiTable : public testing::Test {
protected:
    void SetUp() override {
        fs::create_symlink(first_.device(), link_);
        setenv("TARNIX_PORTS", ("3=" + link_).c_str(), 1);
    }
    void TearDown() override { unsetenv("TARNIX_PORTS"); }

    // After the link moved from the first pty to the second: the second is port 3, and the
    // first, opened by its node, is itself and no longer port 3.
    ::testing::AssertionResult MovedToTheSecond() {
        LeadTo(link_, second_.device());
        const Opened second = OpenedAs(second_.device()), first = OpenedAs(first_.device());
        if (second.number == 3 && second.that_device && first.number != 3 && first.that_device)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the second: port " << second.number << (second.that_device ? "" : ", another line")
               << "; the first: port " << first.number << (first.that_device ? "" : ", another line");
    }

    TempFolder folder_;
    HeldPty first_, second_;
    const std::string link_ = folder_ / "ttyV0";
};

TEST_F(CapiTable, ALinkOfTheTableLedElsewhere) {
    const Opened before = OpenedAs(first_.device());
    EXPECT_EQ(before.number, 3);
    EXPECT_TRUE(before.that_device);
    EXPECT_TRUE(MovedToTheSecond());
}

// A program that closes every descriptor it does not know of and opens others under their
// numbers (as a daemon does) leaves the library no watch of its own: a change is still seen,
// there and in the parent it was forked from.
TEST_F(CapiTable, ADescriptorOfTheLibraryTakenOverByAQuietPipe) {
    ASSERT_EQ(OpenedAs(first_.device()).number, 3);
    const pid_t child = fork();
    if (child == 0) {
        int quiet[2];
        if (pipe(quiet) != 0) _exit(2);
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        for (int fd = 3; fd < static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 4096)); ++fd)
            if (fd != quiet[0] && fd != quiet[1]) dup2(quiet[0], fd);
        _exit(MovedToTheSecond() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The parent, whose watch the child had too, sees the move the child made.
    EXPECT_EQ(OpenedAs(second_.device()).number, 3);
    EXPECT_NE(OpenedAs(first_.device()).number, 3);
}

}  // namespace
}  // namespace tarnix::testing_ptys
