// The C API's SerialPort object: open, configure, move bytes, purge, close, the cable check.
#include "capi/serial_port.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "capi/boundary.h"
#include <unistd.h>

#include "platform/posix/change_watch.h"
#include "platform/posix/registry.h"
#include "platform/posix/port_table.h"
#include "serial/messages.h"

using namespace tarnix;
using capi::Fail;
using capi::Guarded;

namespace tarnix::capi {

namespace {

// What a kept table was read from: the variable, or the paths and the session (whose own
// terminal is left out of the machine's ports). The ports file is stamped, not watched: a
// home folder on a network file system tells no watch of a change made on another machine.
std::string SourcesKey(const platform::PortTableSources& sources) {
    if (sources.variable && *sources.variable) return std::string("variable\n") + sources.variable;
    return "file\n" + sources.ports_file + "\n" +
           (sources.ports_file.empty() ? "-" : platform::PathStamp(sources.ports_file)) + "\ndevices\n" +
           sources.dev_root + "\n" + sources.sys_root + "\n" + std::to_string(getsid(0));
}

}  // namespace

std::shared_ptr<const platform::LoadedPortTable> SharedPortTable() {
    platform::PortTableSources sources;
    sources.variable = std::getenv("TARNIX_PORTS");
    const std::string folder = platform::UserSettingsFolder();
    if (!folder.empty()) sources.ports_file = folder + "/ports";
    sources.sys_root = SysfsRoot();
    const bool given = sources.variable && *sources.variable;
    // The table is kept while its sources stay: the variable as it was, or the ports file's
    // stamp and the device folders unchanged; and the folders of its entries and of the nodes
    // they lead to, which a link led elsewhere changes. A watch tells that in one call, and
    // stamps in a few stat calls where the system gives no watch. Finding the machine's ports
    // again is a walk through /dev and sysfs.
    // The lock is held only to look at the kept table and to put a new one in place: a child
    // that another thread forks meanwhile finds it free.
    static std::mutex mutex;
    static std::string key, stamp;
    static std::shared_ptr<const platform::LoadedPortTable> kept;
    static platform::ChangeWatch watch;
    const std::string now = SourcesKey(sources);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (kept && now == key && watch.Unchanged()) return kept;
    }
    const std::string stamped = platform::PortTableStamp(sources);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (kept && now == key && !stamp.empty() && stamped + platform::NodesStamp(*kept) == stamp) return kept;
    }

    // Watched from before the reading, so that a change while it reads is not missed.
    const std::vector<std::string> devices = {sources.dev_root, sources.dev_root + "/serial/by-id"};
    platform::ChangeWatch fresh;
    const bool watched = fresh.Arm(given ? std::vector<std::string>() : devices);
    auto loaded = std::make_shared<platform::LoadedPortTable>(platform::LoadPortTable(sources));
    platform::NoteFolders(*loaded);
    // The nodes are noted once their folders are watched: a node made anew after that is a change.
    const bool folders_watched = watched && fresh.Add(loaded->folders);
    const std::string folders = folders_watched ? std::string() : platform::NodesStamp(*loaded);
    platform::NoteNodes(*loaded);
    // Without a watch, kept only when nothing changed while it was loaded.
    const bool settled =
        folders_watched || (platform::PortTableStamp(sources) == stamped && platform::NodesStamp(*loaded) == folders);
    std::lock_guard<std::mutex> lock(mutex);
    key = settled ? now : std::string();
    stamp = settled && !folders_watched ? stamped + folders : std::string();
    kept = settled ? loaded : nullptr;
    watch.Swap(fresh);  // the old watch goes with `fresh`
    return loaded;
}

platform::LoadedPortTable CurrentPortTable() { return *SharedPortTable(); }

void UseCurrentTable(tarnix_port& port, std::shared_ptr<const platform::LoadedPortTable> loaded) {
    if (!loaded) loaded = SharedPortTable();
    std::shared_ptr<const platform::PortTable> table(loaded, &loaded->table);
    port.devices.SetTable(std::move(table), port.outside);
}

std::string SysfsRoot() {
    const char* root = std::getenv("TARNIX_SYSFS");
    // Only an absolute path is taken: "/tmp/sys" replaces the default, while "tmp/sys", an empty
    // value or an unset variable gives "/sys".
    return root && root[0] == '/' ? root : "/sys";
}

// An empty string stands for a port without an entry, which spares callers the null pointer of
// DeviceOf.
std::string DeviceOfPort(const platform::PortTable& table, int port) {
    const std::string* device = table.DeviceOf(port);
    return device ? *device : std::string();
}

}  // namespace tarnix::capi

tarnix_port::tarnix_port()
    : devices(platform::PortTable(), capi::SysfsRoot()),
      latency([this](int port) { return devices.DeviceOfName(serial::DeviceName(port)); }, capi::SysfsRoot()),
      object({noting, latency, ui, platform::SystemClock()}) {
    // The boxes are the calls' failures here: each call reports every one of its own.
    object.state.shown_failures = serial::ShownFailures(false);
}

namespace {

// Starts a call on the object: no boxes yet, no failure noted.
void Begin(tarnix_port* port) {
    port->ui.messages.clear();
    port->noting.last_failure = 0;
    port->noting.last_errno = 0;
}

// The boxes the call would have shown on Windows, as the call's failure; TARNIX_OK when
// there were none.
tarnix_return Boxes(tarnix_port* port, tarnix_return result = TARNIX_ERR_FAIL) {
    const std::vector<platform::RecordedMessages::Message>& boxes = port->ui.messages;
    if (boxes.empty()) return TARNIX_OK;
    std::string text;
    for (const auto& box : boxes) text += (text.empty() ? "" : "\n") + box.text;
    // A finding about the cable has no system error behind it.
    const int32_t code = result == TARNIX_ERR_FAIL ? static_cast<int32_t>(port->noting.last_failure) : 0;
    return Fail(result, text, code, boxes.front().caption, code ? port->noting.last_errno : 0);
}

tarnix_return NoPort(platform::Place where = platform::Place::Here()) {
    return Fail(TARNIX_ERR_NO_PORT, serial::kNoPortOpenText, 0, {}, where);
}

// The link counts in int, and a larger size would not fit. A request above INT_MAX is cut to
// INT_MAX, and the caller learns from the count how much was moved.
int Clamp(size_t size) { return size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size); }

// A refused open. By port number, the Windows library's box text; by path (`device`), the
// path and the system's words ("/dev/ttyUSB9: No such file or directory"). What is no serial
// port, and a device the user may not open, are said in a second line.
tarnix_return Refused(tarnix_port* port, long code, const char* device) {
    const std::string path = port->devices.DeviceOfName(serial::DeviceName(port->object.state.port_number));
    const int error_number = port->noting.last_errno;
    std::string text;
    if (device && error_number) {
        text = std::string(device) + ": " + platform::ErrnoText(error_number);
    } else if (device && code != platform::kNotSupported) {
        text = std::string(device) + ": " + port->ui.SystemErrorText(static_cast<uint32_t>(code));
    } else if (!device) {
        for (const auto& box : port->ui.messages) text += (text.empty() ? "" : "\n") + box.text;
        // The box says "Is already open." for every code 5: a device the user may not open
        // is told apart in the system's words.
        if ((error_number == EACCES || error_number == EPERM) && !path.empty())
            text += "\n" + path + ": " + platform::ErrnoText(error_number);
    }
    if (code == platform::kNotSupported) {
        const std::string what = platform::NotASerialPort(path, capi::SysfsRoot());
        text += (text.empty() ? "" : "\n") + path +
                " is not a serial port: " + (what.empty() ? std::string("a device that is not a terminal") : what) +
                ".";
    }
    return Fail(TARNIX_ERR_FAIL, text, static_cast<int32_t>(code), serial::kOpenFailureCaption, error_number);
}

}  // namespace

namespace tarnix::capi {

tarnix_return OpenPortObject(tarnix_port* port, int32_t* open, bool with, uint32_t baud, uint8_t parity, uint8_t size,
                             uint8_t stops, const char* device,
                             std::shared_ptr<const platform::LoadedPortTable> loaded) {
    if (open) *open = 0;
    if (!port) return Fail(TARNIX_ERR_ARG, "No port object.");
    ::Begin(port);
    capi::UseCurrentTable(*port, std::move(loaded));
    serial::PortLink link = port->object.link();
    const serial::OpenOutcome outcome = with ? link.OpenPort(0, baud, parity, size, stops) : link.Open(0);
    switch (outcome.status) {
        case serial::OpenOutcome::kNoPortChosen:
            return Fail(TARNIX_ERR_NO_PORT, "No port is chosen: the port number is 0.");
        case serial::OpenOutcome::kRefused:
            return Refused(port, outcome.error, device);
        case serial::OpenOutcome::kOpened:
            break;
    }
    // Line settings the device refused fail the open: a port at other settings than asked
    // is of no use to the caller, and is not left held.
    if (outcome.line_error != platform::kSuccess) {
        const tarnix_return failed = Fail(TARNIX_ERR_FAIL, port->ui.SystemErrorText(outcome.line_error),
                                          static_cast<int32_t>(outcome.line_error), serial::kSystemErrorCaption);
        port->object.ClosePort();
        return failed;
    }
    if (open) *open = 1;
    // A refused event mask was shown and did not stop the open.
    Boxes(port);
    return TARNIX_OK;
}

}  // namespace tarnix::capi

namespace {

// The cable check's outcome as a result. The question, when it was asked, is the first box.
tarnix_return CableResult(tarnix_port* port, const serial::CableOutcome& outcome, int32_t* present) {
    // A reference to the object's own messages, so erasing a box here changes what Boxes reports
    // afterwards. `present` is written without a check and must not be null;
    // tarnix_port_check_cable passes a local for that reason.
    std::vector<platform::RecordedMessages::Message>& boxes = port->ui.messages;
    switch (outcome.status) {
        case serial::CableOutcome::kNoPortOpen:
            return Fail(TARNIX_ERR_NO_PORT, serial::kNoPortOpenText, 0, serial::kValidateCaption);
        case serial::CableOutcome::kLinesOn:
            *present = 1;
            return TARNIX_OK;
        case serial::CableOutcome::kTakenAsPresent:
            // Without the scan, the question's doubt is the finding.
            return Boxes(port, TARNIX_ERR_NO_CABLE);
        case serial::CableOutcome::kNoneFound:
            // The question is no finding, so it is taken out before the rest becomes the failure
            // text. Erasing the first element needs a non-empty vector, so this outcome relies on
            // the question having been recorded.
            boxes.erase(boxes.begin());
            return Boxes(port, TARNIX_ERR_NO_CABLE);
        case serial::CableOutcome::kFound:
            break;
    }
    // With the question gone, a box still left tells of something that went wrong after the cable
    // was found. The question alone, with the port reopened, gives present 1; the question and an
    // error box give TARNIX_ERR_FAIL with the error's text and its system code, which the no-cable
    // results leave at 0.
    boxes.erase(boxes.begin());
    if (outcome.reopened && boxes.empty()) {
        *present = 1;
        return TARNIX_OK;
    }
    return Boxes(port, TARNIX_ERR_FAIL);
}

}  // namespace

extern "C" {

TARNIX_API tarnix_return tarnix_port_new(tarnix_port** port) {
    return Guarded([&] {
        // The caller's pointer is nulled before construction, so a constructor that throws does
        // not leave it with an old value.
        if (!port) return Fail(TARNIX_ERR_ARG, "No place for the port object.");
        *port = nullptr;
        *port = new tarnix_port();
        return TARNIX_OK;
    });
}

TARNIX_API void tarnix_port_free(tarnix_port* port) {
    // Guarded is not used, as there is no result to return; the last error stays as it was. The
    // catch keeps an exception from reaching a C caller, and freeing null does nothing.
    try {
        delete port;
    } catch (...) {
        platform::Trace("tarnix_port_free", "the port object's release failed");
    }
}

TARNIX_API tarnix_return tarnix_port_number(const tarnix_port* port, int32_t* number) {
    return Guarded([&] {
        if (number) *number = 0;
        if (!port || !number) return Fail(TARNIX_ERR_ARG, "No port object or no place for the number.");
        *number = port->object.state.port_number;
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_port_set_number(tarnix_port* port, int32_t number) {
    return Guarded([&] {
        if (!port) return Fail(TARNIX_ERR_ARG, "No port object.");
        port->object.SetPortNum(number);
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_port_use_remembered(tarnix_port* port, const char* radio, int32_t* number) {
    if (number) *number = 0;
    // Guarded serves only this failure; otherwise the result and the last error are those of
    // tarnix_remembered_port.
    if (!port) return Guarded([] { return Fail(TARNIX_ERR_ARG, "No port object."); });
    int32_t remembered = 0;
    const tarnix_return result = tarnix_remembered_port(radio, &remembered);
    // The number is stored even when the lookup fails. If it is still 0 then, no port is chosen,
    // and the next open fails with TARNIX_ERR_NO_PORT instead of using the earlier port.
    port->object.state.port_number = remembered;
    if (number) *number = remembered;
    return result;
}

TARNIX_API tarnix_return tarnix_port_open(tarnix_port* port, int32_t* open) {
    return Guarded([&] { return capi::OpenPortObject(port, open, false, 0, 0, 0, 0, nullptr); });
}

TARNIX_API tarnix_return tarnix_port_open_with(tarnix_port* port, uint32_t baud_rate, uint8_t parity, uint8_t byte_size,
                                               uint8_t stop_bits, int32_t* open) {
    return Guarded(
        [&] { return capi::OpenPortObject(port, open, true, baud_rate, parity, byte_size, stop_bits, nullptr); });
}

TARNIX_API tarnix_return tarnix_port_is_open(const tarnix_port* port, int32_t* open) {
    return Guarded([&] {
        if (open) *open = 0;
        if (!port || !open) return Fail(TARNIX_ERR_ARG, "No port object or no place for the answer.");
        *open = port->object.state.open ? 1 : 0;
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_port_close(tarnix_port* port) {
    return Guarded([&] {
        if (!port) return Fail(TARNIX_ERR_ARG, "No port object.");
        // Clears old messages, but Boxes is not called after the close, so what is shown meanwhile
        // does not become a failure.
        Begin(port);
        port->object.ClosePort();
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_port_read(tarnix_port* port, uint8_t* buf, size_t size, size_t* count) {
    return Guarded([&] {
        if (count) *count = 0;
        if (!port || (!buf && size > 0)) return Fail(TARNIX_ERR_ARG, "No port object or no buffer.");
        if (!port->object.state.open) return NoPort();
        Begin(port);
        const int got = port->object.link().ReadComm(buf, Clamp(size));
        // The test works because TARNIX_OK is zero. On failure the count stays 0, even if some
        // bytes had arrived.
        if (tarnix_return failed = Boxes(port)) return failed;
        // A negative count would turn into a huge size_t, so it is reported as 0. Reading nothing
        // is a success, not an error.
        if (count) *count = got > 0 ? static_cast<size_t>(got) : 0;
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_port_write(tarnix_port* port, const uint8_t* buf, size_t size, size_t* count) {
    return Guarded([&] {
        if (count) *count = 0;
        if (!port || (!buf && size > 0)) return Fail(TARNIX_ERR_ARG, "No port object or no buffer.");
        if (!port->object.state.open) return NoPort();
        Begin(port);
        const int written = port->object.link().WriteComm(buf, Clamp(size));
        if (tarnix_return failed = Boxes(port)) return failed;
        // A write shorter than asked is no failure by itself; the caller has to compare the count
        // with the size.
        if (count) *count = static_cast<size_t>(written);
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_port_write_spaced(tarnix_port* port, const uint8_t* buf, size_t size,
                                                  int32_t delay_ms) {
    return Guarded([&] {
        if (!port || (!buf && size > 0)) return Fail(TARNIX_ERR_ARG, "No port object or no buffer.");
        if (!port->object.state.open) return NoPort();
        Begin(port);
        port->object.link().WriteCommBytes(buf, Clamp(size), delay_ms);
        // There is no count here, so after a failure the caller cannot tell how many bytes went
        // out.
        return Boxes(port);
    });
}

TARNIX_API tarnix_return tarnix_port_purge(tarnix_port* port) {
    return Guarded([&] {
        if (!port) return Fail(TARNIX_ERR_ARG, "No port object.");
        if (!port->object.state.open) return NoPort();
        Begin(port);
        port->object.link().PurgeComm();
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_port_errors(tarnix_port* port, uint32_t* flags) {
    return Guarded([&] {
        if (flags) *flags = 0;
        if (!port || !flags) return Fail(TARNIX_ERR_ARG, "No port object or no place for the flags.");
        if (!port->object.state.open) return NoPort();
        Begin(port);
        *flags = static_cast<uint32_t>(port->object.GetCommError());
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_port_check_cable(tarnix_port* port, int32_t scan, int32_t* present) {
    return Guarded([&] {
        int32_t found = 0;
        if (present) *present = 0;
        if (!port) return Fail(TARNIX_ERR_ARG, "No port object.");
        Begin(port);
        capi::UseCurrentTable(*port);
        port->ui.yes_no_answer = scan ? platform::kIdNo : platform::kIdYes;
        const tarnix_return result = CableResult(port, port->object.link().ValidateIsVarnokCable(0), &found);
        if (present) *present = found;
        return result;
    });
}

}  // extern "C"
