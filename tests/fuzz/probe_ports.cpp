// Probing many ports at once, over any number of ports each with any answer, lines and way
// of failing, and the object's own open port among them: every port ends as the probe of
// that port alone ends it (the outcome, the bytes, the lines, the write error), the boxes
// come in the candidates' order, every handle is closed, and the scan ends at the lowest
// port that is the cable alone.
#include "fakes/fake_serial_port.h"
#include "fuzz.h"
#include "serial/cable_probe.h"

namespace tarnix {
namespace {

enum Scenario : uint8_t { kOpens, kHeldByAnother, kMissing, kWriteFails, kNoQueueCount, kOwnPort, kScenarios };

struct Setup {
    int number = 0;
    Scenario scenario = kOpens;
    uint8_t lines = 0;
    uint64_t delay = 0, spacing = 0;
    std::vector<uint8_t> reply;
};

void Install(const Setup& setup, fakes::FakeSerialPort& p) {
    if (setup.scenario == kMissing) return;
    fakes::FakeSerialDevices::Port& port = p.devices.AddPort(setup.number);
    port.modem_status = setup.lines & 0xF0;
    port.modem_status_error = setup.lines & 1 ? 50 : 0;
    port.peer = fakes::ReplyPeer(setup.reply, setup.delay, setup.spacing);
    if (setup.scenario == kHeldByAnother) port.open_error = 5;
    if (setup.scenario == kWriteFails) port.write_error = 21;
    if (setup.scenario == kNoQueueCount) port.queue_error = 50;
    if (setup.scenario == kOwnPort) {
        p.state.open = true;
        p.state.open_port_number = setup.number;
        p.state.handle = 0x7777;
    }
}

}  // namespace
}  // namespace tarnix

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnix;
    fuzz::Input input(data, size);
    std::vector<Setup> setups;
    bool own_taken = false;
    while (!input.empty() && setups.size() < 5) {
        Setup setup;
        setup.number = static_cast<int>(setups.size()) * 3 + 1 + input.Byte() % 3;  // distinct ports
        setup.scenario = static_cast<Scenario>(input.Byte() % kScenarios);
        if (setup.scenario == kOwnPort && own_taken) setup.scenario = kOpens;  // one object, one open port
        own_taken |= setup.scenario == kOwnPort;
        setup.lines = input.Byte();
        setup.delay = uint64_t{input.Byte()} * 20;
        setup.spacing = uint64_t{input.Byte()} * 20;
        const std::string reply = input.Bytes(input.Byte() % 25);
        setup.reply.assign(reply.begin(), reply.end());
        setups.push_back(std::move(setup));
    }

    fakes::FakeSerialPort all;
    std::vector<serial::ProbeCandidate> candidates;
    for (const Setup& setup : setups) {
        Install(setup, all);
        candidates.push_back(serial::ComPortCandidate(setup.number));
    }
    const std::vector<serial::ProbeFinding> findings =
        serial::ProbePorts(all.devices, all.ui, all.clock, all.state, candidates);
    FUZZ_CHECK(findings.size() == setups.size());
    FUZZ_CHECK(all.devices.open_handles() == 0);
    FUZZ_CHECK(all.devices.stale_calls == 0);

    std::vector<fakes::FakeUserInterface::Box> boxes;
    int first_cable = 0;  // the scan's answer, as one probe after the other gives it
    for (std::size_t i = 0; i < setups.size(); ++i) {
        fakes::FakeSerialPort alone;
        Install(setups[i], alone);
        const serial::ProbeCandidate one = serial::ComPortCandidate(setups[i].number);
        const serial::ProbeFinding lone =
            serial::ProbePorts(alone.devices, alone.ui, alone.clock, alone.state, std::span(&one, 1)).front();
        const serial::ProbeOutcome outcome = lone.outcome;
        const serial::ProbeFinding& finding = findings[i];
        FUZZ_CHECK(finding.port == setups[i].number);
        const bool opened = !finding.opened_name.empty();
        FUZZ_CHECK(opened == (outcome != serial::kProbeHeld && outcome != serial::kProbeAbsent));
        FUZZ_CHECK(finding.write_error == (opened && setups[i].scenario == kWriteFails ? 21 : 0));
        FUZZ_CHECK(finding.received.size() <= static_cast<std::size_t>(serial::kMostReceived));
        // A port whose bytes or lines another port could have given is asked again alone. A
        // device still answering the first probe when its wait ended (past 19 bytes, or after
        // a pause of 3 seconds) answers into that second probe too: only then may the two differ.
        const bool asked_again = lone.lines || !lone.received.empty();
        const bool still_answering =
            opened && finding.write_error == 0 && lone.received.size() < setups[i].reply.size();
        if (!asked_again || !still_answering) {
            FUZZ_CHECK(finding.outcome == outcome);
            FUZZ_CHECK(finding.received ==
                       std::string(setups[i].reply.begin(), setups[i].reply.begin() + finding.received.size()));
        }
        boxes.insert(boxes.end(), alone.ui.boxes.begin(), alone.ui.boxes.end());
        if (first_cable == 0 && serial::ClassOf(outcome) == serial::kClassCable) first_cable = setups[i].number;
    }
    FUZZ_CHECK(all.ui.boxes == boxes);

    fakes::FakeSerialPort scanned;
    for (const Setup& setup : setups) Install(setup, scanned);
    FUZZ_CHECK(serial::ScanForCable(scanned.devices, scanned.ui, scanned.clock, scanned.state, candidates) ==
               first_cable);
    FUZZ_CHECK(scanned.devices.open_handles() == 0);
    FUZZ_CHECK(scanned.devices.stale_calls == 0);
    return 0;
}
