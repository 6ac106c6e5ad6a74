// Photo library timings: import a folder as the app does (time to the first batch, photos per
// second) and the memory of many loaded records (RSS per record).
//
// Usage: bench_library import FOLDER
//        bench_library records COUNT PHOTO
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
#include "library/LVImportOperation.hpp"
#include "library/LVResourceManager.hpp"
#include "library/LVUTType.hpp"
#include "library/LVUpdateOperation.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Resident set size in bytes.
long rss() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

int importFolder(const char* folder) {
    lvp::UserDefaults defaults("/nonexistent/settings.plist");
    LVResourceManager::applyUndesirableFileTypes(defaults);
    LVFileContainer list;
    lvp::OperationQueue queue("bench.loading");
    auto import = std::make_shared<LVImportOperation>(list);
    import->setImportPaths({folder});
    import->setImportTypes(LVUTType::allowedTypeIdentifiers());
    std::shared_ptr<LVUpdateOperation> update;
    double firstBatch = -1, scan = 0;
    std::size_t batches = 0;
    bool done = false;
    const Clock::time_point start = Clock::now();
    auto& center = lvp::NotificationCenter::defaultCenter();
    auto t1 =
        center.addObserver(std::string(kLVImportOperationDidFinishNotification), nullptr,
                           [&](const lvp::Notification&) {
                               scan = seconds(start);
                               update = std::make_shared<LVUpdateOperation>(import->createdFiles());
                               queue.addOperation(update);
                           });
    auto t2 = center.addObserver(std::string(kLVUpdateOperationNotificationDidProgress), nullptr,
                                 [&](const lvp::Notification& n) {
                                     if (firstBatch < 0) firstBatch = seconds(start);
                                     ++batches;
                                     list.addFiles(LVFileNotification::files(n));
                                 });
    auto t3 = center.addObserver(std::string(kLVUpdateOperationNotificationDidFinish), nullptr,
                                 [&](const lvp::Notification&) { done = true; });
    queue.addOperation(import);
    while (!done) lvp::MainQueue::runUntil([&] { return done; }, std::chrono::seconds(5));
    const double total = seconds(start);
    std::printf(
        "photos %zu  scan %.3f s  first batch %.3f s  total %.2f s  %.0f photos/s  "
        "batches %zu  RSS %.1f MiB\n",
        list.numberOfFiles(), scan, firstBatch, total,
        static_cast<double>(list.numberOfFiles()) / total, batches, rss() / 1048576.0);
    return 0;
}

int records(long count, const char* photo) {
    auto props = LVFileInfo::readImageProperties(photo);
    if (!props) return 1;
    std::size_t strings = 0;  // bytes of the metadata strings a record holds
    {
        LVFileInfo probe(0);
        probe.reloadAllProperties(*props);
        const auto v = probe.values();
        for (const auto* s :
             {&v->colorModel, &v->profileName, &v->cameraLensModel, &v->cameraMaker,
              &v->cameraModel, &v->cameraFirmware, &v->editingSoftware, &v->copyright, &v->owner})
            if (*s && (*s)->size() > 15) strings += (*s)->size() + 1;
        if (v->keywords)
            for (const auto& k : *v->keywords) strings += k.size() > 15 ? k.size() + 1 : 0;
    }
    const long before = rss();
    LVFileArray files;
    files.reserve(static_cast<std::size_t>(count));
    char path[256];
    for (long i = 0; i < count; ++i) {
        std::snprintf(path, sizeof path, "/home/user/Pictures/2024/DCIM/100CANON/IMG_%06ld.JPG", i);
        auto f = LVFileContainer::newFileWithPath(path);
        f->fileInfo().reloadAllProperties(*props);
        f->updateCaptureDate();
        files.push_back(std::move(f));
    }
    const long after = rss();
    const double perRecord = static_cast<double>(after - before) / static_cast<double>(count);
    std::printf(
        "records %ld  RSS +%.1f MiB  %.0f bytes per record (of which metadata strings "
        "on the heap %zu, path %zu)\n",
        count, (after - before) / 1048576.0, perRecord, strings, std::strlen(path) + 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "import") == 0) return importFolder(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "records") == 0)
        return records(std::atol(argv[2]), argv[3]);
    std::fprintf(stderr, "usage: bench_library import FOLDER | records COUNT PHOTO\n");
    return 2;
}
