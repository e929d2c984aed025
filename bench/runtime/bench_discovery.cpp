// Cable discovery through the registered DLL, on virtual serial pairs that all open
// (scripts/bench maps them, the cable on the last): one probe, the "Comm Port Setup"
// dialog's available list, and the scan of ValidateIsVarnokCable after No, each compared
// with one probe of the same run and with the probes of every port one after another.
// Arguments: the cable's port, and a port without the cable for the object to hold first.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/host/host.h"
#include "support/host/windows.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

constexpr int kTrials = 3;
constexpr int kShowAvailable = 204, kPortList = 203;
constexpr double kGoal = 2.2;

const char* Verdict(bool met) { return met ? "goal met" : "GOAL MISSED"; }

std::vector<std::string> Entries(HWND dialog) {
    HWND list = GetDlgItem(dialog, kPortList);
    std::vector<std::string> entries;
    const int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        if (SendMessageA(list, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
            SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    const int cable = argc > 1 ? std::atoi(argv[1]) : 5;
    const int other = argc > 2 ? std::atoi(argv[2]) : 1;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int failures = 0;
    {
        host::Ptr<ISerialPort> port = host::NewSerialPort();
        if (!port) {
            std::printf("bench_discovery: no SerialPort object\n");
            return 1;
        }

        // One probe: FindComPorts of the cable's port.
        std::vector<double> probes;
        int found = 0;
        for (int i = 0; i < kTrials; ++i) {
            const auto start = Clock::now();
            port->FindComPorts(cable, &found);
            probes.push_back(Milliseconds(Clock::now() - start));
        }
        const double probe = Median(probes);

        // Every port of the run probed alone, one after the other.
        const auto one_by_one_start = Clock::now();
        for (int n = 1; n <= cable; ++n) port->FindComPorts(n, &found);
        const double one_by_one = Milliseconds(Clock::now() - one_by_one_start);
        port->FindComPorts(cable, &found);

        // The available list: "Show only available ports." clicked, until the dialog answers.
        std::vector<double> lists;
        std::vector<std::string> entries;
        host::Watcher dialog_user("Comm Port Setup", [&](HWND dialog) {
            for (int i = 0; i < kTrials; ++i) {
                DWORD_PTR ignored = 0;
                const auto start = Clock::now();
                // Sent, so that it returns once the click's handler has rebuilt the list.
                SendMessageTimeoutA(GetDlgItem(dialog, kShowAvailable), BM_CLICK, 0, 0, SMTO_NORMAL, 120000, &ignored);
                lists.push_back(Milliseconds(Clock::now() - start));
            }
            entries = Entries(dialog);
            host::PressButton(dialog, IDCANCEL);
        });
        BSTR radio = SysAllocString(L"TarnixBenchDiscovery");
        int chosen = 0;
        port->SetupPort(radio, &chosen);
        SysFreeString(radio);
        dialog_user.Join();
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Varnok\\TarnixBenchDiscovery");
        const double list = Median(lists);

        // The scan: the object holds a port without the cable; from the No of the box until
        // ValidateIsVarnokCable returns, open on the cable's port.
        std::vector<double> scans;
        int moved_to = 0;
        for (int i = 0; i < kTrials; ++i) {
            int open = 0, result = 0;
            port->SetPortNum(other);
            port->OpenPort(nullptr, 9600, 0, 8, 2, &open);
            Clock::time_point answered{};
            host::Watcher box_user("Validate Comm Port", [&](HWND box) {
                answered = Clock::now();
                host::PressButton(box, IDNO);
            });
            port->ValidateIsVarnokCable(nullptr, &result);
            const auto end = Clock::now();
            if (box_user.Join() && result == 1) scans.push_back(Milliseconds(end - answered));
            port->GetPortNum(&moved_to);
            port->ClosePort();
        }
        const double scan = Median(scans);

        const double list_ratio = probe > 0 ? list / probe : 0;
        const double scan_ratio = probe > 0 ? scan / probe : 0;
        const double bound = one_by_one + probe;  // never more than one after another and one probe
        std::printf("cable discovery, the cable on COM%d, medians of %d:\n", cable, kTrials);
        const bool list_met = lists.size() == kTrials && list_ratio <= kGoal && list <= bound;
        const bool scan_met = scans.size() == kTrials && scan_ratio <= kGoal && scan <= bound;
        std::printf("  one probe (FindComPorts)       %8.0f ms, class %d\n", probe, found);
        std::printf("  ports 1 to %d one after another %7.0f ms\n", cable, one_by_one);
        std::printf("  available list                 %8.0f ms  %.2fx one probe   (goal <= %.1fx and <= %.0f ms: %s)\n",
                    list, list_ratio, kGoal, bound, Verdict(list_met));
        std::printf("  scan after No                  %8.0f ms  %.2fx one probe   (goal <= %.1fx and <= %.0f ms: %s)\n",
                    scan, scan_ratio, kGoal, bound, Verdict(scan_met));
        std::printf("  list:");
        for (const std::string& entry : entries) std::printf(" [%s]", entry.c_str());
        std::printf("\n  scan moved the object to COM%d\n", moved_to);
        failures += list_met ? 0 : 1;
        failures += scan_met ? 0 : 1;
    }
    CoUninitialize();
    // Figures, not a verdict on the build: a missed goal is reported above.
    if (failures) std::printf("bench_discovery: %d goal(s) missed\n", failures);
    return 0;
}
