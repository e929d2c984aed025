// FindComPorts, the port scan and the cable check of the object's open port.
#include <cstdio>

#include "serial/cable_probe.h"
#include "serial/messages.h"
#include "serial/port_link.h"

namespace tarnix::serial {

int PortLink::FindComPorts(int port) {
    return ClassifyPort(platform_.devices, platform_.ui, platform_.clock, state_, port);
}

// Gives one class per port in ascending order: for 3 to 5, the second entry is port 4's. If last
// is below first, the result is empty.
std::vector<int> PortLink::ClassifyPorts(int first, int last) {
    const std::vector<ProbeCandidate> candidates = ComPortCandidates(first, last);
    std::vector<int> classes;
    classes.reserve(candidates.size());
    for (const ProbeFinding& finding :
         ProbePorts(platform_.devices, platform_.ui, platform_.clock, state_, candidates, Exactness::kClass))
        classes.push_back(ClassOf(finding.outcome));
    return classes;
}

// Ends with the lowest port of class 1; the ports above it get no probe bytes.
int PortLink::ScanForCable() {
    platform::ScopedWaitCursor wait(platform_.ui);
    const std::vector<ProbeCandidate> candidates = ComPortCandidates(1, kLastScannedPort);
    // Candidates start at port 1, which leaves 0 free to mean that no cable was found.
    return serial::ScanForCable(platform_.devices, platform_.ui, platform_.clock, state_, candidates);
}

CableOutcome PortLink::ValidateIsVarnokCable(platform::WindowHandle owner) {
    platform::UserInterface& ui = platform_.ui;
    if (!state_.open) {
        ui.ShowMessage(owner, kNoPortOpenText, kValidateCaption, platform::kMbOk);
        return {CableOutcome::kNoPortOpen};
    }
    // Either line will do here: the cable drives both, a bare port neither.
    uint32_t status = 0;
    // A failed query counts as both lines off, so the user is asked instead of the check ending
    // here.
    if (platform_.devices.GetCommModemStatus(state_.handle, &status) != platform::kSuccess) status = 0;
    if ((status & platform::kMsCtsOn) || (status & platform::kMsDsrOn)) return {CableOutcome::kLinesOn};

    // The fixed words take 55 characters, an int at most 11 and the terminator 1: 67 of the 96
    // bytes.
    char text[96];
    std::snprintf(text, sizeof text, "Com %d does not appear to have an Varnok cable connected.", state_.port_number);
    if (ui.ShowMessage(owner, text, kValidateCaption, platform::kMbYesNo) == platform::kIdYes)
        return {CableOutcome::kTakenAsPresent};

    // Must come before the scan, which counts the object's own open port as held and sends it no
    // probe.
    self_.ClosePort();
    const int found = ScanForCable();
    if (found == 0) {
        ui.ShowMessage(owner, kNoCableFoundText, kValidateCaption, platform::kMbOk);
        return {CableOutcome::kNoneFound};
    }
    self_.SetPortNum(found);
    // Uses the line settings kept in state_. The outcome is kFound even if opening fails, so
    // callers must check the reopened value too.
    const int reopened = self_.OpenPort(owner, state_.baud_rate, state_.parity, state_.byte_size, state_.stop_bits);
    return {CableOutcome::kFound, found, reopened};
}

}  // namespace tarnix::serial
