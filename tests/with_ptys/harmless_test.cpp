// The library and the tool leave devices as they found them: terminal settings put back,
// another program's exclusive flag respected (the tests run as root, as CI does), the user's
// terminal and consoles never touched, files and FIFOs told for what they are, signals
// mid-probe answered by giving the ports back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/posix/port_table.h"
#include "platform/posix/serial_device.h"
#include "support/ptys.h"

namespace tarnix::platform {
namespace {

using testing_ptys::HeldPty;
using testing_ptys::TempFolder;

// A line as a user's program leaves it: canonical, echoing, 4800 baud, odd parity.
void SetCooked(int fd) {
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_iflag |= ICRNL;
    t.c_oflag |= OPOST | ONLCR;
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | PARODD;
    cfsetispeed(&t, B4800);
    cfsetospeed(&t, B4800);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
}

struct Settings {
    tcflag_t iflag, oflag, cflag, lflag;
    speed_t speed;
    bool operator==(const Settings&) const = default;
};

Settings SettingsOf(int fd) {
    termios t{};
    EXPECT_EQ(tcgetattr(fd, &t), 0);
    return {t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, cfgetospeed(&t)};
}

// The port's own end, opened as another program would look at it.
class PortEnd {
public:
    explicit PortEnd(const std::string& device) : fd_(open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~PortEnd() {
        if (fd_ >= 0) close(fd_);
    }
    int fd() const { return fd_; }
    bool Exclusive() const {
        int flag = 0;
        return ioctl(fd_, TIOCGEXCL, &flag) == 0 && flag != 0;
    }

private:
    int fd_;
};

bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

TEST(Harmless, AnOpenAndCloseLeaveTheLineAsItWas) {
    HeldPty pty;
    SetCooked(pty.far_end());
    const Settings before = SettingsOf(pty.far_end());
    PosixSerialDevices devices(PortTable({{1, pty.device()}}));
    DeviceHandle handle = 0;
    ASSERT_EQ(devices.Open("COM1", &handle), kSuccess);
    CommState state;
    ASSERT_EQ(devices.GetCommState(handle, &state), kSuccess);
    state.baud_rate = 115200;
    state.byte_size = 8;
    state.parity = 0;
    ASSERT_EQ(devices.SetCommState(handle, state), kSuccess);
    EXPECT_NE(SettingsOf(pty.far_end()), before);
    ASSERT_EQ(devices.Close(handle), kSuccess);
    EXPECT_EQ(SettingsOf(pty.far_end()), before);
    EXPECT_FALSE(PortEnd(pty.device()).Exclusive());

    // The same through the tool's probe, and for a line still open when its set goes away.
    const auto probed = testing_ptys::Run({TARNIX_CLI, "probe", pty.device()});
    EXPECT_EQ(probed.status, 1) << probed.err;
    EXPECT_EQ(SettingsOf(pty.far_end()), before);
    {
        PosixSerialDevices others(PortTable({{1, pty.device()}}));
        ASSERT_EQ(others.Open("COM1", &handle), kSuccess);
    }
    EXPECT_EQ(SettingsOf(pty.far_end()), before);
    EXPECT_FALSE(PortEnd(pty.device()).Exclusive());
}

// Another program that took the port with TIOCEXCL alone, in a process of its own.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const std::string& device) {
        int ready[2];
        if (pipe(ready) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
            const char taken = fd >= 0 && ioctl(fd, TIOCEXCL) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &taken, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char taken = 0;
        held_ = read(ready[0], &taken, 1) == 1 && taken == 'y';
        close(ready[0]);
    }
    ~ExclusiveHolder() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

TEST(Harmless, AnotherProgramsExclusiveFlagHoldsTheTtyForRootToo) {
    HeldPty pty;
    ExclusiveHolder holder(pty.device());
    ASSERT_TRUE(holder.held());
    const PortEnd end(pty.device());  // root opens it all the same
    ASSERT_TRUE(end.Exclusive());
    SetCooked(pty.far_end());
    const Settings before = SettingsOf(pty.far_end());

    PosixSerialDevices devices(PortTable({{1, pty.device()}}));
    DeviceHandle handle = 0;
    EXPECT_EQ(devices.Open("COM1", &handle), kAccessDenied);
    EXPECT_EQ(handle, 0u);
    const auto probed = testing_ptys::Run({TARNIX_CLI, "probe", pty.device()});
    EXPECT_NE(probed.out.find("held by another program"), std::string::npos) << probed.out;
    const auto json = testing_ptys::Run({TARNIX_CLI, "probe", "--json", pty.device()});
    EXPECT_NE(json.out.find("\"open_error\":5"), std::string::npos) << json.out;
    // Never cleared, never written to, never set raw.
    EXPECT_TRUE(end.Exclusive());
    EXPECT_EQ(SettingsOf(pty.far_end()), before);
    EXPECT_EQ(pty.Receive(0), "");
}

TEST(Harmless, WhatIsNoSerialPortSaysWhatItIs) {
    TempFolder folder;
    std::ofstream(folder / "file") << "data";
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder");
    const struct {
        std::string device;
        const char* reason;
    } cases[] = {
        {"/dev/null", "not a serial port: a device that is not a terminal"},
        {folder / "file", "not a serial port: a regular file"},
        {folder / "fifo", "not a serial port: a FIFO"},
        {folder / "folder", "not a serial port: a directory"},
        {folder / "absent", "no such device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        PosixSerialDevices devices(PortTable({{1, c.device}}));
        DeviceHandle handle = 0;
        EXPECT_EQ(devices.Open("COM1", &handle),
                  std::string(c.reason) == "no such device" ? kFileNotFound : kNotSupported);
        const auto probed = testing_ptys::Run({TARNIX_CLI, "probe", c.device});
        EXPECT_EQ(probed.status, 1);
        EXPECT_NE(probed.out.find(std::string("class:    3, ") + c.reason + "\n"), std::string::npos) << probed.out;
    }
    std::ifstream file(folder / "file");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "data");
}

// A fresh session whose controlling terminal is the pty, running the tool.
int RunWithTerminal(const std::string& terminal, const std::vector<std::string>& argv, const std::string& out) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int fd = open(terminal.c_str(), O_RDWR);  // the session's first tty: its terminal
        const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || file < 0) _exit(90);
        dup2(file, STDOUT_FILENO);
        execv(args[0], args.data());
        _exit(91);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Harmless, TheUsersOwnTerminalIsNeverProbed) {
    TempFolder folder;
    HeldPty pty;
    SetCooked(pty.far_end());
    const Settings before = SettingsOf(pty.far_end());
    for (const std::string& device : {std::string("/dev/tty"), pty.device()}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(RunWithTerminal(pty.device(), {TARNIX_CLI, "probe", device}, folder / "out"), 1);
        std::ifstream out(folder / "out");
        const std::string text(std::istreambuf_iterator<char>(out), {});
        EXPECT_NE(text.find("not a serial port: the controlling terminal"), std::string::npos) << text;
    }
    EXPECT_EQ(pty.Receive(0), "");  // no "at\r\n" on the user's screen
    EXPECT_EQ(SettingsOf(pty.far_end()), before);
}

TEST(Harmless, ConsolesAreRefusedAndLeftOutOfTheMachinesPorts) {
    TempFolder folder;
    HeldPty console;
    struct stat info {};
    ASSERT_EQ(stat(console.device().c_str(), &info), 0);
    const std::string dev = folder / "dev", sys = folder / "sys";
    std::filesystem::create_directories(dev);
    std::filesystem::create_directories(sys + "/class/tty/ttyS0");
    std::filesystem::create_directories(sys + "/class/tty/console");
    std::filesystem::create_symlink(console.device(), dev + "/ttyS0");
    std::ofstream(sys + "/class/tty/ttyS0/type") << "4\n";
    std::ofstream(sys + "/class/tty/ttyS0/dev") << major(info.st_rdev) << ":" << minor(info.st_rdev) << "\n";
    ASSERT_EQ(DiscoverPorts(dev, sys).entries().size(), 1u);  // a serial port while no console

    std::ofstream(sys + "/class/tty/console/active") << "tty0 ttyS0\n";
    EXPECT_TRUE(DiscoverPorts(dev, sys).entries().empty());
    EXPECT_EQ(NotASerialPort(dev + "/ttyS0", sys), "a console");
    PosixSerialDevices devices(PortTable({{1, dev + "/ttyS0"}}), sys);
    DeviceHandle handle = 0;
    EXPECT_EQ(devices.Open("COM1", &handle), kNotSupported);
    EXPECT_EQ(NotASerialPort("/dev/console", sys), "a console");
}

TEST(Harmless, OutOfDescriptorsIsNoAbsentPort) {
    HeldPty pty;
    const pid_t child = fork();
    if (child == 0) {
        PosixSerialDevices devices(PortTable({{1, pty.device()}}));
        // Every descriptor from 3 up is taken: the next open runs out.
        const rlimit none{3, 3};
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        if (setrlimit(RLIMIT_NOFILE, &none) != 0) _exit(99);
        DeviceHandle handle = 0;
        _exit(static_cast<int>(devices.Open("COM1", &handle)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kTooManyOpenFiles);
}

// A program that ends without closing its ports (exit, or a return from main) leaves them
// as they were: a pty keeps its exclusive flag and settings past the last close otherwise.
TEST(Harmless, AProgramThatEndsWithItsPortsOpenGivesThemBack) {
    HeldPty pty;
    SetCooked(pty.far_end());
    const Settings before = SettingsOf(pty.far_end());
    const pid_t child = fork();
    if (child == 0) {
        auto* devices = new PosixSerialDevices(PortTable({{1, pty.device()}}));  // never freed
        DeviceHandle handle = 0;
        if (devices->Open("COM1", &handle) != kSuccess) _exit(90);
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(PortEnd(pty.device()).Exclusive());
    EXPECT_EQ(SettingsOf(pty.far_end()), before);

    // A child that ends leaves its parent's open line alone: the line is the parent's.
    PosixSerialDevices devices(PortTable({{1, pty.device()}}));
    DeviceHandle handle = 0;
    ASSERT_EQ(devices.Open("COM1", &handle), kSuccess);
    const Settings taken = SettingsOf(pty.far_end());
    const pid_t forked = fork();
    if (forked == 0) std::exit(0);
    ASSERT_EQ(waitpid(forked, &status, 0), forked);
    EXPECT_TRUE(PortEnd(pty.device()).Exclusive());
    EXPECT_EQ(SettingsOf(pty.far_end()), taken);
    ASSERT_EQ(devices.Close(handle), kSuccess);
    EXPECT_EQ(SettingsOf(pty.far_end()), before);
}

// SIGINT, SIGTERM and SIGHUP while `tarnix ports` holds the ports: each is given back as it
// was, and the tool ends by the signal.
TEST(Harmless, ASignalMidProbeGivesThePortsBack) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        HeldPty first, second;
        for (const HeldPty* pty : {&first, &second}) SetCooked(pty->far_end());
        const Settings before = SettingsOf(first.far_end());
        const PortEnd end(first.device()), other_end(second.device());
        std::string ports = "TARNIX_PORTS=1=" + first.device() + ",2=" + second.device();
        std::string config = "XDG_CONFIG_HOME=/nonexistent-tarnix-config";
        char* environment[] = {ports.data(), config.data(), nullptr};
        char* argv[] = {const_cast<char*>(TARNIX_CLI), const_cast<char*>("ports"), nullptr};
        const pid_t tool = fork();
        if (tool == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            execve(argv[0], argv, environment);
            _exit(91);
        }
        // The probe holds both for 3 seconds of quiet: the signal comes meanwhile.
        ASSERT_TRUE(WaitUntil([&] { return end.Exclusive() && other_end.Exclusive(); }));
        ASSERT_EQ(kill(tool, signal_number), 0);
        int status = 0;
        ASSERT_EQ(waitpid(tool, &status, 0), tool);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_FALSE(end.Exclusive());
        EXPECT_FALSE(other_end.Exclusive());
        EXPECT_EQ(SettingsOf(first.far_end()), before);
        EXPECT_EQ(SettingsOf(second.far_end()), before);
    }
}

}  // namespace
}  // namespace tarnix::platform
