// Per-call cost of the translation service beside a bare hash-map lookup of the same key
// (the floor), and the cost of building the twenty maps, which the module does once.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "vocabulary/translation.h"

namespace {

using namespace tarnix::vocabulary;

// Being constexpr, the type's name is resolved at compile time and costs the timed loops nothing.
constexpr int32_t kPower = ValueTypeNamed("power");

void BM_TranslateKey(benchmark::State& bench) {
    // The maps and the key are fetched before the loop, so neither building the maps nor making
    // the string is timed.
    const VocabularyMaps& maps = SharedMaps();
    const std::string key = "Mid-H";
    for (auto _ : bench) benchmark::DoNotOptimize(TranslateKey(maps, key, kPower));
}
BENCHMARK(BM_TranslateKey);

void BM_FloorTextToCode(benchmark::State& bench) {
    std::unordered_map<std::string, int32_t> map;
    // The table ends at the record whose code is -1, which is not copied. If a text occurred
    // twice, the later code would win.
    for (const ValueRecord* r = kPowerTable; r->code != -1; ++r) map[r->text] = r->code;
    const std::string key = "Mid-H";
    // The result of find is used unchecked: the key must be one of the table's texts.
    for (auto _ : bench) benchmark::DoNotOptimize(map.find(key)->second);
}
BENCHMARK(BM_FloorTextToCode);

void BM_TranslateValue(benchmark::State& bench) {
    const VocabularyMaps& maps = SharedMaps();
    for (auto _ : bench) {
        // The text as the adapter hands it on: a string of its own.
        std::string text(*TranslateValue(maps, 6, kPower));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_TranslateValue);

void BM_FloorCodeToText(benchmark::State& bench) {
    std::unordered_map<int32_t, std::string> map;
    for (const ValueRecord* r = kPowerTable; r->code != -1; ++r) map[r->code] = r->text;
    for (auto _ : bench) {
        // Copies the text, as BM_TranslateValue does, so that both sides pay for a string of their
        // own.
        std::string text(map.find(6)->second);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FloorCodeToText);

void BM_GetStringList(benchmark::State& bench) {
    const VocabularyMaps& maps = SharedMaps();
    const std::vector<int16_t> codes = {0, 1, 2, 3, 4, 5, 6};
    for (auto _ : bench) benchmark::DoNotOptimize(GetStringList(maps, codes, kPower));
}
BENCHMARK(BM_GetStringList);

void BM_FloorStringList(benchmark::State& bench) {
    std::unordered_map<int32_t, std::string> map;
    for (const ValueRecord* r = kPowerTable; r->code != -1; ++r) map[r->code] = r->text;
    const std::vector<int16_t> codes = {0, 1, 2, 3, 4, 5, 6};
    for (auto _ : bench) {
        std::string list;
        for (int16_t code : codes) {
            // The tab goes between items, not before the first: seven codes give six tabs.
            if (!list.empty()) list += '\t';
            list += map.find(code)->second;
        }
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_FloorStringList);

// String resources held in a hash map, as the platform's string table would answer.
class TableResources final : public tarnix::platform::Resources {
public:
    TableResources() {
        // Stored under the ids HeaderResourceId gives, so that GetHeader's lookups can find them.
        // Every column has the same two-line text.
        for (int32_t column = 1; column <= 56; ++column) strings[HeaderResourceId(column)] = "Tx\nPower";
    }
    std::optional<std::string> LoadString(unsigned id) override {
        // Uses find, not operator[], so that an unknown id gives nullopt and adds no entry to the
        // map.
        auto found = strings.find(id);
        if (found == strings.end()) return std::nullopt;
        return found->second;
    }
    std::unordered_map<unsigned, std::string> strings;
};

void BM_GetHeader(benchmark::State& bench) {
    TableResources resources;
    // Column 15 lies within the 1 to 56 that the constructor fills.
    for (auto _ : bench) benchmark::DoNotOptimize(GetHeader(resources, 15));
}
BENCHMARK(BM_GetHeader);

void BM_FloorHeader(benchmark::State& bench) {
    std::unordered_map<int32_t, std::string> map;
    for (int32_t column = 1; column <= 56; ++column) map[column] = "Tx\nPower";
    for (auto _ : bench) {
        std::string heading(map.find(15)->second);
        benchmark::DoNotOptimize(heading);
    }
}
BENCHMARK(BM_FloorHeader);

void BM_BuildVocabularyMaps(benchmark::State& bench) {
    for (auto _ : bench) {
        // A new object each round, so that BuildAll never meets maps already built. Construction
        // and destruction therefore fall within the timed loop too.
        const VocabularyMaps maps;
        maps.BuildAll();
        // Giving away the address and then clobbering memory makes the compiler treat the maps as
        // read, so it cannot drop the building as unused work.
        benchmark::DoNotOptimize(&maps);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildVocabularyMaps);

}  // namespace
