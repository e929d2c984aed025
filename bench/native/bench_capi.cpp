// The C API as scripts and programs meet it: the tarnix tool's start-up beside a trivial C
// program started the same way, and a text call beside a plain array lookup. Turns of the
// two alternate and each figure is the median, so that the machine's load falls on both.
// Usage: bench_capi TRIVIAL TOOL [OTHER_TOOL...]; every tool runs `code power Mid-H`.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tarnix/tarnix.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds from spawning the program to having reaped it, its output thrown away.
double StartUp(const std::vector<const char*>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not run\n", argv[0]);
        std::exit(1);
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return us;
}

void StartUps(const char* trivial, const std::vector<const char*>& tools) {
    constexpr int kRuns = 300;
    std::vector<double> floor;
    std::vector<std::vector<double>> each(tools.size());
    for (int run = 0; run < kRuns; ++run) {
        floor.push_back(StartUp({trivial, nullptr}));
        for (std::size_t t = 0; t < tools.size(); ++t)
            each[t].push_back(StartUp({tools[t], "code", "power", "Mid-H", nullptr}));
    }
    const double base = Median(floor);
    std::printf("Start-up, median of %d runs:\n", kRuns);
    std::printf("  %-58s %10.1f us\n", "a trivial C program (the floor)", base);
    for (std::size_t t = 0; t < tools.size(); ++t) {
        const double us = Median(each[t]);
        const std::string what = std::string(tools[t]) + " code power Mid-H";
        std::printf("  %-58s %10.1f us  %5.2fx the floor (goal at most 1.2x)\n", what.c_str(), us, us / base);
    }
}

template <class Call>
double NanosecondsPerCall(Call call) {
    constexpr int kCalls = 20000;
    const auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) call();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCalls;
}

void TextCall() {
    tarnix_data* data = nullptr;
    if (tarnix_data_new(&data) != TARNIX_OK) std::exit(1);
    static const char* const kTexts[] = {"Low", "Medium", "High", "Low2", "Low3", "Mid-L", "Mid-H"};
    volatile int32_t code = 6;
    char buf[32];
    std::vector<double> ours, floor, ratios;
    for (int round = 0; round < 51; ++round) {
        ours.push_back(NanosecondsPerCall([&] { tarnix_text(data, 11, code, buf, sizeof buf, nullptr); }));
        floor.push_back(NanosecondsPerCall([&] {
            const char* text = kTexts[code];
            const std::size_t length = std::strlen(text);
            std::memcpy(buf, text, length + 1);
        }));
        ratios.push_back(ours.back() / floor.back());
    }
    tarnix_data_free(data);
    std::printf("Texts of the C API, median of 51 rounds:\n");
    std::printf("  %-58s %10.1f ns\n", "tarnix_text(power, 6)", Median(ours));
    std::printf("  %-58s %10.1f ns\n", "the text from an array into the buffer (the floor)", Median(floor));
    std::printf("  %-58s %10.2fx\n", "tarnix_text / the floor", Median(ratios));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TRIVIAL TOOL [OTHER_TOOL...]\n", argv[0]);
        return 2;
    }
    StartUps(argv[1], std::vector<const char*>(argv + 2, argv + argc));
    TextCall();
    return 0;
}
