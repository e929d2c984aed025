// The serial link on Linux through the C API, on socat pairs with peer processes and on ptys
// held here: tarnix ports over five ports beside one probe, echo throughput beside plain
// read/write on the same pair, the quick reads, opening by path beside a plain open, the
// processor time of every way of discovery over silent ports, and 64 ports beside one.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ptys.h"
#include "tarnix/tarnix.h"

namespace {

using namespace tarnix::testing_ptys;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* what, double value, const char* unit, const char* goal, bool met) {
    std::printf("%-58s %10.3f %-6s goal %-10s %s\n", what, value, unit, goal, met ? "met" : "MISSED");
}

constexpr int kBlock = 256;
constexpr int kRounds = 400;

// Bytes per second of blocks sent and read back whole.
double EchoRate(const std::function<size_t(const uint8_t*, size_t)>& write,
                const std::function<size_t(uint8_t*, size_t)>& read) {
    std::vector<uint8_t> out(kBlock), in(kBlock);
    for (int i = 0; i < kBlock; ++i) out[i] = static_cast<uint8_t>(i * 7 + 1);
    const auto start = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
        if (write(out.data(), kBlock) != kBlock) return 0;
        size_t got = 0;
        const auto give_up = Clock::now() + std::chrono::seconds(2);
        while (got < kBlock && Clock::now() < give_up) got += read(in.data() + got, kBlock - got);
        if (got != kBlock || in != out) return 0;
    }
    return kBlock * double(kRounds) / (Milliseconds(Clock::now() - start) / 1000.0);
}

// The device opened as a plain program would: raw, not blocking, waiting in poll.
int OpenPlain(const std::string& device) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fd;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetspeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

tarnix_port* OpenPort(int number) {
    tarnix_port* port = nullptr;
    int32_t open = 0;
    tarnix_port_new(&port);
    tarnix_port_set_number(port, number);
    if (tarnix_port_open(port, &open) != TARNIX_OK || !open) {
        std::fprintf(stderr, "cannot open port %d\n", number);
        std::exit(1);
    }
    return port;
}

// `found`: the cable is among the ports, and the tool says so with 0; else with 1.
double Seconds(const std::vector<std::string>& args, bool found = true) {
    const auto start = Clock::now();
    const Ran ran = Run(args);
    if (ran.status != (found ? 0 : 1))
        std::fprintf(stderr, "%s: exit %d\n%s", args[1].c_str(), ran.status, ran.err.c_str());
    return Milliseconds(Clock::now() - start) / 1000.0;
}

// The processor time (user and system) of a program run to its end.
double ProcessorMilliseconds(const std::vector<std::string>& args) {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    const Ran ran = Run(args);
    getrusage(RUSAGE_CHILDREN, &after);
    // No cable among them: the tool says so with 1.
    if (ran.status != 0 && ran.status != 1)
        std::fprintf(stderr, "%s: exit %d\n%s", args[1].c_str(), ran.status, ran.err.c_str());
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
}

// Opening by path and closing through the C API beside a plain open, tcsetattr and close of
// the same pty, in turns: the median of the pairs' ratios.
double OpenByPathRatio(const std::string& device) {
    tarnix_port* port = nullptr;
    tarnix_port_new(&port);
    std::vector<double> ratios;
    for (int round = 0; round < 41; ++round) {
        constexpr int kOpens = 100;
        auto start = Clock::now();
        for (int i = 0; i < kOpens; ++i) {
            int32_t open = 0;
            if (tarnix_port_open_device(port, device.c_str(), 9600, 0, 8, 2, &open) != TARNIX_OK || !open) {
                char why[512] = "";
                size_t length = 0;
                tarnix_last_error_message(why, sizeof why, &length);
                std::fprintf(stderr, "cannot open %s: %s\n", device.c_str(), why);
                std::exit(1);
            }
            tarnix_port_close(port);
        }
        const double ours = Milliseconds(Clock::now() - start);
        start = Clock::now();
        for (int i = 0; i < kOpens; ++i) close(OpenPlain(device));
        ratios.push_back(ours / Milliseconds(Clock::now() - start));
    }
    tarnix_port_free(port);
    return Median(ratios);
}

// The processor time (user and system) of this process over one call.
double OwnProcessorMilliseconds(const std::function<void()>& call) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    call();
    getrusage(RUSAGE_SELF, &after);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    // The cable check of port 1 with its scan, in a process of its own (which the lines
    // library is preloaded into): its processor time.
    if (argc == 2 && std::string(argv[1]) == "--check-cable") {
        tarnix_port* port = OpenPort(1);
        int32_t present = 0;
        const double check = OwnProcessorMilliseconds([&] { tarnix_port_check_cable(port, 1, &present); });
        tarnix_port_free(port);
        std::printf("%.3f\n", check);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARNIX_TOOL LINES_LIBRARY\n", argv[0]);
        return 2;
    }
    const std::string tool = argv[1], lines = argv[2];
    TempFolder folder;
    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);

    // Five ports that open, as on a user's machine: two echoes, two silent lines, the cable.
    const char* modes[] = {"echo", "silent", "echo", "silent", "echo"};
    std::vector<std::unique_ptr<PeerPty>> peers;
    std::string table;
    for (int n = 1; n <= 5; ++n) {
        const std::string link = folder / ("com" + std::to_string(n));
        peers.push_back(std::make_unique<PeerPty>(link, modes[n - 1]));
        table += (n > 1 ? "," : "") + std::to_string(n) + "=" + link;
    }
    setenv("TARNIX_PORTS", table.c_str(), 1);
    setenv("TARNIX_CABLE_PTYS", (folder / "com5").c_str(), 1);
    setenv("LD_PRELOAD", lines.c_str(), 1);
    std::vector<double> all, one;
    for (int round = 0; round < 3; ++round) {
        all.push_back(Seconds({tool, "ports"}));
        one.push_back(Seconds({tool, "probe", "5"}));
    }
    unsetenv("LD_PRELOAD");
    const double ratio = Median(all) / Median(one);
    std::printf("tarnix ports over 5 ptys: %.3f s; tarnix probe of one: %.3f s (medians of 3)\n", Median(all),
                Median(one));
    // Every finding as alone: the three ports that answered (which a joined port could also
    // have made them do) are asked again, one after another.
    Report("tarnix ports over 5 ports / one probe (1 + 3 asked again)", ratio, "x", "<= 4.2", ratio <= 4.2);

    // Echo throughput on the same echo pair, the C API and plain read/write taking turns, so
    // that each pair of turns sees the same peer and the same load: the median of 15 pairs.
    std::vector<double> api_rates, plain_rates, ratios;
    for (int turn = 0; turn < 15; ++turn) {
        tarnix_port* port = OpenPort(1);
        api_rates.push_back(EchoRate(
            [&](const uint8_t* data, size_t size) {
                size_t n = 0;
                tarnix_port_write(port, data, size, &n);
                return n;
            },
            [&](uint8_t* data, size_t size) {
                size_t n = 0;
                tarnix_port_read(port, data, size, &n);
                return n;
            }));
        tarnix_port_free(port);
        const int fd = OpenPlain(folder / "com1");
        plain_rates.push_back(EchoRate(
            [&](const uint8_t* data, size_t size) {
                const ssize_t n = write(fd, data, size);
                return n > 0 ? static_cast<size_t>(n) : 0;
            },
            [&](uint8_t* data, size_t size) {
                pollfd entry{fd, POLLIN, 0};
                poll(&entry, 1, 3);
                const ssize_t n = read(fd, data, size);
                return n > 0 ? static_cast<size_t>(n) : 0;
            }));
        close(fd);
        ratios.push_back(plain_rates.back() > 0 ? api_rates.back() / plain_rates.back() : 0);
    }
    const double echo_ratio = Median(ratios);
    std::printf("echo through the C API: %.0f B/s; plain read/write: %.0f B/s (medians)\n", Median(api_rates),
                Median(plain_rates));
    Report("echo throughput, C API / plain", echo_ratio, "x", ">= 0.95", echo_ratio >= 0.95);

    // The quick reads, on a pty whose far end is held here.
    HeldPty held;
    setenv("TARNIX_PORTS", ("1=" + held.device()).c_str(), 1);
    tarnix_port* port = OpenPort(1);
    std::vector<double> partial, empty;
    uint8_t buffer[64];
    for (int round = 0; round < 200; ++round) {
        held.Send("abc");
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        size_t n = 0;
        auto start = Clock::now();
        tarnix_port_read(port, buffer, sizeof buffer, &n);
        partial.push_back(Milliseconds(Clock::now() - start));
        start = Clock::now();
        tarnix_port_read(port, buffer, sizeof buffer, &n);
        empty.push_back(Milliseconds(Clock::now() - start));
    }
    tarnix_port_free(port);
    Report("a partial read (bytes waiting), median", Median(partial), "ms", "< 0.5", Median(partial) < 0.5);
    Report("an empty read, median", Median(empty), "ms", "<= 3.5", Median(empty) <= 3.5);

    // Opening by path: the device alone is resolved, whatever the machine's table holds.
    {
        HeldPty device;
        unsetenv("TARNIX_PORTS");
        const double machine = OpenByPathRatio(device.device());
        Report("open by path + close / plain open, the machine's ports", machine, "x", "<= 3", machine <= 3);
        std::string many;
        for (int n = 1; n <= 254; ++n)
            many += (n > 1 ? "," : "") + std::to_string(n) + "=/dev/ttyS" + std::to_string(n);
        setenv("TARNIX_PORTS", many.c_str(), 1);
        const double table = OpenByPathRatio(device.device());
        Report("open by path + close / plain open, a table of 254 ports", table, "x", "<= 3", table <= 3);
    }

    // Twenty silent ports: one wait over all of them, no polling.
    std::vector<std::unique_ptr<PeerPty>> silent;
    std::string silent_table;
    for (int n = 1; n <= 20; ++n) {
        const std::string link = folder / ("quiet" + std::to_string(n));
        silent.push_back(std::make_unique<PeerPty>(link, "silent"));
        silent_table += (n > 1 ? "," : "") + std::to_string(n) + "=" + link;
    }
    setenv("TARNIX_PORTS", silent_table.c_str(), 1);
    std::vector<double> cpu;
    for (int round = 0; round < 3; ++round) cpu.push_back(ProcessorMilliseconds({tool, "ports"}));
    Report("tarnix ports over 20 silent ports, processor time", Median(cpu), "ms", "<= 15", Median(cpu) <= 15);
    // Every other way of discovery over the same ports, in this process.
    {
        std::vector<int32_t> numbers;
        for (int n = 1; n <= 20; ++n) numbers.push_back(n);
        std::vector<tarnix_probe_finding> findings(numbers.size());
        const double probe = OwnProcessorMilliseconds(
            [&] { tarnix_probe_ports(nullptr, numbers.data(), numbers.size(), findings.data()); });
        Report("tarnix_probe_ports over 20 silent ports, processor time", probe, "ms", "<= 15", probe <= 15);
        int32_t found = 0;
        const double scan = OwnProcessorMilliseconds([&] { tarnix_scan(nullptr, &found); });
        Report("tarnix_scan over 20 silent ports, processor time", scan, "ms", "<= 15", scan <= 15);
        // Two of the ports show CTS and DSR: the scan probes each alone, 3 seconds apiece.
        const Ran ran =
            Run({"/proc/self/exe", "--check-cable"},
                {"LD_PRELOAD=" + lines, "TARNIX_CABLE_PTYS=" + folder / "quiet3" + ":" + folder / "quiet7"});
        const double check = std::atof(ran.out.c_str());
        Report("cable check, its scan of 20 silent ports (2 with lines), processor time", check, "ms", "<= 15",
               check <= 15);
    }
    silent.clear();

    // 64 silent ports, whose far ends are held here, in one wait: about the time of one probe.
    {
        std::vector<std::unique_ptr<HeldPty>> quiet;
        std::string quiet_table;
        for (int n = 1; n <= 64; ++n) {
            quiet.push_back(std::make_unique<HeldPty>());
            quiet_table += (n > 1 ? "," : "") + std::to_string(n) + "=" + quiet.back()->device();
        }
        setenv("TARNIX_PORTS", quiet_table.c_str(), 1);
        std::vector<double> ratios;
        for (int round = 0; round < 3; ++round) {
            const double all64 = Seconds({tool, "ports"}, false);
            ratios.push_back(all64 / Seconds({tool, "probe", "1"}, false));
        }
        Report("tarnix ports over 64 silent ports / one probe", Median(ratios), "x", "<= 1.1", Median(ratios) <= 1.1);
    }
    return 0;
}
