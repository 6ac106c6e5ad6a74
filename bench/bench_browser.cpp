// The browser grid's layout: building the matrix for 100,000 photos and relaying it out when the
// window's width changes the column count, and the visible-cell lookup done on every scroll.
#include <benchmark/benchmark.h>

#include "ui/browser/LVGridGeometry.hpp"
#include "ui/browser/LVLayoutMatrix.hpp"

namespace {

constexpr std::size_t kItems = 100000;

// 100,000 photos in groups of varying size (like dates of a year of photos).
void addGroups(LVLayoutMatrix& matrix) {
    std::size_t left = kItems;
    for (std::size_t g = 0; left > 0; ++g) {
        const std::size_t n = std::min(left, 17 + (g * 37) % 211);
        matrix.addGroupWithItemsCount(n);
        left -= n;
    }
}

void BM_BuildMatrix100k(benchmark::State& state) {
    for (auto _ : state) {
        LVLayoutMatrix matrix(static_cast<std::size_t>(state.range(0)));
        addGroups(matrix);
        benchmark::DoNotOptimize(matrix.numberOfCells());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kItems));
}
BENCHMARK(BM_BuildMatrix100k)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_RelayoutMatrix100k(benchmark::State& state) {
    LVLayoutMatrix matrix(6);
    addGroups(matrix);
    std::size_t length = 5;
    for (auto _ : state) {
        matrix.setLineLength(length);
        length = length == 5 ? 6 : 5;
        benchmark::DoNotOptimize(matrix.numberOfCells());
    }
}
BENCHMARK(BM_RelayoutMatrix100k)->Unit(benchmark::kMillisecond);

void BM_VisibleItems100k(benchmark::State& state) {
    LVLayoutMatrix matrix;
    addGroups(matrix);
    LVGridGeometry geometry(&matrix);
    geometry.update(1600, 0.5, {15, 13}, true);
    matrix.setLineLength(geometry.numberOfColumns());
    const double middle = geometry.contentHeight() / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(geometry.itemIndexesInRect({0, middle, 1600, 1000}).count());
    }
}
BENCHMARK(BM_VisibleItems100k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
