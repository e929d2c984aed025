#include "serial/cable_probe.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "serial/line_settings.h"
#include "serial/line_timeouts.h"
#include "serial/messages.h"

namespace tarnix::serial {
namespace {

using platform::DeviceHandle;

constexpr uint8_t kProbeBytes[4] = {'a', 't', '\r', '\n'};
// 9600 baud, 8 data bits, no parity, 2 stop bits, and parity checking on all the same.
constexpr LineSettings kProbeLine{9600, 8, 0, 2, true};
// How long the loop over many ports rests when none of them had anything.
constexpr uint32_t kPollMilliseconds = 1;

std::string Format(const char* pattern, int port) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, port);
    return name;
}

// Closes the probe's own handle on every way out.
class ProbeHandle {
public:
    ProbeHandle(platform::SerialDevices& devices, DeviceHandle handle) : devices_(devices), handle_(handle) {}
    ProbeHandle(const ProbeHandle&) = delete;
    ProbeHandle& operator=(const ProbeHandle&) = delete;
    ~ProbeHandle() { devices_.Close(handle_); }
    DeviceHandle get() const { return handle_; }

private:
    platform::SerialDevices& devices_;
    DeviceHandle handle_;
};

void ConfigureLine(platform::SerialDevices& devices, DeviceHandle handle) {
    SetQuickReadTimeouts(devices, handle);
    platform::CommState state;
    devices.GetCommState(handle, &state);
    ApplyLine(state, kProbeLine);
    devices.SetCommState(handle, state);
}

// CTS and DSR both on; a line that cannot tell shows neither.
bool BothLines(platform::SerialDevices& devices, DeviceHandle handle) {
    uint32_t status = 0;
    return devices.GetCommModemStatus(handle, &status) == platform::kSuccess && (status & platform::kMsCtsOn) &&
           (status & platform::kMsDsrOn);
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

// Opening a candidate: the handle, or the outcome of a port that did not open.
struct Opening {
    DeviceHandle handle = 0;  // 0 when no name opened
    ProbeOutcome outcome = kProbeAbsent;
    long error = 0;
    size_t name = 0;  // the candidate's name that opened
};

Opening OpenCandidate(platform::SerialDevices& devices, const PortState& own, const ProbeCandidate& candidate) {
    Opening result;
    // Windows refuses a second handle on a port; other platforms may not, and the object's
    // own line must not be disturbed either way.
    if (own.open && own.open_port_number == candidate.port) {
        result.outcome = kProbeHeld;
        return result;
    }
    for (; result.name < candidate.names.size(); ++result.name) {
        result.error = devices.Open(candidate.names[result.name], &result.handle);
        if (result.error == platform::kSuccess) return result;
        result.handle = 0;
        if (result.error == platform::kAccessDenied) {
            result.outcome = kProbeHeld;
            return result;
        }
    }
    return result;
}

// One port of the loop over many.
struct LiveProbe {
    size_t finding = 0;  // its place among the findings
    DeviceHandle handle = 0;
    uint8_t received[kReceiveBuffer] = {};
    int count = 0;
    uint64_t last = 0;  // when its last byte came, or when its wait began
    bool done = false;
};

// The ports open in one round, closed in their order on every way out.
class LiveProbes {
public:
    explicit LiveProbes(platform::SerialDevices& devices) : devices_(devices) {}
    LiveProbes(const LiveProbes&) = delete;
    LiveProbes& operator=(const LiveProbes&) = delete;
    ~LiveProbes() {
        for (const LiveProbe& probe : probes) devices_.Close(probe.handle);
    }
    std::vector<LiveProbe> probes;

private:
    platform::SerialDevices& devices_;
};

// Reads every port until each has 19 bytes or has been quiet long enough. What is queued
// is asked first, so that no read waits on one port while bytes wait on another; each read
// asks for no more than the port's room, so the 19-byte limit holds as with single bytes.
void ReadAll(platform::SerialDevices& devices, platform::Clock& clock, std::vector<LiveProbe>& probes) {
    size_t active = probes.size();
    while (active > 0) {
        bool moved = false, waited = false;
        for (LiveProbe& probe : probes) {
            if (probe.done) continue;
            const uint32_t room = static_cast<uint32_t>(kMostReceived - probe.count);
            uint32_t ask = room, queued = 0;
            const bool told = devices.InputQueued(probe.handle, &queued) == platform::kSuccess;
            if (told) ask = std::min(queued, room);
            uint32_t got = 0;
            const bool read =
                ask > 0 && devices.Read(probe.handle, &probe.received[probe.count], ask, &got) == platform::kSuccess;
            // A read of the room waits a moment for a first byte; a failing one (a line that
            // hung up) returns at once, and the loop must not spin on it.
            if (read && !told) waited = true;
            if (read && got > 0) {
                probe.count += static_cast<int>(std::min(got, ask));
                probe.last = clock.NowMilliseconds();
                moved = true;
                if (probe.count < kMostReceived) continue;
            } else if (clock.NowMilliseconds() - probe.last < kQuietMilliseconds) {
                continue;
            }
            probe.done = true;
            --active;
        }
        if (active > 0 && !moved && !waited) clock.Sleep(kPollMilliseconds);
    }
}

// Probes the candidates at `which` together; true when any of them opened.
bool ProbeRound(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                const PortState& own, std::span<const ProbeCandidate> candidates, const std::vector<size_t>& which,
                std::vector<ProbeFinding>& findings) {
    LiveProbes live(devices);
    live.probes.reserve(which.size());
    for (size_t index : which) {
        const Opening opening = OpenCandidate(devices, own, candidates[index]);
        if (opening.handle != 0) {
            // Owned before anything else can throw; the room was reserved.
            live.probes.push_back({});
            live.probes.back().finding = index;
            live.probes.back().handle = opening.handle;
        }
        ProbeFinding& finding = findings[index];
        finding = ProbeFinding{};
        finding.port = candidates[index].port;
        finding.outcome = opening.outcome;
        if (opening.handle == 0)
            finding.open_error = opening.error;
        else
            finding.opened_name = candidates[index].names[opening.name];
    }
    if (live.probes.empty()) return false;

    for (const LiveProbe& probe : live.probes) ConfigureLine(devices, probe.handle);
    for (const LiveProbe& probe : live.probes) findings[probe.finding].lines = BothLines(devices, probe.handle);
    for (LiveProbe& probe : live.probes) {
        findings[probe.finding].write_error = WriteProbeBytes(devices, probe.handle);
        probe.last = clock.NowMilliseconds();
    }
    // The boxes come once every port has its bytes, so that none of them holds up the
    // others' writes. While they are up the ports' answers queue, and every wait begins
    // again when the last box is gone, as a single probe's wait begins after its box.
    bool shown = false;
    for (const LiveProbe& probe : live.probes) {
        const long error = findings[probe.finding].write_error;
        if (error == platform::kSuccess) continue;
        ShowSystemError(ui, error);
        shown = true;
    }
    if (shown) {
        const uint64_t now = clock.NowMilliseconds();
        for (LiveProbe& probe : live.probes) probe.last = now;
    }

    ReadAll(devices, clock, live.probes);
    for (const LiveProbe& probe : live.probes) {
        ProbeFinding& finding = findings[probe.finding];
        finding.received.assign(probe.received, probe.received + probe.count);
        finding.outcome = Decide(probe.count, probe.received, finding.lines);
    }
    return true;
}

}  // namespace

ProbeOutcome ProbePort(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                       const PortState& own, int port) {
    const Opening opening = OpenCandidate(devices, own, ComPortCandidate(port));
    if (opening.handle == 0) return opening.outcome;
    ProbeHandle handle(devices, opening.handle);
    ConfigureLine(devices, handle.get());
    const bool lines = BothLines(devices, handle.get());

    const long error = WriteProbeBytes(devices, handle.get());
    if (error != platform::kSuccess) ShowSystemError(ui, error);

    uint8_t received[kReceiveBuffer] = {};
    int count = 0;
    uint64_t last = clock.NowMilliseconds();
    while (count < kMostReceived) {
        uint32_t got = 0;
        const long read = devices.Read(handle.get(), &received[count], 1, &got);
        if (read == platform::kSuccess && got == 1) {
            ++count;
            last = clock.NowMilliseconds();
        } else if (clock.NowMilliseconds() - last >= kQuietMilliseconds) {
            break;
        } else if (read != platform::kSuccess) {
            clock.Sleep(kPollMilliseconds);  // a failing read returns at once: do not spin
        }
    }
    return Decide(count, received, lines);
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

ProbeCandidate ComPortCandidate(int port) { return {port, {Format("COM%d:", port), Format("\\\\.\\COM%d", port)}}; }

std::vector<ProbeCandidate> ComPortCandidates(int first, int last) {
    std::vector<ProbeCandidate> candidates;
    for (int port = first; port <= last; ++port) candidates.push_back(ComPortCandidate(port));
    return candidates;
}

std::vector<ProbeFinding> ProbePorts(platform::SerialDevices& devices, platform::UserInterface& ui,
                                     platform::Clock& clock, const PortState& own,
                                     std::span<const ProbeCandidate> candidates) {
    std::vector<ProbeFinding> findings(candidates.size());
    std::vector<size_t> round(candidates.size());
    for (size_t i = 0; i < round.size(); ++i) round[i] = i;
    // While our own handles were open, a refusal may have been ours: a name that reaches a
    // device another candidate had open. Those ports go again once the round is closed,
    // until a round opens nothing.
    while (!round.empty() && ProbeRound(devices, ui, clock, own, candidates, round, findings)) {
        std::vector<size_t> refused;
        for (size_t index : round)
            if (findings[index].outcome == kProbeHeld && findings[index].open_error == platform::kAccessDenied)
                refused.push_back(index);
        round = std::move(refused);
    }
    return findings;
}

}  // namespace tarnix::serial
