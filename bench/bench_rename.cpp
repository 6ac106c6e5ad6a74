// Benchmarks of the batch renamer on large lists: the name preview's whole computation (names,
// counts, duplicates) for typical patterns, with and without a converter's forecasts.
#include "convert/LVBitmapConverter.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "rename/LVBatchRenameFileItem.hpp"
#include "rename/LVBatchRenamePatternText.hpp"
#include "rename/LVBatchRenamer.hpp"

#include <benchmark/benchmark.h>

namespace {

namespace prop = lvp::prop;

// Builds n items that share the dimensions and camera model. Orientation cycles 1 to 8 and the
// capture day cycles 10 to 29 of the month. For example, i = 25 gives orientation 2, the date
// "2021:07:15 09:08:07" and the path /photos/trip/DSC_25.NEF.
std::vector<std::shared_ptr<const LVBatchRenameItem>> photos(std::size_t n) {
    std::vector<std::shared_ptr<const LVBatchRenameItem>> items;
    for (std::size_t i = 0; i < n; ++i) {
        lvp::Dictionary p{
            {std::string(prop::kPixelWidth), 6000},
            {std::string(prop::kPixelHeight), 4000},
            {std::string(prop::kOrientation), int(i % 8 + 1)},
            {std::string(prop::kTIFFDictionary),
             lvp::Dictionary{{std::string(prop::tiff::kModel), "Z 6"}}},
            {std::string(prop::kExifDictionary),
             lvp::Dictionary{{std::string(prop::exif::kDateTimeOriginal),
                              "2021:07:" + std::to_string(10 + i % 20) + " 09:08:07"}}}};
        items.push_back(std::make_shared<LVBatchRenameFileItem>(
            "/photos/trip/DSC_" + std::to_string(i) + ".NEF", p));
    }
    return items;
}

// Items, settings and converter are built once, outside the timed loop, so each iteration measures
// only checkNames over the whole list. The converter is configured in every case but is passed
// only when withConverter is true.
void check(benchmark::State& state, const char* pattern, bool withConverter) {
    const auto items = photos(static_cast<std::size_t>(state.range(0)));
    // The parse result is dereferenced without a check, so every pattern given here must parse.
    const auto settings = *LVBatchRenamePatternText::parse(pattern);
    LVBitmapConverter converter;
    converter.setShouldAutorotate(true);
    auto scale = LVConvertStage::convertStageWithID(5);
    scale->setParameter(LVConvertScale::kScaleMode, lvp::Value(1));
    converter.addStage(scale);
    // The converter receives the same settings, in their dictionary form, that checkNames is
    // given.
    converter.setRenameSettings(lvp::Value(settings.dictionaryRepresentation()));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            LVBatchRenamer::checkNames(items, settings, withConverter ? &converter : nullptr));
    // Items per second counts every photo in the list once per iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_NamesIndex(benchmark::State& s) {
    check(s, "{name:trim}_{counter:4}", false);
}
void BM_NamesDate(benchmark::State& s) {
    check(s, "{date:yyyy-MM-dd}_{counter:4}", false);
}
void BM_NamesFindReplace(benchmark::State& s) {
    check(s, "{replace:dsc:Trip:lower}", false);
}
// This is the only case that passes the converter, so its model, width and height fields are
// computed with the converter present.
void BM_NamesConvertForecast(benchmark::State& s) {
    check(s, "{model}_{width}x{height}_{counter:3}", true);
}

}  // namespace

// Each pattern runs over a list of 10 000 photos.
BENCHMARK(BM_NamesIndex)->Arg(10000);
BENCHMARK(BM_NamesDate)->Arg(10000);
BENCHMARK(BM_NamesFindReplace)->Arg(10000);
BENCHMARK(BM_NamesConvertForecast)->Arg(10000);
BENCHMARK_MAIN();
