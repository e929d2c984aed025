// tarnix ports and tarnix probe end to end: the built tool on socat pairs with peer
// processes, each command line with ports of its own, all run at once.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

#include "support/ptys.h"

namespace tarnix::testing_ptys {
namespace {

namespace fs = std::filesystem;

// The folder as $D, blanks between columns as one, none at the start of a line.
std::string Plain(std::string text, const std::string& folder) {
    // Folder names differ from run to run, so expected texts can only name $D. The folder must not
    // be empty: find would match an empty string forever.
    for (size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "$D");
    // Has to come before the next step, which takes just one blank from a line's start. "   1
    // $D/com1" becomes " 1 $D/com1" here and "1 $D/com1" there.
    text = std::regex_replace(text, std::regex(" {2,}"), " ");
    // The group puts back the newline that the match consumed, so lines stay apart.
    return std::regex_replace(text, std::regex("(^|\\n) "), "$1");
}

// One port of a case, reached as comN in the case's folder. Number 0 gets a device but no entry in
// the port table, which is how a case probes a device outside it. lines adds the device to
// TARNIX_CABLE_PTYS, and the findings expected for such ports have CTS and DSR on.
struct Port {
    int number;
    const char* peer;  // echo, silent, modem; "held": an echo another program holds; null: no device
    bool lines = false;
};

// One command line and the whole of what it must give: exit code and stdout exactly, stderr by a
// part. A case with converter set needs a port 1 with a peer, since ttyUSB0 is a link to com1.
struct CliCase {
    const char* name;
    std::vector<Port> ports;
    std::vector<std::string> args;  // $D/... is a path in the case's folder
    int exit_code;
    std::string out;         // all of stdout, as Plain gives it
    std::string err;         // a part of stderr; "" when it must be empty
    bool converter = false;  // port 1 is ttyUSB0 of an FTDI converter on a sysfs tree of the case's own
};

// What one command line needs while it runs. Members go in reverse order of declaration, so
// holders let go before their peers end, and the folder with the links goes last.
struct Running {
    TempFolder folder;
    std::vector<std::unique_ptr<PeerPty>> peers;
    std::vector<std::unique_ptr<Holder>> holders;
    std::vector<std::string> env;
    std::vector<std::string> args;
    Ran ran;
};

// The order counts: runs are matched to cases by index, and the end of CommandLines reads the
// timer of the case at index 2, so a case put in before that one shifts it. Exit codes follow one
// pattern throughout: 0 when the cable was found, 1 when it was not, 2 when the command line
// itself is wrong.
const CliCase kCases[] = {
    {"every reason",
     {{1, "echo", true}, {2, "silent"}, {3, "modem"}, {4, "echo"}, {5, "held"}, {6, nullptr}, {7, "silent", true}},
     {"ports"},
     0,
     "port table: TARNIX_PORTS\n"
     "PORT DEVICE CLASS FINDING\n"
     "1 $D/com1 1 programming cable (echo with CTS and DSR)\n"
     "2 $D/com2 2 free, nothing attached\n"
     "3 $D/com3 3 answers like a modem\n"
     "4 $D/com4 2 echoes, but CTS/DSR off: a loop-back plug?\n"
     "5 $D/com5 3 held by another program\n"
     "6 $D/com6 3 no such device\n"
     "7 $D/com7 2 CTS and DSR on, but no echo\n"
     "cable: port 1 ($D/com1)\n",
     ""},
    {"for scripts",
     {{2, "echo", true}, {9, nullptr}},
     {"ports", "--json"},
     0,
     "{\"schema\":1,\"origin\":\"TARNIX_PORTS\",\"ports\":["
     "{\"port\":2,\"device\":\"$D/com2\",\"class\":1,\"outcome\":5,"
     "\"reason\":\"programming cable (echo with CTS and "
     "DSR)\",\"opened\":true,\"open_error\":0,\"open_errno\":0,\"open_strerror\":null,\"lines\":true,"
     "\"write_error\":0,\"received\":\"at\\r\\n\",\"vanished\":false,\"latency\":null,\"usb\":null},"
     "{\"port\":9,\"device\":\"$D/com9\",\"class\":3,\"outcome\":1,\"reason\":\"no such device\",\"opened\":false,"
     "\"open_error\":2,\"open_errno\":2,\"open_strerror\":\"No such file or "
     "directory\",\"lines\":false,\"write_error\":0,\"received\":\"\",\"vanished\":false,\"latency\":null,\"usb\":null}"
     "],"
     "\"cable\":2}\n",
     ""},
    {"no cable, and the converter's timer",
     {{1, "silent"}},
     {"ports"},
     1,
     "port table: TARNIX_PORTS\n"
     "PORT DEVICE CLASS FINDING\n"
     "1 $D/dev/ttyUSB0 2 free, nothing attached; FTDI latency timer 16 ms, lowered to 2 ms while open; "
     "USB 0403:6001 FTDI FT232R USB UART, serial A10K1ABC\n"
     "cable: on none of the ports\n",
     "",
     true},
    {"the converter for scripts",
     {{1, "silent"}},
     {"ports", "--json"},
     1,
     "{\"schema\":1,\"origin\":\"TARNIX_PORTS\",\"ports\":[{\"port\":1,\"device\":\"$D/dev/"
     "ttyUSB0\",\"class\":2,\"outcome\":2,"
     "\"reason\":\"free, nothing "
     "attached\",\"opened\":true,\"open_error\":0,\"open_errno\":0,\"open_strerror\":null,\"lines\":false,\"write_"
     "error\":0,"
     "\"received\":\"\",\"vanished\":false,\"latency\":{\"milliseconds\":16,\"writable\":true},\"usb\":{\"vid\":1027,"
     "\"pid\":24577,"
     "\"serial_number\":\"A10K1ABC\",\"manufacturer\":\"FTDI\",\"product\":\"FT232R USB UART\"}}],\"cable\":null}\n",
     "",
     true},
    {"one port, every finding",
     {{1, "echo", true}},
     {"probe", "COM1"},
     0,
     "port: 1\ndevice: $D/com1\nclass: 1, programming cable (echo with CTS and DSR)\noutcome: 5\nopened: yes\n"
     "CTS, DSR: both on\nsent: \"at\\r\\n\"\nreceived: 4 bytes \"at\\r\\n\"\nlatency: no FTDI converter\n",
     ""},
    {"a port that is held",
     {{3, "held"}},
     {"probe", "3"},
     1,
     "port: 3\ndevice: $D/com3\nclass: 3, held by another program\noutcome: 0\n"
     "opened: no, error 5: Access is denied. (errno 16: Device or resource busy)\nlatency: no FTDI converter\n",
     ""},
    {"a device outside the table",
     {{1, "silent"}, {0, "modem"}},
     {"probe", "$D/com0"},
     1,
     "port: none (not in the port table)\ndevice: $D/com0\nclass: 3, answers like a modem\noutcome: 3\nopened: yes\n"
     "CTS, DSR: not both on\nsent: \"at\\r\\n\"\nreceived: 10 bytes \"at\\r\\n\\r\\nOK\\r\\n\"\n"
     "latency: no FTDI converter\n",
     ""},
    {"a held device by its path",
     {{3, "held"}},
     {"probe", "$D/com3"},
     1,
     "port: 3\ndevice: $D/com3\nclass: 3, held by another program\noutcome: 0\n"
     "opened: no, $D/com3: Device or resource busy (error 5, errno 16)\nlatency: no FTDI converter\n",
     ""},
    {"a folder by its path",
     {},
     {"probe", "$D"},
     1,
     "port: none (not in the port table)\ndevice: $D\nclass: 3, not a serial port: a directory\noutcome: 1\n"
     "opened: no, $D: Is a directory (error 50, errno 21)\nlatency: no FTDI converter\n",
     ""},
    {"a table with nothing usable", {}, {"ports"}, 1, "", "no serial ports (port table: TARNIX_PORTS)"},
    {"not a port", {}, {"probe", "ttyUSB0"}, 2, "", "is neither a port number"},
    {"too many words", {}, {"ports", "5"}, 2, "", "too many words"},
    {"an unknown option", {}, {"probe", "--fast", "1"}, 2, "", "unknown option --fast"},
    {"what is on the line: a device that talks on its own, one that goes away during the probe",
     {{1, "talker /dev/null"}, {2, "vanish"}, {3, "modem"}},
     {"ports"},
     1,
     "port table: TARNIX_PORTS\n"
     "PORT DEVICE CLASS FINDING\n"
     "1 $D/com1 3 sends data unasked\n"
     "2 $D/com2 2 went away during the probe\n"
     "3 $D/com3 3 answers like a modem\n"
     "cable: on none of the ports\n",
     ""},
    {"a port that goes away, for scripts",
     {{2, "vanish"}},
     {"probe", "2", "--json"},
     1,
     "{\"schema\":1,\"port\":2,\"device\":\"$D/com2\",\"class\":2,\"outcome\":2,\"reason\":\"went away during the "
     "probe\",\"opened\":true,\"open_error\":0,\"open_errno\":0,\"open_strerror\":null,\"lines\":false,"
     "\"write_error\":0,\"received\":\"\",\"vanished\":true,\"latency\":null}\n",
     ""},
};

// Works in three passes: set up the ports and environment of every case, run all the tools in
// parallel, then compare. Nothing is compared before the last thread has ended, so the results
// need no lock.
TEST(CliSerialTest, CommandLines) {
    std::vector<std::unique_ptr<Running>> runs;
    for (const CliCase& c : kCases) {
        auto run = std::make_unique<Running>();
        const std::string dir = run->folder.path();
        std::string table, cables;
        for (const Port& p : c.ports) {
            const std::string link = dir + "/com" + std::to_string(p.number);
            // Entries are joined by commas, as in "2=<dir>/com2,9=<dir>/com9" for the case with
            // ports 2 and 9.
            if (p.number != 0) table += (table.empty() ? "" : ",") + std::to_string(p.number) + "=" + link;
            // Without a peer the link is never made, while the table still names it: this yields
            // "no such device".
            if (p.peer)
                run->peers.push_back(std::make_unique<PeerPty>(link, std::string(p.peer) == "held" ? "echo" : p.peer));
            // A held port is an echo peer plus a holder on the same link. The peer is made first,
            // because the holder opens the link by its path.
            if (p.peer && std::string(p.peer) == "held") run->holders.push_back(std::make_unique<Holder>(link));
            // Joined by colons, unlike the table: the first case gives "<dir>/com1:<dir>/com7".
            if (p.lines) cables += (cables.empty() ? "" : ":") + link;
        }
        if (c.converter) {
            // Port 1 reached as the converter's node, its timer and USB identity in a sysfs tree
            // of its own.
            fs::create_directories(dir + "/dev");
            // The peer stays on com1. Only the name the tool is given changes, to one that the
            // sysfs tree describes as a converter.
            fs::create_symlink(dir + "/com1", dir + "/dev/ttyUSB0");
            const std::string make_sysfs = "bash " TARNIX_SOURCE_DIR "/support/make_sysfs.sh " + dir + "/sys";
            EXPECT_EQ(std::system(make_sysfs.c_str()), 0);
            // Replaces the entry the loop made for com1, so the tool meets the device only as
            // ttyUSB0.
            table = "1=" + dir + "/dev/ttyUSB0";
            run->env.push_back("TARNIX_SYSFS=" + dir + "/sys");
        }
        // With no entries of its own a case still sets the variable, to an entry that yields no
        // port. The tool then names TARNIX_PORTS as the table's origin, as the case expects.
        run->env.push_back("TARNIX_PORTS=" + (table.empty() ? std::string("nothing=usable") : table));
        run->env.push_back("TARNIX_CABLE_PTYS=" + cables);
        // Points the tool's configuration at the case's folder, so that the settings of whoever
        // runs the tests do not change the output.
        run->env.push_back("XDG_CONFIG_HOME=" + dir);
        run->args.push_back(TARNIX_CLI);
        for (std::string arg : c.args) {
            // Only a leading $D is replaced: "$D/com0" becomes the folder plus "/com0", and "$D"
            // alone becomes the folder itself.
            if (arg.rfind("$D", 0) == 0) arg = dir + arg.substr(2);
            run->args.push_back(arg);
        }
        runs.push_back(std::move(run));
    }
    // Each probe waits its 3 seconds of quiet: all command lines at once.
    std::vector<std::thread> threads;
    // Each thread refers to its element of runs, so runs must not grow from here on. Each writes
    // only the ran of its own element.
    for (auto& run : runs) threads.emplace_back([&run] { run->ran = testing_ptys::Run(run->args, run->env); });
    for (std::thread& t : threads) t.join();

    for (size_t i = 0; i < runs.size(); ++i) {
        const CliCase& c = kCases[i];
        const Ran& ran = runs[i]->ran;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ran.status, c.exit_code);
        EXPECT_EQ(Plain(ran.out, runs[i]->folder.path()), c.out);
        // An empty err is a demand for silence on stderr, not a check left out.
        if (c.err.empty()) {
            EXPECT_EQ(ran.err, "");
        } else {
            EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
        }
    }
    // The probe leaves the converter's timer as it found it.
    std::ifstream timer(runs[2]->folder / "sys/bus/usb-serial/devices/ttyUSB0/latency_timer");
    std::string value;
    timer >> value;
    EXPECT_EQ(value, "16");
}

// A port the user may not open is no port another program holds: the finding says who may
// open it and the usual remedy. Root, whom no mode stops, gives the pty to daemon and runs
// the tool as nobody; another user takes the permission from a pty of its own.
TEST(CliSerialTest, NoPermission) {
    struct Case {
        gid_t group;
        mode_t mode;
        std::string reason;
    };
    std::vector<Case> cases;
    std::vector<std::string> as_other;
    // Root passes any file mode, so a refusal has to be staged by giving up root. Any other user
    // cannot give a file away, but is refused by a mode of 0 even as its owner.
    if (geteuid() == 0) {
        // The two cases differ in whom the mode lets in: 0600 leaves only the owner, so the
        // finding names daemon, while 0660 opens the device to group 20, so it names the group and
        // how to join it.
        cases = {{1, 0600, "no permission: only its owner daemon may open it (mode 600)"},
                 {20, 0660,
                  "no permission: the device is for the group dialout (mode 660); join it (sudo usermod -aG "
                  "dialout $USER) and log in again"}};
        // The supplementary groups have to go as well: if group 20 stayed among them, mode 0660
        // would let the tool in.
        as_other = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    } else {
        cases = {
            {getegid(), 0,
             "no permission: only its owner " + std::string(getpwuid(geteuid())->pw_name) + " may open it (mode 000)"}};
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        HeldPty pty;
        if (geteuid() == 0) ASSERT_EQ(chown(pty.device().c_str(), 1, c.group), 0);
        ASSERT_EQ(chmod(pty.device().c_str(), c.mode), 0);
        // The setpriv words come first and take the tool's command line as their arguments. For a
        // user other than root the prefix is empty and the tool runs directly.
        std::vector<std::string> probe = as_other;
        probe.insert(probe.end(), {TARNIX_CLI, "probe", pty.device()});
        const Ran text = testing_ptys::Run(probe, {"TARNIX_PORTS=1=" + pty.device()});
        EXPECT_EQ(text.status, 1) << text.err;
        // The output is searched as printed, not through Plain, so the column blanks count. The
        // newline at the end shows that the finding stops after the reason.
        EXPECT_NE(text.out.find("class:    3, " + c.reason + "\n"), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("opened:   no, " + pty.device() + ": Permission denied (error 5, errno 13)\n"),
                  std::string::npos)
            << text.out;
        std::vector<std::string> ports = as_other;
        ports.insert(ports.end(), {TARNIX_CLI, "ports", "--json"});
        const Ran json = testing_ptys::Run(ports, {"TARNIX_PORTS=1=" + pty.device()});
        EXPECT_NE(json.out.find("\"outcome\":0,\"reason\":\"" + c.reason + "\""), std::string::npos) << json.out;
        // Error 5 is also what a held port gives. errno tells them apart: 13 here, 16 in the held
        // cases above.
        EXPECT_NE(json.out.find("\"open_error\":5,\"open_errno\":13,\"open_strerror\":\"Permission denied\""),
                  std::string::npos)
            << json.out;
    }
}

TEST(CliSerialTest, Help) {
    for (const char* command : {"ports", "probe"}) {
        const Ran ran = testing_ptys::Run({TARNIX_CLI, command, "--help"});
        EXPECT_EQ(ran.status, 0) << command;
        // rfind with position 0 can match only at the start, so this checks that the output begins
        // with the usage line of that very command.
        EXPECT_EQ(ran.out.rfind(std::string("usage: tarnix ") + command, 0), 0u) << ran.out;
        EXPECT_NE(ran.out.find("Exit code 1 when the cable is"), std::string::npos) << ran.out;
    }
}

}  // namespace
}  // namespace tarnix::testing_ptys
