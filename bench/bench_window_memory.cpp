// The process's memory across conversions in one window session: the main window imports a folder
// of photos, and its convert page previews five of them and converts them all, five times (each
// into a folder of its own, with a Scale action, answers given by a script instead of a person),
// as a user would. After each
// conversion, once the window is idle again, it prints the resident size (VmRSS), the heap the
// allocator holds (mallinfo2) and what the allocator gives back when asked (malloc_trim), so that
// growth of the program's own (caches, previews, undo, records) tells apart from memory glibc
// keeps in its arenas.
//
// Usage: bench_window_memory [PHOTOS [MEGAPIXELS [RUNS [inside]]]] (default 35 photos of 6 MP,
// 5 runs); LV_BENCH_DEFAULT_MALLOC=1 leaves glibc's allocator as it comes (for comparing).
// Runs offscreen, with its own settings and caches under /tmp/lumivorant-bench-memory.
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/LVBitmapConverter.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVImageService.hpp"
#include "library/LVResourceManager.hpp"
#include "library/LVUTType.hpp"
#include "operations/LVDefaults.hpp"
#include "operations/LVStatisticsManager.hpp"
#include "platform/foundation/Memory.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/common/QtMainQueue.hpp"
#include "ui/convert/LVConvertView.hpp"
#include "ui/convert/LVPreviewRenderer.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVConvertViewController.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVNavigationController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"

namespace fs = std::filesystem;

namespace {

// Answers every panel with the next output folder and every alert with its default button.
class Script final : public LVAlertPresenter {
  public:
    std::deque<fs::path> folders;
    int alerts = 0;
    void beginSheet(QWidget*, const LVAlert&, AlertCompletion completion) override {
        ++alerts;
        QTimer::singleShot(0, [completion] {
            if (completion) completion({0, false});
        });
    }
    LVAlertAnswer runModal(QWidget*, const LVAlert&) override {
        ++alerts;
        return {0, false};
    }
    void beginOpenPanel(QWidget*, const LVOpenPanelRequest&, PanelCompletion completion) override {
        LVOpenPanelAnswer answer;
        if (!folders.empty()) {
            answer.confirmed = true;
            answer.paths = {folders.front()};
            answer.currentFolder = folders.front().parent_path();
            folders.pop_front();
        }
        QTimer::singleShot(0, [answer, completion] { completion(answer); });
    }
    void beep() override {}
};

long statusKilobytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return 0;
}

double mb(double kilobytes) {
    return kilobytes / 1024.0;
}

// Lets the window settle: queued work, previews and the idle sweeps.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QTest::qWait(20);
}

}  // namespace

int main(int argc, char** argv) {
    const int photos = argc > 1 ? std::atoi(argv[1]) : 35;
    const double megapixels = argc > 2 ? std::atof(argv[2]) : 6.0;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    // "inside": each conversion goes into a new folder inside the imported one, which the window
    // watches (as a user converting "beside" the originals does).
    const bool inside = argc > 4 && std::string(argv[4]) == "inside";
    const fs::path root = "/tmp/lumivorant-bench-memory";
    fs::remove_all(root / "out");
    fs::remove_all(root / "home");
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(v, (root / "home" / v).c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");

    const int width = int(std::lround(std::sqrt(megapixels * 1e6 * 1.5)));
    const int height = width * 2 / 3;
    const fs::path in = root / ("in-" + std::to_string(photos) + "x" + std::to_string(width));
    for (int run = 1; run <= 50; ++run) fs::remove_all(in / ("out-" + std::to_string(run)));
    if (!fs::exists(in / ("p" + std::to_string(photos - 1) + ".jpg"))) {
        fs::create_directories(in);
        std::printf("making %d photos of %dx%d…\n", photos, width, height);
        for (int i = 0; i < photos; ++i) {
            const std::string cmd = "convert -size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " -seed " + std::to_string(i) +
                                    " plasma:fractal -quality 90 " +
                                    (in / ("p" + std::to_string(i) + ".jpg")).string();
            if (std::system(cmd.c_str()) != 0) return 1;
        }
    }

    // As the program's main() does.
    if (!std::getenv("LV_BENCH_DEFAULT_MALLOC")) lvp::returnLargeAllocationsAtOnce();
    // Thumbnails come from the decoding service, as in the app.
    setenv("LUMIVORANT_IMAGESERVICE", LV_IMAGESERVICE_PATH, 0);
    QApplication app(argc, argv);
    lv::ui::driveMainQueueFromQt();
    // As the start-up does (LVAppDelegate): every decodable type may be imported.
    for (const LVUTType::Ref& type : LVResourceManager::availableFileTypes())
        type->setAvailable(true);
    LVAppDefaults::registerDefaults(lvp::UserDefaults::standard());
    auto owned = std::make_unique<Script>();
    Script& script = *owned;
    LVAlertPresenter::setShared(std::move(owned));
    lvp::UserDefaults& d = lvp::UserDefaults::standard();
    d.set(LVDefaultsKey::kUseNotificationCenter, lvp::Value(false));
    d.set(LVDefaultsKey::kShowMessageAfterConverting, lvp::Value(true));
    d.set(LVDefaultsKey::kCompletionAction, lvp::Value(std::int64_t(0)));
    LVStatisticsManager::sharedInstance().setAppRateIgnored(true);

    LVMainWindowController window;
    window.resize(1280, 900);
    window.show();
    window.importFilesAndFolders({in});
    LVPhotoListViewController* list = nullptr;
    QElapsedTimer waited;
    waited.start();
    while (!(list = window.photoListViewController()) ||
           LVFileContainer::sharedContainer().numberOfFiles() < std::size_t(photos) ||
           list->isLoading()) {
        QTest::qWait(20);
        if (waited.elapsed() > 120000) return 2;
    }
    settle(1000);
    const long start = statusKilobytes("VmRSS");
    std::printf("photos: %d of %dx%d; after import: %.1f MB\n", photos, width, height, mb(start));

    window.showConvertOptionsForItems(list->shownFiles());
    auto* page =
        qobject_cast<LVConvertViewController*>(window.navigationController()->topViewController());
    if (!page) return 3;
    LVBitmapConverter& converter = LVBitmapConverter::defaultConvertSettings();
    if (converter.numberOfStages() == 0) {
        auto scale = std::make_shared<LVConvertScale>();
        scale->setScaleInPercentage(50);
        converter.addStage(scale);
    }
    settle(1000);
    std::printf("%-4s %10s %10s %10s %12s %8s %8s\n", "run", "RSS MB", "heap MB", "trimmed",
                "RSS trim MB", "seconds", "listed");
    std::printf("%-4s %10.1f\n", "0", mb(statusKilobytes("VmRSS")));
    lv::ui::LVConvertView* view = page->convertView();
    int row = 0;
    for (int run = 1; run <= runs; ++run) {
        // The user looks at a few photos before converting: each is decoded for the preview.
        for (int k = 0; k < 5; ++k, row = (row + 1) % photos) {
            const int delivered = view->previewRenderer()->deliveredCount();
            view->previewRow(row);
            QElapsedTimer p;
            p.start();
            while (view->previewRenderer()->deliveredCount() == delivered && p.elapsed() < 20000)
                QTest::qWait(20);
        }
        script.folders.push_back(inside ? in / ("out-" + std::to_string(run))
                                        : root / "out" / std::to_string(run));
        fs::create_directories(script.folders.back());
        const int before = script.alerts;
        QElapsedTimer t;
        t.start();
        page->convertAllItems();
        while (script.alerts == before) {
            QTest::qWait(20);
            if (t.elapsed() > 600000) return 4;
        }
        const double seconds = t.elapsed() / 1000.0;
        settle(1500);
        const long rss = statusKilobytes("VmRSS");
        const struct mallinfo2 info = mallinfo2();
        const double heap = double(info.uordblks) / 1024.0;
        const int trimmed = malloc_trim(0);
        const long afterTrim = statusKilobytes("VmRSS");
        std::printf("%-4d %10.1f %10.1f %10s %12.1f %8.1f %8zu\n", run, mb(rss), mb(heap),
                    trimmed ? "yes" : "no", mb(afterTrim), seconds,
                    LVFileContainer::sharedContainer().numberOfFiles());
        std::fflush(stdout);
    }
    LVImageService::stopSharedService();
    return 0;
}
