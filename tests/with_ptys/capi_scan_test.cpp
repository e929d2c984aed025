// tarnix_scan through the C API on socat pairs with peers at their far ends: the lowest
// port with the cable, the caller's own open port passed over, and no cable anywhere.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <tarnix/tarnix.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/ptys.h"

namespace tarnix::testing_ptys {
namespace {

// The buffer starts out as zeros, so the result is an empty string if the call writes nothing.
std::string LastMessage() {
    char text[256] = {};
    tarnix_last_error_message(text, sizeof text, nullptr);
    return text;
}

std::string LastCaption() {
    char text[64] = {};
    tarnix_last_error_caption(text, sizeof text, nullptr);
    return text;
}

// Both settings are environment variables, which belong to the whole process. TearDown also runs
// after a failed ASSERT, so one test's ports cannot reach the next.
class CapiScan : public testing::Test {
protected:
    void TearDown() override {
        unsetenv("TARNIX_PORTS");
        unsetenv("TARNIX_CABLE_PTYS");
    }
    TempFolder folder_;
};

TEST_F(CapiScan, TheLowestPortWithTheCable) {
    // A port counts as having the cable only with both an "echo" peer and its lines listed. Port 2
    // lacks the first, port 3 the second and port 4 has no device, so 5 is the lowest match.
    struct Port {
        int number;
        const char* peer;  // null: no device
        bool lines;
    } const ports[] = {
        {2, "silent", true}, {3, "echo", false}, {4, nullptr, false}, {5, "echo", true}, {6, "echo", true}};
    // Keeps the peers running until the test ends; the scans need them alive.
    std::vector<std::unique_ptr<PeerPty>> peers;
    std::string table, cables;
    for (const Port& p : ports) {
        const std::string link = folder_ / ("com" + std::to_string(p.number));
        table += (table.empty() ? "" : ",") + std::to_string(p.number) + "=" + link;
        // Port 4 is already in the table by now, so the scan meets a listed port whose link does
        // not exist.
        if (!p.peer) continue;
        peers.push_back(std::make_unique<PeerPty>(link, p.peer));
        if (p.lines) cables += (cables.empty() ? "" : ":") + link;
    }
    setenv("TARNIX_PORTS", table.c_str(), 1);
    setenv("TARNIX_CABLE_PTYS", cables.c_str(), 1);

    // No port has this number, so a scan that left the output untouched would be noticed.
    int32_t number = -1;
    EXPECT_EQ(tarnix_scan(nullptr, &number), TARNIX_OK) << LastMessage();
    EXPECT_EQ(number, 5);

    // The caller's own open port is held, so the scan goes on past it.
    tarnix_port* own = nullptr;
    ASSERT_EQ(tarnix_port_new(&own), TARNIX_OK);
    int32_t open = 0;
    ASSERT_EQ(tarnix_port_set_number(own, 5), TARNIX_OK);
    ASSERT_EQ(tarnix_port_open(own, &open), TARNIX_OK);
    ASSERT_EQ(open, 1);
    number = -1;
    EXPECT_EQ(tarnix_scan(own, &number), TARNIX_OK) << LastMessage();
    EXPECT_EQ(number, 6);
    tarnix_port_free(own);

    EXPECT_EQ(tarnix_scan(nullptr, nullptr), TARNIX_ERR_ARG);
}

TEST_F(CapiScan, NoCableAnywhere) {
    // Each half of a cable is present, but on different ports: the echo on 1 and the lines on 3.
    // Port 4 is listed without a device.
    PeerPty echo(folder_ / "com1", "echo"), lines(folder_ / "com3", "silent");
    const std::string table = "1=" + echo.link() + ",3=" + lines.link() + ",4=" + (folder_ / "com4");
    setenv("TARNIX_PORTS", table.c_str(), 1);
    setenv("TARNIX_CABLE_PTYS", lines.link().c_str(), 1);
    int32_t number = -1;
    EXPECT_EQ(tarnix_scan(nullptr, &number), TARNIX_ERR_NO_CABLE);
    // The output is written on failure as well: 0 replaces the -1 set above.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(LastMessage(), "No Varnok cable has been found connected to the computer serial ports.");
    EXPECT_EQ(LastCaption(), "Validate Comm Port");
}

// The scan takes the consoles from the sysfs tree that TARNIX_SYSFS names, as the other probes
// do: the cable's pty named there as the active console is never opened.
TEST_F(CapiScan, AConsoleOfTheSysfsTreeIsPassedOver) {
    PeerPty cable(folder_ / "com5", "echo");
    const std::string table = "5=" + cable.link();
    setenv("TARNIX_PORTS", table.c_str(), 1);
    setenv("TARNIX_CABLE_PTYS", cable.link().c_str(), 1);
    struct stat info {};
    ASSERT_EQ(stat(cable.link().c_str(), &info), 0);
    const std::string sys = folder_ / "sys";
    std::filesystem::create_directories(sys + "/class/tty/ttyS9");
    std::filesystem::create_directories(sys + "/class/tty/console");
    std::ofstream(sys + "/class/tty/ttyS9/dev") << major(info.st_rdev) << ":" << minor(info.st_rdev) << "\n";
    setenv("TARNIX_SYSFS", sys.c_str(), 1);
    const struct {
        const char* active;  // the tree's active consoles
        tarnix_return result;
        int32_t number;
    } cases[] = {{"tty0\n", TARNIX_OK, 5}, {"tty0 ttyS9\n", TARNIX_ERR_NO_CABLE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        std::ofstream(sys + "/class/tty/console/active") << c.active;
        int32_t number = -1;
        EXPECT_EQ(tarnix_scan(nullptr, &number), c.result) << LastMessage();
        EXPECT_EQ(number, c.number);
    }
    unsetenv("TARNIX_SYSFS");
}

}  // namespace
}  // namespace tarnix::testing_ptys
