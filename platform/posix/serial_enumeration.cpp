/*
 * Lists the ttys that sysfs shows with a device behind them, each with its driver, USB identity
 * and latency timer. Every entry of class/tty is resolved to its real device folder, and from
 * there the parent folders are climbed to find the USB device that carries the ids and names.
 * Nothing is opened under /dev, and no state is kept between calls. Attributes that cannot be read
 * leave their fields empty or -1 rather than dropping the device.
 */
#include "platform/posix/serial_enumeration.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/posix/port_table.h"
#include "platform/posix/sysfs_attribute.h"
#include "platform/posix/sysfs_latency.h"

namespace tarnix::platform {
namespace {

namespace fs = std::filesystem;

// The first line of a sysfs attribute, without its line end; empty when it cannot be read.
std::string Attribute(const fs::path& file) {
    std::string line = ReadAttribute(file).value_or("");
    // Without a newline find gives npos, the largest size_t, so min keeps the whole line.
    line.resize(std::min(line.size(), line.find('\n')));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// One to four hexadecimal digits, as the kernel writes a USB id; -1 for anything else.
int32_t HexId(const std::string& text) {
    // Four digits at most keep the result within 0 to 65535, so -1 cannot be a real id: "0403"
    // gives 1027.
    if (text.empty() || text.size() > 4) return -1;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 16));
}

std::string LinkName(const fs::path& link) {
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    return error ? std::string() : target.filename().string();
}

// The USB device the tty hangs below: the nearest ancestor with idVendor and idProduct.
// `interface` is the folder just below it on the way, the USB interface.
std::optional<fs::path> UsbAncestor(const fs::path& device, const fs::path& root, fs::path* interface) {
    // Trails one step behind folder: for .../1-2/1-2:1.0/ttyUSB0 the climb stops at 1-2 with child
    // at 1-2:1.0. It stays empty if the starting folder itself has the ids.
    fs::path child;
    for (fs::path folder = device; folder.has_relative_path() && folder != root; folder = folder.parent_path()) {
        std::error_code error;
        if (fs::exists(folder / "idVendor", error) && fs::exists(folder / "idProduct", error)) {
            *interface = child;
            return folder;
        }
        child = folder;
    }
    return std::nullopt;
}

void AddUsbIdentity(SerialDeviceInfo& info, const fs::path& device, const fs::path& root) {
    fs::path interface;
    const std::optional<fs::path> usb = UsbAncestor(device, root, &interface);
    if (!usb) return;
    info.usb = true;
    info.vid = HexId(Attribute(*usb / "idVendor"));
    info.pid = HexId(Attribute(*usb / "idProduct"));
    info.serial_number = Attribute(*usb / "serial");
    info.manufacturer = Attribute(*usb / "manufacturer");
    info.product = Attribute(*usb / "product");
    std::error_code error;
    // The folder below the USB device counts as an interface only if it has a number; otherwise
    // the location is the device's own folder, such as 1-2 instead of 1-2:1.0.
    const bool is_interface = !interface.empty() && fs::exists(interface / "bInterfaceNumber", error);
    if (is_interface) info.interface = Attribute(interface / "interface");
    info.location = (is_interface ? interface : *usb).filename().string();
}

// Product "A" with interface "B" gives "A - B"; without a product the manufacturer serves, then
// the tty name, so the interface alone is never shown.
std::string Description(const SerialDeviceInfo& info) {
    if (!info.product.empty())
        return info.interface.empty() || info.interface == info.product ? info.product
                                                                        : info.product + " - " + info.interface;
    if (!info.manufacturer.empty()) return info.manufacturer;
    return info.name;
}

std::optional<SerialDeviceInfo> Describe(const std::string& sys_root, const fs::path& entry) {
    std::error_code error;
    const fs::path link = entry / "device";
    // Ttys with no hardware behind them, such as virtual consoles, have no device link and are
    // left out.
    if (!fs::is_symlink(link, error)) return std::nullopt;
    const fs::path device = fs::canonical(link, error);
    if (error) return std::nullopt;  // a link left behind by a device that is going
    SerialDeviceInfo info;
    info.name = entry.filename().string();
    if (info.name.rfind("ttyS", 0) == 0 && !HasUart(sys_root, info.name)) return std::nullopt;
    info.device = "/dev/" + info.name;
    info.driver = LinkName(device / "driver");
    // The device path is canonical, so the root must be too, or the climb would not recognise it
    // as its end.
    AddUsbIdentity(info, device, fs::weakly_canonical(sys_root, error));
    const SysfsLatency latency([](int) { return std::string(); }, sys_root);
    if (const std::optional<LatencyTimer> timer = latency.Find(info.device)) {
        info.latency = static_cast<int32_t>(timer->value);
        info.latency_writable = timer->writable;
    }
    info.description = Description(info);
    return info;
}

}  // namespace

std::vector<SerialDeviceInfo> ListSerialDevices(const std::string& sys_root) {
    std::vector<SerialDeviceInfo> devices;
    std::error_code error;
    // A folder that cannot be opened gives an empty list; an error midway ends the loop and keeps
    // what was found.
    for (fs::directory_iterator it(sys_root + "/class/tty", error), end; !error && it != end; it.increment(error))
        if (std::optional<SerialDeviceInfo> info = Describe(sys_root, it->path())) devices.push_back(std::move(*info));
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(devices.begin(), devices.end(),
              [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) { return NaturalLess(a.name, b.name); });
    return devices;
}

}  // namespace tarnix::platform
