// Painting one full screen (1600 × 1000) of the browser grid with every thumbnail already in the
// shared cache: what a frame of scrolling costs. The goal is well under 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <memory>

#include "library/LVBrowserGroup.hpp"
#include "library/LVGroup.hpp"
#include "library/LVImageCache.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/browser/LVThumbnailImage.hpp"

namespace {

// Ten thousand photos, split evenly into 20 groups of 500 further down.
constexpr int kPhotos = 10000;

struct Screen {
    LVBrowserGroupArraySource source;
    std::unique_ptr<LVBrowserView> view;
    QImage target;

    explicit Screen(double scale) {
        // One slot above the photo count, so no thumbnail is evicted while the screen is built and
        // every painted cell finds its image in the cache.
        LVImageCache::setMaxCachedImages(kPhotos + 1);
        // Thumbnails as the service makes them: 512 pixels on the long side.
        QImage thumbnail(512, 384, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&thumbnail);
        painter.fillRect(thumbnail.rect(), QColor(70, 110, 160));
        painter.fillRect(0, 250, 512, 134, QColor(60, 120, 60));
        painter.end();
        std::vector<LVBrowserGroupRef> groups;
        for (int g = 0; g < 20; ++g) {
            LVFileArray files;
            for (int i = 0; i < kPhotos / 20; ++i) {
                // IDs start at 1 and step by kPhotos per group, so they never collide: group 1,
                // photo 0 gets 1 × 10000 + 0 + 1 = 10001.
                const auto id = static_cast<std::uint64_t>(g * kPhotos + i + 1);
                files.push_back(
                    LVFile::fileWithID(id, "/photos/2024/IMG_" + std::to_string(id) + ".jpg"));
                // Every file shares the same pixels, cached under its own browser item UUID, which
                // is where the view looks them up when painting.
                lv::ui::cacheThumbnail(thumbnail, files.back()->browserItemUUID());
            }
            auto group = LVGroup::groupWithItems(files, {});
            group->setTitle("Group " + std::to_string(g + 1));
            groups.push_back(LVBrowserGroup::groupWithGroup(group));
        }
        source.setGroups(groups);
        view = std::make_unique<LVBrowserView>();
        view->setShowGroupHeaders(true);
        view->resize(1600, 1000);
        view->setScale(scale);
        view->setDataSource(&source);
        // Scrolling to the middle puts a screen of cells well inside the content rather than at
        // the top.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        // The render target matches the viewport, so each frame covers the whole visible area.
        target = QImage(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
};

void BM_PaintFullScreen(benchmark::State& state) {
    // The argument is the scale in percent: 25 becomes 0.25.
    Screen screen(static_cast<double>(state.range(0)) / 100.0);
    QWidget* viewport = screen.view->viewport();
    for (auto _ : state) {
        viewport->render(&screen.target);
        benchmark::DoNotOptimize(screen.target.constBits());
    }
    // Reports how many cells one frame drew, which grows as the scale shrinks.
    state.counters["cells"] = static_cast<double>(screen.view->visibleItemIndexes().count());
}
BENCHMARK(BM_PaintFullScreen)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
