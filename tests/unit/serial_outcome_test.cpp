// What the open and the cable check hand back: the values the boundaries map to their
// automation results and to the C API's codes, beside the boxes shown meanwhile.
#include <gtest/gtest.h>

#include "fakes/fake_serial_port.h"
#include "serial/port_link.h"

namespace tarnix::serial {
namespace {

using fakes::FakeSerialDevices;

// Each row drives one Open against a fresh fake and injects at most one failure, so an outcome
// field can be traced to the step that failed. Only a failed open of the device ends in kRefused.
// A refused setting or mask is reported beside kOpened: with state_error 87 the row expects
// line_error 87, error 0, one box and Result() 1.
TEST(SerialOutcome, OpenTellsHowItWent) {
    const struct {
        const char* name;
        int port_number;
        long open_error, state_error, mask_error;
        OpenOutcome::Status status;
        long error, line_error;
        bool mask_refused;
        size_t boxes;
    } cases[] = {
        {"no port chosen", 0, 0, 0, 0, OpenOutcome::kNoPortChosen, 0, 0, false, 0},
        {"opened", 3, 0, 0, 0, OpenOutcome::kOpened, 0, 0, false, 0},
        {"held", 3, 5, 0, 0, OpenOutcome::kRefused, 5, 0, false, 1},
        {"no serial port", 3, 50, 0, 0, OpenOutcome::kRefused, 50, 0, false, 1},
        {"settings refused", 3, 0, 87, 0, OpenOutcome::kOpened, 0, 87, false, 1},
        {"mask refused", 3, 0, 0, 31, OpenOutcome::kOpened, 0, 0, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeSerialPort p;
        // Port 3 exists in every row, so "no port chosen" comes from port_number 0 and not from a
        // missing device.
        FakeSerialDevices::Port& port = p.devices.AddPort(3);
        port.open_error = c.open_error;
        port.set_state_error = c.state_error;
        port.set_mask_error = c.mask_error;
        p.state.port_number = c.port_number;
        const OpenOutcome outcome = p.link().Open(0);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.line_error, c.line_error);
        EXPECT_EQ(outcome.mask_refused, c.mask_refused);
        EXPECT_EQ(outcome.Result(), c.status == OpenOutcome::kOpened ? 1 : 0);
        EXPECT_EQ(p.ui.boxes.size(), c.boxes);
        // The object must count as open even after refused settings or a refused mask, in step
        // with Result().
        EXPECT_EQ(p.state.open, c.status == OpenOutcome::kOpened);
    }
}

// The 87 is planted on the settings step, so seeing it in line_error shows that OpenPort passes on
// the outcome of its inner Open, which own_calls must list exactly once.
TEST(SerialOutcome, OpenPortHandsBackTheOutcomeOfTheOpenItMakes) {
    fakes::FakeSerialPort p;
    p.devices.AddPort(4).set_state_error = 87;
    p.state.port_number = 4;
    const OpenOutcome outcome = p.link().OpenPort(0, 12345, 0, 8, 0);
    EXPECT_EQ(p.own_calls, std::vector<std::string>{"Open"});
    EXPECT_EQ(outcome.status, OpenOutcome::kOpened);
    EXPECT_EQ(outcome.line_error, 87);
}

// The rows follow the check as it goes further: no open port, lines already on, the user's answer,
// then the search that a No leads to.
TEST(SerialOutcome, TheCableCheckTellsWhatItFound) {
    const struct {
        const char* name;
        bool open;
        uint32_t lines;
        int answer;
        int cable_port;  // 0: none
        // The refusal is planted under the literal name COM6, so a row that sets this needs
        // cable_port 6.
        long cable_open_error;
        CableOutcome::Status status;
        int found_port;
        // Written out per row because the status does not settle it: kFound gives 1 when port 6
        // opens and 0 when that open fails with 5.
        int result;
    } cases[] = {
        {"no port open", false, 0, 0, 0, 0, CableOutcome::kNoPortOpen, 0, 0},
        {"lines on", true, 0x10, 0, 0, 0, CableOutcome::kLinesOn, 0, 1},
        {"taken as present", true, 0, platform::kIdYes, 0, 0, CableOutcome::kTakenAsPresent, 0, 1},
        {"none found", true, 0, platform::kIdNo, 0, 0, CableOutcome::kNoneFound, 0, 0},
        {"found", true, 0, platform::kIdNo, 6, 0, CableOutcome::kFound, 6, 1},
        {"found, not opened", true, 0, platform::kIdNo, 6, 5, CableOutcome::kFound, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeSerialPort p;
        p.devices.AddPort(3).modem_status = c.lines;
        p.state.port_number = 3;
        if (c.open) {
            // A failed open here ends the whole test, since the row would otherwise meet the check
            // with no port open.
            ASSERT_EQ(p.link().Open(0).Result(), 1);
        }
        if (c.cable_port) {
            FakeSerialDevices::Port& cable = p.devices.AddPort(c.cable_port);
            // The search needs both the echo and the 0x30 lines to take a port for the cable.
            cable.peer = fakes::EchoPeer();
            cable.modem_status = 0x30;
            // The probe's name opens; the object's own open by the plain name is refused.
            if (c.cable_open_error) p.devices.name_errors = {{"COM6", c.cable_open_error}};
        }
        if (c.answer) p.ui.answers = {c.answer};
        const CableOutcome outcome = p.link().ValidateIsVarnokCable(0);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.found_port, c.found_port);
        EXPECT_EQ(outcome.Result(), c.result);
    }
}

}  // namespace
}  // namespace tarnix::serial
