// The viewer as a photographer meets it, on large photos (bench/make_viewer_photos.sh makes 24 MP
// JPEGs): from asking for a photo to its first paint (the grid's cached thumbnail), to the
// decoded photo shown (reduced to the screen), to the full-size picture ready for 100 %; and the
// next photo once the viewer has decoded it ahead, and when stepping faster than it can.
//
// Usage: bench_viewer FOLDER [WIDTHxHEIGHT]   (a display: Xvfb, or QT_QPA_PLATFORM=offscreen).
// The decoding service comes from LUMIVORANT_IMAGESERVICE, else the one this build made.
// Settings, caches and thumbnails go to a fresh private folder.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "library/LVFileContainer.hpp"
#include "library/LVImageService.hpp"
#include "library/LVResourceManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/browser/LVThumbnailImage.hpp"
#include "ui/common/QtMainQueue.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVFullSizeViewer.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"

namespace fs = std::filesystem;

namespace {

// CPU time so far of this process (all threads) and of the decoding service, in milliseconds:
// on a shared machine the wall clock also counts other programs' turns, the CPU does not.
double processCpu() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return (self.ru_utime.tv_sec + self.ru_stime.tv_sec) * 1e3 +
           (self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e3;
}

double serviceCpu() {
    const int pid = LVImageService::sharedService().serviceProcessID();
    if (pid <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks * 1e3 / double(sysconf(_SC_CLK_TCK));
}

double cpuNow() {
    return processCpu() + serviceCpu();
}

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double worst() const {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    }
};

void print(const char* what, const Figures& wall, const Figures& cpu) {
    std::printf("%-34s %7.1f ms median, %7.1f ms worst; CPU %6.1f ms median (%zu)\n", what,
                wall.median(), wall.worst(), cpu.median(), wall.values.size());
}

// Runs the event loop until `done` or 60 s; the elapsed milliseconds, or -1. The loop sleeps
// until an event comes (a 1 ms timer wakes it to check), so waiting costs no CPU of its own.
double waitFor(const QElapsedTimer& clock, const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    QTimer wake;
    wake.start(1);
    while (!done()) {
        if (waited.elapsed() > 60000) {
            std::fprintf(stderr, "bench_viewer: gave up waiting after 60 s\n");
            return -1;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return clock.nsecsElapsed() / 1e6;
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

    const fs::path home =
        fs::temp_directory_path() / ("lv-bench-viewer-" + std::to_string(getpid()));
    for (const char* var :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        fs::create_directories(home / var);
        fs::permissions(home / var, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv(var, (home / var).c_str(), 1);
    }
    // The service this build made (without it every thumbnail would be the missing-file one).
    ::setenv("LUMIVORANT_IMAGESERVICE", LV_IMAGESERVICE_PATH, 0);

    QApplication app(argc, argv);
    lv::ui::driveMainQueueFromQt();
    for (const LVUTType::Ref& type : LVResourceManager::availableFileTypes())
        type->setAvailable(true);
    LVAppDefaults::registerDefaults(lvp::UserDefaults::standard());

    int status = 0;
    {
        LVMainWindowController window;
        window.resize(width, height);
        window.show();
        window.importFilesAndFolders({folder});
        LVPhotoListViewController* list = window.photoListViewController();
        QElapsedTimer clock;
        clock.start();
        // The photo list as the user left it: loaded, its thumbnails in the cache.
        waitFor(clock, [&] {
            if (list->isLoading() || list->shownFiles().empty()) return false;
            for (const LVFileRef& f : list->shownFiles())
                if (!lv::ui::cachedThumbnail(f->browserItemUUID())) return false;
            return true;
        });
        const LVFileArray photos = list->shownFiles();
        std::printf("photos                                   %zu (%s)\n", photos.size(),
                    photos.empty() ? "" : photos.front()->fileName().c_str());
        if (photos.size() < 3) {
            std::fprintf(stderr, "bench_viewer: needs at least 3 photos with thumbnails\n");
            return 1;
        }
        LVFullSizeViewer& viewer = *window.fullSizeViewer();
        // Wall clock and CPU (app and service) of each step.
        Figures thumbnail, decoded, fullSize, nextAhead, nextQuick;
        Figures thumbnailCpu, decodedCpu, fullSizeCpu, nextAheadCpu, nextQuickCpu;
        double cpu0 = 0;
        auto start = [&] {
            clock.restart();
            cpu0 = cpuNow();
        };
        auto record = [&](Figures& wall, Figures& cpu, double elapsed) {
            wall.add(elapsed);
            cpu.add(cpuNow() - cpu0);
        };
        auto showing = [&] { return viewer.isShowingPhoto(); };

        // Cold: each photo opened on its own (nothing decoded ahead).
        for (std::size_t i = 0; i < photos.size(); ++i) {
            window.closeViewer();
            start();
            window.viewFiles({photos[i]}, 0);
            viewer.repaint();
            record(thumbnail, thumbnailCpu, clock.nsecsElapsed() / 1e6);
            const double shown = waitFor(clock, showing);
            if (shown < 0)
                std::fprintf(stderr, "bench_viewer: %s: %s\n", photos[i]->fileName().c_str(),
                             viewer.message().toStdString().c_str());
            viewer.repaint();
            record(decoded, decodedCpu, shown < 0 ? shown : clock.nsecsElapsed() / 1e6);
            record(fullSize, fullSizeCpu,
                   waitFor(clock, [&] { return viewer.hasFullSizeImage(); }));
        }
        window.closeViewer();

        // Walking: each step after the viewer has decoded the next photo ahead.
        window.viewFiles(photos, 0);
        waitFor(clock, showing);
        for (std::size_t i = 1; i < photos.size(); ++i) {
            // The current photo and both neighbours (one at the first).
            const std::size_t around = i == 1 ? 2 : 3;
            waitFor(clock, [&] { return viewer.numberOfDecodedPhotos() >= around; });
            start();
            viewer.step(1);
            viewer.repaint();
            const double shown = waitFor(clock, showing);
            viewer.repaint();
            record(nextAhead, nextAheadCpu, shown < 0 ? shown : clock.nsecsElapsed() / 1e6);
        }
        // Stepping as soon as the photo is shown (faster than decoding ahead can keep up).
        window.closeViewer();
        window.viewFiles(photos, 0);
        waitFor(clock, showing);
        for (std::size_t i = 1; i < photos.size(); ++i) {
            start();
            viewer.step(1);
            viewer.repaint();
            const double shown = waitFor(clock, showing);
            viewer.repaint();
            record(nextQuick, nextQuickCpu, shown < 0 ? shown : clock.nsecsElapsed() / 1e6);
        }
        window.closeViewer();

        std::printf(
            "load average                       %.2f (%ld cores)\n",
            [] {
                double load[1] = {0};
                getloadavg(load, 1);
                return load[0];
            }(),
            sysconf(_SC_NPROCESSORS_ONLN));
        print("first paint (the thumbnail)", thumbnail, thumbnailCpu);
        print("photo shown, opened on its own", decoded, decodedCpu);
        print("full size ready for 100 %", fullSize, fullSizeCpu);
        print("next photo, decoded ahead", nextAhead, nextAheadCpu);
        print("next photo, stepping at once", nextQuick, nextQuickCpu);
        for (const Figures* f : {&thumbnail, &decoded, &fullSize, &nextAhead, &nextQuick})
            if (std::any_of(f->values.begin(), f->values.end(), [](double v) { return v < 0; }))
                status = 1;
        LVFileContainer& container = LVFileContainer::sharedContainer();
        container.removeFiles(container.allFiles());
    }
    LVImageService::stopSharedService();
    fs::remove_all(home);
    return status;
}
