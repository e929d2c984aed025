// The commands of the serial link: the port table's probe and the probe of one port.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "cli/command.h"
#include "cli/text_out.h"
#include "cli/usb_identity.h"
#include "tarnix/tarnix.h"

namespace tarnix::cli {
namespace {

// Probes serial ports for the programming cable, either the whole port table at once (ports) or
// one port or device path (probe), and offers both commands through SerialCommands. Each run ends
// in a tarnix_probe_finding plus the errno of the open. Reason turns these into words, and
// FindingJson and the plain text present the same finding in two forms for Print. The probe itself
// goes through WithProgress, and the latency timer is read after it has returned. The exit code
// says whether a port of the cable's class was found.
int RunPorts(Invocation& call, const Command& command);
int RunProbe(Invocation& call, const Command& command);

// SerialCommands returns a span over this array, so it has static storage and outlives every
// caller. The help texts state exit codes and limits that RunPorts, RunProbe and PortWord carry
// out, so a change there needs one here too.
const Command kCommands[] = {
    {"ports", "", "probe every port of the table at once: which one is the cable, and why not the others",
     "Every port of the port table is opened, sent \"at\\r\\n\" and listened to for 3 seconds of\n"
     "quiet, all at once. Each port is printed with its number (COM n), its device, its class\n"
     "(1 the cable, 2 usable, 3 not usable) and the reason, and with the latency timer of an\n"
     "FTDI converter (lowered to 2 ms while the library holds the port), and with the vendor and\n"
     "product ids, manufacturer, product and serial number of a USB device, read from sysfs.\n\n"
     "The port table: TARNIX_PORTS (\"3=/dev/ttyUSB0,4=/dev/pts/7\"), else the file ports in\n"
     "$XDG_CONFIG_HOME/tarnix (default ~/.config/tarnix), else the links of /dev/serial/by-id in\n"
     "name order and then the ttyUSB, ttyACM and ttyS devices, numbered from 1.\n"
     "Exit code 1 when the cable is on none of the ports.\n",
     RunPorts},
    {"probe", "PORT|DEVICE", "probe one port, with every finding",
     "PORT is a port number (3 or COM3); DEVICE a device path (/dev/ttyUSB0), in the port table\n"
     "or not. Prints what the probe found: whether the port opened, CTS and DSR, what came back\n"
     "and the class, and the latency timer of an FTDI converter.\n"
     "Exit code 1 when the cable is not on the port.\n",
     RunProbe},
};

std::string ErrorText(int32_t code);

// Who may open a device the user may not, and the usual remedy: a serial device belongs to a
// group (dialout, uucp) that the user joins, which takes effect at the next login.
std::string NoPermission(const std::string& device) {
    // The word struct is needed because the function stat has the same name as the type.
    struct stat info {};
    if (stat(device.c_str(), &info) != 0) return "no permission: " + std::string(std::strerror(errno));
    char mode[8];
    // Masking with 0777 keeps the nine permission bits and drops the file type, so a device with
    // mode 0660 shows as "660".
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(info.st_mode & 0777));
    // Joining the group helps only if it may both read and write. With mode 640 the group can't
    // write, so the text names the owner instead.
    if ((info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
        // getgrgid gives null for a group without an entry, and the bare number stands in for the
        // name. The name is copied into a string because the returned record is overwritten by
        // later lookups.
        const group* owners = getgrgid(info.st_gid);
        const std::string name = owners ? owners->gr_name : std::to_string(info.st_gid);
        return "no permission: the device is for the group " + name + " (mode " + mode +
               "); join it (sudo usermod -aG " + name + " $USER) and log in again";
    }
    // An owner without an account entry is shown by its number, as with the group above.
    const passwd* owner = getpwuid(info.st_uid);
    const std::string name = owner ? owner->pw_name : std::to_string(info.st_uid);
    return "no permission: only its owner " + name + " may open it (mode " + mode + ")";
}

// A port that is held and failed with EACCES or EPERM gets the text with the remedy. A held port
// with another errno, such as EBUSY, and every other outcome get the library's own wording.
std::string Reason(const tarnix_probe_finding& f, const std::string& device, int32_t open_errno) {
    if (f.outcome == TARNIX_PROBE_HELD && (open_errno == EACCES || open_errno == EPERM)) return NoPermission(device);
    return TextOut(
        [&](char* b, size_t s, size_t* l) { return tarnix_probe_finding_text(&f, device.c_str(), b, s, l); });
}

// Bytes as a C string literal's insides: "at\r\n".
std::string Escaped(const uint8_t* bytes, size_t count) {
    // The bytes 61 74 0D 0A come out as at\r\n on one line, so an answer with control characters
    // can't disturb the terminal.
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b == '\r')
            out += "\\r";
        else if (b == '\n')
            out += "\\n";
        else if (b == '\t')
            out += "\\t";
        else if (b == '\\' || b == '"')
            out += std::string("\\") + static_cast<char>(b);
        else if (b >= 0x20 && b < 0x7F)
            out += static_cast<char>(b);
        else {
            // The longest result is four characters and the final zero, for example \x1b, so eight
            // bytes are enough.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        }
    }
    return out;
}

std::string ErrorText(int32_t code) {
    // The lambda only passes the buffer on; TextOut calls it again with a larger one when the text
    // doesn't fit.
    return TextOut([&](char* b, size_t s, size_t* l) { return tarnix_system_error_text(code, b, s, l); });
}

// The defaults describe a device that is no FTDI converter; RunProbe uses them as they are when a
// port has no device.
struct Latency {
    bool converter = false;
    int32_t milliseconds = -1;
    bool writable = false;
};

Latency LatencyOf(const std::string& device) {
    Latency latency;
    int32_t writable = 0;
    // Any result other than TARNIX_OK counts as "no converter", so a failure here never fails the
    // command. The other two fields have meaning only while converter is true.
    latency.converter = tarnix_device_latency(device.c_str(), &latency.milliseconds, &writable) == TARNIX_OK;
    latency.writable = writable != 0;
    return latency;
}

std::string LatencyText(const Latency& l) {
    std::string text = "FTDI latency timer " + std::to_string(l.milliseconds) + " ms";
    // A timer of 16 ms that may be written gives "FTDI latency timer 16 ms, lowered to 2 ms while
    // open". At 2 ms or less there is nothing to lower, and the number stands alone.
    if (l.milliseconds > 2) text += l.writable ? ", lowered to 2 ms while open" : ", may not be changed";
    return text;
}

Json LatencyJson(const Latency& l) {
    // Null tells a reader of the JSON that there is no converter, so the -1 of the default never
    // shows up as a time.
    if (!l.converter) return Json::Null();
    return Json::Object().Add("milliseconds", Json::Number(l.milliseconds)).Add("writable", Json::Bool(l.writable));
}

// Shared by both commands, so ports and probe give the same members for a port; ports adds usb to
// it. A port number of 0 means the device has none and becomes null. The received bytes are taken
// by their count and not up to a zero byte.
Json FindingJson(const tarnix_probe_finding& f, const std::string& device, int32_t open_errno, const Latency& latency) {
    return Json::Object()
        .Add("port", f.port ? Json::Number(f.port) : Json::Null())
        .Add("device", Json::Text(device))
        .Add("class", Json::Number(f.port_class))
        .Add("outcome", Json::Number(f.outcome))
        .Add("reason", Json::Text(Reason(f, device, open_errno)))
        .Add("opened", Json::Bool(f.outcome != TARNIX_PROBE_HELD && f.outcome != TARNIX_PROBE_ABSENT))
        .Add("open_error", Json::Number(f.open_error))
        .Add("open_errno", Json::Number(open_errno))
        .Add("open_strerror", open_errno ? Json::Text(std::strerror(open_errno)) : Json::Null())
        .Add("lines", Json::Bool(f.lines != 0))
        .Add("write_error", Json::Number(f.write_error))
        .Add("received", Json::Text(std::string(reinterpret_cast<const char*>(f.received), f.received_count)))
        .Add("vanished", Json::Bool(f.vanished != 0))
        .Add("latency", LatencyJson(latency));
}

// Runs the probe; on a terminal, a line on stderr counts the seconds meanwhile.
template <typename Probe>
tarnix_return WithProgress(const std::string& what, Probe probe) {
    // With stderr sent to a file or pipe the counter would only fill it with control characters,
    // so the probe runs alone and no thread is started.
    if (!isatty(STDERR_FILENO)) return probe();
    // Written by this thread and read by the counting one, hence atomic.
    std::atomic<bool> done{false};
    std::thread line([&] {
        const auto start = std::chrono::steady_clock::now();
        // The flag is looked at about every 100 ms, so the join below can wait that long after the
        // probe has ended.
        while (!done) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "\rprobing %s ... %.1f s ", what.c_str(), seconds);
            std::fflush(stderr);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Goes back to the start of the line and erases it, so the report begins on a clean line.
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    });
    const tarnix_return result = probe();
    done = true;
    // The thread uses done and what by reference and must end before they do. Joining also makes
    // sure the line is erased before the caller prints, and a std::thread destroyed while still
    // joinable would end the program.
    line.join();
    return result;
}

// Gives one warning for each line of the library's text, with the origin of the table in front.
void WarnTableProblems(const Invocation& call) {
    const std::string problems =
        TextOut([](char* b, size_t s, size_t* l) { return tarnix_port_table_problems(b, s, l); });
    const std::string origin = TextOut([](char* b, size_t s, size_t* l) { return tarnix_port_table_origin(b, s, l); });
    size_t start = 0;
    while (start < problems.size()) {
        size_t end = problems.find('\n', start);
        // The last line may lack its newline. For "a\nb" the first round ends at 1 and starts the
        // next at 2; the second ends at 3, sets start to 4 and the loop stops.
        if (end == std::string::npos) end = problems.size();
        Warn(call, origin + ": left out " + problems.substr(start, end - start));
        start = end + 1;
    }
}

// What `ports` found: the table and each port's finding.
struct PortsFinding {
    std::string origin;
    std::vector<int32_t> numbers;
    std::vector<std::string> devices;
    std::vector<tarnix_probe_finding> findings;
    std::vector<int32_t> open_errnos;
    std::vector<Latency> latencies;
    std::map<int32_t, UsbIdentity> usb;  // by port number, for the USB converters
    int32_t cable = 0;                   // the first port of the cable's class, 0 for none
    std::string cable_device;
};

PortsFinding ReadPortTable() {
    PortsFinding found;
    found.origin = TextOut([](char* b, size_t s, size_t* l) { return tarnix_port_table_origin(b, s, l); });
    // The size of the table isn't asked for; the entries are read by index until the library
    // returns something other than TARNIX_OK.
    for (size_t i = 0;; ++i) {
        int32_t number = 0;
        tarnix_return result = TARNIX_OK;
        const std::string device =
            TextOut([&](char* b, size_t s, size_t* l) { return tarnix_port_table_at(i, &number, b, s, l); }, &result);
        if (result != TARNIX_OK) break;
        found.numbers.push_back(number);
        found.devices.push_back(device);
    }
    return found;
}

tarnix_return ProbeTable(PortsFinding& found) {
    // The library writes through the plain pointers below, so both vectors need their full size
    // before the call.
    found.findings.resize(found.numbers.size());
    found.open_errnos.resize(found.numbers.size());
    const tarnix_return probed = WithProgress(std::to_string(found.numbers.size()) + " ports", [&] {
        return tarnix_probe_ports_errno(nullptr, found.numbers.data(), found.numbers.size(), found.findings.data(),
                                        found.open_errnos.data());
    });
    // Leaves before any latency is added, so the vectors differ in length after a failure and
    // found must not be printed.
    if (probed != TARNIX_OK) return probed;
    for (size_t i = 0; i < found.findings.size(); ++i) {
        found.latencies.push_back(LatencyOf(found.devices[i]));
        // Only the first port of the cable's class is kept; a second one still shows its class in
        // its own row.
        if (found.findings[i].port_class == TARNIX_CLASS_CABLE && found.cable == 0) {
            found.cable = found.numbers[i];
            found.cable_device = found.devices[i];
        }
    }
    return TARNIX_OK;
}

void PrintPorts(const Invocation& call, const PortsFinding& found) {
    // The heading "DEVICE" has six characters, so the column is never narrower than that.
    size_t width = 6;
    for (const std::string& device : found.devices) width = std::max(width, device.size());
    std::string plain = "port table: " + found.origin + "\n";
    char line[512];
    std::snprintf(line, sizeof line, "%4s  %-*s  %5s  %s\n", "PORT", static_cast<int>(width), "DEVICE", "CLASS",
                  "FINDING");
    plain += line;
    Json ports = Json::Array();
    for (size_t i = 0; i < found.findings.size(); ++i) {
        const tarnix_probe_finding& f = found.findings[i];
        const std::string& device = found.devices[i];
        std::string finding = Reason(f, device, found.open_errnos[i]);
        if (found.latencies[i].converter) finding += "; " + LatencyText(found.latencies[i]);
        // Looked up by port number and not by i, because the map holds only the USB devices.
        const auto identity = found.usb.find(found.numbers[i]);
        if (identity != found.usb.end()) finding += "; " + UsbText(identity->second);
        std::snprintf(line, sizeof line, "%4d  %-*s  %5d  ", found.numbers[i], static_cast<int>(width), device.c_str(),
                      f.port_class);
        // The finding is appended as a string and doesn't pass through line, so a long reason
        // isn't cut at 512 bytes.
        plain += line + finding + "\n";
        ports.Push(FindingJson(f, device, found.open_errnos[i], found.latencies[i])
                       .Add("usb", UsbJson(identity != found.usb.end() ? &identity->second : nullptr)));
    }
    plain += found.cable ? "cable: port " + std::to_string(found.cable) + " (" + found.cable_device + ")\n"
                         : "cable: on none of the ports\n";
    if (found.numbers.empty()) plain.clear();  // the error line says it
    // An empty table still gives complete JSON: the origin, an empty list of ports and null for
    // the cable.
    Print(call,
          Json::Object()
              .Add("origin", Json::Text(found.origin))
              .Add("ports", std::move(ports))
              .Add("cable", found.cable ? Json::Number(found.cable) : Json::Null()),
          plain);
}

// Reads the table, probes it and prints the result. The warnings come first, so left out entries
// are reported even when no port remains.
int RunPorts(Invocation& call, const Command& command) {
    if (int bad = CheckWordCount(call, command, 0, 0)) return bad;
    WarnTableProblems(call);
    PortsFinding found = ReadPortTable();
    found.usb = UsbIdentities();
    // Nothing to probe: the JSON is still printed, and Negative supplies the message that the
    // cleared plain text leaves out.
    if (found.numbers.empty()) {
        PrintPorts(call, found);
        return Negative(call, "no serial ports (port table: " + found.origin + ")");
    }
    if (ProbeTable(found) != TARNIX_OK) return LibraryFailure(call);
    PrintPorts(call, found);
    return found.cable ? kSuccess : kNegative;
}

constexpr int32_t kLastPort = 255;  // the port table's last number

// "3" or "COM3" (any case) as a port number from 1 to 255; 0 otherwise.
int32_t PortWord(const std::string& word) {
    std::string digits = word;
    // The prefix is dropped only when something follows it, so "COM" alone fails the digit check
    // below.
    if (digits.size() > 3 && (digits[0] == 'c' || digits[0] == 'C') && (digits[1] == 'o' || digits[1] == 'O') &&
        (digits[2] == 'm' || digits[2] == 'M'))
        digits = digits.substr(3);
    // At most three digits keep std::stoi within range. A leading zero is refused, so "0" and "03"
    // give 0, while "com12" gives 12 and "256" fails the last check.
    if (digits.empty() || digits.size() > 3 || digits[0] == '0') return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    const int32_t number = static_cast<int32_t>(std::stoi(digits));
    return number <= kLastPort ? number : 0;
}

// Why the port did not open: for a port asked by number the Windows code and its text, for a
// device asked by path the path and the system's words; the errno beside either.
std::string NotOpenedLine(const tarnix_probe_finding& f, const std::string& device, bool by_path, int32_t open_errno) {
    // The form with the path needs an errno; without one, a device asked by path gets the
    // library's code and text like a numbered port.
    const std::string code = "error " + std::to_string(f.open_error);
    if (by_path && open_errno)
        return device + ": " + std::strerror(open_errno) + " (" + code + ", errno " + std::to_string(open_errno) + ")";
    std::string line = code + ": " + ErrorText(f.open_error);
    if (open_errno) line += " (errno " + std::to_string(open_errno) + ": " + std::strerror(open_errno) + ")";
    return line;
}

int RunProbe(Invocation& call, const Command& command) {
    if (int bad = CheckWordCount(call, command, 1, 1)) return bad;
    const std::string word = call.Positional()[0];
    tarnix_probe_finding f{};
    int32_t open_errno = 0;
    std::string device;
    tarnix_return probed = TARNIX_OK;
    // Only an absolute path counts as a device. "ttyUSB0" goes on to PortWord, which returns 0,
    // and ends in the usage error.
    const bool by_path = !word.empty() && word[0] == '/';
    if (by_path) {
        device = word;
        probed = WithProgress(device, [&] { return tarnix_probe_device_errno(device.c_str(), &f, &open_errno); });
    } else if (const int32_t number = PortWord(word)) {
        // The text is empty when the library has no device for this number. The probe still runs,
        // and the report then says the port isn't in the table.
        device = TextOut([&](char* b, size_t s, size_t* l) { return tarnix_port_device(number, b, s, l); });
        probed = WithProgress("port " + std::to_string(number),
                              [&] { return tarnix_probe_ports_errno(nullptr, &number, 1, &f, &open_errno); });
    } else {
        return Usage(call, "\"" + word + "\" is neither a port number (1 to 255, or COM3) nor a device path");
    }
    if (probed != TARNIX_OK) return LibraryFailure(call);

    const Latency latency = device.empty() ? Latency{} : LatencyOf(device);
    // The same test as for "opened" in FindingJson; the two must agree or the plain text and the
    // JSON contradict each other.
    const bool opened = f.outcome != TARNIX_PROBE_HELD && f.outcome != TARNIX_PROBE_ABSENT;
    std::string plain;
    plain += "port:     " + (f.port ? std::to_string(f.port) : std::string("none (not in the port table)")) + "\n";
    plain += "device:   " + (device.empty() ? std::string("none (not in the port table)") : device) + "\n";
    plain += "class:    " + std::to_string(f.port_class) + ", " + Reason(f, device, open_errno) + "\n";
    plain += "outcome:  " + std::to_string(f.outcome) + "\n";
    // The lines, the sent text and the answer mean something only for an open port; otherwise the
    // reason for the failed open takes their place.
    if (opened) {
        plain += "opened:   yes\n";
        plain += std::string("CTS, DSR: ") + (f.lines ? "both on" : "not both on") + "\n";
        plain += f.write_error ? "sent:     nothing, error " + std::to_string(f.write_error) + ": " +
                                     ErrorText(f.write_error) + "\n"
                               : "sent:     \"at\\r\\n\"\n";
        plain += "received: " + std::to_string(f.received_count) + " bytes \"" + Escaped(f.received, f.received_count) +
                 "\"\n";
    } else {
        plain += "opened:   no, " + NotOpenedLine(f, device, by_path, open_errno) + "\n";
    }
    plain += "latency:  " + (latency.converter ? LatencyText(latency) : std::string("no FTDI converter")) + "\n";
    Print(call, FindingJson(f, device, open_errno, latency), plain);
    // A port that is usable but has no cable also ends with kNegative.
    return f.port_class == TARNIX_CLASS_CABLE ? kSuccess : kNegative;
}

}  // namespace

std::span<const Command> SerialCommands() { return kCommands; }

}  // namespace tarnix::cli
