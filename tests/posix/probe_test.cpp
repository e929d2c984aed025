// Every outcome of the cable probe on Linux: socat pairs with peer processes at their far
// ends, the cable's lines from the lines library, a port another program holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/posix/clock.h"
#include "platform/posix/recorded_ui.h"
#include "platform/posix/serial_device.h"
#include "ptys.h"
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

    // Each probe waits its 3 seconds of quiet: all at once, on threads of their own.
    std::vector<serial::ProbeOutcome> outcomes(std::size(cases));
    std::vector<RecordedMessages> boxes(std::size(cases));
    std::vector<std::thread> probes;
    for (size_t i = 0; i < std::size(cases); ++i)
        probes.emplace_back(
            [&, i] { outcomes[i] = serial::ProbePort(devices, boxes[i], clock, serial::PortState{}, cases[i].port); });
    for (std::thread& t : probes) t.join();
    unsetenv("TARNIX_CABLE_PTYS");
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(outcomes[i], cases[i].outcome) << "port " << cases[i].port;
        EXPECT_TRUE(boxes[i].messages.empty()) << "port " << cases[i].port;
    }
}

}  // namespace
}  // namespace tarnix::platform
