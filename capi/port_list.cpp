// The C API's list of the machine's serial devices, read from sysfs without opening any.
#include "capi/boundary.h"
#include "capi/serial_port.h"
#include "platform/posix/serial_enumeration.h"
#include "platform/posix/sysfs_latency.h"

using namespace tarnix;
using capi::Fail;
using capi::Guarded;

// Takes a snapshot of the serial devices under sysfs and hands it out by index.
// tarnix_port_list_new fills both vectors once; the count, info and text calls only read them, so
// an index keeps its meaning until tarnix_port_list_free, and a device plugged in later shows only
// in a new list. The vectors run in parallel, numbers[i] belonging to devices[i], so one bounds
// check on devices covers both.
struct tarnix_port_list {
    std::vector<platform::SerialDeviceInfo> devices;
    std::vector<int32_t> numbers;  // in the port table, 0 for none
};

namespace {

// The table's entry for a device: its node, a link to it, or else an entry whose links pass
// a node of the device's name, as the latency lookup takes them. 0 when there is none.
int32_t NumberIn(const platform::PortTable& table, const platform::SerialDeviceInfo& device) {
    // A 0 from NumberOf means no entry, so the search goes on to the links. There the first match
    // in table order wins: for a device named ttyUSB0, an entry numbered 3 whose names along the
    // way include ttyUSB0 gives 3.
    if (const int number = table.NumberOf(device.device)) return number;
    for (const platform::PortEntry& entry : table.entries())
        for (const std::string& name : platform::NamesAlong(entry.device))
            if (name == device.name) return entry.number;
    return 0;
}

// Takes `where` from its own caller and passes it on, so that Fail does not fall back on a place
// inside this helper.
tarnix_return Past(size_t index, platform::Place where = platform::Place::Here()) {
    return Fail(TARNIX_ERR_NOT_FOUND, "The list has no device " + std::to_string(index) + ".", 0, {}, where);
}

// Points into the list's own device, so the result lives only as long as the list. Null marks an
// unknown field, which keeps it apart from a known field whose text is empty.
const std::string* Field(const platform::SerialDeviceInfo& d, int32_t field) {
    switch (field) {
        case TARNIX_FIELD_DEVICE:
            return &d.device;
        case TARNIX_FIELD_NAME:
            return &d.name;
        case TARNIX_FIELD_DESCRIPTION:
            return &d.description;
        case TARNIX_FIELD_SERIAL_NUMBER:
            return &d.serial_number;
        case TARNIX_FIELD_MANUFACTURER:
            return &d.manufacturer;
        case TARNIX_FIELD_PRODUCT:
            return &d.product;
        case TARNIX_FIELD_INTERFACE:
            return &d.interface;
        case TARNIX_FIELD_LOCATION:
            return &d.location;
        case TARNIX_FIELD_DRIVER:
            return &d.driver;
        default:
            return nullptr;
    }
}

}  // namespace

extern "C" {

TARNIX_API tarnix_return tarnix_port_list_new(tarnix_port_list** list) {
    return Guarded([&] {
        if (!list) return Fail(TARNIX_ERR_ARG, "No place for the list.");
        *list = nullptr;
        // Owned here until release(): if the listing or the table throws, the half-made list is
        // freed and the caller's pointer stays null.
        auto made = std::make_unique<tarnix_port_list>();
        made->devices = platform::ListSerialDevices(capi::SysfsRoot());
        // One copy of the table serves the whole loop, so the numbers of one list cannot come from
        // two different tables.
        const platform::PortTable table = capi::CurrentPortTable().table;
        for (const platform::SerialDeviceInfo& device : made->devices) made->numbers.push_back(NumberIn(table, device));
        *list = made.release();
        return TARNIX_OK;
    });
}

TARNIX_API void tarnix_port_list_free(tarnix_port_list* list) { delete list; }

TARNIX_API tarnix_return tarnix_port_list_count(const tarnix_port_list* list, size_t* count) {
    return Guarded([&] {
        if (count) *count = 0;
        if (!list || !count) return Fail(TARNIX_ERR_ARG, "No list or no place for the count.");
        *count = list->devices.size();
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_port_list_info(const tarnix_port_list* list, size_t index, tarnix_port_info* info) {
    return Guarded([&] {
        // Filled by position, in the same order as the real values below. A refused call thus
        // leaves number 0, not USB, and -1 for vid, pid and latency.
        if (info) *info = {0, 0, -1, -1, -1, 0};
        if (!list || !info) return Fail(TARNIX_ERR_ARG, "No list or no place for the device.");
        // With two devices, 0 and 1 pass and 2 is refused; an empty list refuses even 0.
        if (index >= list->devices.size()) return Past(index);
        const platform::SerialDeviceInfo& d = list->devices[index];
        *info = {list->numbers[index], d.usb ? 1 : 0, d.vid, d.pid, d.latency, d.latency_writable ? 1 : 0};
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_port_list_text(const tarnix_port_list* list, size_t index, int32_t field, char* buf,
                                               size_t size, size_t* length) {
    return Guarded([&] {
        capi::ClearText(buf, size, length);
        if (!list) return Fail(TARNIX_ERR_ARG, "No list.");
        if (index >= list->devices.size()) return Past(index);
        const std::string* text = Field(list->devices[index], field);
        if (!text) return Fail(TARNIX_ERR_ARG, "No such field: " + std::to_string(field) + ".");
        return capi::PutText(*text, buf, size, length);
    });
}

}  // extern "C"
