// Grouping, filtering and sorting 100,000 photo records as the browser does: a full regroup by
// each default grouping preset, adding and removing a batch of 1,000 photos in a grouped tree,
// and the browser's filter and sort of the whole list. Goals on the 2-core build machine: a
// regroup under 150 ms, a 1,000-photo addition under 15 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "library/LVFilterRowParser.hpp"
#include "library/LVGroup.hpp"
#include "library/LVGroupRulePresetsManager.hpp"

namespace {

// Records as the update operation leaves them: metadata from a property dictionary, a content
// type and a size. Values follow a fixed pseudo-random sequence, so every run groups the same.
LVFileArray makeRecords(std::size_t n, std::uint64_t firstID) {
    static const char* types[] = {"public.jpeg", "public.jpeg",         "public.jpeg",
                                  "public.jpeg", "public.jpeg",         "com.canon.cr2-raw-image",
                                  "public.png",  "com.nikon.raw-image", "public.tiff",
                                  "public.heic"};
    static const char* models[] = {"RGB", "RGB", "RGB", "Gray", "CMYK"};
    static const char* cameras[] = {"Canon EOS R5", "NIKON D850", "ILCE-7M3", "iPhone 12"};
    LVFileArray out;
    out.reserve(n);
    std::uint64_t x = 0x9E3779B97F4A7C15ull ^ firstID;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t id = firstID + i;
        auto f = LVFile::fileWithID(
            id, "/photos/" + std::to_string(id % 500) + "/IMG_" + std::to_string(id) + ".JPG");
        const std::uint64_t r = next();
        lvp::Dictionary d;
        d.set("PixelWidth", 1000 + static_cast<std::int64_t>(r % 5000));
        d.set("PixelHeight", 800 + static_cast<std::int64_t>((r >> 13) % 3000));
        d.set("ColorModel", models[(r >> 20) % 5]);
        d.set("Depth", (r >> 23) % 4 ? 8 : 16);
        d.set("HasAlpha", (r >> 25) % 10 == 0);
        d.set("Orientation", 1 + static_cast<std::int64_t>((r >> 27) % 8));
        if ((r >> 30) % 20) {  // one photo in twenty has no capture date
            char date[32];
            std::snprintf(date, sizeof date, "%04d:%02d:%02d %02d:%02d:00",
                          2012 + static_cast<int>((r >> 35) % 12),
                          1 + static_cast<int>((r >> 39) % 12),
                          1 + static_cast<int>((r >> 43) % 28), static_cast<int>((r >> 48) % 24),
                          static_cast<int>((r >> 53) % 60));
            d.set("{Exif}", lvp::Dictionary{{"DateTimeOriginal", date}});
        }
        d.set("{TIFF}", lvp::Dictionary{{"Model", cameras[(r >> 57) % 4]}});
        d.set("{IPTC}", lvp::Dictionary{{"StarRating", static_cast<std::int64_t>((r >> 59) % 6)}});
        f->fileInfo().reloadAllProperties(d);
        f->setFileType(std::string(types[(r >> 3) % 10]));
        f->setFileSize(20'000 + (r >> 7) % 60'000'000);
        out.push_back(std::move(f));
    }
    return out;
}

constexpr std::size_t kRecords = 100'000;
constexpr std::size_t kBatch = 1'000;

const LVFileArray& records() {
    static const LVFileArray all = makeRecords(kRecords, 1);
    return all;
}

const LVFileArray& batch() {
    static const LVFileArray added = makeRecords(kBatch, 10'000'000);
    return added;
}

LVGroupRules presetRules(std::size_t index) {
    const auto presets = LVGroupRulePresetsManager::defaultPresets();
    return LVGroupRulePreset::presetFromValue(presets[index])->rules();
}

LVGroupRef grouped(const LVFileArray& items, const LVGroupRules& rules) {
    auto root = LVGroup::groupWithItems(items, rules);
    root->makeGroups();
    return root;
}

std::size_t countGroups(const LVGroupRef& g) {
    std::size_t n = g->numberOfGroups();
    for (const auto& s : g->groups()) n += countGroups(s);
    return n;
}

// A regroup by each default preset (0 "File Type + Format", 1 "Capture Date", 2 "File Type +
// Image Size"). The first grouping by date also computes each record's date components once; it
// is measured separately as first_ms.
void BM_Regroup(benchmark::State& state) {
    const auto rules = presetRules(static_cast<std::size_t>(state.range(0)));
    const auto& items = records();
    const auto start = std::chrono::steady_clock::now();
    auto first = grouped(items, rules);
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["groups"] = static_cast<double>(countGroups(first));
    for (auto _ : state) {
        auto root = grouped(items, rules);
        benchmark::DoNotOptimize(root.get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(items.size()));
}
BENCHMARK(BM_Regroup)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// 1,000 new photos into a tree of 100,000 grouped by each preset.
void BM_AddBatch(benchmark::State& state) {
    const auto rules = presetRules(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto root = grouped(records(), rules);
        const auto& added = batch();
        state.ResumeTiming();
        root->addItems(added);
        benchmark::DoNotOptimize(root.get());
        state.PauseTiming();
        root.reset();  // freeing the tree is not part of the addition
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddBatch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(10);

// 1,000 photos out of a tree of 100,000 ("remove selected photos").
void BM_RemoveBatch(benchmark::State& state) {
    const auto rules = presetRules(static_cast<std::size_t>(state.range(0)));
    const LVFileArray gone(records().begin() + 5'000, records().begin() + 5'000 + kBatch);
    for (auto _ : state) {
        state.PauseTiming();
        auto root = grouped(records(), rules);
        state.ResumeTiming();
        root->removeItems(gone);
        benchmark::DoNotOptimize(root.get());
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveBatch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(10);

// The browser's refilter of the whole list (two rows) and the sort of the filtered section by
// capture date.
void BM_FilterAndSort(benchmark::State& state) {
    const auto root = LVGroup::groupWithItems(records(), {});
    std::vector<std::optional<LVPredicate>> rows;
    for (const char* text : {"rating >= 3", "file type is jpeg or raw"})
        rows.push_back(LVFilterRowParser::predicate(*LVFilterRowParser::parse(text)));
    const LVPredicate filter = LVPredicateRowTemplate::combine(rows, true);
    std::size_t kept = 0;
    for (auto _ : state) {
        auto shown = root->groupByFiltering(filter);
        shown->sortItems(kLVSortByDate, kLVSortDescending);
        kept = shown->numberOfItems();
        benchmark::DoNotOptimize(shown.get());
    }
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_FilterAndSort)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
