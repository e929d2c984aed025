// The port connection: opening and configuring, the failure boxes, transfers and closing.
#include <gtest/gtest.h>

#include <functional>

#include "fakes/fake_serial_port.h"
#include "serial/cable_probe.h"
#include "serial/messages.h"

namespace tarnix::serial {
namespace {

using fakes::FakeSerialDevices;
using fakes::FakeUserInterface;
using Box = FakeUserInterface::Box;

// Boxes about a port that would not open carry this handle, while the system error boxes carry
// owner 0. A nonzero value keeps the two apart.
constexpr platform::WindowHandle kOwner = 0x1234;

// The box expected for a failed system call. The code appears only in the text, so code 21 gives
// "system text 21"; owner, title and flags are the same for each code.
Box SystemErrorBox(long code) { return {0, "system text " + std::to_string(code), "Error", 0x40}; }

// The tests act through p.link() and read the outcome from the fakes around it: the device log,
// the boxes, the clock, the registry log and own_calls, the calls the object makes on itself.
// GoogleTest builds a new fixture for each test, so nothing carries over between them.
class SerialLinkTest : public testing::Test {
protected:
    // A port whose driver starts with settings of its own, some of which must survive.
    FakeSerialDevices::Port& AddPort(int number) {
        FakeSerialDevices::Port& port = p.devices.AddPort(number);
        // These four differ from the object's own 9600, 8, 0 and 2, so a setting that Open fails
        // to write is seen at once.
        port.state.baud_rate = 115200;
        port.state.byte_size = 7;
        port.state.parity = 1;
        port.state.stop_bits = 0;
        // Flow control, stripping and abort-on-error start switched on, because the test of Open
        // expects to find them switched off.
        port.state.outx_cts_flow = port.state.outx_dsr_flow = port.state.dsr_sensitivity = true;
        port.state.out_x = port.state.in_x = port.state.null_strip = port.state.abort_on_error = true;
        port.state.dtr_control = 2;
        port.state.rts_control = 2;
        // The four settings from here on are the ones Open must leave alone. Their values are not
        // zero, so a line state built from scratch instead of read from the driver would show.
        port.state.tx_continue_on_xoff = true;
        port.state.error_char_on = true;
        port.state.xon_limit = 77;
        port.state.xoff_char = 0x13;
        return port;
    }
    // Opens port 3 and then empties the device log and own_calls, so a test sees only what it does
    // itself. The list of opened names is kept, and the SetLine test counts on its one entry.
    FakeSerialDevices::Port& OpenPort3() {
        FakeSerialDevices::Port& port = AddPort(3);
        p.state.port_number = 3;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a reference.
        EXPECT_EQ(p.link().Open(kOwner).Result(), 1);
        p.devices.log.clear();
        p.own_calls.clear();
        return port;
    }

    fakes::FakeSerialPort p;
};

TEST_F(SerialLinkTest, OpenConfiguresTheLineFromTheObjectsSettings) {
    FakeSerialDevices::Port& port = AddPort(3);
    // The number has to be set before Open, which without one returns 0 and does nothing.
    p.state.port_number = 3;
    EXPECT_EQ(p.link().Open(kOwner).Result(), 1);

    EXPECT_TRUE(p.state.open);
    EXPECT_EQ(p.devices.opened_names, std::vector<std::string>{"COM3"});
    EXPECT_EQ(port.input_queue, 8192u);
    EXPECT_EQ(port.output_queue, 2048u);
    const platform::CommState& line = port.state;
    // Only the port number was set, so 9600, 8, 0 and 2 are the settings a new object starts with.
    EXPECT_EQ(line.baud_rate, 9600u);
    EXPECT_EQ(line.byte_size, 8);
    EXPECT_EQ(line.parity, 0);
    EXPECT_EQ(line.stop_bits, 2);
    EXPECT_TRUE(line.binary);
    EXPECT_FALSE(line.parity_check);
    EXPECT_FALSE(line.outx_cts_flow || line.outx_dsr_flow || line.dsr_sensitivity);
    EXPECT_FALSE(line.out_x || line.in_x || line.null_strip || line.abort_on_error);
    EXPECT_EQ(line.dtr_control, 1);  // DTR on
    EXPECT_EQ(line.rts_control, 1);  // RTS on
    // What the line configuration leaves to the driver stays as the driver had it.
    EXPECT_TRUE(line.tx_continue_on_xoff);
    EXPECT_TRUE(line.error_char_on);
    EXPECT_EQ(line.xon_limit, 77);
    EXPECT_EQ(line.xoff_char, 0x13);
    // With interval and multiplier at their maximum, a read returns at once with what is queued
    // and otherwise waits for a first byte, here at most 3 ms. The read test below measures just
    // that. The zeros for writing mean that a write has no time-out.
    EXPECT_EQ(port.timeouts.read_interval, 0xFFFFFFFFu);
    EXPECT_EQ(port.timeouts.read_total_multiplier, 0xFFFFFFFFu);
    EXPECT_EQ(port.timeouts.read_total_constant, 3u);
    EXPECT_EQ(port.timeouts.write_total_multiplier, 0u);
    EXPECT_EQ(port.timeouts.write_total_constant, 0u);
    EXPECT_EQ(port.event_mask, 1u);  // EV_RXCHAR
    EXPECT_TRUE(p.ui.boxes.empty());
}

TEST_F(SerialLinkTest, OpenPortKeepsItsSettingsForLaterOpens) {
    FakeSerialDevices::Port& port = AddPort(3);
    p.state.port_number = 3;
    EXPECT_EQ(p.link().OpenPort(kOwner, 4800, 0, 8, 0).Result(), 1);
    // OpenPort stores the settings and then goes through the object's own Open.
    EXPECT_EQ(p.own_calls, std::vector<std::string>{"Open"});
    p.link().ClosePort();
    // This Open is given no settings, so the 4800 found below can only come from what OpenPort
    // stored.
    EXPECT_EQ(p.link().Open(kOwner).Result(), 1);
    EXPECT_EQ(port.state.baud_rate, 4800u);
    // A stop-bits value of 0 replaces the initial 2, so zero counts as a setting and not as
    // "unchanged".
    EXPECT_EQ(port.state.stop_bits, 0);
    EXPECT_FALSE(port.state.parity_check);

    EXPECT_EQ(p.link().OpenPort(kOwner, 19200, 2, 7, 1).Result(), 1);
    EXPECT_EQ(port.state.baud_rate, 19200u);
    EXPECT_EQ(port.state.parity, 2);
    EXPECT_EQ(port.state.byte_size, 7);
    EXPECT_EQ(port.state.stop_bits, 1);
    EXPECT_TRUE(port.state.parity_check);  // parity checked whenever there is parity
}

// Port 3 exists, but the object has no port number. Open then returns 0 before it reaches the
// device, the registry or the user.
TEST_F(SerialLinkTest, OpenWithoutAPortDoesNothing) {
    AddPort(3);
    EXPECT_EQ(p.link().Open(kOwner).Result(), 0);
    EXPECT_TRUE(p.devices.log.empty());
    EXPECT_TRUE(p.ui.boxes.empty());
    EXPECT_TRUE(p.registry.log.empty());
}

TEST_F(SerialLinkTest, OpenFailuresAreShownToTheCallersWindow) {
    struct Case {
        int port;
        long error;  // 0: the port does not exist
        const char* text;
    } cases[] = {
        {7, 0, "COM7: Invalid or unsupported port."},
        {12, 0, "\\\\.\\COM12: Invalid or unsupported port."},
        {3, 5, "COM3: Is already open."},
        {15, 5, "\\\\.\\COM15: Is already open."},
        {4, 31, "COM4:  Unknown error #-31."},
        {21, 1450, "COM21:  Unknown error #-1450."},
    };
    for (const Case& c : cases) {
        // Each row gets its own object and devices, so the boxes and handles counted below belong
        // to that row alone.
        fakes::FakeSerialPort q;
        // For error 0 no port is added at all, which is how the fake stands for a port that does
        // not exist.
        if (c.error) q.devices.AddPort(c.port).open_error = c.error;
        q.state.port_number = c.port;
        // A value other than the initial 9600, so the check below can tell that a failed open
        // keeps the stored setting and does not reset it.
        q.state.baud_rate = 4800;
        EXPECT_EQ(q.link().Open(kOwner).Result(), 0) << c.text;
        EXPECT_EQ(q.ui.boxes, (std::vector<Box>{{kOwner, c.text, "Com port error", 0}}));
        EXPECT_FALSE(q.state.open);
        EXPECT_EQ(q.state.baud_rate, 4800u);
        EXPECT_EQ(q.devices.open_handles(), 0);
    }
}

TEST_F(SerialLinkTest, APortHeldElsewhereIsAlreadyOpen) {
    AddPort(3);
    platform::DeviceHandle other = 0;
    // Opened on the device itself, past the link, so the object knows nothing of this handle and
    // must learn of it from the refusal.
    ASSERT_EQ(p.devices.Open("COM3", &other), 0);  // another program
    p.state.port_number = 3;
    EXPECT_EQ(p.link().Open(kOwner).Result(), 0);
    EXPECT_EQ(p.ui.boxes, (std::vector<Box>{{kOwner, "COM3: Is already open.", "Com port error", 0}}));
}

// Open on an open object first runs the object's own ClosePort, then opens afresh. Two opens and
// one close leave exactly one handle; a missing close would leave the old one behind.
TEST_F(SerialLinkTest, OpenTwiceClosesAndReopens) {
    FakeSerialDevices::Port& port = OpenPort3();
    EXPECT_EQ(p.link().Open(kOwner).Result(), 1);
    EXPECT_EQ(p.own_calls, std::vector<std::string>{"ClosePort"});
    EXPECT_EQ(port.opens, 2);
    EXPECT_EQ(port.closes, 1);
    EXPECT_EQ(port.handles, 1);
    EXPECT_TRUE(p.state.open);
}

TEST_F(SerialLinkTest, ConfigurationFailuresAreShownAndTheOpenStands) {
    FakeSerialDevices::Port& port = AddPort(3);
    // Two steps of the configuration fail. The refused state is shown with its system text, the
    // refused event mask with a fixed text, in that order, and Open still returns 1 with the port
    // in use.
    port.set_state_error = 87;
    port.set_mask_error = 1;
    p.state.port_number = 3;
    EXPECT_EQ(p.link().Open(kOwner).Result(), 1);
    EXPECT_EQ(p.ui.boxes, (std::vector<Box>{SystemErrorBox(87), {0, "ERROR", "Comm Error", 0}}));
    EXPECT_TRUE(p.state.open);
}

// A state that could not be read is not written back (its limits and characters would be
// zeros): not at open, not by the probe, not at close.
TEST_F(SerialLinkTest, AStateThatCouldNotBeReadIsNotWrittenBack) {
    FakeSerialDevices::Port& port = AddPort(3);
    port.get_state_error = 31;
    p.state.port_number = 3;
    EXPECT_EQ(p.link().Open(kOwner).Result(), 1);
    EXPECT_EQ(p.ui.boxes, (std::vector<Box>{SystemErrorBox(31)}));
    p.link().ClosePort();
    // The probe opens the port by itself, so it runs after ClosePort. The empty states_set below
    // then covers the open, the close and the probe together.
    EXPECT_EQ(p.link().FindComPorts(3), kClassUsable);
    EXPECT_TRUE(port.states_set.empty());
    EXPECT_EQ(port.written, (std::vector<uint8_t>{'a', 't', '\r', '\n'}));  // the probe goes on
}

TEST_F(SerialLinkTest, CloseDropsDtrAndRtsThenReleasesThePort) {
    FakeSerialDevices::Port& port = OpenPort3();
    // Copied before closing, because the close writes a new state into port.state and the open one
    // would be lost.
    const platform::CommState open_line = port.state;
    p.link().ClosePort();
    ASSERT_FALSE(port.states_set.empty());
    platform::CommState expected = open_line;
    expected.dtr_control = 0;
    expected.rts_control = 0;
    const platform::CommState& last = port.states_set.back();
    EXPECT_EQ(last.dtr_control, 0);
    EXPECT_EQ(last.rts_control, 0);
    EXPECT_EQ(last.baud_rate, expected.baud_rate);
    EXPECT_EQ(last.binary, expected.binary);
    // The order matters: DTR and RTS are dropped through the handle, so the state must be written
    // before the handle is closed. It is read first so that the other settings go back unchanged.
    EXPECT_EQ(p.devices.log, (std::vector<std::string>{"getstate COM3", "setstate COM3", "close COM3"}));
    EXPECT_FALSE(p.state.open);
    EXPECT_EQ(p.devices.open_handles(), 0);

    p.devices.log.clear();
    p.link().ClosePort();  // on a closed object: no port is touched
    EXPECT_TRUE(p.devices.log.empty());
}

// Without an open port the transfers fail as on an invalid handle, and never reach a
// handle that was closed before.
TEST_F(SerialLinkTest, TransfersOnAClosedObjectActOnNoHandle) {
    // Once for an object that never had a port and once for one that has closed it. Only the
    // second has had a handle that a transfer could still use by mistake, which stale_calls would
    // count.
    for (bool was_open : {false, true}) {
        fakes::FakeSerialPort q;
        q.devices.AddPort(3);
        q.state.port_number = 3;
        if (was_open) {
            ASSERT_EQ(q.link().Open(kOwner).Result(), 1);
            q.link().ClosePort();
        }
        q.devices.log.clear();
        uint8_t buffer[8] = {1, 2, 3};
        EXPECT_EQ(q.link().ReadComm(buffer, 8), 0);
        // The 6 is the error code for an invalid handle and no count; only 3 bytes were offered.
        EXPECT_EQ(q.link().WriteComm(buffer, 3), 6);
        EXPECT_EQ(q.link().WriteCommByte(9), 0);
        EXPECT_EQ(q.link().ReadCommByte(), 255);
        EXPECT_EQ(q.link().WriteCommBytes(buffer, 2, 0), 2);
        EXPECT_EQ(q.link().GetCommError(), 0);
        q.link().PurgeComm();
        // The first four transfers each show error 6. WriteCommBytes shows its fixed box once per
        // byte, so two bytes make two. GetCommError and PurgeComm show none.
        EXPECT_EQ(q.ui.boxes, (std::vector<Box>{SystemErrorBox(6),
                                                SystemErrorBox(6),
                                                SystemErrorBox(6),
                                                SystemErrorBox(6),
                                                {0, "Error", "Error", 0},
                                                {0, "Error", "Error", 0}}));
        EXPECT_TRUE(q.devices.log.empty());
        EXPECT_EQ(q.devices.stale_calls, 0);
    }
}

TEST_F(SerialLinkTest, ReadCommTakesWhatHasArrivedWithoutWaitingForMore) {
    FakeSerialDevices::Port& port = OpenPort3();
    uint8_t buffer[10] = {};
    const uint64_t start = p.clock.now;
    EXPECT_EQ(p.link().ReadComm(buffer, 10), 0);
    EXPECT_EQ(p.clock.now - start, 3u);  // nothing: the 3 ms time-out

    port.Arrive(p.clock.now, {'a', 'b', 'c', 'd'});
    const uint64_t later = p.clock.now;
    // Ten bytes are asked for and four are there: the read returns the four and the clock stands
    // still, so it does not wait for the buffer to fill.
    EXPECT_EQ(p.link().ReadComm(buffer, 10), 4);
    EXPECT_EQ(p.clock.now, later);
    EXPECT_EQ(std::string(buffer, buffer + 4), "abcd");

    port.Arrive(p.clock.now, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(p.link().ReadComm(buffer, 4), 4);   // never past the size given
    EXPECT_EQ(p.link().ReadComm(buffer, -5), 0);  // a negative size reads nothing
    // Six arrived and four were taken, so two must remain; the read with the negative size has
    // used up none.
    EXPECT_EQ(port.pending(), 2u);
    EXPECT_TRUE(p.ui.boxes.empty());
}

TEST_F(SerialLinkTest, AFailedReadReturnsTheNegatedErrorFlags) {
    FakeSerialDevices::Port& port = OpenPort3();
    port.read_error = 1117;
    // The flags add up to 0xA, so the failed read returns -10. Reading them also clears them,
    // which is why the next failed read returns 0, the same as a read that found nothing.
    port.error_flags = 0x2 | 0x8;  // CE_OVERRUN | CE_FRAME
    uint8_t buffer[4];
    EXPECT_EQ(p.link().ReadComm(buffer, 4), -0xA);
    EXPECT_EQ(port.error_flags, 0u);
    EXPECT_EQ(p.link().ReadComm(buffer, 4), 0);                       // no flags left
    EXPECT_EQ(p.ui.boxes, (std::vector<Box>{SystemErrorBox(1117)}));  // the same failure: one box
}

TEST_F(SerialLinkTest, WriteCommClearsTheErrorsAroundTheWrite) {
    FakeSerialDevices::Port& port = OpenPort3();
    // A flag left from before the write. WriteComm clears the errors once before and once after
    // writing, and the log below fixes that order.
    port.error_flags = 0x100;
    const uint8_t data[5] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(p.link().WriteComm(data, 5), 5);
    EXPECT_EQ(p.own_calls, (std::vector<std::string>{"GetCommError", "GetCommError"}));
    EXPECT_EQ(p.devices.log, (std::vector<std::string>{"clearerror COM3", "write COM3", "clearerror COM3"}));
    EXPECT_EQ(port.written, std::vector<uint8_t>(data, data + 5));
    EXPECT_EQ(port.error_flags, 0u);

    port.write_error = 21;
    // On failure the return value is the system code in place of the byte count, and a negative
    // size reports it too.
    EXPECT_EQ(p.link().WriteComm(data, 5), 21);  // the system error code
    EXPECT_EQ(p.ui.boxes, (std::vector<Box>{SystemErrorBox(21)}));
    EXPECT_EQ(p.link().WriteComm(data, -1), 21);
}

TEST_F(SerialLinkTest, WriteCommBytesWritesOneByteAtATimeWithTheDelayAfterEach) {
    FakeSerialDevices::Port& port = OpenPort3();
    const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const uint64_t start = p.clock.now;
    EXPECT_EQ(p.link().WriteCommBytes(data, 10, 5), 10);
    // Ten bytes with 5 ms after each, the last included, make at least 50 ms.
    EXPECT_GE(p.clock.now - start, 50u);
    // Parentheses, not braces: ten entries of the value 5. Braces would make a list of the two
    // numbers 10 and 5. The same holds for write_sizes below.
    EXPECT_EQ(p.clock.sleeps, std::vector<uint32_t>(10, 5));
    EXPECT_EQ(port.write_sizes, std::vector<uint32_t>(10, 1));
    EXPECT_EQ(port.written, std::vector<uint8_t>(data, data + 10));
    EXPECT_EQ(p.devices.log.front(), "write COM3");
    // Unlike WriteComm, this call does not clear the line errors around its writes.
    EXPECT_EQ(p.devices.log.size(), 10u);  // nothing but the writes

    p.clock.sleeps.clear();
    port.write_error = 21;
    // The result is the number of bytes asked for, even though all three writes failed, and the
    // delay still follows each of them. A caller cannot learn of the failure from the count.
    EXPECT_EQ(p.link().WriteCommBytes(data, 3, 2), 3);                     // whatever failed
    EXPECT_EQ(p.ui.boxes, std::vector<Box>(1, {0, "Error", "Error", 0}));  // one box for the three
    EXPECT_EQ(p.clock.sleeps, std::vector<uint32_t>(3, 2));

    p.clock.sleeps.clear();
    EXPECT_EQ(p.link().WriteCommBytes(data, 0, 5), 0);
    EXPECT_EQ(p.link().WriteCommBytes(data, -4, 5), 0);
    EXPECT_TRUE(p.clock.sleeps.empty());
    port.write_error = 0;
    // Read as unsigned, -1 would be 0xFFFFFFFF, which the Windows Sleep takes as infinite. The
    // negative delay becomes 0, and there is still one sleep per byte.
    EXPECT_EQ(p.link().WriteCommBytes(data, 2, -1), 2);  // never an endless wait
    EXPECT_EQ(p.clock.sleeps, (std::vector<uint32_t>{0, 0}));
}

TEST_F(SerialLinkTest, SingleBytes) {
    FakeSerialDevices::Port& port = OpenPort3();
    EXPECT_EQ(p.link().WriteCommByte(0x5A), 1);
    EXPECT_EQ(port.written, std::vector<uint8_t>{0x5A});
    EXPECT_EQ(p.link().ReadCommByte(), 255);  // nothing arrived
    port.Arrive(p.clock.now, {0x41, 0xFF});
    EXPECT_EQ(p.link().ReadCommByte(), 0x41);
    EXPECT_EQ(p.link().ReadCommByte(), 255);  // a received 255 looks the same
    EXPECT_TRUE(p.ui.boxes.empty());

    port.write_error = 21;
    port.read_error = 21;
    EXPECT_EQ(p.link().WriteCommByte(1), 0);
    EXPECT_EQ(p.link().ReadCommByte(), 255);
    // A failed write and a failed read with the same code share one box, so it is the code that
    // counts and not the direction.
    EXPECT_EQ(p.ui.boxes, (std::vector<Box>{SystemErrorBox(21)}));  // the same failure: one box
}

// A port whose calls keep failing shows each failure once, however often it is called; each
// call still returns what it returns. The box shows again once a transfer has moved bytes,
// or once the port has been opened again; on a closed object every call shows it.
TEST_F(SerialLinkTest, AFailureIsShownOnceOnTheOpenPort) {
    FakeSerialDevices::Port& port = OpenPort3();
    uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    port.read_error = 21;
    port.write_error = 21;
    for (int i = 0; i < 20; ++i) {
        // Set again in each round, because the transfers clear the flags. Without this line only
        // the first round would return -0x8.
        port.error_flags = 0x8;
        EXPECT_EQ(p.link().ReadComm(buffer, 8), -0x8);
        EXPECT_EQ(p.link().WriteComm(buffer, 8), 21);
        EXPECT_EQ(p.link().ReadCommByte(), 255);
        EXPECT_EQ(p.link().WriteCommByte(9), 0);
        EXPECT_EQ(p.link().WriteCommBytes(buffer, 2, 0), 2);
    }
    // A hundred failing calls leave two boxes: the system text for code 21, and the fixed one that
    // WriteCommBytes shows in its place.
    EXPECT_EQ(p.ui.boxes, (std::vector<Box>{SystemErrorBox(21), {0, "Error", "Error", 0}}));

    struct Step {
        const char* what;
        std::function<void()> between;  // after the failures above, before the next failure
        bool shown_again;
    };
    // The steps run in this order on one port and build on each other. The first changes the read
    // error from 21 to 31, and each later step has to leave it at 31, as the check after every
    // step expects that code.
    const Step steps[] = {
        {"another code", [&] { port.read_error = 31; }, true},
        {"a read that got nothing",
         [&] {
             // The read succeeds but moves no bytes, and that is not enough for the box to be
             // shown again. The same goes for the write of nothing below.
             port.read_error = 0;
             EXPECT_EQ(p.link().ReadComm(buffer, 8), 0);
             port.read_error = 31;
         },
         false},
        {"a write of nothing",
         [&] {
             port.write_error = 0;
             EXPECT_EQ(p.link().WriteComm(buffer, 0), 0);
         },
         false},
        {"a read that got bytes",
         [&] {
             port.read_error = 0;
             port.Arrive(p.clock.now, {0x41});
             EXPECT_EQ(p.link().ReadComm(buffer, 8), 1);
             port.read_error = 31;
         },
         true},
        {"a write that went out",
         [&] {
             // Writing and reading share the memory of what was shown: a byte written makes the
             // next read failure visible again.
             port.write_error = 0;
             EXPECT_EQ(p.link().WriteCommByte(7), 1);
         },
         true},
        {"the port opened again",
         [&] {
             port.read_error = 0;
             EXPECT_EQ(p.link().Open(kOwner).Result(), 1);
             port.read_error = 31;
         },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        p.ui.boxes.clear();
        step.between();
        // Drops any box from the step itself, so that what is compared below comes from the one
        // read that follows.
        p.ui.boxes.clear();
        EXPECT_EQ(p.link().ReadComm(buffer, 8), 0);
        EXPECT_EQ(p.ui.boxes, step.shown_again ? std::vector<Box>{SystemErrorBox(31)} : std::vector<Box>{});
    }

    // With the port closed nothing is remembered, so two calls with the same error 6 give two
    // boxes.
    p.link().ClosePort();
    p.ui.boxes.clear();
    EXPECT_EQ(p.link().ReadComm(buffer, 8), 0);
    EXPECT_EQ(p.link().ReadComm(buffer, 8), 0);
    EXPECT_EQ(p.ui.boxes, (std::vector<Box>{SystemErrorBox(6), SystemErrorBox(6)}));
}

TEST_F(SerialLinkTest, PurgeDropsWhatWasReceivedAndGetCommErrorClearsTheFlags) {
    FakeSerialDevices::Port& port = OpenPort3();
    port.Arrive(p.clock.now, {1, 2, 3});
    p.link().PurgeComm();
    uint8_t buffer[4];
    EXPECT_EQ(p.link().ReadComm(buffer, 4), 0);
    EXPECT_EQ(port.purges, 1);

    port.error_flags = 0x1 | 0x10;
    // The flags come back positive, 0x1 and 0x10 as 0x11, while ReadComm negates them. Reading
    // clears them, so the second call returns 0.
    EXPECT_EQ(p.link().GetCommError(), 0x11);
    EXPECT_EQ(p.link().GetCommError(), 0);
}

TEST_F(SerialLinkTest, SetPortNumChangesOnlyTheNextOpen) {
    FakeSerialDevices::Port& three = OpenPort3();
    FakeSerialDevices::Port& six = AddPort(6);
    p.link().SetPortNum(6);
    EXPECT_EQ(p.link().GetPortNum(), 6);
    EXPECT_TRUE(p.devices.log.empty());
    EXPECT_EQ(three.handles, 1);
    uint8_t byte = 7;
    // The object now names port 6, but transfers follow the open handle, so the byte still goes
    // out on port 3.
    p.link().WriteComm(&byte, 1);
    EXPECT_EQ(three.written, std::vector<uint8_t>{7});  // still in use

    // Open closes port 3 before it takes port 6, so the object never ends up holding both.
    EXPECT_EQ(p.link().Open(kOwner).Result(), 1);
    EXPECT_EQ(three.handles, 0);
    EXPECT_EQ(six.handles, 1);
}

TEST_F(SerialLinkTest, AnObjectGoingAwayWhileOpenReleasesThePort) {
    FakeSerialDevices::Port& port = OpenPort3();
    // Release undoes what ClosePort would: DTR is dropped in the last state written, and the
    // handle is closed. A second Release must find nothing to do and touch neither device nor
    // registry.
    p.link().Release();
    EXPECT_EQ(port.handles, 0);
    EXPECT_EQ(port.states_set.back().dtr_control, 0);
    EXPECT_FALSE(p.state.open);

    p.devices.log.clear();
    p.registry.log.clear();
    p.link().Release();  // nothing left to undo
    EXPECT_TRUE(p.devices.log.empty());
    EXPECT_TRUE(p.registry.log.empty());
}

TEST_F(SerialLinkTest, SetLineChangesAnOpenPortInPlaceAndLeavesItsLinesAlone) {
    struct Case {
        const char* what;
        FlowControl flow;
        // 0 is off, 1 is on and 2 hands the line to the handshake. A line that is on or off stays
        // so unless its own handshake is asked for. One still at 2 when the handshake ends goes to
        // 1.
        uint8_t dtr_before, rts_before;  // as the program left them
        uint8_t dtr_after, rts_after;
    };
    const Case cases[] = {
        {"no flow control: both lines as they were", {}, 0, 1, 0, 1},
        {"XON/XOFF touches no line", {true, false, false}, 1, 0, 1, 0},
        {"the RTS handshake takes RTS", {false, true, false}, 0, 1, 0, 2},
        {"the DSR handshake takes DTR", {false, false, true}, 1, 1, 2, 1},
        {"an ended handshake gives the line back on", {}, 2, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSerialDevices::Port& port = OpenPort3();
        // Written straight into the port after opening, since Open itself always turns both lines
        // on.
        port.state.dtr_control = c.dtr_before;
        port.state.rts_control = c.rts_before;
        EXPECT_EQ(p.link().SetLine({57600, 7, 2, 2, true}, c.flow), platform::kSuccess);
        EXPECT_TRUE(p.state.open);
        EXPECT_TRUE(p.devices.opened_names.size() == 1);  // not reopened
        const platform::CommState& line = port.state;
        EXPECT_EQ(line.baud_rate, 57600u);
        EXPECT_EQ(line.byte_size, 7);
        EXPECT_EQ(line.parity, 2);
        EXPECT_EQ(line.stop_bits, 2);
        EXPECT_EQ(line.out_x && line.in_x, c.flow.xon_xoff);
        EXPECT_EQ(line.outx_cts_flow, c.flow.rts_cts);
        EXPECT_EQ(line.outx_dsr_flow, c.flow.dsr_dtr);
        EXPECT_EQ(line.dtr_control, c.dtr_after);
        EXPECT_EQ(line.rts_control, c.rts_after);
        EXPECT_EQ(p.state.baud_rate, 57600u);  // kept for the next open
        p.link().ClosePort();
        // OpenPort3 does not empty this list. Left alone, it would hold two names in the next
        // round and the "not reopened" check would fail.
        p.devices.opened_names.clear();
    }
}

TEST_F(SerialLinkTest, SetLineThatTheDeviceRefusesChangesNothing) {
    FakeSerialDevices::Port& port = OpenPort3();
    port.set_state_error = 87;
    EXPECT_EQ(p.link().SetLine({57600, 8, 0, 0, false}, {}), 87);
    // The settings are stored only once the device has taken them, so after the refusal the object
    // still holds 9600, and the next open would use it.
    EXPECT_EQ(p.state.baud_rate, 9600u);
    EXPECT_TRUE(p.state.open);
    // Without an open port the settings are only kept.
    p.link().ClosePort();
    port.set_state_error = 0;
    // Emptied so that any state written by the next SetLine would show. With the port closed it
    // must write none, and still report success and keep the 4800.
    port.states_set.clear();
    EXPECT_EQ(p.link().SetLine({4800, 8, 0, 0, false}, {}), platform::kSuccess);
    EXPECT_TRUE(port.states_set.empty());
    EXPECT_EQ(p.state.baud_rate, 4800u);
}

}  // namespace
}  // namespace tarnix::serial
