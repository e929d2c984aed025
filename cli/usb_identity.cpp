/*
 * Collects what the library's port list tells about USB devices into a map, then renders one entry
 * as a text line or as JSON. The strings are copied out while the list is alive, so the map stays
 * valid after the list is freed.
 */
#include "cli/usb_identity.h"

#include <cstdio>

#include "cli/text_out.h"
#include "tarnix/tarnix.h"

namespace tarnix::cli {

std::map<int32_t, UsbIdentity> UsbIdentities() {
    std::map<int32_t, UsbIdentity> found;
    tarnix_port_list* list = nullptr;
    if (tarnix_port_list_new(&list) != TARNIX_OK) return found;
    size_t count = 0;
    tarnix_port_list_count(list, &count);
    for (size_t i = 0; i < count; ++i) {
        tarnix_port_info info{};
        // Port number 0 never becomes a key, so entries without a number are left out.
        if (tarnix_port_list_info(list, i, &info) != TARNIX_OK || !info.usb || info.number == 0) continue;
        // TextOut may call the inner lambda twice, the second time with length + 1 bytes. Any
        // other error gives an empty string.
        auto text = [&](int32_t field) {
            return TextOut(
                [&](char* b, size_t s, size_t* l) { return tarnix_port_list_text(list, i, field, b, s, l); });
        };
        found[info.number] = {info.vid, info.pid, text(TARNIX_FIELD_SERIAL_NUMBER), text(TARNIX_FIELD_MANUFACTURER),
                              text(TARNIX_FIELD_PRODUCT)};
    }
    tarnix_port_list_free(list);
    return found;
}

std::string UsbText(const UsbIdentity& usb) {
    char ids[32];
    // Pads to four hex digits: 1027 prints as 0403.
    std::snprintf(ids, sizeof ids, "USB %04x:%04x", static_cast<unsigned>(usb.vid), static_cast<unsigned>(usb.pid));
    std::string text = ids;
    for (const std::string* part : {&usb.manufacturer, &usb.product})
        if (!part->empty()) text += " " + *part;
    if (!usb.serial_number.empty()) text += ", serial " + usb.serial_number;
    return text;
}

Json UsbJson(const UsbIdentity* usb) {
    if (!usb) return Json::Null();
    return Json::Object()
        .Add("vid", Json::Number(usb->vid))
        .Add("pid", Json::Number(usb->pid))
        .Add("serial_number", Json::Text(usb->serial_number))
        .Add("manufacturer", Json::Text(usb->manufacturer))
        .Add("product", Json::Text(usb->product));
}

}  // namespace tarnix::cli
