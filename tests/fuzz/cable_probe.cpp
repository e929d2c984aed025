// The cable probe over any answer of the device (any bytes, any delay and spacing), any
// modem lines, and the ways opening and writing fail, against a model of the rules: bytes
// count while none comes more than the quiet wait after the one before, at most 19 of them;
// five or more are a device that answers, exactly the four probe bytes (in any case) are the
// echo, with CTS and DSR the cable. The probe always closes its handle, uses no stale one,
// and never touches the object's own open port.
#include <cctype>

#include "fakes/fake_serial_port.h"
#include "fuzz.h"
#include "serial/cable_probe.h"

namespace tarnix {
namespace {

using serial::ProbeOutcome;

enum Scenario : uint8_t { kOpens, kHeldByAnother, kMissing, kFirstNameFails, kOwnPort, kWriteFails, kScenarios };

ProbeOutcome Model(const std::vector<uint8_t>& reply, uint64_t delay, uint64_t spacing, bool lines, bool wrote) {
    int count = 0;
    uint64_t last = 0;
    uint8_t received[19] = {};
    for (std::size_t i = 0; wrote && i < reply.size() && count < 19; ++i) {
        const uint64_t at = delay + i * spacing;
        if (at - last > serial::kQuietMilliseconds) break;
        received[count++] = reply[i];
        last = at;
    }
    if (count >= 5) return serial::kProbeAnswered;
    const bool echo = count == 4 && std::tolower(received[0]) == 'a' && std::tolower(received[1]) == 't' &&
                      received[2] == '\r' && received[3] == '\n';
    if (echo) return lines ? serial::kProbeCable : serial::kProbeEchoNoLines;
    return count == 0 && lines ? serial::kProbeLinesOnly : serial::kProbeOther;
}

serial::PortClass ModelClass(ProbeOutcome outcome) {
    switch (outcome) {
        case serial::kProbeCable:
            return serial::kClassCable;
        case serial::kProbeOther:
        case serial::kProbeEchoNoLines:
        case serial::kProbeLinesOnly:
            return serial::kClassUsable;
        default:
            return serial::kClassUnusable;
    }
}

}  // namespace
}  // namespace tarnix

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnix;
    fuzz::Input input(data, size);
    const uint8_t lines_byte = input.Byte();
    const auto scenario = static_cast<Scenario>(input.Byte() % kScenarios);
    const int number = input.Byte();
    const uint64_t delay = uint64_t{input.Byte()} * 20;
    const uint64_t spacing = uint64_t{input.Byte()} * 20;
    const std::string reply_text = input.Bytes(40);
    const std::vector<uint8_t> reply(reply_text.begin(), reply_text.end());

    fakes::FakeSerialPort p;
    fakes::FakeSerialDevices::Port* port = nullptr;
    if (number >= 1) {
        port = &p.devices.AddPort(number);
        port->modem_status = lines_byte & 0xF0;
        port->modem_status_error = lines_byte & 1 ? 50 : 0;
        port->peer = fakes::ReplyPeer(reply, delay, spacing);
        if (scenario == kHeldByAnother) port->open_error = 5;
        if (scenario == kMissing) port->open_error = 2;
        if (scenario == kWriteFails) port->write_error = 21;
        if (scenario == kFirstNameFails)
            p.devices.name_errors["COM" + std::to_string(number) + ":"] = lines_byte & 2 ? 5 : 31;
    }
    if (scenario == kOwnPort) {
        p.state.open = true;
        p.state.open_port_number = number;
        p.state.handle = 0x7777;
    }

    const ProbeOutcome outcome = serial::ProbePort(p.devices, p.ui, p.clock, p.state, number);
    FUZZ_CHECK(serial::ClassOf(outcome) == ModelClass(outcome));

    ProbeOutcome expected;
    const bool lines = !(lines_byte & 1) && (lines_byte & 0x30) == 0x30;
    if (scenario == kOwnPort)
        expected = serial::kProbeHeld;
    else if (!port || scenario == kMissing)
        expected = serial::kProbeAbsent;
    else if (scenario == kHeldByAnother || (scenario == kFirstNameFails && (lines_byte & 2)))
        expected = serial::kProbeHeld;
    else
        expected = Model(reply, delay, spacing, lines, scenario != kWriteFails);
    FUZZ_CHECK(outcome == expected);

    FUZZ_CHECK(p.devices.open_handles() == 0);
    FUZZ_CHECK(p.devices.stale_calls == 0);
    if (scenario == kOwnPort) FUZZ_CHECK(p.devices.log.empty());
    const bool probed = outcome != serial::kProbeHeld && outcome != serial::kProbeAbsent;
    FUZZ_CHECK(p.ui.boxes.size() == (probed && scenario == kWriteFails ? 1u : 0u));
    if (probed && scenario != kWriteFails) FUZZ_CHECK(port->written == std::vector<uint8_t>({'a', 't', '\r', '\n'}));
    return 0;
}
