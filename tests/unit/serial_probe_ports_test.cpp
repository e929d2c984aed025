// Probing many ports at once: every port keeps its own rules, and ends as the single probe
// of that port, run one port after the other, would have ended it, however the ports are
// wired to each other.
#include <gtest/gtest.h>

#include <optional>

#include "fakes/fake_serial_port.h"
#include "serial/cable_probe.h"

namespace tarnix::serial {
namespace {

using fakes::FakeSerialDevices;
using Box = fakes::FakeUserInterface::Box;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Bytes that come back at the given times after the write.
FakeSerialDevices::Peer Timed(std::vector<std::pair<uint64_t, std::string>> arrivals) {
    return [arrivals](FakeSerialDevices::Port& line, const std::vector<uint8_t>&, uint64_t now) {
        for (const auto& [after, bytes] : arrivals) line.Arrive(now + after, Bytes(bytes));
    };
}

// A user who takes a while over every box; what goes on beside a box goes on every millisecond.
class SlowUser final : public platform::UserInterface {
public:
    SlowUser(fakes::FakeUserInterface& ui, fakes::FakeClock& clock, uint64_t milliseconds)
        : ui_(ui), clock_(clock), milliseconds_(milliseconds) {}
    int ShowMessage(platform::WindowHandle owner, const std::string& text, const std::string& caption,
                    uint32_t style) override {
        return ShowMessageMeanwhile(owner, text, caption, style, [] {});
    }
    int ShowMessageMeanwhile(platform::WindowHandle owner, const std::string& text, const std::string& caption,
                             uint32_t style, const std::function<void()>& meanwhile) override {
        if (log) calls_before_box.push_back(log->size());
        for (uint64_t i = 0; i < milliseconds_; ++i) {
            clock_.Advance(1);
            meanwhile();
        }
        return ui_.ShowMessage(owner, text, caption, style);
    }
    platform::CursorHandle ShowWaitCursor() override { return ui_.ShowWaitCursor(); }
    void RestoreCursor(platform::CursorHandle previous) override { ui_.RestoreCursor(previous); }
    std::string SystemErrorText(uint32_t code) override { return ui_.SystemErrorText(code); }

    const std::vector<std::string>* log = nullptr;  // the devices' calls, when boxes are to be placed among them
    std::vector<size_t> calls_before_box;

private:
    fakes::FakeUserInterface& ui_;
    fakes::FakeClock& clock_;
    uint64_t milliseconds_;
};

struct PortSetup {
    int number;
    FakeSerialDevices::Peer peer = nullptr;
    uint32_t lines = 0;
    std::string waiting{};  // bytes already on the line before the probe opens it
    long open_error = 0, write_error = 0, queue_error = 0, read_error = 0;
    int talks = 0;  // a device that talks on its own: this many bytes, 10 ms apart, from the start
    std::vector<int> data_to{}, lines_to{};  // wired to other ports (FakeSerialDevices::Port)
    bool exclusive = true;
};

struct Expected {
    int port;
    ProbeOutcome outcome;
    // When its reading ended, in ms after its own last write; none for a port that was not
    // read, or whose wait began when its own box closed.
    std::optional<uint64_t> ends;
};

struct Case {
    const char* name;
    std::vector<PortSetup> ports;
    std::vector<int> candidates;
    std::vector<Expected> expected;
    std::map<std::string, int> aliases{};  // names that reach another port's device
    int own_port = 0;                      // the object's own open port, when not 0
    uint64_t box_milliseconds = 0;
    Exactness exactness = Exactness::kFinding;
    int handle_limit = 0;  // opens fail with "too many open files" beyond this many handles
};

// One world of ports as a case describes it; built afresh for every run.
struct World {
    explicit World(const Case& c) {
        p.devices.aliases = c.aliases;
        for (const PortSetup& setup : c.ports) {
            FakeSerialDevices::Port& port = p.devices.AddPort(setup.number);
            port.peer = setup.peer;
            port.modem_status = setup.lines;
            port.open_error = setup.open_error;
            port.write_error = setup.write_error;
            port.queue_error = setup.queue_error;
            port.read_error = setup.read_error;
            if (!setup.waiting.empty()) port.Arrive(p.clock.now, Bytes(setup.waiting));
            if (setup.talks) port.Arrive(p.clock.now, std::vector<uint8_t>(setup.talks, 'x'), 10);
            port.data_to = setup.data_to;
            port.lines_to = setup.lines_to;
            port.exclusive = setup.exclusive;
        }
        if (c.own_port) {
            p.state.port_number = c.own_port;
            EXPECT_EQ(p.link().Open(0).Result(), 1) << c.name;
            p.devices.Find(c.own_port)->exclusive = false;  // as where a second handle would be let in
        }
    }
    fakes::FakeSerialPort p;
};

const Case
    kCases[] =
        {
            {.name = "every outcome side by side, each waiting from its own last byte",
             .ports =
                 {
                     {.number = 1, .open_error = 5},                           // held elsewhere
                     {.number = 3, .peer = fakes::EchoPeer(), .lines = 0x30},  // the cable
                     {.number = 4, .peer = fakes::EchoPeer()},                 // an echo without the lines
                     {.number = 5, .peer = fakes::ReplyPeer(Bytes("at\r\n\r\nOK\r\n"), 2, 1)},  // a modem
                     {.number = 6, .lines = 0x30},                                              // the lines alone
                     {.number = 7},                                                             // silent
                     // Slow, but never quiet for long enough.
                     {.number = 8, .peer = Timed({{2990, "a"}, {5980, "t"}, {8970, "\r"}, {11960, "\n"}})},
                     {.number = 9, .peer = Timed({{5, "at"}, {3015, "\r\n"}})},  // quiet too long after two bytes
                     // A driver that cannot tell what it has queued.
                     {.number = 10, .peer = fakes::ReplyPeer(Bytes("AT\r\n")), .lines = 0x30, .queue_error = 50},
                     {.number = 11, .peer = Timed({{3010, "at\r\n"}}), .lines = 0x30},  // the first byte too late
                 },
             .candidates = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
             .expected = {{1, kProbeHeld, {}},
                          {2, kProbeAbsent, {}},
                          {3, kProbeCable, 1 + 3000},
                          {4, kProbeEchoNoLines, 1 + 3000},
                          {5, kProbeAnswered, 2 + 9 + 3000},  // ten bytes 1 ms apart
                          {6, kProbeLinesOnly, 3000},
                          {7, kProbeOther, 3000},
                          {8, kProbeEchoNoLines, 11960 + 3000},
                          {9, kProbeOther, 5 + 3000},
                          {10, kProbeCable, 1 + 3000},
                          {11, kProbeLinesOnly, 3000},
                          {12, kProbeAbsent, {}}}},
            {.name = "a port that talks past 19 bytes beside a silent one",
             .ports = {{.number = 3, .talks = 4000}, {.number = 4}},
             .candidates = {3, 4},
             .expected = {{3, kProbeAnswered, {}}, {4, kProbeOther, 3000}}},
            {.name = "a port that answers at once with more than 19 bytes",
             .ports = {{.number = 2, .peer = fakes::ReplyPeer(std::vector<uint8_t>(25, 'x'))},
                       {.number = 5, .peer = fakes::EchoPeer(), .lines = 0x30}},
             .candidates = {2, 5},
             .expected = {{2, kProbeAnswered, 1}, {5, kProbeCable, 1 + 3000}}},
            {.name = "a failed write among several: the boxes come after the writes, in port order, and the others "
                     "read on meanwhile",
             .ports =
                 {
                     {.number = 2, .peer = fakes::EchoPeer()},
                     {.number = 3, .lines = 0x30, .write_error = 21},
                     // What waited before the probe is no answer: it is dropped before the write.
                     {.number = 4, .waiting = "at\r\n", .write_error = 1167},
                     {.number = 5, .peer = fakes::EchoPeer(), .lines = 0x30},
                 },
             .candidates = {2, 3, 4, 5},
             .expected = {{2, kProbeEchoNoLines, 1 + 3000},
                          {3, kProbeLinesOnly, {}},
                          {4, kProbeOther, {}},
                          {5, kProbeCable, 1 + 3000}},
             .box_milliseconds = 5000},
            {.name = "a box on one port while another answers slowly: the slow one keeps its own clock",
             .ports = {{.number = 3, .write_error = 1167},
                       {.number = 4, .peer = Timed({{2990, "a"}, {5980, "t"}, {8970, "\r"}, {11960, "\n"}})},
                       {.number = 5, .peer = Timed({{3500, "at\r\n"}})}},  // too late, box or no box
             .candidates = {3, 4, 5},
             .expected = {{3, kProbeOther, {}}, {4, kProbeEchoNoLines, 11960 + 3000}, {5, kProbeOther, 3000}},
             .box_milliseconds = 5000},
            {.name = "the object's own port among the candidates is held, and not touched",
             .ports = {{.number = 2, .peer = fakes::EchoPeer()},
                       {.number = 3, .peer = fakes::EchoPeer(), .lines = 0x30},
                       {.number = 4, .peer = fakes::EchoPeer(), .lines = 0x30}},
             .candidates = {2, 3, 4},
             .expected = {{2, kProbeEchoNoLines, 1 + 3000}, {3, kProbeHeld, {}}, {4, kProbeCable, 1 + 3000}},
             .own_port = 3},
            // Reads that fail at once (a line that hung up) end after the quiet wait, without spinning.
            {.name = "a line whose reads fail beside an echo",
             .ports = {{.number = 2, .lines = 0x30, .queue_error = 50, .read_error = 21},
                       {.number = 4, .peer = fakes::EchoPeer()}},
             .candidates = {2, 4},
             .expected = {{2, kProbeLinesOnly, {}}, {4, kProbeEchoNoLines, 1 + 3000}}},
            // COM5 is refused while COM3's handle holds the device, and probed again alone.
            {.name = "a device that two names reach answers to both, as one port after the other",
             .ports = {{.number = 3, .peer = fakes::EchoPeer(), .lines = 0x30}, {.number = 6, .open_error = 5}},
             .candidates = {3, 5, 6},
             .expected = {{3, kProbeCable, {}}, {5, kProbeCable, {}}, {6, kProbeHeld, {}}},
             .aliases = {{"COM5:", 3}}},
            // Where a device lets a second handle in (Wine's serial ports do), the two handles
            // share its answers: one of them may get less than it gets alone.
            {.name = "a device that two names reach and that lets both in",
             .ports = {{.number = 3, .peer = fakes::EchoPeer(), .lines = 0x30, .exclusive = false}},
             .candidates = {3, 5},
             .expected = {{3, kProbeCable, {}}, {5, kProbeCable, {}}},
             .aliases = {{"COM5:", 3}}},
            {.name = "data in one direction: the far port hears the near one's probe",
             .ports = {{.number = 3, .data_to = {4}},
                       {.number = 4},
                       {.number = 6, .peer = fakes::EchoPeer(), .lines = 0x30}},
             .candidates = {3, 4, 6},
             .expected = {{3, kProbeOther, 3000}, {4, kProbeOther, 3000}, {6, kProbeCable, 1 + 3000}}},
            {.name = "data both ways",
             .ports = {{.number = 3, .data_to = {4}}, {.number = 4, .data_to = {3}}},
             .candidates = {3, 4},
             .expected = {{3, kProbeOther, 3000}, {4, kProbeOther, 3000}}},
            {.name = "handshake lines crossed, without data: an echo there looks like the cable",
             .ports = {{.number = 3, .lines_to = {4}}, {.number = 4, .peer = fakes::EchoPeer(), .lines_to = {3}}},
             .candidates = {3, 4},
             .expected = {{3, kProbeOther, 3000}, {4, kProbeEchoNoLines, 1 + 3000}}},
            {.name = "a null-modem link: data both ways and the lines crossed",
             .ports = {{.number = 3, .data_to = {4}, .lines_to = {4}}, {.number = 4, .data_to = {3}, .lines_to = {3}}},
             .candidates = {3, 4},
             .expected = {{3, kProbeOther, 3000}, {4, kProbeOther, 3000}}},
            {.name = "three ports joined",
             .ports = {{.number = 2, .data_to = {3, 4}, .lines_to = {3, 4}},
                       {.number = 3, .data_to = {2, 4}, .lines_to = {2, 4}},
                       {.number = 4, .data_to = {2, 3}, .lines_to = {2, 3}},
                       {.number = 5, .peer = fakes::EchoPeer(), .lines = 0x30}},
             .candidates = {2, 3, 4, 5},
             .expected =
                 {{2, kProbeOther, 3000}, {3, kProbeOther, 3000}, {4, kProbeOther, 3000}, {5, kProbeCable, 3001}}},
            {.name = "a virtual pair with the lines on at both ends, beside a silent line, a loop-back and the cable",
             .ports = {{.number = 2, .lines = 0x30, .data_to = {3}},
                       {.number = 3, .lines = 0x30, .data_to = {2}},
                       {.number = 4},
                       {.number = 5, .peer = fakes::EchoPeer()},
                       {.number = 7, .peer = fakes::EchoPeer(), .lines = 0x30}},
             .candidates = {1, 2, 3, 4, 5, 6, 7},
             .expected = {{2, kProbeLinesOnly, 3000},
                          {3, kProbeLinesOnly, 3000},
                          {4, kProbeOther, 3000},
                          {5, kProbeEchoNoLines, 3001},
                          {7, kProbeCable, 3001}}},
            // Every port opens, but no more than two handles at once: none is taken for absent.
            {.name = "handles run out: the ports are probed in batches",
             .ports = {{.number = 2, .peer = fakes::EchoPeer()},
                       {.number = 3},
                       {.number = 4, .peer = fakes::EchoPeer(), .lines = 0x30},
                       {.number = 5, .lines = 0x30},
                       {.number = 6, .data_to = {7}},
                       {.number = 7}},
             .candidates = {2, 3, 4, 5, 6, 7},
             .expected = {{2, kProbeEchoNoLines, 3001},
                          {3, kProbeOther, 3000},
                          {4, kProbeCable, 3001},
                          {5, kProbeLinesOnly, 3000},
                          {6, kProbeOther, 3000},
                          {7, kProbeOther, 3000}},
             .handle_limit = 2},
};

bool HadBox(const FakeSerialDevices::Port& port) { return port.write_error != 0; }

// Each case, for each exactness: the findings (or the classes) beside those of the single
// probe of every port, one after the other.
TEST(SerialProbePorts, EveryPortAsItsOwnProbeFindsIt) {
    for (const Case& c : kCases) {
        for (const auto& [exactness, cannot_wait] :
             {std::pair{Exactness::kFinding, false}, {Exactness::kClass, false}, {Exactness::kFinding, true}}) {
            const bool whole = exactness == Exactness::kFinding;
            SCOPED_TRACE(std::string(c.name) + (whole ? ", findings" : ", classes") +
                         (cannot_wait ? ", looking at each port in turn" : ""));
            std::vector<ProbeCandidate> candidates;
            for (int n : c.candidates) candidates.push_back(ComPortCandidate(n));

            World together(c);
            fakes::FakeSerialPort& q = together.p;
            q.devices.handle_limit = c.handle_limit;
            q.devices.cannot_wait = cannot_wait;
            SlowUser user(q.ui, q.clock, c.box_milliseconds);
            const std::vector<ProbeFinding> findings =
                ProbePorts(q.devices, user, q.clock, q.state, candidates, exactness);

            World alone(c);
            fakes::FakeSerialPort& r = alone.p;
            r.devices.handle_limit = c.handle_limit;
            SlowUser alone_user(r.ui, r.clock, c.box_milliseconds);
            std::vector<ProbeOutcome> one_by_one;
            for (int n : c.candidates) one_by_one.push_back(ProbePort(r.devices, alone_user, r.clock, r.state, n));

            ASSERT_EQ(findings.size(), c.candidates.size());
            for (size_t i = 0; i < c.candidates.size(); ++i) {
                const int n = c.candidates[i];
                EXPECT_EQ(findings[i].port, n);
                EXPECT_EQ(ClassOf(findings[i].outcome), ClassOf(one_by_one[i])) << "COM" << n;
                if (whole) {
                    EXPECT_EQ(findings[i].outcome, one_by_one[i]) << "COM" << n;
                }
                const FakeSerialDevices::Port* mine = q.devices.Find(n);
                const FakeSerialDevices::Port* theirs = r.devices.Find(n);
                for (const Expected& e : c.expected) {
                    if (e.port != n) continue;
                    EXPECT_EQ(ClassOf(findings[i].outcome), ClassOf(e.outcome)) << "COM" << n;
                    if (whole) {
                        EXPECT_EQ(findings[i].outcome, e.outcome) << "COM" << n;
                    }
                    // Only the findings are timed as alone; the classes may keep an answer that came
                    // sooner, and looking at each port in turn sees a port's end only at its next look.
                    if (!whole || cannot_wait || !e.ends || !mine || HadBox(*mine)) continue;
                    // Its wait ran on its own clock, from its own write, as alone (to the
                    // millisecond: a wait that ends while a box is up was last looked at
                    // the millisecond before).
                    const uint64_t ended = mine->last_read_at - mine->last_write_at;
                    EXPECT_GE(ended + 1, *e.ends) << "COM" << n;
                    EXPECT_LE(ended, *e.ends + 3) << "COM" << n;
                    EXPECT_LE(std::max(ended, theirs->last_read_at - theirs->last_write_at) -
                                  std::min(ended, theirs->last_read_at - theirs->last_write_at),
                              1u)
                        << "COM" << n;
                }
                // Opened, configured and written to as the single probe does it, the last time at least.
                if (!mine || theirs->written.empty()) continue;
                ASSERT_GE(mine->written.size(), theirs->written.size()) << "COM" << n;
                EXPECT_TRUE(std::equal(theirs->written.begin(), theirs->written.end(),
                                       mine->written.end() - theirs->written.size()))
                    << "COM" << n;
                ASSERT_FALSE(mine->states_set.empty()) << "COM" << n;
                EXPECT_EQ(mine->states_set.back().baud_rate, theirs->states_set.back().baud_rate) << "COM" << n;
                EXPECT_EQ(mine->states_set.back().stop_bits, theirs->states_set.back().stop_bits) << "COM" << n;
                EXPECT_EQ(mine->timeouts.read_total_constant, theirs->timeouts.read_total_constant) << "COM" << n;
                EXPECT_EQ(mine->purges, mine->opens) << "COM" << n;  // emptied before every write
            }
            // Each box once, in the candidates' order, as one probe after the other shows them.
            EXPECT_EQ(q.ui.boxes, r.ui.boxes);
            // Every handle of the probe is closed again; the object's own stays open.
            EXPECT_EQ(q.devices.open_handles(), c.own_port ? 1 : 0);
            EXPECT_EQ(q.devices.stale_calls, 0);
            if (c.handle_limit) {
                EXPECT_LE(q.devices.most_open, c.handle_limit);
            }
            if (c.own_port) {
                EXPECT_EQ(q.devices.Find(c.own_port)->opens, 1);
                EXPECT_TRUE(q.devices.Find(c.own_port)->written.empty());
            }
        }
    }
}

// Without a joined port the list costs about one probe: only the cable's answer, which
// joined ports could also give, is asked again.
TEST(SerialProbePorts, WithoutJoinedPortsTheClassesCostOneProbeAndTheCables) {
    fakes::FakeSerialPort p;
    for (int n : {1, 4}) p.devices.AddPort(n);
    for (int n : {2, 3}) p.devices.AddPort(n).peer = fakes::EchoPeer();
    p.devices.AddPort(5).peer = fakes::EchoPeer();
    p.devices.Find(5)->modem_status = 0x30;
    const uint64_t start = p.clock.now;
    const std::vector<ProbeFinding> found =
        ProbePorts(p.devices, p.ui, p.clock, p.state, ComPortCandidates(1, 98), Exactness::kClass);
    EXPECT_EQ(found[4].outcome, kProbeCable);
    EXPECT_LE(p.clock.now - start, 2 * (kQuietMilliseconds + 5));
    for (int n : {1, 2, 3, 4}) EXPECT_EQ(p.devices.Find(n)->opens, 1) << n;
    EXPECT_EQ(p.devices.Find(5)->opens, 2);
}

// One wait over all the ports with the nearest end as its time-out: twenty quiet ports
// cost a few waits, and no sleep.
TEST(SerialProbePorts, QuietPortsAreWaitedOnTogetherWithoutPolling) {
    fakes::FakeSerialPort p;
    for (int n = 1; n <= 20; ++n) p.devices.AddPort(n);
    const uint64_t start = p.clock.now;
    ProbePorts(p.devices, p.ui, p.clock, p.state, ComPortCandidates(1, 20));
    EXPECT_EQ(p.clock.now - start, kQuietMilliseconds);
    EXPECT_LE(p.devices.waits, 2);
    EXPECT_TRUE(p.clock.sleeps.empty());
}

// A round takes as many ports as one wait of the platform takes (Windows: 64 handles), and
// the rounds follow each other until every port is probed.
TEST(SerialProbePorts, ARoundTakesAsManyPortsAsOneWait) {
    for (const size_t most : {size_t{64}, size_t{8}, size_t{1}}) {
        SCOPED_TRACE(most);
        fakes::FakeSerialPort p;
        p.devices.most_waited = most;
        for (int n = 1; n <= 20; ++n) p.devices.AddPort(n);
        const uint64_t start = p.clock.now;
        const std::vector<ProbeFinding> found = ProbePorts(p.devices, p.ui, p.clock, p.state, ComPortCandidates(1, 20));
        for (const ProbeFinding& finding : found) EXPECT_EQ(finding.outcome, kProbeOther) << finding.port;
        EXPECT_EQ(p.devices.widest_wait, std::min<size_t>(most, 20));
        EXPECT_LE(p.devices.most_open, static_cast<int>(most));
        const uint64_t rounds = (20 + most - 1) / most;
        EXPECT_EQ(p.clock.now - start, rounds * kQuietMilliseconds);
    }
}

TEST(SerialProbePorts, TheBoxesShowAfterEveryWriteInPortOrderWhileTheOthersAreRead) {
    fakes::FakeSerialPort p;
    for (int n : {2, 3, 4}) p.devices.AddPort(n).peer = fakes::EchoPeer();
    p.devices.Find(4)->write_error = 1167;
    p.devices.Find(2)->write_error = 21;
    SlowUser user(p.ui, p.clock, 50);
    user.log = &p.devices.log;
    ProbePorts(p.devices, user, p.clock, p.state, ComPortCandidates(2, 4), Exactness::kClass);
    EXPECT_EQ(p.ui.boxes,
              (std::vector<Box>{{0, "system text 21", "Error", 0x40}, {0, "system text 1167", "Error", 0x40}}));
    EXPECT_EQ(p.devices.Find(3)->written, Bytes("at\r\n"));
    // Every write comes before the first box, and COM3's echo is read while the first is up.
    size_t last_write = 0, first_read = p.devices.log.size();
    for (size_t i = 0; i < p.devices.log.size(); ++i) {
        if (p.devices.log[i].rfind("write", 0) == 0) last_write = i;
        if (p.devices.log[i] == "read COM3") first_read = std::min(first_read, i);
    }
    ASSERT_EQ(user.calls_before_box.size(), 2u);
    EXPECT_LT(last_write, user.calls_before_box[0]);
    EXPECT_GE(first_read, user.calls_before_box[0]);
    EXPECT_LT(first_read, user.calls_before_box[1]);
}

// What a caller that reports each port (rather than only its class) gets to see.
TEST(SerialProbePorts, FindingsSayWhatThePortDid) {
    fakes::FakeSerialPort p;
    p.devices.AddPort(2).open_error = 5;
    FakeSerialDevices::Port& cable = p.devices.AddPort(3);
    cable.peer = fakes::ReplyPeer(Bytes("AT\r\n"));
    cable.modem_status = 0x30;
    p.devices.AddPort(4).write_error = 21;
    p.devices.AddPort(12).peer = fakes::ReplyPeer(Bytes("at\r\n\r\nOK"));
    p.devices.name_errors = {{"COM12:", 123}};
    const std::vector<ProbeFinding> found =
        ProbePorts(p.devices, p.ui, p.clock, p.state,
                   std::vector{ComPortCandidate(1), ComPortCandidate(2), ComPortCandidate(3), ComPortCandidate(4),
                               ComPortCandidate(12), ProbeCandidate{20, {}}});
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found[0].open_error, 2);  // no such port: the second name's error
    EXPECT_EQ(found[1].open_error, 5);
    EXPECT_EQ(found[2].opened_name, "COM3:");
    EXPECT_TRUE(found[2].lines);
    EXPECT_EQ(found[2].received, "AT\r\n");
    EXPECT_EQ(found[2].write_error, 0);
    EXPECT_EQ(found[3].write_error, 21);
    EXPECT_EQ(found[3].outcome, kProbeOther);
    EXPECT_EQ(found[4].opened_name, "\\\\.\\COM12");
    EXPECT_EQ(found[4].received, "at\r\n\r\nOK");
    EXPECT_EQ(found[4].outcome, kProbeAnswered);
    EXPECT_EQ(found[5].outcome, kProbeAbsent);  // no name to try
    EXPECT_EQ(found[5].port, 20);
}

}  // namespace
}  // namespace tarnix::serial

namespace tarnix::serial {
namespace {

struct ScanCase {
    const char* name;
    std::vector<PortSetup> ports;
    int found;                     // the lowest port of class 1, alone
    std::vector<int> untouched{};  // above it: sent nothing
    int handle_limit = 0;
    int own_port = 0;
    std::map<std::string, int> aliases{};  // names that reach another port's device
};

const ScanCase kScans[] = {
    // The cable's device is reached as COM7 and, by a second name, as COM4: the scan finds it
    // under the lower number, whichever of the two names the round could open.
    {.name = "one device under two port numbers",
     .ports = {{.number = 2}, {.number = 7, .peer = fakes::EchoPeer(), .lines = 0x30}},
     .found = 4,
     .aliases = {{"COM4:", 7}}},
    {.name = "a slow talker and a failing port above the cable",
     .ports = {{.number = 2},
               {.number = 5, .peer = fakes::EchoPeer(), .lines = 0x30},
               {.number = 7, .talks = 4000},
               {.number = 8, .lines = 0x30, .write_error = 21}},
     .found = 5,
     .untouched = {7, 8}},
    {.name = "a null-modem link below the cable",
     .ports = {{.number = 3, .data_to = {4}, .lines_to = {4}},
               {.number = 4, .data_to = {3}, .lines_to = {3}},
               {.number = 6, .peer = fakes::EchoPeer(), .lines = 0x30},
               {.number = 9, .peer = fakes::EchoPeer(), .lines = 0x30}},
     .found = 6,
     .untouched = {9}},
    {.name = "the lines without the echo below the cable, and a failing port below it",
     .ports = {{.number = 1, .write_error = 1167},
               {.number = 2, .lines = 0x30},
               {.number = 4, .peer = fakes::EchoPeer()},
               {.number = 5, .peer = fakes::ReplyPeer(Bytes("AT\r\n")), .lines = 0x30}},
     .found = 5},
    {.name = "no cable anywhere",
     .ports = {{.number = 1, .peer = fakes::EchoPeer()},
               {.number = 2, .peer = fakes::ReplyPeer(Bytes("at\r\n\r\nOK")), .lines = 0x30},
               {.number = 3, .write_error = 21}},
     .found = 0},
    {.name = "handles run out before the cable",
     .ports = {{.number = 1},
               {.number = 2},
               {.number = 3},
               {.number = 4, .lines = 0x30},
               {.number = 6, .peer = fakes::EchoPeer(), .lines = 0x30}},
     .found = 6,
     .handle_limit = 2},
    {.name = "the object's own port is the cable's: the next one is found",
     .ports = {{.number = 3, .peer = fakes::EchoPeer(), .lines = 0x30},
               {.number = 4, .peer = fakes::EchoPeer(), .lines = 0x30}},
     .found = 4,
     .own_port = 3},
};

TEST(SerialScan, TheLowestCableAsProbesOneAfterTheOtherFindItAndNothingAbove) {
    for (const ScanCase& s : kScans) {
        SCOPED_TRACE(s.name);
        const Case world_case{.name = s.name,
                              .ports = s.ports,
                              .candidates = {},
                              .expected = {},
                              .aliases = s.aliases,
                              .own_port = s.own_port};
        World together(world_case);
        fakes::FakeSerialPort& q = together.p;
        q.devices.handle_limit = s.handle_limit;
        const uint64_t start = q.clock.now;
        const int found = ScanForCable(q.devices, q.ui, q.clock, q.state, ComPortCandidates(1, kLastScannedPort));
        const uint64_t took = q.clock.now - start;

        // The scan as one probe after the other gives it: FindComPorts of 1, 2, ... until the
        // first of class 1.
        World alone(world_case);
        fakes::FakeSerialPort& r = alone.p;
        r.devices.handle_limit = s.handle_limit;
        int expected = 0;
        for (int n = 1; n <= kLastScannedPort && expected == 0; ++n)
            if (ClassifyPort(r.devices, r.ui, r.clock, r.state, n) == kClassCable) expected = n;

        EXPECT_EQ(found, s.found);
        EXPECT_EQ(found, expected);
        EXPECT_EQ(q.ui.boxes, r.ui.boxes);  // the boxes of the ports below it, each once
        for (int n : s.untouched) EXPECT_TRUE(q.devices.Find(n)->written.empty()) << "COM" << n;
        // One probe for each port that showed both lines, up to the cable.
        int probes = 0;
        for (const PortSetup& port : s.ports)
            if (port.number <= (found ? found : kLastScannedPort) && port.number != s.own_port &&
                (port.lines || !port.lines_to.empty()))
                ++probes;
        for (const auto& [name, device] : s.aliases)  // a second name of a device with the lines
            if (std::stoi(name.substr(3)) <= found && q.devices.Find(device)->modem_status) ++probes;
        EXPECT_LE(took, probes * (kQuietMilliseconds + 20)) << probes;
        EXPECT_EQ(q.devices.open_handles(), s.own_port ? 1 : 0);
        EXPECT_EQ(q.devices.stale_calls, 0);
        if (s.handle_limit) {
            EXPECT_LE(q.devices.most_open, s.handle_limit);
        }
    }
}

}  // namespace
}  // namespace tarnix::serial
