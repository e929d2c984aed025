// The converter's latency timer on a sysfs tree of the test's own, with the port opened
// for real on a pty that stands in for the converter's ttyUSB node.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/posix/clock.h"
#include "platform/posix/recorded_ui.h"
#include "platform/posix/serial_device.h"
#include "platform/posix/sysfs_latency.h"
#include "support/ptys.h"
#include "serial/port_object.h"

namespace tarnix::platform {
namespace {

namespace fs = std::filesystem;
using testing_ptys::HeldPty;
using testing_ptys::TempFolder;

// Checks that opening a port lowers a latency timer of 16 to 2, and that closing or destroying the
// port object writes 16 back. Port 4 leads through a link in the temporary folder to the pty, so
// the open is real while the timer is an ordinary file. The tests change that tree or the port
// table, open port 4 through NewPort and read the file back. The device table is shared with the
// latency lookup, so SetTable redirects both.
class PosixLatencyTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder / "dev/serial/by-id");
        fs::create_directories(folder / "sys/bus/usb-serial/drivers/ftdi_sio");
        fs::create_directories(folder / "sys/bus/usb-serial/drivers/cp210x");
        fs::create_symlink(pty.device(), folder / "dev/ttyUSB0");
        // Two links in a row: by-id leads to dev/ttyUSB0, which leads on to the pty. A lookup that
        // followed the chain to its end would get the pty's name and miss the converter.
        fs::create_symlink("../../ttyUSB0", folder / "dev/serial/by-id/usb-FTDI_USB_Serial_A7XK1B2C-if00-port0");
        Converter("ttyUSB0", "ftdi_sio", "16\n");
    }
    // A converter's folder below usb-serial/devices, as the kernel shows it.
    void Converter(const std::string& tty, const std::string& driver, const std::string& latency) {
        const std::string dir = folder / ("sys/bus/usb-serial/devices/" + tty);
        fs::create_directories(dir);
        // create_symlink throws if the name exists, so a second call for the same tty needs the
        // old link gone. Removing a missing path is no error.
        fs::remove(dir + "/driver");
        fs::create_symlink("../../drivers/" + driver, dir + "/driver");
        std::ofstream(dir + "/latency_timer") << latency;
    }
    std::string Latency(const std::string& tty = "ttyUSB0") {
        std::ifstream in(folder / ("sys/bus/usb-serial/devices/" + tty + "/latency_timer"));
        // Extraction stops at whitespace, so "16\n" reads as "16"; a missing file gives an empty
        // string.
        std::string value;
        in >> value;
        return value;
    }
    std::unique_ptr<serial::PortObject> NewPort() {
        auto port = std::make_unique<serial::PortObject>(serial::SerialPlatform{devices, latency, ui, clock});
        port->state.port_number = 4;
        return port;
    }

    TempFolder folder;
    HeldPty pty;
    PosixSerialDevices devices{PortTable({{4, folder / "dev/ttyUSB0"}})};
    // The lambda asks devices at each call, so a table set later counts here too. It turns port 4
    // into "COM4", the name form that devices resolves.
    SysfsLatency latency{[this](int port) { return devices.DeviceOfName("COM" + std::to_string(port)); },
                         folder / "sys"};
    RecordedMessages ui;
    PosixClock clock;
};

TEST_F(PosixLatencyTest, LoweredWhileOpenAndPutBackOnceAtClose) {
    auto port = NewPort();
    ASSERT_EQ(port->Open(0).Result(), 1);
    EXPECT_EQ(Latency(), "2");
    EXPECT_EQ(port->state.latency.saved, 16u);
    port->ClosePort();
    EXPECT_EQ(Latency(), "16");

    // Put back once: a later change by someone else stays.
    std::ofstream(folder / "sys/bus/usb-serial/devices/ttyUSB0/latency_timer") << "5\n";
    port->ClosePort();
    EXPECT_EQ(Latency(), "5");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PosixLatencyTest, PutBackWhenTheObjectGoes) {
    auto port = NewPort();
    ASSERT_EQ(port->Open(0).Result(), 1);
    EXPECT_EQ(Latency(), "2");
    port.reset();  // no ClosePort
    EXPECT_EQ(Latency(), "16");
    DeviceHandle handle = 0;  // and the port is free again
    EXPECT_EQ(devices.Open("COM4", &handle), kSuccess);
    devices.Close(handle);
}

TEST_F(PosixLatencyTest, LeftAlone) {
    struct Case {
        const char* what;
        std::string tty, driver, latency;
        fs::perms perms;
    } cases[] = {
        {"a file marked read-only", "ttyUSB0", "ftdi_sio", "16", fs::perms(0444)},
        {"a latency that is low already", "ttyUSB0", "ftdi_sio", "1", fs::perms(0644)},
        {"a converter of another driver", "ttyUSB0", "cp210x", "16", fs::perms(0644)},
        {"not a ttyUSB device", "ttyACM0", "ftdi_sio", "16", fs::perms(0644)},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder / "sys/bus/usb-serial/devices");
        // The link from SetUp or from the round before must go first, or creating ttyUSB0 again
        // would throw.
        fs::remove(folder / "dev/ttyUSB0");
        fs::create_symlink(pty.device(), folder / ("dev/" + c.tty));
        devices.SetTable(PortTable({{4, folder / ("dev/" + c.tty)}}));
        Converter(c.tty, c.driver, c.latency + "\n");
        // The mode is set after the value is written, since 0444 would keep an ordinary user from
        // writing it.
        fs::permissions(folder / ("sys/bus/usb-serial/devices/" + c.tty + "/latency_timer"), c.perms);
        auto port = NewPort();
        EXPECT_EQ(port->Open(0).Result(), 1) << c.what;
        EXPECT_EQ(Latency(c.tty), c.latency) << c.what;
        port->ClosePort();
        EXPECT_EQ(Latency(c.tty), c.latency) << c.what;
        EXPECT_FALSE(port->state.latency.lowered) << c.what;
        fs::remove(folder / ("dev/" + c.tty));
        fs::create_symlink(pty.device(), folder / "dev/ttyUSB0");
    }
    // Leaving a timer alone is silent: even the read-only file brings no message.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PosixLatencyTest, FoundThroughTheStableLinks) {
    const std::string link = folder / "dev/serial/by-id/usb-FTDI_USB_Serial_A7XK1B2C-if00-port0";
    const std::optional<LatencyTimer> timer = latency.Find(link);
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->tty, "ttyUSB0");
    EXPECT_EQ(timer->value, 16u);
    EXPECT_TRUE(timer->writable);
    EXPECT_EQ(timer->file, folder / "sys/bus/usb-serial/devices/ttyUSB0/latency_timer");
    EXPECT_FALSE(latency.Find(pty.device()));  // the pty itself is no converter

    devices.SetTable(PortTable({{4, link}}));
    // The port is still open when the test ends. Being a local, it is destroyed before the
    // fixture's members, so its destructor can still put the timer back.
    auto port = NewPort();
    ASSERT_EQ(port->Open(0).Result(), 1);
    EXPECT_EQ(Latency(), "2");
}

}  // namespace
}  // namespace tarnix::platform
