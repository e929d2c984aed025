// The C API's port table, the cable probe, the port classes, the scan and the converters'
// latency timers.
#include <algorithm>
#include <cstring>

#include "capi/boundary.h"
#include "capi/serial_port.h"
#include "platform/posix/system_error.h"
#include "serial/cable_probe.h"
#include "serial/finding_words.h"
#include "serial/messages.h"
#include "serial/port_link.h"

using namespace tarnix;
using capi::Fail;
using capi::Guarded;

namespace {

// Answers questions about port numbers and devices from the current port table, and probes ports
// for the cable. A probe runs from candidates through Probe, which works on devices of its own,
// and ToFinding turns each result into the C struct; tarnix_probe_finding_text takes such a struct
// back through FromFinding to put it in words. tarnix_scan goes its own way and keeps only a port
// number. The caller's port object, `own`, is read for its state and may be null. Number and
// finding outputs are reset before the work starts, so a failed call leaves no old values in them.
void Clear(tarnix_probe_finding* finding) { std::memset(finding, 0, sizeof *finding); }

tarnix_probe_finding ToFinding(const serial::ProbeFinding& found) {
    tarnix_probe_finding out;
    // Also zeroes the tail of `received`, which the copy below fills only as far as bytes came in.
    Clear(&out);
    out.port = found.port;
    out.outcome = found.outcome;
    // Derived from the outcome alone, which is why FromFinding has no need to read it back.
    out.port_class = serial::ClassOf(found.outcome);
    out.open_error = static_cast<int32_t>(found.open_error);
    out.lines = found.lines ? 1 : 0;
    out.write_error = static_cast<int32_t>(found.write_error);
    // An answer longer than the array is cut to fit, and received_count then tells the bytes
    // copied, not the bytes that arrived.
    const size_t count = std::min(found.received.size(), sizeof out.received);
    std::memcpy(out.received, found.received.data(), count);
    out.received_count = static_cast<uint32_t>(count);
    out.vanished = found.vanished ? 1 : 0;
    return out;
}

// A probe's findings, with the errno of each failed open beside them.
struct Probed {
    // Both vectors follow the candidates' order: findings[i] and open_errnos[i] belong to
    // candidates[i].
    std::vector<serial::ProbeFinding> findings;
    std::vector<int32_t> open_errnos;
};

// The errno of the candidate's last name that was refused: the names are tried in turn.
int32_t OpenErrno(platform::PosixSerialDevices& devices, const serial::ProbeCandidate& candidate) {
    // Goes from the last name to the first and skips names with no refusal noted. If both of two
    // names were refused, the second one's errno is returned; if only the first was, the first
    // one's.
    for (auto name = candidate.names.rbegin(); name != candidate.names.rend(); ++name)
        if (const platform::NotedFailure refusal = devices.OpenRefusal(*name); refusal.code != platform::kSuccess)
            return refusal.error_number;
    return 0;
}

// The way back from ToFinding, for a struct that the caller has held and may have filled itself.
serial::ProbeFinding FromFinding(const tarnix_probe_finding& in) {
    serial::ProbeFinding out;
    out.port = in.port;
    out.outcome = static_cast<serial::ProbeOutcome>(in.outcome);
    out.open_error = in.open_error;
    out.lines = in.lines != 0;
    out.write_error = in.write_error;
    // The count is the caller's, so it is capped at the array's size: a larger one would read past
    // the end of `received`.
    out.received.assign(reinterpret_cast<const char*>(in.received),
                        std::min<size_t>(in.received_count, sizeof in.received));
    out.vanished = in.vanished != 0;
    return out;
}

// Why a port could not be opened, other than another program holding it.
std::string NotOpened(const tarnix_probe_finding& finding, const std::string& device) {
    // Runs for findings without an open error too, since its caller builds the words before the
    // outcome is looked at. An open_error of 0 ends in the default case.
    switch (finding.open_error) {
        case platform::kFileNotFound:
            return "no such device";
        case platform::kTooManyOpenFiles:
            return "not probed: too many open files";
        case platform::kNotSupported: {
            // Asks sysfs now, not at the time of the probe. When that gives no reason, the general
            // words stand in.
            const std::string what = platform::NotASerialPort(device, capi::SysfsRoot());
            return "not a serial port: " + (what.empty() ? std::string("a device that is not a terminal") : what);
        }
        default: {
            std::string text = platform::Win32ErrorText(static_cast<uint32_t>(finding.open_error));
            // One closing full stop is dropped, so that the text can stand inside a longer
            // sentence: "Access is denied." gives "cannot be opened: Access is denied".
            if (!text.empty() && text.back() == '.') text.pop_back();
            return "cannot be opened: " + text;
        }
    }
}

// Probes the candidates on devices of the table as it is now. The boxes of failed writes
// are left out: the findings say it.
Probed Probe(const tarnix_port* own, const std::vector<serial::ProbeCandidate>& candidates) {
    // These devices are separate from those of `own`, and hold the table as it was when the probe
    // began.
    platform::PosixSerialDevices devices(capi::CurrentPortTable().table, capi::SysfsRoot());
    platform::RecordedMessages ui;
    // Stands in for the port object's state when the caller has none.
    const serial::PortState none;
    Probed probed;
    probed.findings =
        serial::ProbePorts(devices, ui, platform::SystemClock(), own ? own->object.state : none, candidates);
    // Has to run while `devices` still exists, for the refusals are noted there. An open_error of
    // 0 gives 0 without a lookup, because a name tried earlier may have been refused before a
    // later one opened. The indexing relies on one finding for each candidate, in order.
    for (size_t i = 0; i < candidates.size(); ++i)
        probed.open_errnos.push_back(probed.findings[i].open_error ? OpenErrno(devices, candidates[i]) : 0);
    return probed;
}

}  // namespace

extern "C" {

TARNIX_API tarnix_return tarnix_system_error_text(int32_t code, char* buf, size_t size, size_t* length) {
    // The cast keeps the bits of a negative code: -2147024891 is looked up as 0x80070005.
    return Guarded(
        [&] { return capi::PutText(platform::Win32ErrorText(static_cast<uint32_t>(code)), buf, size, length); });
}

TARNIX_API tarnix_return tarnix_port_table_at(size_t index, int32_t* number, char* buf, size_t size, size_t* length) {
    return Guarded([&] {
        if (number) *number = 0;
        // Fetched anew at each call, so a caller stepping through the indexes can meet a changed
        // table halfway.
        const platform::PortTable table = capi::CurrentPortTable().table;
        if (!number) {
            capi::ClearText(buf, size, length);
            return Fail(TARNIX_ERR_ARG, "No place for the number.");
        }
        // The first index past the end gives TARNIX_ERR_NOT_FOUND, which can end a caller's loop
        // from 0 upwards.
        if (index >= table.entries().size()) {
            capi::ClearText(buf, size, length);
            return Fail(TARNIX_ERR_NOT_FOUND,
                        "The port table has " + std::to_string(table.entries().size()) + " entries.");
        }
        *number = table.entries()[index].number;
        return capi::PutText(table.entries()[index].device, buf, size, length);
    });
}

TARNIX_API tarnix_return tarnix_port_table_origin(char* buf, size_t size, size_t* length) {
    return Guarded([&] { return capi::PutText(capi::CurrentPortTable().origin, buf, size, length); });
}

TARNIX_API tarnix_return tarnix_port_table_problems(char* buf, size_t size, size_t* length) {
    return Guarded([&] {
        std::string text;
        // The loop is bound to a data member of the returned temporary, which keeps the whole
        // temporary alive until the loop ends. A function returning a reference into it would not
        // do that before C++23.
        for (const std::string& problem : capi::CurrentPortTable().problems)
            text += (text.empty() ? "" : "\n") + problem;
        return capi::PutText(text, buf, size, length);
    });
}

TARNIX_API tarnix_return tarnix_port_device(int32_t number, char* buf, size_t size, size_t* length) {
    return Guarded([&] {
        const std::string device = capi::DeviceOfPort(capi::CurrentPortTable().table, number);
        // DeviceOfPort gives an empty string for a number that the table lacks.
        if (device.empty()) {
            capi::ClearText(buf, size, length);
            return Fail(TARNIX_ERR_NOT_FOUND, "The port table has no port " + std::to_string(number) + ".");
        }
        return capi::PutText(device, buf, size, length);
    });
}

TARNIX_API tarnix_return tarnix_port_number_of(const char* device, int32_t* number) {
    return Guarded([&] {
        if (number) *number = 0;
        if (!device || !number) return Fail(TARNIX_ERR_ARG, "No device or no place for the number.");
        *number = capi::CurrentPortTable().table.NumberOf(device);
        // 0 is the table's answer for an unknown device, so it is never a usable port number here.
        if (*number == 0)
            return Fail(TARNIX_ERR_NOT_FOUND, std::string("The port table has no port for ") + device + ".");
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_device_latency(const char* device, int32_t* milliseconds, int32_t* writable) {
    return Guarded([&] {
        if (milliseconds) *milliseconds = -1;
        if (writable) *writable = 0;
        if (!device || !milliseconds) return Fail(TARNIX_ERR_ARG, "No device or no place for the latency.");
        // Find is given the path itself, so the function that turns a port number into a device
        // has nothing to supply and returns an empty string.
        const platform::SysfsLatency latency([](int) { return std::string(); }, capi::SysfsRoot());
        const std::optional<platform::LatencyTimer> timer = latency.Find(device);
        if (!timer) return Fail(TARNIX_ERR_NOT_FOUND, std::string(device) + " is no FTDI converter.");
        *milliseconds = static_cast<int32_t>(timer->value);
        // `writable` is optional, unlike `milliseconds`, whose absence is refused above.
        if (writable) *writable = timer->writable ? 1 : 0;
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_probe_ports_errno(const tarnix_port* own, const int32_t* ports, size_t count,
                                                  tarnix_probe_finding* findings, int32_t* open_errnos) {
    return Guarded([&] {
        // Cleared before the check, so that findings are blank even when `ports` is null. Both
        // arrays need room for `count` items.
        if (findings)
            for (size_t i = 0; i < count; ++i) Clear(&findings[i]);
        if (open_errnos) std::fill(open_errnos, open_errnos + count, 0);
        // A count of 0 passes with null arrays: no candidates are made and the loops below do
        // nothing.
        if (count > 0 && (!ports || !findings)) return Fail(TARNIX_ERR_ARG, "No ports or no place for the findings.");
        std::vector<serial::ProbeCandidate> candidates;
        // One candidate for each item, duplicates included, so that findings[i] answers ports[i].
        for (size_t i = 0; i < count; ++i) candidates.push_back(serial::ComPortCandidate(ports[i]));
        const Probed probed = Probe(own, candidates);
        for (size_t i = 0; i < count; ++i) findings[i] = ToFinding(probed.findings[i]);
        if (open_errnos) std::copy(probed.open_errnos.begin(), probed.open_errnos.end(), open_errnos);
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_probe_ports(const tarnix_port* own, const int32_t* ports, size_t count,
                                            tarnix_probe_finding* findings) {
    return tarnix_probe_ports_errno(own, ports, count, findings, nullptr);
}

TARNIX_API tarnix_return tarnix_probe_device_errno(const char* device, tarnix_probe_finding* finding,
                                                   int32_t* open_errno) {
    return Guarded([&] {
        if (finding) Clear(finding);
        if (open_errno) *open_errno = 0;
        if (!device || !finding) return Fail(TARNIX_ERR_ARG, "No device or no place for the finding.");
        // "/dev/ttyUSB0" passes and "ttyUSB0" is refused: a relative path is not completed with a
        // folder.
        if (device[0] != '/') return Fail(TARNIX_ERR_ARG, std::string("\"") + device + "\" is not an absolute path.");
        // A device outside the table gets number 0 and is still probed, since its path is the
        // candidate's only name.
        const serial::ProbeCandidate candidate{capi::CurrentPortTable().table.NumberOf(device), {device}};
        // Without a port object, the probe does not learn of a port that the caller itself holds
        // open.
        const Probed probed = Probe(nullptr, {candidate});
        *finding = ToFinding(probed.findings.front());
        if (open_errno) *open_errno = probed.open_errnos.front();
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_probe_device(const char* device, tarnix_probe_finding* finding) {
    return tarnix_probe_device_errno(device, finding, nullptr);
}

TARNIX_API tarnix_return tarnix_probe_finding_text(const tarnix_probe_finding* finding, const char* device, char* buf,
                                                   size_t size, size_t* length) {
    return Guarded([&] {
        if (!finding) {
            capi::ClearText(buf, size, length);
            return Fail(TARNIX_ERR_ARG, "No finding.");
        }
        // Without a path, the number is looked up in the table as it is now, which may have
        // changed since the probe.
        const std::string probed =
            device ? std::string(device) : capi::DeviceOfPort(capi::CurrentPortTable().table, finding->port);
        return capi::PutText(serial::FindingWords(FromFinding(*finding), NotOpened(*finding, probed)), buf, size,
                             length);
    });
}

TARNIX_API tarnix_return tarnix_port_class(const tarnix_port* own, int32_t number, int32_t* port_class) {
    return Guarded([&] {
        // Stays as the answer if the probe below throws.
        if (port_class) *port_class = serial::kClassUnusable;
        if (!port_class) return Fail(TARNIX_ERR_ARG, "No place for the class.");
        *port_class = serial::ClassOf(Probe(own, {serial::ComPortCandidate(number)}).findings.front().outcome);
        return TARNIX_OK;
    });
}

TARNIX_API tarnix_return tarnix_scan(const tarnix_port* own, int32_t* number) {
    return Guarded([&] {
        if (number) *number = 0;
        if (!number) return Fail(TARNIX_ERR_ARG, "No place for the number.");
        // The same copy supplies the candidates and the devices, so each number is opened on the
        // device it had when the list was made. Candidates follow the table's order.
        const platform::PortTable table = capi::CurrentPortTable().table;
        std::vector<serial::ProbeCandidate> candidates;
        for (const platform::PortEntry& entry : table.entries())
            candidates.push_back(serial::ComPortCandidate(entry.number));
        platform::PosixSerialDevices devices(table, capi::SysfsRoot());
        platform::RecordedMessages ui;
        const serial::PortState none;
        *number =
            serial::ScanForCable(devices, ui, platform::SystemClock(), own ? own->object.state : none, candidates);
        // A result of 0 means that no candidate had the cable; an empty table is reported the same
        // way.
        if (*number != 0) return TARNIX_OK;
        return Fail(TARNIX_ERR_NO_CABLE, serial::kNoCableFoundText, 0, serial::kValidateCaption);
    });
}

}  // extern "C"
