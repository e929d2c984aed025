// Per-call cost of the frequency text operations and of a list search.
#include <benchmark/benchmark.h>

#include <string>

#include "frequency/frequency_text.h"

namespace {

using namespace tarnix::frequency;

// The text is built before the loop, so its construction stays out of the timing, and
// DoNotOptimize keeps the otherwise unused result from letting the call be dropped.
void BM_FrequencyStrToLong(benchmark::State& bench) {
    const std::string text = "146.525 MHz";
    for (auto _ : bench) benchmark::DoNotOptimize(FrequencyStrToLong(text));
}
BENCHMARK(BM_FrequencyStrToLong);

void BM_ConvertFrequencyToText(benchmark::State& bench) {
    for (auto _ : bench) benchmark::DoNotOptimize(ConvertFrequencyToText(146520000, 3, '.'));
}
BENCHMARK(BM_ConvertFrequencyToText);

// 1,000 channel frequencies, the one searched for last.
std::string ThousandItems() {
    std::string list;
    // Steps of 12.5 kHz need four decimals to stay distinct. The last step is 144000000 + 998 *
    // 12500 = 156475000, so nothing before the final entry equals 446 MHz.
    for (int i = 0; i < 999; ++i) list += ConvertFrequencyToText(144000000 + i * 12500, 4, '.') + '\t';
    return list + "446.0000";
}

void BM_IsFrequencyInList(benchmark::State& bench) {
    const std::string list = ThousandItems();
    for (auto _ : bench) benchmark::DoNotOptimize(IsFrequencyInList(list, 446000000));
    bench.SetItemsProcessed(bench.iterations() * 1000);
}
BENCHMARK(BM_IsFrequencyInList);

}  // namespace
