// Benchmarks of the helpers that run per photo in large lists: sorting names with the
// comparison options, date formatting for rename previews, EXIF date parsing, and the ordered
// collection used as a request queue; the checksum of copied files.
#include "library/LVMutableCollection.hpp"
#include "util/Checksum.hpp"
#include "util/Dates.hpp"
#include "util/Strings.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> photoNames(std::size_t n, bool accented) {
    std::vector<std::string> names;
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = (i * 7919) % n;  // a fixed shuffle
        names.push_back((accented ? "\xC3\x89t\xC3\xA9_" : "IMG_") + std::to_string(k) +
                        (k % 3 ? ".JPG" : ".jpg"));
    }
    return names;
}

void sortNames(benchmark::State& state, bool accented, lv::StringCompareOptions options) {
    const auto names = photoNames(static_cast<std::size_t>(state.range(0)), accented);
    for (auto _ : state) {
        auto copy = names;
        std::sort(copy.begin(), copy.end(), [&](const std::string& a, const std::string& b) {
            return lv::compareString(a, b, options) < 0;
        });
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortNamesLiteral(benchmark::State& s) {
    sortNames(s, false, lv::StringCompareOptions::None);
}
void BM_SortNamesCaseNumeric(benchmark::State& s) {
    sortNames(s, false,
              lv::StringCompareOptions::CaseInsensitive | lv::StringCompareOptions::Numeric);
}
void BM_SortNamesAccentedCaseNumeric(benchmark::State& s) {
    sortNames(s, true,
              lv::StringCompareOptions::CaseInsensitive | lv::StringCompareOptions::Numeric);
}
BENCHMARK(BM_SortNamesLiteral)->Arg(10000);
BENCHMARK(BM_SortNamesCaseNumeric)->Arg(10000);
BENCHMARK(BM_SortNamesAccentedCaseNumeric)->Arg(10000);

void BM_StringFromDate(benchmark::State& state) {
    lvp::Date date = lvp::Date::fromUnixSeconds(1673190245);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lv::stringFromDate(date, 1, 2, "en_US"));
        date.secondsSinceReference += 61;
    }
}
BENCHMARK(BM_StringFromDate);

void BM_DateFromExifString(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(lv::dateFromExifString("2023:07:14 09:30:00"));
}
BENCHMARK(BM_DateFromExifString);

void BM_CollectionQueue(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        LVMutableCollection<int, int> queue;
        for (int i = 0; i < n; ++i) queue.addObject(i, i);
        for (int i = 0; i < n; i += 2) queue.addObject(i, i);  // re-requested: moves to the end
        while (!queue.empty()) queue.removeObjectAtIndex(0);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CollectionQueue)->Arg(500);

// The checksum a copy's journal takes of every file written, over a RAW-sized buffer in memory.
void BM_Xxh64(benchmark::State& state) {
    std::vector<std::uint8_t> bytes(std::size_t(state.range(0)));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 31 + 7);
    for (auto _ : state) {
        lv::Xxh64 hash;
        hash.update(bytes);
        benchmark::DoNotOptimize(hash.value());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Xxh64)->Arg(25 << 20);

}  // namespace
BENCHMARK_MAIN();
