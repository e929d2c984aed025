// Port numbers on Linux: COM n is the n-th device of a port table, so that the logic and
// the user keep speaking of port numbers.
#pragma once
#include <string>
#include <vector>

namespace tarnix::platform {

struct PortEntry {
    int number = 0;      // 1 and up
    std::string device;  // a path: a device node, or a link to one
};

inline constexpr int kLastTablePort = 255;

class PortTable {
public:
    PortTable() = default;
    explicit PortTable(std::vector<PortEntry> entries) : entries_(std::move(entries)) {}

    // In the order of their numbers.
    const std::vector<PortEntry>& entries() const { return entries_; }
    // The device of port n, or null.
    const std::string* DeviceOf(int number) const;
    // The number of the entry whose device is `device` itself or the same device node
    // (through links); 0 when there is none.
    int NumberOf(const std::string& device) const;

private:
    std::vector<PortEntry> entries_;
};

// "3=/dev/ttyUSB0,4=/dev/pts/7": entries separated by commas or line ends, blanks around
// them ignored, '#' starting a comment to the end of its line. Numbers run from 1 to 255 and
// devices are absolute paths; an entry that breaks this, or repeats a number, is left out
// and described in *problems.
PortTable ParsePortTable(const std::string& text, std::vector<std::string>* problems);

// The machine's ports: the links of <dev>/serial/by-id in name order (stable across
// replugging), then the ttyUSB*, ttyACM* and ttyS* nodes of <dev> that no link leads to,
// numbered from 1. A ttyS node counts when <sys>/class/tty/<name>/type names a UART, or
// when sysfs cannot tell. Consoles are left out.
PortTable DiscoverPorts(const std::string& dev_root, const std::string& sys_root);

// ttyUSB10 after ttyUSB9: the number at the end compared as a number.
bool NaturalLess(const std::string& a, const std::string& b);

// A ttyS node is only a port when a UART stands behind it; sysfs says so with a type other
// than 0 in <sys>/class/tty/<name>/type. Where sysfs cannot tell, the node counts.
bool HasUart(const std::string& sys_root, const std::string& name);
// Why a device is not taken as a serial port, in a few words ("a directory", "a console",
// "the controlling terminal"); empty when it may be one. What is a terminal at all shows only
// once it is open. Consoles are the virtual ones, /dev/console and those that
// <sys>/class/tty/console/active names (a serial console among them).
std::string NotASerialPort(const std::string& device, const std::string& sys_root);
// A console or the controlling terminal: never probed, and left out of the machine's ports.
bool IsTerminalLeftAlone(const std::string& device, const std::string& sys_root);

// Where the table comes from, in order: TARNIX_PORTS when it is set and not empty, then
// the settings folder's `ports` file, then the machine's ports.
struct PortTableSources {
    const char* variable = nullptr;  // the value of TARNIX_PORTS, or null
    std::string ports_file;          // <settings folder>/ports
    std::string dev_root = "/dev";
    std::string sys_root = "/sys";
};

struct LoadedPortTable {
    PortTable table;
    std::string origin;                 // "TARNIX_PORTS", the file's path, or "devices"
    std::vector<std::string> problems;  // entries left out, as ParsePortTable says
};

// A ports file that is not a regular file (a FIFO, a device, a folder), or is longer than
// 1 MiB, is not read: it gives an empty table and a problem that says why.
LoadedPortTable LoadPortTable(const PortTableSources& sources);

}  // namespace tarnix::platform
