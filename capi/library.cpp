// The calls about the library itself and the process: the version, the ports given back
// before a signal ends the program, and what is no serial port.
#include <string_view>

#include "capi/boundary.h"
#include "capi/serial_port.h"
#include "platform/trace.h"
#include "platform/posix/port_table.h"
#include "platform/posix/serial_device.h"

using tarnix::capi::Fail;
using tarnix::capi::Guarded;

// The header's version and the build's are one.
static_assert(std::string_view(TARNIX_VERSION_STRING) == TARNIX_BUILD_VERSION);

extern "C" {

TARNIX_API const char* tarnix_version(void) { return TARNIX_BUILD_VERSION; }

TARNIX_API void tarnix_restore_ports(void) {
    try {
        tarnix::platform::RestoreHeldLines();
    } catch (...) {
        tarnix::platform::Trace("tarnix_restore_ports", "the ports could not be given back");
    }
}

TARNIX_API tarnix_return tarnix_not_a_serial_port(const char* device, char* buf, size_t size, size_t* length) {
    return Guarded([&] {
        if (!device) {
            tarnix::capi::ClearText(buf, size, length);
            return Fail(TARNIX_ERR_ARG, "No device.");
        }
        return tarnix::capi::PutText(tarnix::platform::NotASerialPort(device, tarnix::capi::SysfsRoot()), buf, size,
                                     length);
    });
}

}  // extern "C"
