// The machine's serial devices read from sysfs trees that no kernel lays out: links in loops,
// files missing, attributes that never end or are FIFOs. The list neither waits, nor grows
// without bound, nor takes a damaged attribute for an identity.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/posix/serial_enumeration.h"
#include "temp_folder.h"

namespace tarnix::platform {
namespace {

namespace fs = std::filesystem;

// Paths are relative to the root of the made tree. The strings below are built from this one, and
// variables of one file are initialised in order, so it has to stay first.
const std::string kUsb = "/devices/pci0000:00/0000:00:14.0/usb1";
const std::string kBoard = kUsb + "/1-2/1-2.3";                // the CDC ACM board, ttyACM0
const std::string kConverter = kUsb + "/1-1/1-1:1.0/ttyUSB0";  // the FTDI converter's port
constexpr std::size_t kPage = 4096;                            // the most a sysfs attribute holds

// Removing the file first matters when it is a link or a FIFO: opening it for writing would follow
// the link or wait for a reader. Removing a file that is not there is no error.
void Replace(const std::string& file, const std::string& text) {
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << text;
}
// A plain open for reading waits on a FIFO until someone opens it for writing, and no one does
// here.
void ReplaceByFifo(const std::string& file) {
    fs::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
}
void ReplaceByLink(const std::string& file, const std::string& target) {
    fs::remove(file);
    fs::create_symlink(target, file);
}

// The pointer leads into the caller's vector and is good only while that vector lives unchanged.
// It is null when the device is not listed.
const SerialDeviceInfo* Named(const std::vector<SerialDeviceInfo>& devices, const std::string& name) {
    for (const SerialDeviceInfo& device : devices)
        if (device.name == name) return &device;
    return nullptr;
}

class OddSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string make = "bash " TARNIX_SOURCE_DIR "/support/make_sysfs.sh " + root;
        ASSERT_EQ(std::system(make.c_str()), 0);
        // SIGALRM is not handled here, so its default action ends the process. Each test starts a
        // new count of 60 seconds.
        alarm(60);  // an attribute that makes the list wait ends the test program
    }
    // Without this the count would run on into whatever test comes next.
    void TearDown() override { alarm(0); }

    testing::TempFolder temp;
    // Built from temp, so it has to be declared after it.
    std::string root = temp.path() + "/sys";
};

TEST_F(OddSysfs, AttributesThatNeverEndOrWaitReadAsAbsent) {
    ReplaceByLink(root + kBoard + "/product", "/dev/zero");
    ReplaceByFifo(root + kBoard + "/manufacturer");
    ReplaceByFifo(root + kConverter + "/latency_timer");
    ReplaceByFifo(root + "/class/tty/ttyS0/type");
    const auto devices = ListSerialDevices(root);
    const SerialDeviceInfo* board = Named(devices, "ttyACM0");
    ASSERT_NE(board, nullptr);
    // The endless zeros must give an empty text, not a page of zero bytes.
    EXPECT_EQ(board->product, "");
    EXPECT_EQ(board->manufacturer, "");
    // One unreadable attribute does not cost the device its others.
    EXPECT_EQ(board->serial_number, "95530343");
    // With product and manufacturer unreadable the device name stands in as description. The last
    // test leaves both in place and gets "Bench Board".
    EXPECT_EQ(board->description, "ttyACM0");
    const SerialDeviceInfo* converter = Named(devices, "ttyUSB0");
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->latency, -1);
    EXPECT_NE(Named(devices, "ttyS0"), nullptr);  // a type that cannot be read says no UART is missing
}

TEST_F(OddSysfs, AHugeAttributeIsReadOnlyAsFarAsAPage) {
    // 64 pages are 262144 bytes. The bound checked below is one page, and the second line of the
    // serial number lies far beyond it.
    Replace(root + kBoard + "/product", std::string(kPage * 64, 'P'));
    Replace(root + kBoard + "/serial", std::string(kPage * 64, 'S') + "\nsecond line\n");
    const auto devices = ListSerialDevices(root);
    const SerialDeviceInfo* board = Named(devices, "ttyACM0");
    ASSERT_NE(board, nullptr);
    EXPECT_LE(board->product.size(), kPage);
    EXPECT_LE(board->serial_number.size(), kPage);
    EXPECT_EQ(board->serial_number.find("second"), std::string::npos);
}

TEST_F(OddSysfs, IdsThatAreNotFourHexadecimalDigitsAreNone) {
    // Exactly four hexadecimal digits count, with or without the newline; -1 stands for no id.
    // "+403" and " 403" are four characters long and would pass both a length check and strtol, so
    // each character has to be looked at.
    const struct {
        const char* text;
        int32_t id;
    } cases[] = {
        {"0403\n", 0x0403}, {"1209", 0x1209}, {"-1\n", -1},   {"-ff\n", -1},   {"+403\n", -1},
        {" 403\n", -1},     {"0x4\n", -1},    {"zzzz\n", -1}, {"12345\n", -1}, {"\n", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Replace(root + kBoard + "/idVendor", c.text);
        const auto devices = ListSerialDevices(root);
        const SerialDeviceInfo* board = Named(devices, "ttyACM0");
        ASSERT_NE(board, nullptr);
        // A bad vendor id neither turns the board into a non-USB device nor touches its product
        // id.
        EXPECT_TRUE(board->usb);
        EXPECT_EQ(board->vid, c.id);
        EXPECT_EQ(board->pid, 0x5bf0);
    }
}

TEST_F(OddSysfs, LinksInLoopsAndMissingFilesLeaveTheRestAsTheyAre) {
    // Both links lead to themselves, so resolving them fails with ELOOP. Neither name may appear
    // in the list, and the devices beside them must.
    fs::create_symlink("ttyLOOP", root + "/class/tty/ttyLOOP");
    fs::create_directories(root + "/class/tty/ttyLOOP2");
    fs::create_symlink("device", root + "/class/tty/ttyLOOP2/device");
    fs::remove(root + kBoard + "/serial");
    fs::remove(root + kBoard + "/1-2.3:1.0/bInterfaceNumber");
    fs::remove(root + kConverter + "/driver");
    const auto devices = ListSerialDevices(root);
    std::vector<std::string> names;
    for (const SerialDeviceInfo& device : devices) names.push_back(device.name);
    // The comparison covers the order of the list as well as its contents.
    EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyS10", "ttyUSB0"}));
    const SerialDeviceInfo* board = Named(devices, "ttyACM0");
    EXPECT_EQ(board->serial_number, "");
    EXPECT_EQ(board->interface, "");
    EXPECT_EQ(board->description, "Bench Board");
    EXPECT_EQ(Named(devices, "ttyUSB0")->latency, -1);  // no driver: no FTDI converter
}

}  // namespace
}  // namespace tarnix::platform
