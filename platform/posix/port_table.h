// Port numbers on Linux: COM n is the n-th device of a port table, so that the logic and
// the user keep speaking of port numbers.
#pragma once
#include <sys/types.h>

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
// Whether the device number is a console's: a virtual one, /dev/console, or one that
// <sys>/class/tty/console/active names (read again only when that file changes).
bool IsConsole(dev_t device, const std::string& sys_root);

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
    // Each entry's device node (st_dev, st_ino) as found, (0, 0) for none; and the folders
    // of the entries and of the nodes they lead to, whose times change when one of them
    // comes, goes or leads elsewhere. Empty until noted (below).
    std::vector<std::pair<dev_t, ino_t>> nodes;
    std::vector<std::string> folders;
};

// A ports file that is not a regular file (a FIFO, a device, a folder), or is longer than
// 1 MiB, is not read: it gives an empty table and a problem that says why.
LoadedPortTable LoadPortTable(const PortTableSources& sources);
// The folders, then the nodes, of a loaded table's entries: take NodesStamp between the two,
// so that a change while the nodes are read shows.
void NoteFolders(LoadedPortTable& loaded);
void NoteNodes(LoadedPortTable& loaded);

// What the table of these sources depends on, as one text: the variable, the ports file's
// identity and times, the times of <dev> and <dev>/serial/by-id (a device plugged in or out
// changes them) and the process's session (whose terminal is left out). The same stamp
// gives the same table; times of the last two seconds make a stamp that matches no other.
std::string PortTableStamp(const PortTableSources& sources);
// The identity and times of one file or folder, as PortTableStamp takes them.
std::string PathStamp(const std::string& path);
// The times of the loaded table's folders: while they and PortTableStamp stay, so do its nodes.
std::string NodesStamp(const LoadedPortTable& loaded);

// The number of `device` in a loaded table: its path, or the node it leads to (one stat)
// among the nodes noted, which must be current; without them every entry is looked at. 0
// when it has none.
int NumberOfDevice(const LoadedPortTable& loaded, const std::string& device);

}  // namespace tarnix::platform
