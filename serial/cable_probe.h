// The cable probe: the programming cable sends the four probe bytes straight back and
// shows CTS and DSR; a modem answers with more, an empty port with nothing.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "serial/port_state.h"
#include "serial/serial_platform.h"

namespace tarnix::serial {

// Outcomes of probing one port.
enum ProbeOutcome : int {
    kProbeHeld = 0,         // another program holds the port
    kProbeAbsent = 1,       // the port could not be opened for another reason
    kProbeOther = 2,        // opened; neither the cable's echo nor its lines alone
    kProbeAnswered = 3,     // 5 bytes or more came back: a device that answers
    kProbeCable = 5,        // the exact echo with CTS and DSR on
    kProbeEchoNoLines = 6,  // the exact echo without both lines
    kProbeLinesOnly = 7,    // nothing came back, but CTS and DSR were on
};

// Port classes, as FindComPorts gives them: 1 the cable is there, 2 a usable port without
// it, 3 not usable (held elsewhere, absent, or a device that answers).
enum PortClass : int { kClassCable = 1, kClassUsable = 2, kClassUnusable = 3 };

// The scan and the port dialog's available list go up to this port.
inline constexpr int kLastScannedPort = 98;

inline constexpr uint64_t kQuietMilliseconds = 3000;  // the wait after the last byte
inline constexpr int kReceiveBuffer = 20;             // of which at most 19 are filled
inline constexpr int kMostReceived = kReceiveBuffer - 1;

// Opens port n by itself, tests it and closes it again. `own` is the probing object's
// state: its own open port is held, and is reported so without being touched.
ProbeOutcome ProbePort(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                       const PortState& own, int port);

PortClass ClassOf(ProbeOutcome outcome);

inline PortClass ClassifyPort(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                              const PortState& own, int port) {
    return ClassOf(ProbePort(devices, ui, clock, own, port));
}

// A port to probe together with others.
struct ProbeCandidate {
    // The port number: what the object's own open port is compared with, and how findings
    // are reported.
    int port = 0;
    // The device names, tried in turn until one opens. Access denied ends the tries: the
    // port is held.
    std::vector<std::string> names;
};

// Port n as the probe opens it: "COM%d:", then "\\.\COM%d".
ProbeCandidate ComPortCandidate(int port);
// Ports first to last, in order.
std::vector<ProbeCandidate> ComPortCandidates(int first, int last);

// What the probe found on one port.
struct ProbeFinding {
    int port = 0;
    ProbeOutcome outcome = kProbeAbsent;
    // When no name opened: the error of the last name tried (0 for the object's own port,
    // which is not tried at all).
    long open_error = 0;
    std::string opened_name;  // the name that opened; empty when none did
    bool lines = false;       // CTS and DSR were both on
    long write_error = 0;     // the probe bytes could not be written (the box was shown); 0 when they were
    std::string received;     // what came back, at most 19 bytes
    // The device failed or went away during the probe: a read failed or the line hung up, or
    // the probe bytes could not be written.
    bool vanished = false;
};

// What of a port's finding must be as a probe of that port alone would have found it.
enum class Exactness {
    kClass,    // its class: enough for the port dialog
    kFinding,  // all of it: outcome, lines and bytes
};

// Probes the candidates together, on the caller's thread, and gives each the finding (or
// at least the class) that a probe of that port alone gives, whatever joins the ports to
// each other. As many ports as one wait of the platform takes are open at once (all of
// them where its only limit is the number of handles): each is opened, configured, asked
// for its lines, emptied of what waits to be read, and sent the probe bytes; each then
// waits on its own clock, 3000 ms after its own last byte (after its own write, or after
// its own box where the write failed, while none came). Ports whose answer another open
// port could have caused (bytes or lines that a joined port could give; a refusal that
// one of the other handles could cause) are probed again alone, one after another; their
// boxes are not shown twice. Every handle is closed before it returns. The findings are
// in the candidates' order.
std::vector<ProbeFinding> ProbePorts(platform::SerialDevices& devices, platform::UserInterface& ui,
                                     platform::Clock& clock, const PortState& own,
                                     std::span<const ProbeCandidate> candidates,
                                     Exactness exactness = Exactness::kFinding);

// The lowest candidate whose class alone is 1, or 0: the port scan. Only ports that show
// both lines while opened together can be the cable; they are probed alone, lowest first,
// and the scan ends with the first of them that is. The other ports below it get the probe
// bytes, as a probe would send them (and their boxes where a write fails); the ports above
// it get none.
int ScanForCable(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                 const PortState& own, std::span<const ProbeCandidate> candidates);

}  // namespace tarnix::serial
