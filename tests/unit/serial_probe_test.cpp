// The cable probe and FindComPorts: what comes back on the line, and the modem lines.
#include <gtest/gtest.h>

#include "fakes/fake_serial_port.h"
#include "serial/cable_probe.h"

namespace tarnix::serial {
namespace {

using fakes::FakeSerialDevices;

// Runs the cable probe against a scripted serial line and a fake clock, then checks the reported
// outcome, the bytes written, the calls logged and the time taken. A peer function on the port
// answers what the probe writes, and modem_status supplies the line state that splits otherwise
// equal answers. Tests with a table build a new fake for each row so that log, clock and written
// bytes start fresh; the others share the fixture's one fake. A separate table fixes how outcomes
// become port classes.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct Lines {
    const char* name;
    uint32_t status;
};
// The last row sets bits beyond CTS and DSR, so a probe that compared the status for equality with
// 0x30 would fail it.
const Lines kLines[] = {{"neither", 0}, {"CTS", 0x10}, {"DSR", 0x20}, {"CTS and DSR", 0x30}, {"all lines", 0xF0}};
// Comparing with the whole mask demands both bits: 0x10 & 0x30 is 0x10 and fails, while 0xF0 &
// 0x30 is 0x30 and passes.
bool Both(uint32_t status) { return (status & 0x30) == 0x30; }

class SerialProbeTest : public testing::Test {
protected:
    // The reference points at the port inside the fake, so a test can set its peer, status and
    // errors after adding it.
    FakeSerialDevices::Port& AddPort(int number) { return p.devices.AddPort(number); }
    ProbeOutcome Probe(int port) { return ProbePort(p.devices, p.ui, p.clock, p.state, port); }
    fakes::FakeSerialPort p;
};

// Every answer of the peer with every combination of CTS and DSR.
TEST_F(SerialProbeTest, OutcomesForEveryAnswerAndEveryLineCombination) {
    struct Answer {
        const char* name;
        FakeSerialDevices::Peer peer;
        // with_both applies to the two line states that contain 0x30, otherwise to the remaining
        // three.
        ProbeOutcome with_both, otherwise;
    } answers[] = {
        {"exact echo", fakes::EchoPeer(), kProbeCable, kProbeEchoNoLines},
        {"echo in capitals", fakes::ReplyPeer(Bytes("AT\r\n")), kProbeCable, kProbeEchoNoLines},
        {"mixed case", fakes::ReplyPeer(Bytes("aT\r\n")), kProbeCable, kProbeEchoNoLines},
        {"nothing", nullptr, kProbeLinesOnly, kProbeOther},
        {"one byte", fakes::ReplyPeer(Bytes("a")), kProbeOther, kProbeOther},
        {"three bytes", fakes::ReplyPeer(Bytes("at\r")), kProbeOther, kProbeOther},
        {"four other bytes", fakes::ReplyPeer(Bytes("at\r\r")), kProbeOther, kProbeOther},
        {"four bytes with a zero", fakes::ReplyPeer({'a', 0, '\r', '\n'}), kProbeOther, kProbeOther},
        {"five bytes", fakes::ReplyPeer(Bytes("at\r\nO")), kProbeAnswered, kProbeAnswered},
        {"a modem", fakes::ReplyPeer(Bytes("at\r\n\r\nOK\r\n"), 2, 1), kProbeAnswered, kProbeAnswered},
    };
    // Ten answers times five line states make fifty probes. Four bytes count as an echo in either
    // letter case, while a fifth byte turns the result into kProbeAnswered whatever the lines say.
    for (const Answer& answer : answers) {
        for (const Lines& lines : kLines) {
            fakes::FakeSerialPort q;
            FakeSerialDevices::Port& port = q.devices.AddPort(3);
            port.peer = answer.peer;
            port.modem_status = lines.status;
            const ProbeOutcome outcome = ProbePort(q.devices, q.ui, q.clock, q.state, 3);
            EXPECT_EQ(outcome, Both(lines.status) ? answer.with_both : answer.otherwise)
                << answer.name << " with " << lines.name;
            // These three hold for every row: the same four bytes go out, the handle is closed
            // again and the user sees no message.
            EXPECT_EQ(port.written, Bytes("at\r\n"));
            EXPECT_EQ(port.handles, 0);
            EXPECT_TRUE(q.ui.boxes.empty());
        }
    }
}

// Only an echo with both lines raised counts as a cable. A port that gave a longer answer is
// classed as unusable, just like one that is held or absent.
TEST_F(SerialProbeTest, ClassesOfTheOutcomes) {
    const std::pair<ProbeOutcome, PortClass> table[] = {
        {kProbeHeld, kClassUnusable},     {kProbeAbsent, kClassUnusable}, {kProbeOther, kClassUsable},
        {kProbeAnswered, kClassUnusable}, {kProbeCable, kClassCable},     {kProbeEchoNoLines, kClassUsable},
        {kProbeLinesOnly, kClassUsable},
    };
    for (const auto& [outcome, expected] : table) EXPECT_EQ(ClassOf(outcome), expected) << outcome;
}

TEST_F(SerialProbeTest, AFailedModemStatusCountsAsNoLines) {
    // The status keeps both bits set beside the error, so a probe that ignored the error would
    // report kProbeCable here.
    FakeSerialDevices::Port& port = AddPort(3);
    port.peer = fakes::EchoPeer();
    port.modem_status = 0x30;
    port.modem_status_error = 50;  // a line without modem signals
    EXPECT_EQ(Probe(3), kProbeEchoNoLines);
}

TEST_F(SerialProbeTest, StopsAfterNineteenBytes) {
    FakeSerialDevices::Port& port = AddPort(3);
    port.peer = fakes::ReplyPeer(std::vector<uint8_t>(25, 'x'));
    const uint64_t start = p.clock.now;
    EXPECT_EQ(Probe(3), kProbeAnswered);
    EXPECT_EQ(port.pending(), 6u);         // 19 read, the rest left on the line
    EXPECT_LT(p.clock.now - start, 100u);  // no quiet wait once the buffer is full
}

// The wait ends 3000 ms after the last byte, counted from the write while none came.
TEST_F(SerialProbeTest, TheQuietRule) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint64_t, std::string>> arrivals;  // ms after the write, bytes
        ProbeOutcome outcome;
        // Counted from the start of the probe: the arrival of the last byte that still counted,
        // plus 3000. Bytes arriving after the wait has ended add nothing.
        uint64_t took;  // how long the probe took, to within the 3 ms of a read
    } cases[] = {
        {"nothing", {}, kProbeOther, 3000},
        {"echo at once", {{1, "at\r\n"}}, kProbeEchoNoLines, 1 + 3000},
        {"bytes 2990 ms apart",
         {{2990, "a"}, {5980, "t"}, {8970, "\r"}, {11960, "\n"}},
         kProbeEchoNoLines,
         11960 + 3000},
        {"first byte too late", {{3010, "at\r\n"}}, kProbeOther, 3000},
        {"a gap too long after two bytes", {{5, "at"}, {3015, "\r\n"}}, kProbeOther, 5 + 3000},
    };
    for (const Case& c : cases) {
        fakes::FakeSerialPort q;
        FakeSerialDevices::Port& port = q.devices.AddPort(3);
        // The write triggers the peer, which queues each arrival relative to that moment.
        // Capturing c by reference works because the port lives no longer than the loop pass that
        // uses this row.
        port.peer = [&c](FakeSerialDevices::Port& line, const std::vector<uint8_t>&, uint64_t now) {
            for (const auto& [after, bytes] : c.arrivals) line.Arrive(now + after, Bytes(bytes));
        };
        const uint64_t start = q.clock.now;
        EXPECT_EQ(ProbePort(q.devices, q.ui, q.clock, q.state, 3), c.outcome) << c.name;
        EXPECT_GE(q.clock.now - start, c.took) << c.name;
        // Together the two bounds allow, for "echo at once", 3001 to 3004 ms.
        EXPECT_LE(q.clock.now - start, c.took + 3) << c.name;
    }
}

TEST_F(SerialProbeTest, TheProbesLineConfiguration) {
    FakeSerialDevices::Port& port = AddPort(3);
    // The port starts with settings the probe has to override, so leaving them alone would show
    // below.
    port.state.parity = 1;
    port.state.outx_cts_flow = port.state.in_x = port.state.out_x = port.state.dsr_sensitivity = true;
    // These two are expected to be still set afterwards: the probe changes chosen fields and
    // leaves the rest of the port's state as it found it.
    port.state.tx_continue_on_xoff = port.state.error_char_on = true;
    Probe(3);
    // Asserted, not just expected, because the next line indexes the list.
    ASSERT_EQ(port.states_set.size(), 1u);
    const platform::CommState& line = port.states_set[0];
    EXPECT_EQ(line.baud_rate, 9600u);
    EXPECT_EQ(line.byte_size, 8);
    EXPECT_EQ(line.parity, 0);
    EXPECT_EQ(line.stop_bits, 2);
    EXPECT_TRUE(line.binary);
    EXPECT_TRUE(line.parity_check);
    EXPECT_EQ(line.dtr_control, 1);
    EXPECT_EQ(line.rts_control, 1);
    EXPECT_FALSE(line.outx_cts_flow || line.outx_dsr_flow || line.dsr_sensitivity || line.out_x || line.in_x);
    EXPECT_FALSE(line.null_strip || line.abort_on_error);
    EXPECT_TRUE(line.tx_continue_on_xoff && line.error_char_on);
    EXPECT_EQ(port.timeouts.read_interval, 0xFFFFFFFFu);
    EXPECT_EQ(port.timeouts.read_total_multiplier, 0xFFFFFFFFu);
    // On Win32, this constant with the two all-ones values above makes a read return at once if
    // bytes are waiting, or else wait up to 3 ms for the first one. That is the tolerance in the
    // quiet rule test.
    EXPECT_EQ(port.timeouts.read_total_constant, 3u);
    EXPECT_EQ(port.timeouts.write_total_constant, 0u);
    // No queue sizes and no event mask.
    for (const std::string& call : p.devices.log) {
        // rfind with position 0 is a test for a prefix.
        EXPECT_NE(call.rfind("setup", 0), 0u) << call;
        EXPECT_NE(call.rfind("setmask", 0), 0u) << call;
    }
    EXPECT_EQ(p.devices.opened_names, std::vector<std::string>{"COM3:"});
    EXPECT_EQ(p.devices.log.back(), "close COM3");
}

TEST_F(SerialProbeTest, PortsThatDoNotOpenAreClassifiedAtOnce) {
    struct Case {
        const char* name;
        // Error by device name. Error 5 ends the attempt as held, under either name; after the
        // other first errors here the second name is tried, and if that fails without a 5 the port
        // is absent.
        std::map<std::string, long> errors;
        ProbeOutcome outcome;
        std::vector<std::string> tried;
    } cases[] = {
        {"held", {{"COM3:", 5}}, kProbeHeld, {"open COM3: -> 5"}},
        {"held under the other name",
         {{"COM3:", 2}, {"\\\\.\\COM3", 5}},
         kProbeHeld,
         {"open COM3: -> 2", "open \\\\.\\COM3 -> 5"}},
        {"absent", {{"COM3:", 2}, {"\\\\.\\COM3", 2}}, kProbeAbsent, {"open COM3: -> 2", "open \\\\.\\COM3 -> 2"}},
        {"another failure",
         {{"COM3:", 31}, {"\\\\.\\COM3", 1167}},
         kProbeAbsent,
         {"open COM3: -> 31", "open \\\\.\\COM3 -> 1167"}},
    };
    for (const Case& c : cases) {
        fakes::FakeSerialPort q;
        q.devices.AddPort(3);
        q.devices.name_errors = c.errors;
        const uint64_t start = q.clock.now;
        EXPECT_EQ(ProbePort(q.devices, q.ui, q.clock, q.state, 3), c.outcome) << c.name;
        EXPECT_EQ(q.devices.log, c.tried) << c.name;
        // The fake clock has not moved, so a port that fails to open costs no wait.
        EXPECT_EQ(q.clock.now, start) << c.name;
        EXPECT_TRUE(q.ui.boxes.empty()) << c.name;
    }
    EXPECT_EQ(ClassifyPort(p.devices, p.ui, p.clock, p.state, 42), kClassUnusable);  // no such port
}

TEST_F(SerialProbeTest, TheSecondNameServesWhenTheFirstFails) {
    FakeSerialDevices::Port& port = AddPort(12);
    port.peer = fakes::EchoPeer();
    port.modem_status = 0x30;
    p.devices.name_errors = {{"COM12:", 123}};
    EXPECT_EQ(Probe(12), kProbeCable);
    // Only the name that opened is listed; the failed attempt with the first one is not.
    EXPECT_EQ(p.devices.opened_names, std::vector<std::string>{"\\\\.\\COM12"});
}

TEST_F(SerialProbeTest, PortsHeldElsewhereAndTheObjectsOwnPort) {
    FakeSerialDevices::Port& port = AddPort(3);
    platform::DeviceHandle other = 0;
    ASSERT_EQ(p.devices.Open("COM3", &other), 0);
    EXPECT_EQ(Probe(3), kProbeHeld);
    // Released first, since the link's own Open below needs the port free.
    p.devices.Close(other);

    // The object's own open port is held too, and its line is not touched.
    p.state.port_number = 3;
    ASSERT_EQ(p.link().Open(0).Result(), 1);
    port.exclusive = false;  // as where the platform would let a second handle in
    p.devices.log.clear();
    // With exclusive off, the fake would no longer refuse a second handle, so the answer has to
    // come from the object's own state. The empty log confirms that no device call was made.
    EXPECT_EQ(p.link().FindComPorts(3), kClassUnusable);
    EXPECT_TRUE(p.devices.log.empty());
    EXPECT_TRUE(port.written.empty());
}

TEST_F(SerialProbeTest, AFailedWriteIsShownAndThePortStillClassified) {
    FakeSerialDevices::Port& port = AddPort(3);
    port.write_error = 21;
    port.modem_status = 0x30;
    // No peer is set, so nothing comes back, and the two raised lines alone decide the outcome.
    EXPECT_EQ(Probe(3), kProbeLinesOnly);
    EXPECT_EQ(p.ui.boxes, (std::vector<fakes::FakeUserInterface::Box>{{0, "system text 21", "Error", 0x40}}));
}

}  // namespace
}  // namespace tarnix::serial
