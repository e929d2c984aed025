// The serial devices over termios, on real ptys: the far end is held by the test, which
// plays the device and reads the line's settings from its side.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/posix/clock.h"
#include "platform/posix/recorded_ui.h"
#include "platform/posix/serial_device.h"
#include "platform/posix/sysfs_latency.h"
#include "support/ptys.h"
#include "serial/port_object.h"

namespace tarnix::platform {
namespace {

using testing_ptys::HeldPty;
using testing_ptys::Holder;
using testing_ptys::TempFolder;

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A port object over the real devices, with no converter to adjust.
struct NativePort {
    explicit NativePort(PosixSerialDevices& devices) : port({devices, latency, ui, clock}) {}
    SysfsLatency latency{[](int) { return std::string(); }, "/nonexistent"};
    RecordedMessages ui;
    PosixClock clock;
    serial::PortObject port;

    int Open(int number) {
        port.state.port_number = number;
        return port.Open(0).Result();
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const RecordedMessages::Message& m : ui.messages) texts.push_back(m.caption + ": " + m.text);
        return texts;
    }
};

class PosixSerialTest : public testing::Test {
protected:
    void TearDown() override {
        unsetenv("TARNIX_CABLE_PTYS");
        unsetenv("TARNIX_LINES_LOG");
    }
    // Waits (two seconds at most) until `count` bytes the far end sent wait at the open port.
    bool Queued(uint32_t count) {
        uint32_t queued = 0;
        for (int i = 0; i < 2000; ++i) {
            if (devices.InputQueued(native.port.state.handle, &queued) == kSuccess && queued >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    termios Line() {
        termios t{};
        EXPECT_EQ(tcgetattr(pty.far_end(), &t), 0);
        return t;
    }

    TempFolder folder;
    HeldPty pty;
    PosixSerialDevices devices{PortTable({{3, pty.device()}, {4, folder / "plain-file"}})};
    NativePort native{devices};
};

TEST_F(PosixSerialTest, LineSettingsReachTheLine) {
    // A pty keeps speed, stop bits and the parity kind; it drops the size and the parity
    // enable (always 8 bits, none), so those are not read back here.
    struct Case {
        uint32_t baud;
        uint8_t parity, size, stop;
        speed_t speed;
        tcflag_t parity_bits;  // of PARODD | CMSPAR
        bool two_stops, checked;
    } cases[] = {
        {9600, 0, 8, 2, B9600, 0, true, false},
        {4800, 0, 8, 0, B4800, 0, false, false},
        {19200, 1, 8, 0, B19200, PARODD, false, true},
        {38400, 2, 7, 1, B38400, 0, true, true},
        {57600, 3, 8, 0, B57600, PARODD | CMSPAR, false, true},
        {115200, 4, 8, 2, B115200, CMSPAR, true, true},
    };
    for (const Case& c : cases) {
        native.port.state.port_number = 3;
        ASSERT_EQ(native.port.OpenPort(0, c.baud, c.parity, c.size, c.stop), 1) << c.baud;
        const termios t = Line();
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.baud;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.baud;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stops) << c.baud;
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parity_bits) << c.baud;
        EXPECT_EQ((t.c_iflag & INPCK) != 0, c.checked) << c.baud;
        // Raw, with no flow control of any kind.
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << c.baud;
        EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.baud;
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u) << c.baud;
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << c.baud;
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD)) << c.baud;
        native.port.ClosePort();
    }
    EXPECT_TRUE(native.Texts().empty());
}

// The far end of a pty (or root) may change the settings of a line held exclusively:
// settings asked for again reach the line, though they are those it was given last.
TEST_F(PosixSerialTest, SettingsAskedForAgainReachALineChangedFromElsewhere) {
    native.port.state.port_number = 3;
    ASSERT_EQ(native.port.OpenPort(0, 9600, 0, 8, 0), 1);
    termios changed = Line();
    cfsetspeed(&changed, B19200);
    changed.c_lflag |= ECHO;
    ASSERT_EQ(tcsetattr(pty.far_end(), TCSANOW, &changed), 0);
    CommState state{};
    ASSERT_EQ(devices.GetCommState(native.port.state.handle, &state), kSuccess);
    state.baud_rate = 9600;
    EXPECT_EQ(devices.SetCommState(native.port.state.handle, state), kSuccess);
    const termios t = Line();
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(t.c_lflag & ECHO, 0u);
    native.port.ClosePort();
}

// A line opened without line settings is raw before a byte moves: nothing is echoed to the
// device and no line discipline holds bytes back. A probe's line is raw from its open.
TEST_F(PosixSerialTest, ALineIsRawBeforeItsFirstTransfer) {
    termios cooked = Line();
    cooked.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(pty.far_end(), TCSANOW, &cooked), 0);
    auto raw = [&] { return (Line().c_lflag & (ICANON | ECHO)) == 0; };

    DeviceHandle handle = 0;
    ASSERT_EQ(devices.Open("COM3", &handle), kSuccess);
    uint8_t got[8] = {};
    uint32_t moved = 0;
    EXPECT_EQ(devices.ReadWaiting(handle, got, sizeof got, 0, &moved), kSuccess);
    EXPECT_TRUE(raw());
    pty.Send("ab");
    EXPECT_EQ(devices.ReadWaiting(handle, got, 2, 2000, &moved), kSuccess);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), moved), "ab");
    EXPECT_EQ(pty.Receive(50), "");
    EXPECT_EQ(devices.Close(handle), kSuccess);
    EXPECT_FALSE(raw());  // given back as it was

    ASSERT_EQ(devices.OpenWaitable("COM3", &handle), kSuccess);
    EXPECT_TRUE(raw());
    EXPECT_EQ(devices.Close(handle), kSuccess);
}

// A cancel may come while another thread closes the line: it neither leaves a counter of
// its own behind nor raises one under a number that the close gave back to the system.
TEST_F(PosixSerialTest, CancelsMeetingACloseLeaveNoDescriptor) {
    const auto descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = descriptors();
    for (int round = 0; round < 300; ++round) {
        DeviceHandle handle = 0;
        ASSERT_EQ(devices.Open("COM3", &handle), kSuccess);
        std::atomic<bool> started{false};
        std::thread canceller([&] {
            started = true;
            while (devices.Cancel(handle, true, true) == kSuccess) {
            }
        });
        while (!started) std::this_thread::yield();
        EXPECT_EQ(devices.Close(handle), kSuccess);
        canceller.join();
    }
    EXPECT_EQ(descriptors(), before);
}

// A wait that began when the process had no descriptor left for its counter is still
// stopped by a cancel that could make one later. The same round runs first with descriptors
// to spare: what it meets for the first time, a sanitizer checks with a descriptor of its own.
TEST_F(PosixSerialTest, ACancelReachesAWaitThatFoundNoCounter) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit none = limit;
    none.rlim_cur = 3;  // room for a poll of two, none for another descriptor
    for (const bool exhausted : {false, true}) {
        DeviceHandle handle = 0;
        ASSERT_EQ(devices.Open("COM3", &handle), kSuccess);
        if (exhausted) ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
        std::promise<long> read;
        std::thread reader([&] {
            uint8_t byte = 0;
            uint32_t moved = 0;
            read.set_value(devices.ReadWaiting(handle, &byte, 1, 20000, &moved));
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the read waits
        if (exhausted) EXPECT_EQ(devices.Cancel(handle, true, false), kNotSupported);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
        EXPECT_EQ(devices.Cancel(handle, true, false), kSuccess);
        auto result = read.get_future();
        const bool ended = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(ended) << exhausted;
        if (!ended) pty.Send("x");  // ends the read, so that the thread can be joined
        reader.join();
        EXPECT_EQ(result.get(), kOperationAborted) << exhausted;
        EXPECT_EQ(devices.Close(handle), kSuccess);
    }
}

TEST_F(PosixSerialTest, BytesBothWaysAndPurge) {
    ASSERT_EQ(native.Open(3), 1);
    const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o', 0, 0xFF, '\r', '\n'};
    EXPECT_EQ(native.port.link().WriteComm(hello, sizeof hello), 9);
    EXPECT_EQ(pty.Receive(), std::string(reinterpret_cast<const char*>(hello), sizeof hello));

    pty.Send(std::string("\x11\x13\r\n\0z", 6));  // flow characters and line ends pass as they are
    ASSERT_TRUE(Queued(6));
    uint8_t got[16] = {};
    EXPECT_EQ(native.port.link().ReadComm(got, sizeof got), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 6), std::string("\x11\x13\r\n\0z", 6));

    pty.Send("dropped");
    ASSERT_TRUE(Queued(7));
    uint32_t queued = 0;
    EXPECT_EQ(devices.InputQueued(native.port.state.handle, &queued), kSuccess);
    EXPECT_EQ(queued, 7u);
    native.port.link().PurgeComm();
    EXPECT_EQ(native.port.link().ReadComm(got, sizeof got), 0);
    EXPECT_EQ(native.port.link().ReadCommByte(), 255);
    EXPECT_TRUE(native.Texts().empty());
}

TEST_F(PosixSerialTest, QuickReads) {
    ASSERT_EQ(native.Open(3), 1);
    PosixSerialDevices& d = devices;
    const DeviceHandle handle = native.port.state.handle;
    std::vector<double> partial, empty;
    uint8_t buffer[64];
    for (int round = 0; round < 15; ++round) {
        pty.Send("abc");
        ASSERT_TRUE(Queued(3));
        uint32_t moved = 0;
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(d.Read(handle, buffer, sizeof buffer, &moved), kSuccess);
        partial.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        EXPECT_EQ(moved, 3u);

        start = std::chrono::steady_clock::now();
        ASSERT_EQ(d.Read(handle, buffer, sizeof buffer, &moved), kSuccess);
        empty.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        EXPECT_EQ(moved, 0u);
    }
    // Bytes waiting come back at once, not after the 3 ms; nothing waiting takes the 3 ms.
    EXPECT_LT(Median(partial), 1.5);
    EXPECT_GE(*std::min_element(empty.begin(), empty.end()), 2.9);
    EXPECT_LT(Median(empty), 10.0);

    // A byte that arrives during the wait ends it.
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pty.Send("z");
    });
    uint32_t moved = 0;
    for (int i = 0; i < 3 && moved == 0; ++i) ASSERT_EQ(d.Read(handle, buffer, sizeof buffer, &moved), kSuccess);
    late.join();
    EXPECT_EQ(moved, 1u);
}

TEST_F(PosixSerialTest, ThePortIsHeldExclusively) {
    ASSERT_EQ(native.Open(3), 1);
    // Another object of this process, and another set of devices, as another library user.
    NativePort second(devices);
    EXPECT_EQ(second.Open(3), 0);
    PosixSerialDevices others(PortTable({{3, pty.device()}}));
    DeviceHandle handle = 99;
    EXPECT_EQ(others.Open("COM3", &handle), kAccessDenied);
    EXPECT_EQ(handle, 0u);
    native.port.ClosePort();
    EXPECT_EQ(second.Open(3), 1);
    second.port.ClosePort();

    // Another program.
    {
        Holder holder(pty.device());
        EXPECT_EQ(second.Open(3), 0);
    }
    EXPECT_EQ(second.Open(3), 1);
    EXPECT_EQ(second.Texts(), (std::vector<std::string>{"Com port error: COM3: Is already open.",
                                                        "Com port error: COM3: Is already open."}));
}

TEST_F(PosixSerialTest, PortsThatCannotBeOpened) {
    std::ofstream(folder / "plain-file") << "not a terminal";
    for (int port : {4, 7, 12}) EXPECT_EQ(native.Open(port), 0);
    // A file is no absent port: it fails as not supported, untouched.
    EXPECT_EQ(native.Texts(), (std::vector<std::string>{"Com port error: COM4:  Unknown error #-50.",
                                                        "Com port error: COM7: Invalid or unsupported port.",
                                                        "Com port error: \\\\.\\COM12: Invalid or unsupported port."}));
}

TEST_F(PosixSerialTest, ModemLines) {
    const std::string log = folder / "lines.log";
    setenv("TARNIX_LINES_LOG", log.c_str(), 1);
    // A bare pty has no modem lines: the status fails as on Windows for a port without them.
    ASSERT_EQ(native.Open(3), 1);
    uint32_t status = 0;
    EXPECT_EQ(devices.GetCommModemStatus(native.port.state.handle, &status), kNotSupported);
    native.port.ClosePort();

    // With the lines library's cable: CTS and DSR on, DTR and RTS on while open, off after.
    setenv("TARNIX_CABLE_PTYS", pty.device().c_str(), 1);
    ASSERT_EQ(native.Open(3), 1);
    EXPECT_EQ(devices.GetCommModemStatus(native.port.state.handle, &status), kSuccess);
    EXPECT_EQ(status, kMsCtsOn | kMsDsrOn);
    EXPECT_EQ(native.port.link().ValidateIsVarnokCable(0).Result(), 1);
    native.port.ClosePort();
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "dtr=1 rts=1");
    EXPECT_EQ(lines.back(), "dtr=0 rts=0");
    EXPECT_TRUE(native.Texts().empty());
}

TEST_F(PosixSerialTest, AFarEndThatVanishes) {
    ASSERT_EQ(native.Open(3), 1);
    pty.Vanish();  // the kernel drops what was still waiting on a line that hangs up
    uint8_t buffer[16];
    // The line reports that the device is gone, at once, rather than bytes that never come.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(native.port.link().ReadComm(buffer, sizeof buffer), 0);
    EXPECT_LT(Milliseconds(std::chrono::steady_clock::now() - start), 100.0);
    EXPECT_EQ(native.port.link().WriteComm(buffer, 4), kNotReady);
    uint32_t queued = 9;
    EXPECT_EQ(devices.InputQueued(native.port.state.handle, &queued), kSuccess);
    EXPECT_EQ(queued, 0u);
    native.port.ClosePort();
    EXPECT_FALSE(native.port.state.open);
    EXPECT_EQ(native.Open(3), 0);
    // The read's failure and the write's are the same on the same open port: one box.
    EXPECT_EQ(native.Texts(), (std::vector<std::string>{"Error: The device is not ready.",
                                                        "Com port error: COM3: Invalid or unsupported port."}));
}

TEST(PosixSerialDevicesTest, HandlesAndSettingsThatAreRefused) {
    HeldPty pty;
    PosixSerialDevices devices(PortTable({{1, pty.device()}}));
    uint32_t moved = 7;
    uint8_t byte = 0;
    CommState state;
    // Never opened, or closed already: the handle is invalid, nothing is touched.
    for (DeviceHandle stale : {DeviceHandle{0}, DeviceHandle{12345}}) {
        EXPECT_EQ(devices.Read(stale, &byte, 1, &moved), kInvalidHandle);
        EXPECT_EQ(moved, 0u);
        EXPECT_EQ(devices.GetCommState(stale, &state), kInvalidHandle);
        EXPECT_EQ(devices.Close(stale), kInvalidHandle);
    }
    DeviceHandle handle = 0;
    ASSERT_EQ(devices.Open("\\\\.\\COM1", &handle), kSuccess);
    ASSERT_EQ(devices.GetCommState(handle, &state), kSuccess);
    const termios before = [&] {
        termios t{};
        tcgetattr(pty.far_end(), &t);
        return t;
    }();
    struct Bad {
        const char* what;
        void (*spoil)(CommState&);
    } bad[] = {
        {"speed", [](CommState& s) { s.baud_rate = 12345; }},
        {"size", [](CommState& s) { s.byte_size = 9; }},
        {"parity", [](CommState& s) { s.parity = 5; }},
        {"stop bits", [](CommState& s) { s.stop_bits = 3; }},
    };
    for (const Bad& b : bad) {
        CommState spoiled = state;
        spoiled.baud_rate = 4800;
        b.spoil(spoiled);
        EXPECT_EQ(devices.SetCommState(handle, spoiled), kInvalidParameter) << b.what;
        termios after{};
        tcgetattr(pty.far_end(), &after);
        EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before)) << b.what;
    }
    EXPECT_EQ(devices.Close(handle), kSuccess);
    EXPECT_EQ(devices.Close(handle), kInvalidHandle);
}

// One wait over several lines: it ends with the first line that has input (or has hung
// up, so that its read fails at once), or at its time-out.
TEST(PosixSerialDevicesTest, OneWaitOverSeveralLines) {
    HeldPty a, b;
    PosixSerialDevices devices{PortTable({{1, a.device()}, {2, b.device()}})};
    DeviceHandle first = 0, second = 0;
    ASSERT_EQ(devices.OpenWaitable("COM1", &first), kSuccess);
    ASSERT_EQ(devices.OpenWaitable("COM2", &second), kSuccess);
    const DeviceHandle both[] = {first, second};
    uint8_t ready[2] = {9, 9};

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(devices.WaitForInput(both, 100, ready), kSuccess);
    EXPECT_GE(Milliseconds(std::chrono::steady_clock::now() - start), 90.0);
    EXPECT_EQ(ready[0], 0);
    EXPECT_EQ(ready[1], 0);

    b.Send("x");
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(devices.WaitForInput(both, 20000, ready), kSuccess);
    EXPECT_LT(Milliseconds(std::chrono::steady_clock::now() - start), 10000.0);
    EXPECT_EQ(ready[0], 0);
    EXPECT_EQ(ready[1], 1);
    uint8_t byte = 0;
    uint32_t got = 0;
    EXPECT_EQ(devices.Read(second, &byte, 1, &got), kSuccess);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(byte, 'x');

    a.Vanish();
    EXPECT_EQ(devices.WaitForInput(both, 20000, ready), kSuccess);
    EXPECT_EQ(ready[0], 1);
    EXPECT_NE(devices.Read(first, &byte, 1, &got), kSuccess);
    EXPECT_EQ(devices.Close(first), kSuccess);
    EXPECT_EQ(devices.Close(second), kSuccess);
    EXPECT_EQ(devices.WaitForInput(both, 0, ready), kInvalidHandle);
}

}  // namespace
}  // namespace tarnix::platform
