// The photo list end to end, as a user sees it: from dropping a folder of photos (FOLDER, made
// by bench/make_small_photos.sh or bench/make_library_tree.sh) to the first screen of cells
// painted with their thumbnails, the longest the window's event loop was held up while the folder
// loaded, and then the paint time of a full screen of cells whose thumbnails are cached, at
// several scroll positions.
//
// Usage: bench_browser_import FOLDER [WIDTHxHEIGHT]   (a display: Xvfb, or
// QT_QPA_PLATFORM=offscreen; QT_SCALE_FACTOR for HiDPI). The decoding service comes from
// LUMIVORANT_IMAGESERVICE, else the one this build made. Settings, caches and thumbnails go
// to a fresh private folder, the caches to LV_BENCH_CACHE_HOME when it is set.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "library/LVFileContainer.hpp"
#include "library/LVImageService.hpp"
#include "library/LVResourceManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/browser/LVThumbnailImage.hpp"
#include "ui/common/QtMainQueue.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"

namespace fs = std::filesystem;

namespace {

// Every visible cell has its thumbnail in the cache.
bool screenIsComplete(const LVBrowserView& view) {
    const lv::IndexSet visible = view.visibleItemIndexes();
    if (visible.empty()) return false;
    for (std::size_t index : visible) {
        if (!view.imageForItem(*view.itemAtIndex(index))) return false;
    }
    return true;
}

qint64 threadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]);
    int width = 1600, height = 1000;
    if (argc > 2) std::sscanf(argv[2], "%dx%d", &width, &height);
    const double scale = argc > 3 ? std::atof(argv[3]) : LVBrowserView::kMinScale;

    // Private settings and caches: nothing of a previous run (no cached thumbnails) is reused.
    const fs::path home =
        fs::temp_directory_path() / ("lv-bench-import-" + std::to_string(getpid()));
    for (const char* var :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        fs::create_directories(home / var);
        fs::permissions(home / var, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv(var, (home / var).c_str(), 1);
    }
    // LV_BENCH_CACHE_HOME keeps the caches (thumbnails, the library cache) between runs: a second
    // run measures a library opened again.
    if (const char* caches = std::getenv("LV_BENCH_CACHE_HOME")) {
        fs::create_directories(caches);
        ::setenv("XDG_CACHE_HOME", caches, 1);
    }
    // The service this build made (without it every thumbnail would be the missing-file one).
    ::setenv("LUMIVORANT_IMAGESERVICE", LV_IMAGESERVICE_PATH, 0);

    QApplication app(argc, argv);
    lv::ui::driveMainQueueFromQt();
    for (const LVUTType::Ref& type : LVResourceManager::availableFileTypes())
        type->setAvailable(true);
    LVAppDefaults::registerDefaults(lvp::UserDefaults::standard());
    lvp::UserDefaults::standard().set(LVDefaultsKey::kPhotoListScale, lvp::Value(scale));

    int status = 0;
    {
        LVPhotoListViewController list;
        list.resize(width, height);
        list.show();
        LVBrowserView& view = *list.browserView();

        // The event loop's longest gap: a 1 ms timer that should fire every millisecond.
        QElapsedTimer clock;
        qint64 lastTick = 0, longestGap = 0, lastCpu = 0, longestBusy = 0;
        // Gaps longer than a 60 Hz frame; "busy" when the main thread itself ran most of the gap
        // (not waiting for a core the machine's other work had taken).
        int stalls = 0, busyStalls = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGap = std::max(longestGap, now - lastTick);
            const qint64 cpu = threadCpuNanoseconds();
            longestBusy = std::max(longestBusy, cpu - lastCpu);
            if (now - lastTick > 16'000'000) ++stalls;
            if (cpu - lastCpu > 16'000'000) ++busyStalls;
            lastTick = now;
            lastCpu = cpu;
        });
        auto spin = [&] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5); };
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        clock.start();
        lastCpu = threadCpuNanoseconds();
        ticker.start();
        list.importFilesAndFolders({folder});
        double firstItems = -1, firstScreen = -1;
        bool started = false;
        const bool verbose = std::getenv("LV_BENCH_VERBOSE") != nullptr;
        long long lastReport = 0;
        while (clock.elapsed() < 900000) {
            spin();
            started = started || list.isLoading();
            if (firstItems < 0 && view.numberOfItems() > 0) firstItems = clock.nsecsElapsed() / 1e6;
            if (firstItems >= 0 && firstScreen < 0 && screenIsComplete(view)) {
                view.viewport()->repaint();
                firstScreen = clock.nsecsElapsed() / 1e6;
            }
            if (started && !list.isLoading() && firstScreen >= 0) break;
            if (verbose && clock.elapsed() / 1000 != lastReport) {
                lastReport = clock.elapsed() / 1000;
                std::fprintf(stderr, "%lld s: %zu photos shown, loading %d\n", lastReport,
                             view.numberOfItems(), int(list.isLoading()));
            }
        }
        const double loaded = clock.nsecsElapsed() / 1e6;
        const double gapDuringImport = longestGap / 1e6;
        ticker.stop();

        std::printf("photos shown                 %zu\n", view.numberOfItems());
        std::printf("visible cells                %zu (device pixel ratio %.2f)\n",
                    view.visibleItemIndexes().count(), view.devicePixelRatioF());
        std::printf("first photos in the grid     %8.1f ms after the import started\n", firstItems);
        std::printf("first screen of thumbnails   %8.1f ms after the import started\n",
                    firstScreen);
        std::printf("all photos loaded            %8.1f ms\n", loaded);
        std::printf("longest event-loop stall     %8.1f ms (during the import; %d over 16 ms)\n",
                    gapDuringImport, stalls);
        std::printf("longest main-thread run      %8.1f ms (during the import; %d over 16 ms)\n",
                    longestBusy / 1e6, busyStalls);

        // Frames over cached thumbnails: scroll a screen at a time, wait for the thumbnails,
        // then time repaints of the full viewport.
        std::vector<double> frames, frameCpu;
        QScrollBar* bar = view.verticalScrollBar();
        longestGap = 0;
        lastTick = clock.nsecsElapsed();
        ticker.start();
        for (int page = 0; page < 8 && bar->value() < bar->maximum(); ++page) {
            bar->setValue(bar->value() + bar->pageStep());
            QElapsedTimer wait;
            wait.start();
            while (!screenIsComplete(view) && wait.elapsed() < 20000) spin();
            for (int i = 0; i < 10; ++i) {
                QElapsedTimer frame;
                frame.start();
                const qint64 cpu = threadCpuNanoseconds();
                view.viewport()->repaint();
                frames.push_back(frame.nsecsElapsed() / 1e6);
                frameCpu.push_back((threadCpuNanoseconds() - cpu) / 1e6);
            }
            lastTick = clock.nsecsElapsed();  // the timed repaints above hold the loop on purpose
        }
        ticker.stop();
        std::printf("full-screen repaint, cached  %8.2f ms median, %.2f ms worst (%zu frames)\n",
                    median(frames),
                    frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end()),
                    frames.size());
        std::printf("full-screen repaint, CPU     %8.2f ms median, %.2f ms worst\n",
                    median(frameCpu),
                    frameCpu.empty() ? 0 : *std::max_element(frameCpu.begin(), frameCpu.end()));
        std::printf(
            "longest event-loop stall     %8.1f ms (while thumbnails came in after scrolls)\n",
            longestGap / 1e6);
        if (firstScreen < 0) status = 1;
        LVFileContainer& container = LVFileContainer::sharedContainer();
        container.removeFiles(container.allFiles());
    }
    LVImageService::stopSharedService();
    fs::remove_all(home);
    return status;
}
