#include "platform/posix/port_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "platform/posix/paths.h"
#include "platform/posix/sysfs_attribute.h"
#include "platform/posix/unique_fd.h"

namespace tarnix::platform {
namespace {

std::string Trim(const std::string& text) {
    // The carriage return is in the set so that text with CRLF line ends parses like text with
    // plain ones.
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// Digits only, within 1..kLastTablePort; 0 otherwise.
int PortNumber(const std::string& text) {
    // At most three digits reach std::stoi, so it cannot overflow: "007" gives 7, while "0007" is
    // refused by its length.
    if (text.empty() || text.size() > 3) return 0;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    const int number = std::stoi(text);
    return number >= 1 && number <= kLastTablePort ? number : 0;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened looks like an empty one, so a machine without serial/by-id
    // simply goes on to the plain nodes.
    if (!dir) return names;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

// The pieces of a text between separators, empty ones too. The tool links this file: string
// streams would bring the standard library's locales into every start of it.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    for (std::size_t begin = 0;;) {
        const std::size_t end = text.find(separator, begin);
        pieces.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return pieces;
        begin = end + 1;
    }
}

// The words of a text, between blanks and line ends.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    const char* const blanks = " \t\n\v\f\r";
    for (std::size_t begin = text.find_first_not_of(blanks); begin != std::string::npos;) {
        const std::size_t end = text.find_first_of(blanks, begin);
        words.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        begin = end == std::string::npos ? end : text.find_first_not_of(blanks, end);
    }
    return words;
}

}  // namespace

// Compares the text before the trailing digits first, then the digits as a number: "ttyUSB9"
// splits into ("ttyUSB", 9) and "ttyUSB10" into ("ttyUSB", 10). A name without trailing digits
// gets -1 and sorts before the same text with 0. More than nine digits count as LLONG_MAX, which
// keeps std::stoll within its range.
bool NaturalLess(const std::string& a, const std::string& b) {
    auto split = [](const std::string& s) {
        size_t digits = s.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
        const std::string tail = s.substr(digits);
        return std::make_pair(s.substr(0, digits), tail.size() > 9 ? LLONG_MAX : tail.empty() ? -1 : std::stoll(tail));
    };
    return split(a) < split(b);
}

bool HasUart(const std::string& sys_root, const std::string& name) {
    const std::string type = ReadAttribute(sys_root + "/class/tty/" + name + "/type").value_or("");
    long value = 0;
    errno = 0;
    if (std::sscanf(type.c_str(), "%ld", &value) != 1 || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return true;
    return value != 0;
}

namespace {

// The device numbers of the consoles sysfs names as active ("tty0 ttyS0").
std::vector<dev_t> ActiveConsoles(const std::string& sys_root) {
    std::vector<dev_t> consoles;
    for (const std::string& name : Words(ReadAttribute(sys_root + "/class/tty/console/active").value_or(""))) {
        const std::string numbers = ReadAttribute(sys_root + "/class/tty/" + name + "/dev").value_or("");
        unsigned int major_number = 0, minor_number = 0;
        char colon = 0;
        if (std::sscanf(numbers.c_str(), "%u %c%u", &major_number, &colon, &minor_number) == 3 && colon == ':')
            consoles.push_back(makedev(major_number, minor_number));
    }
    return consoles;
}

// tty0 to tty63 (the virtual consoles), /dev/console, or an active console.
bool IsConsoleOf(dev_t device, const std::vector<dev_t>& active) {
    if (major(device) == 4 && minor(device) < 64) return true;
    if (major(device) == 5 && minor(device) == 1) return true;
    return std::find(active.begin(), active.end(), device) != active.end();
}

// The terminal of this process's session, if it has one. /dev/tty opened gives /dev/tty's own
// numbers, so the kernel's tty_nr is asked (the seventh field of /proc/self/stat).
bool IsControllingTerminal(dev_t device) {
    if (major(device) == 5 && minor(device) == 0) return true;  // /dev/tty itself
    const std::string text = ReadAttribute("/proc/self/stat").value_or("");
    const size_t name_end = text.rfind(')');  // the program's name may hold blanks and parentheses
    if (name_end == std::string::npos) return false;
    long long parent = 0, group = 0, session = 0, terminal = 0;
    if (std::sscanf(text.c_str() + name_end + 1, " %*s %lld %lld %lld %lld", &parent, &group, &session, &terminal) !=
            4 ||
        terminal == 0)
        return false;
    const auto number = static_cast<unsigned long long>(terminal);
    const unsigned int terminal_major = (number >> 8) & 0xfff;
    const unsigned int terminal_minor = (number & 0xff) | ((number >> 12) & 0xfff00);
    return major(device) == terminal_major && minor(device) == terminal_minor;
}

}  // namespace

bool IsConsole(dev_t device, const std::string& sys_root) {
    if (IsConsoleOf(device, {})) return true;
    // A pty has no console driver, so the kernel's own sysfs never names one among the
    // consoles; a tree given in its place (TARNIX_SYSFS) is read as it stands.
    constexpr unsigned int kFirstPtySlave = 136, kLastPtySlave = 143;
    if (sys_root == "/sys" && major(device) >= kFirstPtySlave && major(device) <= kLastPtySlave) return false;
    // The active consoles are read again only when their file is another or has changed.
    struct Known {
        std::string root;
        std::string stamp;
        std::vector<dev_t> consoles;
    };
    static std::mutex mutex;
    static std::vector<Known> known;
    struct stat info {};
    const std::string active = sys_root + "/class/tty/console/active";
    const std::string stamp = stat(active.c_str(), &info) != 0
                                  ? std::string("absent")
                                  : std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
                                        std::to_string(info.st_mtim.tv_sec) + "." +
                                        std::to_string(info.st_mtim.tv_nsec);
    std::lock_guard<std::mutex> lock(mutex);
    auto found = std::find_if(known.begin(), known.end(), [&](const Known& k) { return k.root == sys_root; });
    if (found == known.end()) found = known.insert(known.end(), Known{sys_root, {}, {}});
    if (found->stamp != stamp || stamp == "absent") {
        found->consoles = ActiveConsoles(sys_root);
        found->stamp = stamp;
    }
    return IsConsoleOf(device, found->consoles);
}

bool IsTerminalLeftAlone(const std::string& device, const std::string& sys_root) {
    struct stat info {};
    return stat(device.c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
           (IsControllingTerminal(info.st_rdev) || IsConsoleOf(info.st_rdev, ActiveConsoles(sys_root)));
}

std::string NotASerialPort(const std::string& device, const std::string& sys_root) {
    struct stat info {};
    if (stat(device.c_str(), &info) != 0) return {};  // the open tells why
    if (S_ISDIR(info.st_mode)) return "a directory";
    if (S_ISREG(info.st_mode)) return "a regular file";
    if (S_ISFIFO(info.st_mode)) return "a FIFO";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    if (S_ISBLK(info.st_mode)) return "a block device";
    if (!S_ISCHR(info.st_mode)) return "not a device";
    if (IsControllingTerminal(info.st_rdev)) return "the controlling terminal";
    if (IsConsoleOf(info.st_rdev, ActiveConsoles(sys_root))) return "a console";
    return {};
}

// The pointer leads into entries_ and holds only as long as the table lives and is not assigned
// to.
const std::string* PortTable::DeviceOf(int number) const {
    for (const PortEntry& entry : entries_)
        if (entry.number == number) return &entry.device;
    return nullptr;
}

int PortTable::NumberOf(const std::string& device) const {
    // The exact path is tried before any stat, so an unplugged device still finds its number under
    // the name the table uses.
    for (const PortEntry& entry : entries_)
        if (entry.device == device) return entry.number;
    struct stat wanted {};
    if (stat(device.c_str(), &wanted) != 0) return 0;
    for (const PortEntry& entry : entries_) {
        struct stat info {};
        // Both fields are needed, since an inode number is unique only within its file system.
        if (stat(entry.device.c_str(), &info) == 0 && info.st_dev == wanted.st_dev && info.st_ino == wanted.st_ino)
            return entry.number;
    }
    return 0;
}

PortTable ParsePortTable(const std::string& text, std::vector<std::string>* problems) {
    std::map<int, std::string> ports;
    for (std::string line : Split(text, '\n')) {
        line = line.substr(0, line.find('#'));
        for (std::string item : Split(line, ',')) {
            item = Trim(item);
            if (item.empty()) continue;
            const size_t equals = item.find('=');
            const int number = equals == std::string::npos ? 0 : PortNumber(Trim(item.substr(0, equals)));
            const std::string device = equals == std::string::npos ? "" : Trim(item.substr(equals + 1));
            if (number == 0 || device.empty() || device[0] != '/') {
                problems->push_back("\"" + item + "\": not N=/path with N from 1 to " + std::to_string(kLastTablePort));
            } else if (!ports.emplace(number, device).second) {
                problems->push_back("\"" + item + "\": port " + std::to_string(number) + " is given twice");
            }
        }
    }
    std::vector<PortEntry> entries;
    for (const auto& [number, device] : ports) entries.push_back({number, device});
    return PortTable(std::move(entries));
}

PortTable DiscoverPorts(const std::string& dev_root, const std::string& sys_root) {
    std::vector<std::string> devices;
    std::vector<std::string> linked;  // the nodes the links lead to
    const std::string by_id = dev_root + "/serial/by-id";
    std::vector<std::string> links = Names(by_id);
    // readdir returns names in no fixed order, and the position in this list becomes the port
    // number.
    std::sort(links.begin(), links.end());
    for (const std::string& name : links) {
        const std::string path = by_id + "/" + name;
        const std::string target = Resolved(path);
        if (target.empty()) continue;  // a link left behind by an unplugged device
        if (IsTerminalLeftAlone(target, sys_root)) continue;
        // The link's path goes into the table, not its target, so the entry follows the device
        // when it comes back under another node name.
        devices.push_back(path);
        linked.push_back(target);
    }
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        std::vector<std::string> nodes;
        // A digit must follow the prefix: "ttyS0" passes for "ttyS", but "ttySAC0" does not.
        for (const std::string& name : Names(dev_root))
            if (name.rfind(prefix, 0) == 0 && name.size() > std::string(prefix).size() &&
                std::isdigit(static_cast<unsigned char>(name[std::string(prefix).size()])))
                nodes.push_back(name);
        std::sort(nodes.begin(), nodes.end(), NaturalLess);
        for (const std::string& name : nodes) {
            const std::string path = dev_root + "/" + name;
            if (!Exists(path)) continue;
            if (std::find(linked.begin(), linked.end(), Resolved(path)) != linked.end()) continue;
            // Only ttyS nodes are asked for a UART, because they can exist without hardware behind
            // them; USB nodes appear with their device.
            if (std::string(prefix) == "ttyS" && !HasUart(sys_root, name)) continue;
            if (IsTerminalLeftAlone(path, sys_root)) continue;
            devices.push_back(path);
        }
    }
    std::vector<PortEntry> entries;
    // Devices beyond the 255th are dropped, which keeps numbers in the range ParsePortTable
    // accepts.
    for (size_t i = 0; i < devices.size() && i < static_cast<size_t>(kLastTablePort); ++i)
        entries.push_back({static_cast<int>(i) + 1, devices[i]});
    return PortTable(std::move(entries));
}

namespace {

// The identity and times of a file or folder, or "-" when there is none. A file system keeps
// times in coarse steps: a change within the same step as the one before leaves the times as
// they were. So times of the last two seconds say nothing yet: such a stamp matches no other.
std::string Stamp(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return "-";
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // A folder's entries and a file's bytes change its modification time.
    if (now.tv_sec - info.st_mtim.tv_sec < 2) {
        static std::atomic<unsigned long> unsettled{0};
        return "unsettled " + std::to_string(++unsettled);
    }
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + ":" +
           std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
}

// 255 entries of the longest paths fit well within it.
constexpr std::size_t kMaxPortsFileBytes = 1 << 20;

std::string KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISCHR(mode)) return "a device";
    return "not a file";
}

// The ports file's text; nothing when it cannot be opened. Only a regular file of a sane size
// is read: a FIFO in its place would hold the read until a writer came, and a device such as
// /dev/zero never ends. What is refused reads as empty, and *problem says why.
std::optional<std::string> ReadPortsFile(const std::string& path, std::string* problem) {
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) {
        *problem = "the whole file: it is " + KindOfFile(info.st_mode) + ", not a regular file";
        return std::string();
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxPortsFileBytes) {
            *problem = "the whole file: it is longer than " + std::to_string(kMaxPortsFileBytes) + " bytes";
            return std::string();
        }
    }
}

}  // namespace

void NoteFolders(LoadedPortTable& loaded) {
    loaded.folders.clear();
    for (const PortEntry& entry : loaded.table.entries())
        for (const std::string& path : {entry.device, Resolved(entry.device)})
            if (!path.empty() &&
                std::find(loaded.folders.begin(), loaded.folders.end(), FolderOf(path)) == loaded.folders.end())
                loaded.folders.push_back(FolderOf(path));
}

void NoteNodes(LoadedPortTable& loaded) {
    loaded.nodes.clear();
    for (const PortEntry& entry : loaded.table.entries()) {
        struct stat info {};
        if (stat(entry.device.c_str(), &info) == 0)
            loaded.nodes.emplace_back(info.st_dev, info.st_ino);
        else
            loaded.nodes.emplace_back(0, 0);
    }
}

std::string PathStamp(const std::string& path) { return Stamp(path); }

std::string PortTableStamp(const PortTableSources& sources) {
    if (sources.variable && *sources.variable) return std::string("variable\n") + sources.variable;
    // A ports file that cannot be read leaves the table to the machine's ports: both count.
    const std::string stamp =
        "file\n" + sources.ports_file + "\n" + (sources.ports_file.empty() ? "-" : Stamp(sources.ports_file));
    return stamp + "\ndevices\n" + sources.dev_root + "\n" + Stamp(sources.dev_root) + "\n" +
           Stamp(sources.dev_root + "/serial/by-id") + "\n" + sources.sys_root + "\n" + std::to_string(getsid(0));
}

std::string NodesStamp(const LoadedPortTable& loaded) {
    std::string stamp;
    for (const std::string& folder : loaded.folders) stamp += Stamp(folder) + "\n";
    return stamp;
}

int NumberOfDevice(const LoadedPortTable& loaded, const std::string& device) {
    const std::vector<PortEntry>& entries = loaded.table.entries();
    for (const PortEntry& entry : entries)
        if (entry.device == device) return entry.number;
    if (entries.empty()) return 0;
    if (loaded.nodes.size() != entries.size()) return loaded.table.NumberOf(device);
    struct stat wanted {};
    if (stat(device.c_str(), &wanted) != 0) return 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (loaded.nodes[i] == std::make_pair(wanted.st_dev, wanted.st_ino)) return entries[i].number;
    return 0;
}

LoadedPortTable LoadPortTable(const PortTableSources& sources) {
    LoadedPortTable loaded;
    if (sources.variable && *sources.variable) {
        loaded.table = ParsePortTable(sources.variable, &loaded.problems);
        loaded.origin = "TARNIX_PORTS";
        return loaded;
    }
    if (!sources.ports_file.empty()) {
        std::string problem;
        if (const std::optional<std::string> text = ReadPortsFile(sources.ports_file, &problem)) {
            loaded.table = ParsePortTable(*text, &loaded.problems);
            if (!problem.empty()) loaded.problems.push_back(problem);
            loaded.origin = sources.ports_file;
            return loaded;
        }
    }
    loaded.table = DiscoverPorts(sources.dev_root, sources.sys_root);
    loaded.origin = "devices";
    return loaded;
}

}  // namespace tarnix::platform
