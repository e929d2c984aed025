// Probing many ports at once, over any number of ports each with any answer, lines and way
// of failing, and the object's own open port among them: every port ends as the probe of
// that port alone ends it (the outcome, the bytes, the lines, the write error), the boxes
// come in the candidates' order, and every handle is closed.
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
    for (std::size_t i = 0; i < setups.size(); ++i) {
        fakes::FakeSerialPort alone;
        Install(setups[i], alone);
        const serial::ProbeOutcome outcome =
            serial::ProbePort(alone.devices, alone.ui, alone.clock, alone.state, setups[i].number);
        const serial::ProbeFinding& finding = findings[i];
        FUZZ_CHECK(finding.port == setups[i].number);
        FUZZ_CHECK(finding.outcome == outcome);
        const bool opened = !finding.opened_name.empty();
        FUZZ_CHECK(opened == (outcome != serial::kProbeHeld && outcome != serial::kProbeAbsent));
        FUZZ_CHECK(finding.write_error == (opened && setups[i].scenario == kWriteFails ? 21 : 0));
        FUZZ_CHECK(finding.received.size() <= static_cast<std::size_t>(serial::kMostReceived));
        FUZZ_CHECK(finding.received ==
                   std::string(setups[i].reply.begin(), setups[i].reply.begin() + finding.received.size()));
        boxes.insert(boxes.end(), alone.ui.boxes.begin(), alone.ui.boxes.end());
    }
    FUZZ_CHECK(all.ui.boxes == boxes);
    return 0;
}
