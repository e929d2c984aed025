// The serial link through the registered DLL, on virtual serial pairs (scripts/bench maps
// them): bytes per second through WriteComm/ReadComm beside plain WriteFile/ReadFile on
// the same echo pair, the empty read, and classifying a port that does not exist.
// Arguments: the echo port, a silent port, a port that does not exist.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/host/host.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

constexpr int kBlock = 256;
constexpr int kRounds = 400;

// Bytes per second of blocks sent and read back whole, with `write` and `read` returning
// the bytes moved (0 when none).
double EchoRate(const std::function<int(unsigned char*, int)>& write,
                const std::function<int(unsigned char*, int)>& read) {
    std::vector<unsigned char> out(kBlock), in(kBlock);
    for (int i = 0; i < kBlock; ++i) out[i] = static_cast<unsigned char>(i * 7 + 1);
    long long moved = 0;
    const auto start = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
        if (write(out.data(), kBlock) != kBlock) return 0;
        int got = 0;
        const auto give_up = Clock::now() + std::chrono::seconds(2);
        while (got < kBlock && Clock::now() < give_up) {
            int n = read(in.data() + got, kBlock - got);
            if (n > 0) got += n;
        }
        if (got != kBlock || in != out) return 0;
        moved += kBlock;
    }
    const double seconds = Milliseconds(Clock::now() - start) / 1000.0;
    return moved / seconds;
}

// The port opened as the library opens it, for the plain calls.
HANDLE OpenPlain(int port) {
    char name[32];
    std::snprintf(name, sizeof name, port < 10 ? "COM%d" : "\\\\.\\COM%d", port);
    HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    SetupComm(handle, 8192, 2048);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(handle, &dcb);
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = 0;
    dcb.StopBits = 2;
    dcb.fBinary = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    SetCommState(handle, &dcb);
    COMMTIMEOUTS timeouts{MAXDWORD, MAXDWORD, 3, 0, 0};
    SetCommTimeouts(handle, &timeouts);
    return handle;
}

const char* Verdict(bool met) { return met ? "goal met" : "GOAL MISSED"; }

}  // namespace

int main(int argc, char** argv) {
    const int echo = argc > 1 ? std::atoi(argv[1]) : 3;
    const int silent = argc > 2 ? std::atoi(argv[2]) : 2;
    const int absent = argc > 3 ? std::atoi(argv[3]) : 77;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int failures = 0;
    {
        host::Ptr<ISerialPort> port = host::NewSerialPort();
        if (!port) {
            std::printf("bench_serial: no SerialPort object\n");
            return 1;
        }

        // Throughput on the echo pair: the library and the plain calls in turn, five times
        // each, so that both meet the same state of the machine; the medians count.
        std::vector<double> library_rates, plain_rates;
        int open = 0;
        for (int trial = 0; trial < 5; ++trial) {
            port->SetPortNum(echo);
            port->Open(nullptr, &open);
            if (open) {
                library_rates.push_back(EchoRate(
                    [&](unsigned char* data, int size) {
                        int written = 0;
                        port->WriteComm(data, size, &written);
                        return written;
                    },
                    [&](unsigned char* data, int size) {
                        int read = 0;
                        port->ReadComm(data, size, &read);
                        return read;
                    }));
                port->ClosePort();
            }
            HANDLE handle = OpenPlain(echo);
            if (handle != INVALID_HANDLE_VALUE) {
                plain_rates.push_back(EchoRate(
                    [&](unsigned char* data, int size) {
                        DWORD written = 0;
                        return WriteFile(handle, data, size, &written, nullptr) ? int(written) : -1;
                    },
                    [&](unsigned char* data, int size) {
                        DWORD read = 0;
                        return ReadFile(handle, data, size, &read, nullptr) ? int(read) : -1;
                    }));
                CloseHandle(handle);
            }
        }
        const double library = library_rates.empty() ? 0 : Median(library_rates);
        const double plain = plain_rates.empty() ? 0 : Median(plain_rates);
        const double ratio = plain > 0 ? library / plain : 0;
        std::printf("serial echo, %d blocks of %d bytes on COM%d, median of 5:\n", kRounds, kBlock, echo);
        std::printf("  WriteComm/ReadComm   %10.0f bytes/s\n", library);
        std::printf("  WriteFile/ReadFile   %10.0f bytes/s\n", plain);
        std::printf("  ratio                %10.2f   (goal >= 0.90: %s)\n", ratio, Verdict(ratio >= 0.9));
        failures += ratio >= 0.9 ? 0 : 1;

        // The empty read, on a port where nothing arrives.
        port->SetPortNum(silent);
        port->Open(nullptr, &open);
        std::vector<double> empty;
        for (int i = 0; open && i < 300; ++i) {
            unsigned char buffer[64];
            int read = 0;
            const auto start = Clock::now();
            port->ReadComm(buffer, sizeof buffer, &read);
            empty.push_back(Milliseconds(Clock::now() - start));
        }
        port->ClosePort();
        const double empty_median = empty.empty() ? 1e9 : Median(empty);
        std::printf("empty ReadComm on COM%d, median of %zu: %.2f ms   (goal <= 3.5 ms: %s)\n", silent, empty.size(),
                    empty_median, Verdict(empty_median <= 3.5));
        failures += empty_median <= 3.5 ? 0 : 1;

        // Classifying a port that does not exist.
        std::vector<double> classify;
        int found = 0;
        for (int i = 0; i < 300; ++i) {
            const auto start = Clock::now();
            port->FindComPorts(absent, &found);
            classify.push_back(Milliseconds(Clock::now() - start));
        }
        const double classify_median = Median(classify);
        std::printf("FindComPorts(%d), no such port, median of %zu: %.3f ms, class %d   (goal < 1 ms: %s)\n", absent,
                    classify.size(), classify_median, found, Verdict(classify_median < 1.0));
        failures += classify_median < 1.0 ? 0 : 1;
    }
    CoUninitialize();
    // Figures, not a verdict on the build: a missed goal is reported above.
    if (failures) std::printf("bench_serial: %d goal(s) missed\n", failures);
    return 0;
}
