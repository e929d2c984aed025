#include "serial/cable_probe.h"

#include <algorithm>
#include <cctype>

#include "platform/trace.h"
#include "platform/unique.h"
#include "serial/line_settings.h"
#include "serial/line_timeouts.h"
#include "serial/messages.h"
#include "serial/port_names.h"

namespace tarnix::serial {
namespace {

using platform::DeviceHandle;

constexpr uint8_t kProbeBytes[4] = {'a', 't', '\r', '\n'};
// 9600 baud, 8 data bits, no parity, 2 stop bits, and parity checking on all the same.
constexpr LineSettings kProbeLine{9600, 8, 0, 2, true};
// How long a round rests between looks where the platform cannot wait on its ports.
constexpr uint32_t kPollMilliseconds = 1;

struct ProbeDevice {
    using Value = DeviceHandle;
    static constexpr DeviceHandle Invalid() { return 0; }
    void Close(DeviceHandle handle) const { devices->Close(handle); }
    platform::SerialDevices* devices = nullptr;
};
using ProbeHandle = platform::Unique<ProbeDevice>;

// The system ran out of handles or memory: the port may well be there.
bool OutOfHandles(long error) {
    return error == platform::kTooManyOpenFiles || error == platform::kNotEnoughMemory ||
           error == platform::kOutOfMemory;
}

void ConfigureLine(platform::SerialDevices& devices, DeviceHandle handle) {
    SetQuickReadTimeouts(devices, handle);
    platform::CommState state;
    const long read = devices.GetCommState(handle, &state);
    if (read != platform::kSuccess) {
        // Writing back what was not read would set zeroed limits and characters.
        platform::Trace("probe", "GetCommState refused (%ld): the line stays as it is", read);
        return;
    }
    ApplyLine(state, kProbeLine);
    const long set = devices.SetCommState(handle, state);
    if (set != platform::kSuccess) platform::Trace("probe", "SetCommState refused (%ld)", set);
}

// CTS and DSR both on; a line that cannot tell shows neither.
bool BothLines(platform::SerialDevices& devices, DeviceHandle handle) {
    uint32_t status = 0;
    return devices.GetCommModemStatus(handle, &status) == platform::kSuccess && (status & platform::kMsCtsOn) &&
           (status & platform::kMsDsrOn);
}

// What waits from before (an earlier probe's bytes, still queued on a virtual pair) is no answer.
void EmptyReceiveQueue(platform::SerialDevices& devices, DeviceHandle handle) {
    const long error = devices.Purge(handle, platform::kPurgeRxClear);
    if (error != platform::kSuccess) platform::Trace("probe", "PurgeComm refused (%ld)", error);
}

long WriteProbeBytes(platform::SerialDevices& devices, DeviceHandle handle) {
    uint32_t written = 0;
    return devices.Write(handle, kProbeBytes, sizeof kProbeBytes, &written);
}

bool IsExactEcho(const uint8_t* received) {
    for (int i = 0; i < 4; ++i)
        if (std::tolower(received[i]) != kProbeBytes[i]) return false;
    return true;
}

ProbeOutcome Decide(int count, const uint8_t* received, bool lines) {
    if (count >= 5) return kProbeAnswered;
    if (count == 4 && IsExactEcho(received)) return lines ? kProbeCable : kProbeEchoNoLines;
    if (count == 0 && lines) return kProbeLinesOnly;
    return kProbeOther;
}

// One open port of a round.
struct LivePort {
    size_t index = 0;  // its candidate
    ProbeHandle handle;
    uint8_t received[kReceiveBuffer] = {};
    int count = 0;
    uint64_t quiet_since = 0;  // its last byte, or the start of its wait
    bool box_pending = false;  // its write failed and its box has not closed yet
    bool read_failed = false;  // a read failed: nothing more can come, its wait runs out
    bool done = false;
};

// The state of one call over its candidates.
struct Prober {
    platform::SerialDevices& devices;
    platform::UserInterface& ui;
    platform::Clock& clock;
    const PortState& own;
    std::span<const ProbeCandidate> candidates;
    std::vector<ProbeFinding> findings;
    std::vector<long> boxes_shown;  // per candidate: the error of the box already shown, or 0
};

enum class Opening { kOpened, kNotOpened, kOutOfHandles };

Opening OpenCandidate(Prober& p, size_t index, ProbeHandle* handle) {
    const ProbeCandidate& candidate = p.candidates[index];
    ProbeFinding& finding = p.findings[index];
    finding = ProbeFinding{};
    finding.port = candidate.port;
    // Windows refuses a second handle on a port; other platforms may not, and the object's
    // own line must not be disturbed either way.
    if (p.own.open && p.own.open_port_number == candidate.port) {
        finding.outcome = kProbeHeld;
        return Opening::kNotOpened;
    }
    for (const std::string& name : candidate.names) {
        DeviceHandle opened = 0;
        const long error = p.devices.OpenWaitable(name, &opened);
        if (error == platform::kSuccess) {
            *handle = ProbeHandle(opened, ProbeDevice{&p.devices});
            finding.opened_name = name;
            return Opening::kOpened;
        }
        finding.open_error = error;
        if (error == platform::kAccessDenied) {
            finding.outcome = kProbeHeld;
            return Opening::kNotOpened;
        }
        if (OutOfHandles(error)) return Opening::kOutOfHandles;
    }
    return Opening::kNotOpened;
}

// Takes what has come on the port. `woken`: the platform said input was there, so a read
// that gives nothing means the line has nothing more to give (it hung up).
void Take(Prober& p, LivePort& port, bool woken) {
    const uint32_t room = static_cast<uint32_t>(kMostReceived - port.count);
    uint32_t queued = 0;
    const bool told = p.devices.InputQueued(port.handle.get(), &queued) == platform::kSuccess;
    if (told && queued == 0 && !woken) return;
    // No more than is there, so that no read waits on one port while bytes wait on another;
    // no more than the room, so that the 19-byte limit holds as with single bytes.
    const uint32_t ask = told && queued > 0 ? std::min(queued, room) : room;
    uint32_t got = 0;
    const long error = p.devices.Read(port.handle.get(), &port.received[port.count], ask, &got);
    if (error != platform::kSuccess || (got == 0 && woken)) {
        port.read_failed = true;
        return;
    }
    if (got == 0) return;
    port.count += static_cast<int>(std::min(got, ask));
    port.quiet_since = p.clock.NowMilliseconds();
    if (port.count >= kMostReceived) port.done = true;
}

bool Reading(const LivePort& port) { return !port.done && !port.box_pending; }

// Ends the waits that have run out; the time until the nearest of the others ends.
uint64_t EndWaits(Prober& p, std::vector<LivePort>& live) {
    const uint64_t now = p.clock.NowMilliseconds();
    uint64_t nearest = UINT64_MAX;
    for (LivePort& port : live) {
        if (!Reading(port)) continue;
        const uint64_t quiet = now - port.quiet_since;
        if (quiet >= kQuietMilliseconds)
            port.done = true;
        else
            nearest = std::min(nearest, kQuietMilliseconds - quiet);
    }
    return nearest;
}

// Where the platform cannot wait on the ports: a look at each, and with `wait` a moment's
// rest when none had anything.
void Poll(Prober& p, const std::vector<LivePort*>& ports, bool wait) {
    const uint64_t before = p.clock.NowMilliseconds();
    int counted = 0;
    for (const LivePort* port : ports) counted -= port->count;
    for (LivePort* port : ports) Take(p, *port, false);
    for (const LivePort* port : ports) counted += port->count;
    if (wait && counted == 0 && p.clock.NowMilliseconds() == before) p.clock.Sleep(kPollMilliseconds);
}

// One look at the ports that are reading: with `wait`, it first waits, without spending
// the processor, for input on any of them or for the nearest end of a quiet wait.
void Serve(Prober& p, std::vector<LivePort>& live, bool wait) {
    const uint64_t nearest = EndWaits(p, live);
    if (nearest == UINT64_MAX) return;
    const uint32_t timeout = wait ? static_cast<uint32_t>(nearest) : 0;
    std::vector<DeviceHandle> handles;
    std::vector<LivePort*> ports;
    for (LivePort& port : live)
        if (Reading(port) && !port.read_failed) {
            handles.push_back(port.handle.get());
            ports.push_back(&port);
        }
    if (handles.empty()) {
        if (timeout > 0) p.clock.Sleep(timeout);  // only lines that failed: their waits run out
        EndWaits(p, live);
        return;
    }
    std::vector<uint8_t> ready(handles.size(), 0);
    if (p.devices.WaitForInput(handles, timeout, ready) == platform::kSuccess) {
        for (size_t i = 0; i < ports.size(); ++i)
            if (ready[i]) Take(p, *ports[i], true);
    } else {
        Poll(p, ports, wait);
    }
    EndWaits(p, live);
}

// The boxes come once every port has its bytes, so that none holds up the others' writes,
// and in the candidates' order; the other ports go on being read while one is up. A port's
// own wait begins when its own box closes, as a single probe's does.
void ShowWriteFailures(Prober& p, std::vector<LivePort>& live) {
    for (LivePort& port : live) {
        if (!port.box_pending) continue;
        const long error = p.findings[port.index].write_error;
        if (p.boxes_shown[port.index] != error) {
            p.boxes_shown[port.index] = error;
            ShowSystemErrorMeanwhile(p.ui, error, [&] { Serve(p, live, false); });
        }
        port.box_pending = false;
        port.quiet_since = p.clock.NowMilliseconds();
    }
}

// Sets the ports of a round up and reads their lines; with `probe`, then sends the probe
// bytes, reads the answers until every port is done, and decides the outcomes.
void RunRound(Prober& p, std::vector<LivePort>& live, bool probe) {
    for (const LivePort& port : live) ConfigureLine(p.devices, port.handle.get());
    for (const LivePort& port : live) p.findings[port.index].lines = BothLines(p.devices, port.handle.get());
    if (!probe) return;
    for (const LivePort& port : live) EmptyReceiveQueue(p.devices, port.handle.get());
    for (LivePort& port : live) {
        const long error = WriteProbeBytes(p.devices, port.handle.get());
        p.findings[port.index].write_error = error;
        port.box_pending = error != platform::kSuccess;
        port.quiet_since = p.clock.NowMilliseconds();
    }
    ShowWriteFailures(p, live);
    while (std::any_of(live.begin(), live.end(), [](const LivePort& port) { return !port.done; })) Serve(p, live, true);
    for (const LivePort& port : live) {
        ProbeFinding& finding = p.findings[port.index];
        finding.received.assign(port.received, port.received + port.count);
        finding.outcome = Decide(port.count, port.received, finding.lines);
        finding.vanished = port.read_failed || finding.write_error != platform::kSuccess;
    }
}

// Opens candidates from `next` on until as many are open as one wait takes, or handles run
// out; the first candidate not yet tried. Ports refused while other handles of the round were
// open (another name of a device the round holds) are noted in `refused`.
size_t OpenRound(Prober& p, size_t next, std::vector<LivePort>& live, std::vector<size_t>& refused) {
    const size_t most = std::max<size_t>(1, p.devices.MostWaited());
    live.reserve(std::min(most, p.candidates.size() - next));
    for (; next < p.candidates.size() && live.size() < most; ++next) {
        ProbeHandle handle;
        const Opening opening = OpenCandidate(p, next, &handle);
        if (opening == Opening::kOutOfHandles && !live.empty()) break;  // tried again once these are closed
        if (opening == Opening::kOpened) {
            live.emplace_back();
            live.back().index = next;
            live.back().handle = std::move(handle);
        } else if (p.findings[next].open_error == platform::kAccessDenied && !live.empty()) {
            refused.push_back(next);
        }
    }
    return next;
}

// Probes the candidate with nothing else of ours open.
void ProbeAlone(Prober& p, size_t index) {
    std::vector<LivePort> live(1);
    live[0].index = index;
    if (OpenCandidate(p, index, &live[0].handle) == Opening::kOpened) RunRound(p, live, true);
}

// The probe bytes for a port that cannot be the cable, as its probe would send them.
void WriteAlone(Prober& p, size_t index) {
    ProbeHandle handle;
    if (OpenCandidate(p, index, &handle) != Opening::kOpened) return;
    ConfigureLine(p.devices, handle.get());
    const long error = WriteProbeBytes(p.devices, handle.get());
    p.findings[index].write_error = error;
    if (error != platform::kSuccess) ShowSystemError(p.ui, error);
}

// Whether another port open in the same round could have given this finding.
bool CouldBeAnothers(const ProbeFinding& finding, Exactness exactness) {
    if (finding.opened_name.empty()) return false;
    if (exactness == Exactness::kFinding) return finding.lines || !finding.received.empty();
    // Other ports only add bytes and raise lines: a port alone receives what it received
    // together with them, or less. Four bytes or fewer stay four or fewer, and their class
    // stays 2; only the cable's answer and an answer of five bytes or more can change class.
    // A device that lets a second handle in (Wine's ports do) shares its answer between them,
    // so a port with both lines may be the cable alone even without the echo together.
    return finding.outcome == kProbeCable || finding.outcome == kProbeAnswered || finding.lines;
}

Prober MakeProber(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                  const PortState& own, std::span<const ProbeCandidate> candidates) {
    return Prober{devices,
                  ui,
                  clock,
                  own,
                  candidates,
                  std::vector<ProbeFinding>(candidates.size()),
                  std::vector<long>(candidates.size(), 0)};
}

}  // namespace

ProbeOutcome ProbePort(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                       const PortState& own, int port) {
    const ProbeCandidate candidate = ComPortCandidate(port);
    Prober p = MakeProber(devices, ui, clock, own, std::span(&candidate, 1));
    ProbeAlone(p, 0);
    return p.findings[0].outcome;
}

PortClass ClassOf(ProbeOutcome outcome) {
    switch (outcome) {
        case kProbeCable:
            return kClassCable;
        case kProbeOther:
        case kProbeEchoNoLines:
        case kProbeLinesOnly:
            return kClassUsable;
        default:
            return kClassUnusable;
    }
}

ProbeCandidate ComPortCandidate(int port) { return {port, {ProbeDeviceName(port), FullDeviceName(port)}}; }

std::vector<ProbeCandidate> ComPortCandidates(int first, int last) {
    std::vector<ProbeCandidate> candidates;
    for (int port = first; port <= last; ++port) candidates.push_back(ComPortCandidate(port));
    return candidates;
}

std::vector<ProbeFinding> ProbePorts(platform::SerialDevices& devices, platform::UserInterface& ui,
                                     platform::Clock& clock, const PortState& own,
                                     std::span<const ProbeCandidate> candidates, Exactness exactness) {
    Prober p = MakeProber(devices, ui, clock, own, candidates);
    std::vector<size_t> again;  // to be probed alone, one after another
    for (size_t next = 0; next < candidates.size();) {
        std::vector<LivePort> live;
        next = OpenRound(p, next, live, again);
        RunRound(p, live, true);
        if (live.size() > 1)
            for (const LivePort& port : live)
                if (CouldBeAnothers(p.findings[port.index], exactness)) again.push_back(port.index);
    }
    std::sort(again.begin(), again.end());
    for (size_t index : again) ProbeAlone(p, index);
    return std::move(p.findings);
}

int ScanForCable(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                 const PortState& own, std::span<const ProbeCandidate> candidates) {
    Prober p = MakeProber(devices, ui, clock, own, candidates);
    for (size_t next = 0; next < candidates.size();) {
        const size_t first = next;
        std::vector<size_t> maybe;  // may be the cable: both lines on, or refused by a handle of ours
        {
            std::vector<LivePort> live;
            next = OpenRound(p, first, live, maybe);
            RunRound(p, live, false);
            // Ports opened together only raise each other's lines: one without both cannot be the cable.
            for (const LivePort& port : live)
                if (p.findings[port.index].lines) maybe.push_back(port.index);
        }
        std::sort(maybe.begin(), maybe.end());
        size_t written = first;
        for (size_t index : maybe) {
            ProbeAlone(p, index);
            // The ones below, that cannot be the cable, once nothing else of ours is open.
            for (; written < index; ++written)
                if (!p.findings[written].opened_name.empty()) WriteAlone(p, written);
            written = index + 1;
            if (ClassOf(p.findings[index].outcome) == kClassCable) return candidates[index].port;
        }
        for (; written < next; ++written)
            if (!p.findings[written].opened_name.empty()) WriteAlone(p, written);
    }
    return 0;
}

}  // namespace tarnix::serial
