// The viewer as a photographer meets it, on large photos (bench/make_viewer_photos.sh makes 24 MP
// JPEGs), each figure beside the decode floor: libjpeg-turbo decoding the same file in this
// process, at full size for 100 % and at the reduced DCT scale the screen-sized rendition is
// decoded at (with the same settings the decoding service uses for it).
//
//   first paint        asking for a photo to its first paint (the grid's cached thumbnail)
//   screen size        the photo shown reduced to the screen, opened on its own
//   100 %              "1" pressed as the photo opens, until its every pixel is on screen
//   100 %, shown       "1" pressed once the reduced photo is shown
//   next photo         a step and its paint, the next photo decoded ahead (one frame: 16.7 ms)
//   stepping at once   a step as soon as the photo before it is shown (faster than ahead)
//   100 %, kept        "1" pressed after the photo has been looked at (its full size kept)
//
// And the split of the first two: our own decoder in this process (full size, and the rendition:
// reduced decode and thumbnail filter), and the decoding service alone, from a request to its
// reply (full size, and the rendition).
//
// Usage: bench_viewer FOLDER [WIDTHxHEIGHT]   (a display: Xvfb, or QT_QPA_PLATFORM=offscreen).
// The decoding service comes from LUMIVORANT_IMAGESERVICE, else the one this build made.
// Settings, caches and thumbnails go to a fresh private folder.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include "library/LVFileContainer.hpp"
#include "library/LVImageService.hpp"
#include "library/LVImageServiceRequest.hpp"
#include "library/LVResourceManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "ui/browser/LVThumbnailImage.hpp"
#include "ui/common/QtMainQueue.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVFullSizeViewer.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"

namespace fs = std::filesystem;

namespace {

// CPU time so far of this process (all threads) and of its decoding services (the children it
// started), in milliseconds: on a shared machine the wall clock also counts other programs' turns,
// the CPU does not.
double processCpu() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return (self.ru_utime.tv_sec + self.ru_stime.tv_sec) * 1e3 +
           (self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e3;
}

double childCpu(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (stat.empty()) return 0;
    // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks * 1e3 / double(sysconf(_SC_CLK_TCK));
}

// Every running child of this process (the services of the grid and of the viewer), whichever
// of its threads started it.
double servicesCpu() {
    double total = 0;
    std::error_code ec;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream children(task.path() / "children");
        int pid = 0;
        while (children >> pid) total += childCpu(pid);
    }
    return total;
}

double cpuNow() {
    return processCpu() + servicesCpu();
}

// One figure over the photos: wall clock and CPU of each, and both against the floor of the same
// photo (its wall clock and its CPU), when it has one.
struct Figures {
    std::vector<double> values;
    std::vector<double> cpu;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    void add(double v, double cpuMs, double floor = 0, double floorCpu = 0) {
        values.push_back(v);
        cpu.push_back(cpuMs);
        if (v >= 0 && floor > 0) ratios.push_back(v / floor);
        if (v >= 0 && floorCpu > 0) cpuRatios.push_back(cpuMs / floorCpu);
    }
    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty()      ? 0
               : v.size() % 2 ? v[v.size() / 2]
                              : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    static double low(const std::vector<double>& v) {
        return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
    }
    static double high(const std::vector<double>& v) {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    }
    bool failed() const {
        return std::any_of(values.begin(), values.end(), [](double v) { return v < 0; });
    }
};

void print(const char* what, const Figures& f, const char* against = nullptr) {
    std::printf("%-20s %6.1f ms (%6.1f … %6.1f), CPU %6.1f ms", what, Figures::median(f.values),
                Figures::low(f.values), Figures::high(f.values), Figures::median(f.cpu));
    if (!f.ratios.empty())
        std::printf("; %4.2f× %s (%4.2f … %4.2f), CPU %4.2f× (%4.2f … %4.2f)",
                    Figures::median(f.ratios), against ? against : "the floor",
                    Figures::low(f.ratios), Figures::high(f.ratios), Figures::median(f.cpuRatios),
                    Figures::low(f.cpuRatios), Figures::high(f.cpuRatios));
    std::printf("  [%zu]\n", f.values.size());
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

// ---- The floor: libjpeg-turbo alone ----

// Wall clock and CPU time of one piece of work, in milliseconds.
struct Time {
    double wall = 0, cpu = 0;
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Decodes `bytes` at scale n/8 into fresh memory (as a viewer must), RGB; `fast`: the integer fast
// DCT without fancy upsampling, as the service decodes reduced renditions.
Time decode(const std::vector<unsigned char>& bytes, unsigned scaleNum, bool fast) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = threadCpuMs();
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = scaleNum;
    cinfo.scale_denom = 8;
    cinfo.out_color_space = JCS_RGB;
    if (fast) {
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
    }
    jpeg_start_decompress(&cinfo);
    const std::size_t rowBytes = std::size_t(cinfo.output_width) * 3;
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[rowBytes * cinfo.output_height]);
    std::vector<JSAMPROW> rows(cinfo.output_height);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.get() + y * rowBytes;
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline,
                            cinfo.output_height - cinfo.output_scanline);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    pixels.reset();
    return {
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
        threadCpuMs() - cpu0};
}

struct Floor {
    Time full;           // full size
    Time reduced;        // at the screen rendition's DCT scale
    unsigned scale = 8;  // that scale, n/8
};

// The median of three decodes each way. The reduced scale is the smallest n/8 whose longer side
// still reaches `longest`, as the service picks it for a rendition of that size.
Floor floorOf(const fs::path& file, unsigned longest) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    Floor floor;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    const unsigned long longer = std::max(cinfo.image_width, cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    for (unsigned n = 1; n <= 8; ++n)
        if ((longer * n + 7) / 8 >= longest) {
            floor.scale = n;
            break;
        }
    std::vector<Time> full, reduced;
    for (int i = 0; i < 3; ++i) {
        full.push_back(decode(bytes, 8, false));
        reduced.push_back(decode(bytes, floor.scale, true));
    }
    auto middle = [](std::vector<Time> t) {
        std::sort(t.begin(), t.end(), [](const Time& a, const Time& b) { return a.wall < b.wall; });
        return t[t.size() / 2];
    };
    floor.full = middle(full);
    floor.reduced = middle(reduced);
    return floor;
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
        std::printf("photos                 %zu (%s …), window %d × %d\n", photos.size(),
                    photos.empty() ? "" : photos.front()->fileName().c_str(), width, height);
        if (photos.size() < 3) {
            std::fprintf(stderr, "bench_viewer: needs at least 3 photos with thumbnails\n");
            return 1;
        }
        LVFullSizeViewer& viewer = *window.fullSizeViewer();

        // The floor of each photo, with the size the viewer asks its rendition at. On a shared
        // machine the floor is taken again just before each figure compared with it, so that the
        // two meet the same load.
        const QScreen* screen =
            viewer.screen() ? viewer.screen() : QGuiApplication::primaryScreen();
        const QSize screenPixels = screen->size() * screen->devicePixelRatio();
        const auto longest = unsigned(std::max(screenPixels.width(), screenPixels.height()));
        std::map<const LVFile*, Floor> floors;
        auto freshFloor = [&](const LVFileRef& photo) -> const Floor& {
            return floors[photo.get()] = floorOf(photo->filePath(), longest);
        };

        // The split: the floor, our decoder in this process, then the decoding service alone (a
        // request to its reply, the pixels mapped but not yet read), at full size and for the
        // rendition.
        Figures floorFull, floorReduced, ownDecoder, ownRendition, serviceFull, serviceRendition;
        {
            LVImageService service;
            LVImageServiceReply last;
            auto ask = [&](bool full, const LVFileRef& photo) {
                bool replied = false;
                auto handler = [&](const LVImageServiceReply& r) {
                    last = r;
                    replied = true;
                };
                const auto begin = std::chrono::steady_clock::now();
                if (full)
                    service.requestImage({photo->filePath()}, handler);
                else
                    service.enqueue(LVImageServiceRequest::thumbnailRequest(
                        {photo->filePath()}, longest, handler, false));
                waitFor(clock, [&] { return replied; });
                return last.image ? std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - begin)
                                        .count()
                                  : -1.0;
            };
            ask(false, photos.front());  // the service started and warm
            for (const LVFileRef& photo : photos) {
                const Floor floor = freshFloor(photo);
                floorFull.add(floor.full.wall, floor.full.cpu);
                floorReduced.add(floor.reduced.wall, floor.reduced.cpu);
                const auto begin = std::chrono::steady_clock::now();
                const double cpuBegin = threadCpuMs();
                std::unique_ptr<lvp::ImageSource> source =
                    lvp::ImageSource::createWithPath(photo->filePath());
                lvp::DecodedImage decoded;
                const bool ok = source && source->createImage(0, decoded);
                const double own = std::chrono::duration<double, std::milli>(
                                       std::chrono::steady_clock::now() - begin)
                                       .count();
                ownDecoder.add(ok ? own : -1, threadCpuMs() - cpuBegin, floor.full.wall,
                               floor.full.cpu);
                {
                    const auto at = std::chrono::steady_clock::now();
                    const double cpuAt = threadCpuMs();
                    lvp::DecodedImage rendition;
                    const bool made = source && source->createThumbnail(0, longest, rendition);
                    ownRendition.add(made ? std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - at)
                                                .count()
                                          : -1,
                                     threadCpuMs() - cpuAt, floor.reduced.wall, floor.reduced.cpu);
                }
                double cpu = cpuNow();
                const double full = ask(true, photo);
                serviceFull.add(full, cpuNow() - cpu, floor.full.wall, floor.full.cpu);
                cpu = cpuNow();
                const double rendition = ask(false, photo);
                serviceRendition.add(rendition, cpuNow() - cpu, floor.reduced.wall,
                                     floor.reduced.cpu);
            }
        }

        Figures thumbnail, screenSize, fullAtOnce, fullWhenShown, nextAhead, nextQuick, fullKept;
        double cpu0 = 0;
        auto start = [&] {
            clock.restart();
            cpu0 = cpuNow();
        };
        auto record = [&](Figures& figures, double elapsed, const Time& floor = {}) {
            figures.add(elapsed, cpuNow() - cpu0, floor.wall, floor.cpu);
        };
        auto showing = [&] { return viewer.isShowingPhoto(); };
        // Every photo pixel in the view: 100 % and the full-size picture drawn.
        auto actualSize = [&] {
            return viewer.hasFullSizeImage() && viewer.zoom().zoom() == 1.0 &&
                   viewer.image().size() == viewer.photoSize();
        };
        // The time until `done`, with the paint that puts it on screen.
        auto shownAndPainted = [&](const std::function<bool()>& done) {
            const double shown = waitFor(clock, done);
            if (shown < 0) return shown;
            viewer.repaint();
            return clock.nsecsElapsed() / 1e6;
        };

        // Each photo opened on its own (nothing decoded ahead): the thumbnail, the photo at screen
        // size, then 100 % once it is shown.
        for (const LVFileRef& photo : photos) {
            window.closeViewer();
            const Floor floor = freshFloor(photo);
            start();
            window.viewFiles({photo}, 0);
            viewer.repaint();
            record(thumbnail, clock.nsecsElapsed() / 1e6);
            const double shown = shownAndPainted(showing);
            if (shown < 0)
                std::fprintf(stderr, "bench_viewer: %s: %s\n", photo->fileName().c_str(),
                             viewer.message().toStdString().c_str());
            record(screenSize, shown, floor.reduced);
            start();
            viewer.zoomToActualSize();
            record(fullWhenShown, shownAndPainted(actualSize), floor.full);
        }
        // Each photo opened with 100 % asked for at once.
        for (const LVFileRef& photo : photos) {
            window.closeViewer();
            const Floor floor = freshFloor(photo);
            start();
            window.viewFiles({photo}, 0);
            viewer.zoomToActualSize();
            record(fullAtOnce, shownAndPainted(actualSize), floor.full);
        }
        window.closeViewer();

        // Walking: each step after the viewer has decoded the next photo ahead; then 100 % of
        // the photo looked at for a while (a second), and back to fit.
        window.viewFiles(photos, 0);
        waitFor(clock, showing);
        for (std::size_t i = 1; i < photos.size(); ++i) {
            // The current photo and both neighbours (one at the first), with their frames.
            const std::size_t around = i == 1 ? 2 : 3;
            waitFor(clock, [&] { return viewer.numberOfFramedPhotos() >= around; });
            start();
            viewer.step(1);
            record(nextAhead, shownAndPainted(showing));
            QElapsedTimer looked;
            looked.start();
            waitFor(clock, [&] { return looked.elapsed() >= 1000; });
            start();
            viewer.zoomToActualSize();
            record(fullKept, shownAndPainted(actualSize));
            viewer.zoomToFit();
        }
        // Stepping as soon as the photo is shown (faster than decoding ahead can keep up).
        window.closeViewer();
        window.viewFiles(photos, 0);
        waitFor(clock, showing);
        for (std::size_t i = 1; i < photos.size(); ++i) {
            start();
            viewer.step(1);
            record(nextQuick, shownAndPainted(showing), floors[photos[i].get()].reduced);
        }
        window.closeViewer();

        double load[1] = {0};
        getloadavg(load, 1);
        std::printf(
            "load average           %.2f (%ld cores); figures: median (least … most) over "
            "the photos\n",
            load[0], sysconf(_SC_NPROCESSORS_ONLN));
        print("floor: full size", floorFull);
        char reducedName[64];
        std::snprintf(reducedName, sizeof reducedName, "floor: %u/8 scale",
                      floors[photos.front().get()].scale);
        print(reducedName, floorReduced);
        print("decoder: full size", ownDecoder, "full floor");
        print("decoder: rendition", ownRendition, "its floor");
        print("service: full size", serviceFull, "full floor");
        print("service: rendition", serviceRendition, "its floor");
        print("first paint", thumbnail);
        print("screen size", screenSize, "its floor");
        print("100 %", fullAtOnce, "full floor");
        print("100 %, shown", fullWhenShown, "full floor");
        print("next photo", nextAhead);
        print("stepping at once", nextQuick, "its floor");
        print("100 %, kept", fullKept);
        for (const Figures* f :
             {&ownDecoder, &serviceFull, &serviceRendition, &thumbnail, &screenSize, &fullAtOnce,
              &fullWhenShown, &nextAhead, &nextQuick, &fullKept})
            if (f->failed()) status = 1;
        LVFileContainer& container = LVFileContainer::sharedContainer();
        container.removeFiles(container.allFiles());
    }
    LVImageService::stopSharedService();
    fs::remove_all(home);
    return status;
}
