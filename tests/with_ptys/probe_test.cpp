// Every outcome of the cable probe on Linux: socat pairs with peer processes at their far
// ends, the cable's lines from the lines library, a port another program holds.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/posix/clock.h"
#include "platform/posix/recorded_ui.h"
#include "platform/posix/serial_device.h"
#include "support/ptys.h"
#include "serial/cable_probe.h"

namespace tarnix::platform {
namespace {

using testing_ptys::Holder;
using testing_ptys::PeerPty;
using testing_ptys::TempFolder;

TEST(PosixProbeTest, EveryOutcome) {
    TempFolder folder;
    struct Case {
        int port;
        const char* peer;  // null: no device
        bool lines;
        serial::ProbeOutcome outcome;
    } cases[] = {
        {1, "echo", true, serial::kProbeCable},       {2, "echo", false, serial::kProbeEchoNoLines},
        {3, "silent", true, serial::kProbeLinesOnly}, {4, "silent", false, serial::kProbeOther},
        {5, "modem", false, serial::kProbeAnswered},  {6, "echo", true, serial::kProbeHeld},
        {7, nullptr, false, serial::kProbeAbsent},
    };
    std::vector<std::unique_ptr<PeerPty>> peers;
    std::vector<PortEntry> entries;
    std::string cables;
    for (const Case& c : cases) {
        const std::string link = folder / ("com" + std::to_string(c.port));
        entries.push_back({c.port, link});
        if (!c.peer) continue;
        peers.push_back(std::make_unique<PeerPty>(link, c.peer));
        if (c.lines) cables += (cables.empty() ? "" : ":") + link;
    }
    setenv("TARNIX_CABLE_PTYS", cables.c_str(), 1);
    Holder holder(folder / "com6");
    PosixSerialDevices devices{PortTable(entries)};
    PosixClock clock;
    RecordedMessages ui;

    std::vector<serial::ProbeCandidate> candidates;
    for (const Case& c : cases) candidates.push_back(serial::ComPortCandidate(c.port));
    const auto start = std::chrono::steady_clock::now();
    const std::vector<serial::ProbeFinding> findings =
        serial::ProbePorts(devices, ui, clock, serial::PortState{}, candidates, serial::Exactness::kClass);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsetenv("TARNIX_CABLE_PTYS");
    ASSERT_EQ(findings.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(findings[i].outcome, c.outcome) << "port " << c.port;
        EXPECT_EQ(findings[i].lines, c.lines && c.outcome != serial::kProbeHeld) << "port " << c.port;
    }
    EXPECT_EQ(findings[0].received, "at\r\n");
    EXPECT_EQ(findings[4].received, "at\r\n\r\nOK\r\n");
    EXPECT_EQ(findings[5].open_error, kAccessDenied);
    EXPECT_EQ(findings[6].open_error, kFileNotFound);
    EXPECT_TRUE(ui.messages.empty());
    // Together: the 3 seconds of quiet once for all, then once more for each answer that a
    // joined port could also have given (the cable's and the modem's), not once per port.
    EXPECT_LT(seconds, 13.0);
}

// Two ports joined end to end by one socat pair, with the cable's lines at both ends: each
// hears the other's probe bytes while both are open, yet alone neither is the cable. Beside
// them a silent line, a loop-back without the lines and the cable.
TEST(PosixProbeTest, AJoinedPairIsNoCable) {
    TempFolder folder;
    testing_ptys::Child pair(
        {"socat", "pty,raw,echo=0,link=" + folder / "com1", "pty,raw,echo=0,link=" + folder / "com2"});
    ASSERT_TRUE(testing_ptys::WaitForPath(folder / "com1"));
    ASSERT_TRUE(testing_ptys::WaitForPath(folder / "com2"));
    PeerPty silent(folder / "com3", "silent"), loop_back(folder / "com4", "echo"), cable(folder / "com5", "echo");
    std::vector<PortEntry> entries;
    for (int n = 1; n <= 5; ++n) entries.push_back({n, folder / ("com" + std::to_string(n))});
    setenv("TARNIX_CABLE_PTYS", (folder / "com1" + ":" + folder / "com2" + ":" + folder / "com5").c_str(), 1);
    PosixSerialDevices devices{PortTable(entries)};
    PosixClock clock;
    RecordedMessages ui;

    const std::vector<serial::ProbeFinding> findings =
        serial::ProbePorts(devices, ui, clock, serial::PortState{}, serial::ComPortCandidates(1, 5));
    const int found = serial::ScanForCable(devices, ui, clock, serial::PortState{}, serial::ComPortCandidates(1, 5));
    unsetenv("TARNIX_CABLE_PTYS");
    const serial::ProbeOutcome expected[] = {serial::kProbeLinesOnly, serial::kProbeLinesOnly, serial::kProbeOther,
                                             serial::kProbeEchoNoLines, serial::kProbeCable};
    ASSERT_EQ(findings.size(), std::size(expected));
    for (size_t i = 0; i < findings.size(); ++i) EXPECT_EQ(findings[i].outcome, expected[i]) << "port " << i + 1;
    EXPECT_EQ(found, 5);
}

// Counts what the probe asks of the devices: the most waited on at once, the most open.
class CountingDevices final : public ForwardingSerialDevices {
public:
    using ForwardingSerialDevices::ForwardingSerialDevices;
    size_t widest_wait = 0;
    int open = 0, most_open = 0, too_many = 0;

    long OpenWaitable(const std::string& name, DeviceHandle* device) override {
        const long error = ForwardingSerialDevices::OpenWaitable(name, device);
        if (error == kTooManyOpenFiles) ++too_many;
        if (error == kSuccess) most_open = std::max(most_open, ++open);
        return error;
    }
    long Close(DeviceHandle device) override {
        --open;
        return ForwardingSerialDevices::Close(device);
    }
    long WaitForInput(std::span<const DeviceHandle> devices, uint32_t milliseconds, std::span<uint8_t> ready) override {
        widest_wait = std::max(widest_wait, devices.size());
        return ForwardingSerialDevices::WaitForInput(devices, milliseconds, ready);
    }
};

// Silent ptys whose far ends the test holds, as ports 1 to count.
struct SilentPorts {
    explicit SilentPorts(int count) {
        std::vector<PortEntry> entries;
        for (int n = 1; n <= count; ++n) {
            ptys.push_back(std::make_unique<testing_ptys::HeldPty>());
            entries.push_back({n, ptys.back()->device()});
        }
        devices.SetTable(PortTable(entries));
    }
    std::vector<serial::ProbeFinding> Probe(int count) {
        PosixClock clock;
        RecordedMessages ui;
        return serial::ProbePorts(counting, ui, clock, serial::PortState{}, serial::ComPortCandidates(1, count));
    }
    std::vector<std::unique_ptr<testing_ptys::HeldPty>> ptys;
    PosixSerialDevices devices;
    CountingDevices counting{devices};
};

// ppoll takes any number of descriptors: 64 ports are opened and waited on together.
TEST(PosixProbeTest, SixtyFourPortsInOneWait) {
    SilentPorts ports(64);
    const std::vector<serial::ProbeFinding> findings = ports.Probe(64);
    ASSERT_EQ(findings.size(), 64u);
    for (const serial::ProbeFinding& finding : findings)
        EXPECT_EQ(finding.outcome, serial::kProbeOther) << finding.port;
    EXPECT_EQ(ports.counting.most_open, 64);
    EXPECT_EQ(ports.counting.widest_wait, 64u);
    for (const auto& pty : ports.ptys) EXPECT_EQ(pty->Receive(0), "at\r\n");
}

// Fewer descriptors left than ports: the probe takes as many as it can, waits on them,
// closes them and goes on, and every port is probed.
TEST(PosixProbeTest, ADescriptorLimitBelowThePortsProbesThemInTurns) {
    SilentPorts ports(40);
    const int lowest_free = dup(0);
    ASSERT_GE(lowest_free, 0);
    close(lowest_free);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free + 16);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const std::vector<serial::ProbeFinding> findings = ports.Probe(40);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(findings.size(), 40u);
    for (const serial::ProbeFinding& finding : findings)
        EXPECT_EQ(finding.outcome, serial::kProbeOther) << finding.port;
    EXPECT_GT(ports.counting.too_many, 0);
    // Each open line takes its own descriptor and two that a cancel from another thread
    // raises: 16 descriptors hold five lines.
    EXPECT_LE(ports.counting.most_open, 16);
    EXPECT_GE(ports.counting.most_open, 4);
    for (const auto& pty : ports.ptys) EXPECT_EQ(pty->Receive(0), "at\r\n");
}

}  // namespace
}  // namespace tarnix::platform
