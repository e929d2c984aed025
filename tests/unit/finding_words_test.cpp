// The words of a probe's finding: what was seen on the line, beside the class it gives.
#include <gtest/gtest.h>

#include "fakes/fake_serial_port.h"
#include "serial/finding_words.h"

namespace tarnix::serial {
namespace {

TEST(FindingWords, SayWhatWasSeen) {
    const struct {
        ProbeOutcome outcome;
        const char* received;
        bool vanished;
        const char* words;
    } cases[] = {
        {kProbeCable, "at\r\n", false, "programming cable (echo with CTS and DSR)"},
        {kProbeCable, "at\r\n", true, "programming cable (echo with CTS and DSR)"},
        {kProbeEchoNoLines, "AT\r\n", false, "echoes, but CTS/DSR off: a loop-back plug?"},
        {kProbeLinesOnly, "", false, "CTS and DSR on, but no echo"},
        {kProbeOther, "", false, "free, nothing attached"},
        {kProbeOther, "a", false, "free, but what came back is not the echo"},
        {kProbeAnswered, "at\r\n\r\nOK\r\n", false, "answers like a modem"},
        {kProbeAnswered, "AT\r\nERROR\r\n", false, "answers like a modem"},
        {kProbeAnswered, "\r\nOK\r\n", false, "answers like a modem"},  // a modem that does not echo
        {kProbeAnswered, "$GPGGA,123519,48", false, "sends data unasked"},
        {kProbeAnswered, "xxxxxxxxxxxxxxxxxxx", false, "sends data unasked"},
        {kProbeAnswered, "xxat\r\nxxxxx", false, "sends data unasked"},  // the probe bytes among others'
        {kProbeOther, "", true, "went away during the probe"},
        {kProbeOther, "at", true, "went away during the probe"},
        {kProbeLinesOnly, "", true, "went away during the probe"},
        {kProbeAnswered, "$GPGGA,123519,48", true, "went away during the probe"},
        {kProbeHeld, "", false, "held by another program"},
        {kProbeAbsent, "", false, "no such device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outcome << " [" << c.received << "] " << c.vanished);
        ProbeFinding finding;
        finding.outcome = c.outcome;
        finding.received = c.received;
        finding.vanished = c.vanished;
        EXPECT_EQ(FindingWords(finding, "no such device"), c.words);
    }
}

// The probe notes a device that fails during it: a read that fails, a line that hangs up, a
// write of the probe bytes that fails. A device that only stays quiet has not gone.
TEST(FindingWords, TheProbeNotesADeviceThatWentAway) {
    const struct {
        const char* name;
        long read_error, write_error;
        bool vanished;
    } cases[] = {
        {"quiet", 0, 0, false},
        {"a read fails", 5, 0, true},
        {"the write fails", 0, 21, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeSerialPort p;
        fakes::FakeSerialDevices::Port& port = p.devices.AddPort(3);
        port.read_error = c.read_error;
        port.write_error = c.write_error;
        const std::vector<ProbeCandidate> candidates{ComPortCandidate(3)};
        const std::vector<ProbeFinding> found = ProbePorts(p.devices, p.ui, p.clock, p.state, candidates);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].vanished, c.vanished);
        EXPECT_EQ(ClassOf(found[0].outcome), kClassUsable);  // the class is as before
    }
}

}  // namespace
}  // namespace tarnix::serial
