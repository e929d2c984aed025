/*
 * Walks class/tty under the given sysfs root, turns the entries that pass Describe into
 * SerialDeviceInfo records and sorts them by name. Describe resolves an entry's device link to a
 * real folder, and the driver, the USB identity and the latency timer are looked up from that
 * folder or from the tty's name. The USB part climbs the resolved path until a folder carries both
 * ids. An attribute that cannot be read leaves an empty text or -1, and the entry stays in the
 * list.
 */
#include "platform/posix/serial_enumeration.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/posix/paths.h"
#include "platform/posix/port_table.h"
#include "platform/posix/sysfs_attribute.h"
#include "platform/posix/sysfs_latency.h"

namespace tarnix::platform {
namespace {

// A name in a folder (see paths.h for why paths are plain texts).
std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// lstat looks at the link itself, where stat would follow it and report on the target; a missing
// path gives false.
bool IsLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The first line of a sysfs attribute, without its line end; empty when it cannot be read.
std::string Attribute(const std::string& file) {
    std::string line = ReadAttribute(file).value_or("");
    // Without a line end find gives npos, the largest size, so min keeps the whole length;
    // "0403\n" is cut to 4 characters.
    line.resize(std::min(line.size(), line.find('\n')));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// One to four hexadecimal digits, as the kernel writes a USB id; -1 for anything else.
int32_t HexId(const std::string& text) {
    // Four digits reach 65535 at most, so no id can be mistaken for -1; "0403" gives 1027.
    if (text.empty() || text.size() > 4) return -1;
    // strtol alone would also take a sign, leading blanks or a 0x prefix, so each character is
    // checked first.
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 16));
}

std::string LinkName(const std::string& link) {
    char target[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    // readlink adds no terminator and cuts a long target silently, so a full buffer counts as a
    // cut one.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) return std::string();
    return BaseName(std::string(target, static_cast<std::size_t>(length)));
}

// The USB device the tty hangs below: the nearest ancestor with idVendor and idProduct.
// `interface` is the folder just below it on the way, the USB interface.
std::optional<std::string> UsbAncestor(const std::string& device, const std::string& root, std::string* interface) {
    std::string child;
    // From .../1-1.2/1-1.2:1.0/ttyUSB0 the climb passes two folders and stops at 1-1.2, with
    // 1-1.2:1.0 as the interface. When the starting folder itself matches, the interface stays
    // empty.
    for (std::string folder = device; folder != "/" && folder != root; folder = FolderOf(folder)) {
        if (Exists(Join(folder, "idVendor")) && Exists(Join(folder, "idProduct"))) {
            *interface = child;
            return folder;
        }
        child = folder;
    }
    return std::nullopt;
}

void AddUsbIdentity(SerialDeviceInfo& info, const std::string& device, const std::string& root) {
    std::string interface;
    const std::optional<std::string> usb = UsbAncestor(device, root, &interface);
    if (!usb) return;
    info.usb = true;
    info.vid = HexId(Attribute(Join(*usb, "idVendor")));
    info.pid = HexId(Attribute(Join(*usb, "idProduct")));
    info.serial_number = Attribute(Join(*usb, "serial"));
    info.manufacturer = Attribute(Join(*usb, "manufacturer"));
    info.product = Attribute(Join(*usb, "product"));
    // The folder below the USB device is an interface only if it has a bInterfaceNumber; otherwise
    // the location falls back to the USB device's own name.
    const bool is_interface = !interface.empty() && Exists(Join(interface, "bInterfaceNumber"));
    if (is_interface) info.interface = Attribute(Join(interface, "interface"));
    info.location = BaseName(is_interface ? interface : *usb);
}

std::string Description(const SerialDeviceInfo& info) {
    if (!info.product.empty())
        return info.interface.empty() || info.interface == info.product ? info.product
                                                                        : info.product + " - " + info.interface;
    if (!info.manufacturer.empty()) return info.manufacturer;
    return info.name;
}

std::optional<SerialDeviceInfo> Describe(const std::string& sys_root, const std::string& folder,
                                         const std::string& name) {
    const std::string link = Join(Join(folder, name), "device");
    if (!IsLink(link)) return std::nullopt;
    const std::string device = Resolved(link);
    if (device.empty()) return std::nullopt;  // a link left behind by a device that is going
    SerialDeviceInfo info;
    info.name = name;
    // rfind from position 0 is a prefix test, so only ttyS names are asked for a UART.
    if (info.name.rfind("ttyS", 0) == 0 && !HasUart(sys_root, info.name)) return std::nullopt;
    info.device = "/dev/" + info.name;
    info.driver = LinkName(Join(device, "driver"));
    // The device path has its links resolved, so the root must be resolved too, or the climb would
    // not recognise it and would go on to "/".
    const std::string root = Resolved(sys_root);
    AddUsbIdentity(info, device, root.empty() ? sys_root : root);
    // Find does not use the port lookup, so an empty one is enough here.
    const SysfsLatency latency([](int) { return std::string(); }, sys_root);
    if (const std::optional<LatencyTimer> timer = latency.Find(info.device)) {
        // ReadValue lets through 0 to 255 only, so the cast keeps the value and -1 still means no
        // timer.
        info.latency = static_cast<int32_t>(timer->value);
        info.latency_writable = timer->writable;
    }
    info.description = Description(info);
    return info;
}

}  // namespace

std::vector<SerialDeviceInfo> ListSerialDevices(const std::string& sys_root) {
    std::vector<SerialDeviceInfo> devices;
    const std::string folder = sys_root + "/class/tty";
    // The pointer closes the folder on each way out; a folder that cannot be opened gives an empty
    // list.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return devices;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (std::optional<SerialDeviceInfo> info = Describe(sys_root, folder, name))
            devices.push_back(std::move(*info));
    }
    // readdir promises no order.
    std::sort(devices.begin(), devices.end(),
              [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) { return NaturalLess(a.name, b.name); });
    return devices;
}

}  // namespace tarnix::platform
