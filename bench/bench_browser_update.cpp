// One import batch reaching the browser grid at 10,000 photos: the photo list's data source takes
// the new groups and the grid is patched (appendGroups) or, for comparison, reloaded.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "library/LVFile.hpp"
#include "library/LVGroup.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/browser/LVPhotoGroupsSource.hpp"

namespace {

constexpr int kGroups = 20;
constexpr int kPhotos = 10000;
constexpr int kBatch = 250;

struct Grid {
    std::vector<LVFileArray> groups{kGroups};
    LVPhotoGroupsSource source;
    std::unique_ptr<LVBrowserView> view;
    std::uint64_t nextID = 1;

    Grid() {
        for (int i = 0; i < kPhotos; ++i) add(i % kGroups);
        publish();
        view = std::make_unique<LVBrowserView>();
        view->setShowGroupHeaders(true);
        view->resize(1600, 1000);
        view->setDataSource(&source);
    }
    void add(int group) {
        const std::uint64_t id = nextID++;
        groups[group].push_back(
            LVFile::fileWithID(id, "/photos/2024/IMG_" + std::to_string(id) + ".jpg"));
    }
    // New group objects, as the photo list makes them after every batch.
    void publish() {
        std::vector<LVGroupRef> shown;
        for (const LVFileArray& files : groups) shown.push_back(LVGroup::groupWithItems(files, {}));
        source.setGroups(std::move(shown));
    }
    // Back to kPhotos: the batch's photos leave again (untimed).
    void trim() {
        for (LVFileArray& files : groups) files.resize(kPhotos / kGroups);
    }
};

void BM_BatchPatched(benchmark::State& state) {
    Grid grid;
    for (auto _ : state) {
        state.PauseTiming();
        grid.trim();
        grid.publish();
        grid.view->appendGroups();
        for (int i = 0; i < kBatch; ++i) grid.add(i % kGroups);
        state.ResumeTiming();
        grid.publish();
        grid.view->appendGroups();
    }
}
BENCHMARK(BM_BatchPatched)->Unit(benchmark::kMillisecond);

void BM_BatchReloaded(benchmark::State& state) {
    Grid grid;
    for (auto _ : state) {
        state.PauseTiming();
        grid.trim();
        grid.publish();
        grid.view->reloadData();
        for (int i = 0; i < kBatch; ++i) grid.add(i % kGroups);
        state.ResumeTiming();
        grid.publish();
        grid.view->reloadData();
    }
}
BENCHMARK(BM_BatchReloaded)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
