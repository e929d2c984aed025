// Port numbers on Linux: the table a user gives, and the one found among the devices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "platform/posix/change_watch.h"
#include "platform/posix/port_table.h"
#include "platform/posix/serial_device.h"
#include "support/ptys.h"

namespace tarnix::platform {
namespace {

namespace fs = std::filesystem;
using testing_ptys::TempFolder;

// Turns a table into "number=device" strings in the table's own order, so a comparison checks
// order as well. A device that begins with strip loses that part: with strip "/tmp/x/dev/",
// "/tmp/x/dev/ttyUSB0" on port 3 becomes "3=ttyUSB0".
std::vector<std::string> Listing(const PortTable& table, const std::string& strip = "") {
    std::vector<std::string> lines;
    for (const PortEntry& e : table.entries())
        lines.push_back(std::to_string(e.number) + "=" +
                        (strip.empty() ? e.device : e.device.substr(e.device.rfind(strip) == 0 ? strip.size() : 0)));
    return lines;
}

TEST(PortTableTest, TheTableAUserGives) {
    // Entries are split at commas and newlines, and come out sorted by number: 10 is given before
    // 2 but listed after it. In the third text just 255 survives, and the eight rejected items
    // each count as one problem. For a number given twice, the first device stays and the second
    // is a problem.
    struct Case {
        const char* text;
        std::vector<std::string> entries;
        size_t problems;
    } cases[] = {
        {"3=/dev/ttyUSB0,4=/dev/pts/7", {"3=/dev/ttyUSB0", "4=/dev/pts/7"}, 0},
        {" 10 = /dev/ttyACM0 ,\n# a comment\n2=/dev/serial/by-id/usb-x # the cable\n\n",
         {"2=/dev/serial/by-id/usb-x", "10=/dev/ttyACM0"},
         0},
        {"0=/dev/a,256=/dev/b,x=/dev/c,-1=/dev/d,5=relative,6,7=,=/dev/e,255=/dev/f", {"255=/dev/f"}, 8},
        {"3=/dev/a,3=/dev/b", {"3=/dev/a"}, 1},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        EXPECT_EQ(Listing(ParsePortTable(c.text, &problems)), c.entries) << c.text;
        EXPECT_EQ(problems.size(), c.problems) << c.text;
    }
}

TEST(PortTableTest, TheMachinesPorts) {
    TempFolder folder;
    const std::string dev = folder / "dev", sys = folder / "sys";
    fs::create_directories(dev + "/serial/by-id");
    // ttyUSB10 stands before ttyUSB2 here to show that the result is ordered by number, not by
    // text. The last three names are no serial ports and must not appear.
    for (const char* node : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyACM1", "ttyS0", "ttyS1",
                             "ttyS2", "tty0", "ttyprintk", "ttyUSB"})
        std::ofstream(dev + "/" + node) << "";
    // Links name the devices by what they are; their order is the order of the names.
    fs::create_symlink("../../ttyUSB1", dev + "/serial/by-id/usb-FTDI_USB_Serial_B");
    fs::create_symlink("../../ttyACM0", dev + "/serial/by-id/usb-Arduino_A");
    // Its target does not exist, so it must take no port number.
    fs::create_symlink("../../ttyUSB9", dev + "/serial/by-id/usb-unplugged");
    // ttyS0 has a UART, ttyS1 none; of ttyS2 sysfs knows nothing.
    for (auto [tty, type] : {std::pair{"ttyS0", "4"}, std::pair{"ttyS1", "0"}}) {
        fs::create_directories(sys + "/class/tty/" + tty);
        std::ofstream(sys + "/class/tty/" + tty + "/type") << type << "\n";
    }
    // Linked devices come first and are not repeated under their node names, so ttyUSB1 and
    // ttyACM0 are missing from the rest. Then follow ttyUSB, ttyACM and ttyS nodes. ttyS1 is
    // dropped for its type 0, while ttyS2, without a type file, is kept.
    EXPECT_EQ(Listing(DiscoverPorts(dev, sys), dev + "/"),
              (std::vector<std::string>{"1=serial/by-id/usb-Arduino_A", "2=serial/by-id/usb-FTDI_USB_Serial_B",
                                        "3=ttyUSB0", "4=ttyUSB2", "5=ttyUSB10", "6=ttyACM1", "7=ttyS0", "8=ttyS2"}));
    // A missing device folder gives an empty table, not an exception.
    EXPECT_TRUE(DiscoverPorts(folder / "nothing", sys).entries().empty());
}

// Takes the sources away one after another: the variable wins over the file, the file over the
// devices found.
TEST(PortTableTest, WhereTheTableComesFrom) {
    TempFolder folder;
    fs::create_directories(folder / "dev");
    std::ofstream(folder / "dev/ttyACM0") << "";
    // The second line is no entry: it is reported as the one problem, and port 7 is still loaded.
    std::ofstream(folder / "ports") << "7=/dev/ttyUSB3\nbad\n";
    PortTableSources sources;
    sources.ports_file = folder / "ports";
    sources.dev_root = folder / "dev";
    sources.sys_root = folder / "sys";

    sources.variable = "3=/dev/ttyUSB0";
    LoadedPortTable loaded = LoadPortTable(sources);
    EXPECT_EQ(loaded.origin, "TARNIX_PORTS");
    EXPECT_EQ(Listing(loaded.table), std::vector<std::string>{"3=/dev/ttyUSB0"});

    sources.variable = "";  // set but empty counts as not set
    loaded = LoadPortTable(sources);
    EXPECT_EQ(loaded.origin, folder / "ports");
    EXPECT_EQ(Listing(loaded.table), std::vector<std::string>{"7=/dev/ttyUSB3"});
    EXPECT_EQ(loaded.problems.size(), 1u);

    // The named file cannot be read, so the search of dev_root takes over and its single node
    // becomes port 1.
    sources.ports_file = folder / "no-such-file";
    loaded = LoadPortTable(sources);
    EXPECT_EQ(loaded.origin, "devices");
    EXPECT_EQ(Listing(loaded.table), std::vector<std::string>{"1=" + (folder / "dev/ttyACM0")});
}

// A ports file that is no file is not read: a FIFO would hold the read until a writer came,
// and a device such as /dev/zero would be read until memory ran out.
TEST(PortTableTest, APortsFileThatIsNoFileIsNotRead) {
    TempFolder folder;
    fs::create_directories(folder / "dev");
    std::ofstream(folder / "dev/ttyACM0") << "";
    fs::create_directories(folder / "a folder");
    fs::create_symlink("/dev/null", folder / "a device");
    ASSERT_EQ(mkfifo((folder / "a FIFO").c_str(), 0600), 0);
    {
        std::ofstream long_file(folder / "too long");
        for (int i = 0; i < 40000; ++i) long_file << "3=/dev/ttyUSB0 # a comment to make the file long\n";
    }
    const struct {
        const char* name;
        const char* problem;
    } cases[] = {
        {"a folder", "the whole file: it is a directory, not a regular file"},
        {"a device", "the whole file: it is a device, not a regular file"},
        {"too long", "the whole file: it is longer than 1048576 bytes"},
        {"a FIFO", "the whole file: it is a FIFO, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortTableSources sources;
        sources.ports_file = folder / c.name;
        sources.dev_root = folder / "dev";
        sources.sys_root = folder / "sys";
        auto load = std::async(std::launch::async, [&] { return LoadPortTable(sources); });
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waits for a writer";
            close(open(sources.ports_file.c_str(), O_WRONLY | O_NONBLOCK));  // ends the read
        }
        const LoadedPortTable loaded = load.get();
        EXPECT_EQ(loaded.origin, sources.ports_file);
        EXPECT_TRUE(loaded.table.entries().empty());
        EXPECT_EQ(loaded.problems, std::vector<std::string>{c.problem});
    }
}

TEST(PortTableTest, NumbersOfDevicesAndNames) {
    TempFolder folder;
    std::ofstream(folder / "ttyUSB0") << "";
    fs::create_symlink(folder / "ttyUSB0", folder / "cable");
    const PortTable table({{2, folder / "cable"}, {5, "/dev/pts/77"}});
    EXPECT_EQ(table.NumberOf(folder / "cable"), 2);
    EXPECT_EQ(table.NumberOf(folder / "ttyUSB0"), 2);  // the same node by another path
    EXPECT_EQ(table.NumberOf("/dev/pts/77"), 5);
    // 0 stands for "no port", which works because valid numbers start at 1.
    EXPECT_EQ(table.NumberOf(folder / "elsewhere"), 0);
    ASSERT_TRUE(table.DeviceOf(5));
    EXPECT_EQ(*table.DeviceOf(5), "/dev/pts/77");
    EXPECT_FALSE(table.DeviceOf(3));

    struct Name {
        const char* name;
        int port;
    } names[] = {{"COM3", 3}, {"com3:", 3}, {"\\\\.\\COM12", 12}, {"COM12", 12}, {"\\\\.\\COM3:", 0}, {"COM0", 0},
                 {"COM", 0},  {"COM03", 0}, {"COM3x", 0},         {"LPT1", 0},   {"COM1234", 0},      {"", 0}};
    for (const Name& n : names) EXPECT_EQ(PortOfDeviceName(n.name), n.port) << n.name;
}

// A table is kept while its stamp stays: the stamp changes with the ports file and with a
// link of the table led elsewhere, and while times are fresh it matches nothing; the nodes
// noted find a device by the node its path leads to. (Files stand in for the devices, so
// that every folder is the test's own.)
TEST(PortTableTest, TheStampOfATableAndTheNodesItLeadsTo) {
    TempFolder folder;
    const std::string ports = folder / "ports", links = folder / "links", nodes = folder / "nodes";
    fs::create_directories(links);
    fs::create_directories(nodes);
    std::ofstream(nodes + "/first") << "";
    std::ofstream(nodes + "/second") << "";
    fs::create_symlink(nodes + "/first", links + "/com1");
    std::ofstream(ports) << "1=" << links << "/com1\n";
    PortTableSources sources;
    sources.ports_file = ports;
    sources.dev_root = folder / "dev";
    LoadedPortTable loaded = LoadPortTable(sources);
    NoteFolders(loaded);
    NoteNodes(loaded);
    ASSERT_EQ(loaded.table.entries().size(), 1u);
    EXPECT_EQ(NumberOfDevice(loaded, links + "/com1"), 1);
    EXPECT_EQ(NumberOfDevice(loaded, nodes + "/first"), 1);  // the node the link leads to
    EXPECT_EQ(NumberOfDevice(loaded, nodes + "/second"), 0);
    const auto stamp = [&] { return PortTableStamp(sources) + NodesStamp(loaded); };
    EXPECT_NE(stamp(), stamp());  // times of now say nothing yet

    // Times an hour old are settled: the stamp stays.
    const auto settle = [](const std::string& path) {
        const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        utimensat(AT_FDCWD, path.c_str(), old, 0);
    };
    for (const std::string& path : {ports, links, nodes, folder.path()}) settle(path);
    const std::string kept = stamp();
    EXPECT_EQ(stamp(), kept);

    // The link led elsewhere; the ports file rewritten: each changes the stamp.
    fs::remove(links + "/com1");
    fs::create_symlink(nodes + "/second", links + "/com1");
    settle(links);
    EXPECT_NE(stamp(), kept);
    for (const std::string& path : {ports, links, nodes, folder.path()}) settle(path);
    const std::string relinked = stamp();
    std::ofstream(ports) << "1=" << links << "/com1\n";
    settle(ports);
    EXPECT_NE(stamp(), relinked);
}

// A watch tells each change that would change a table: the file written, made where there
// was none, or replaced; a folder's entry made, removed or led elsewhere. A write to a device
// of a watched folder is no change, and a child made by fork shares the watch harmlessly.
TEST(PortTableTest, AWatchOfTheSourcesOfATable) {
    TempFolder folder;
    const std::string ports = folder / "config/tarnix/ports", dev = folder / "dev";
    fs::create_directories(dev);
    fs::create_directories(folder / "config");
    ChangeWatch watch;
    const auto armed = [&] { return watch.Arm({ports, dev}) && watch.Unchanged(); };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"the file's folder made", [&] { fs::create_directories(folder / "config/tarnix"); }},
        {"the file made", [&] { std::ofstream(ports) << "1=/dev/ttyS0\n"; }},
        {"the file written", [&] { std::ofstream(ports, std::ios::app) << "2=/dev/ttyS1\n"; }},
        {"the file replaced",
         [&] {
             std::ofstream(ports + ".new") << "1=/dev/ttyS2\n";
             fs::rename(ports + ".new", ports);
         }},
        {"the file made unreadable", [&] { fs::permissions(ports, fs::perms::none); }},
        {"an entry of the folder made", [&] { fs::create_symlink("/dev/null", dev + "/ttyUSB0"); }},
        {"an entry led elsewhere",
         [&] {
             fs::create_symlink("/dev/zero", dev + "/next");
             fs::rename(dev + "/next", dev + "/ttyUSB0");
         }},
        {"an entry removed", [&] { fs::remove(dev + "/ttyUSB0"); }},
    };
    for (const auto& [what, change] : changes) {
        ASSERT_TRUE(armed()) << what;
        EXPECT_TRUE(watch.Unchanged()) << what;
        change();
        EXPECT_FALSE(watch.Unchanged()) << what;
    }

    ASSERT_TRUE(watch.Arm({"/dev", dev}));
    std::ofstream("/dev/null") << "bytes";
    EXPECT_TRUE(watch.Unchanged());
    const pid_t child = fork();
    if (child == 0) {
        ChangeWatch& inherited = watch;
        const bool ok = inherited.Unchanged() && inherited.Arm({dev}) && inherited.Unchanged();
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(watch.Unchanged());  // the child's new watch took nothing from this one
    std::ofstream(dev + "/ttyACM0") << "";
    EXPECT_FALSE(watch.Unchanged());
}

}  // namespace
}  // namespace tarnix::platform
