// Photo library timings: import a folder as the app does (time to the first batch, photos per
// second, records from the library cache and files read) and the memory of many loaded records
// (RSS per record).
//
// Usage: bench_library import FOLDER [CACHE-FILE]   (with CACHE-FILE: through that library cache)
//        bench_library records COUNT PHOTO
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "library/LVFileContainer.hpp"
#include "library/LVImportSession.hpp"
#include "library/LVMetadataCache.hpp"
#include "library/LVResourceManager.hpp"
#include "library/LVUTType.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock seconds since `from`, on the steady clock so that changes to the system time do not
// move the figures.
double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Resident set size in bytes.
long rss() {
    // The second field of statm is the resident page count; multiplying by the page size gives
    // bytes. If the stream yields nothing, both counts stay 0 and the result is 0.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Imports the folder through a session that fills `list`, pumps the main queue until onFinish
// fires, then prints the timings and the summary's counts. A null cachePath runs without a
// metadata cache.
int importFolder(const char* folder, const char* cachePath) {
    lvp::UserDefaults defaults("/nonexistent/settings.plist");
    LVResourceManager::applyUndesirableFileTypes(defaults);
    // This baseline is taken before the container and session exist, so the printed RSS growth
    // includes the loaded records and the session's own state.
    const long before = rss();
    LVFileContainer list;
    LVImportSession session(list, "bench.loading");
    if (cachePath) {
        std::vector<std::string> notices;
        // Any notices the cache produces on opening go to stderr, so they do not mix with the
        // result line on stdout.
        session.setMetadataCache(LVMetadataCache::open(cachePath, &notices));
        for (const auto& n : notices) std::fprintf(stderr, "%s\n", n.c_str());
    }
    // The provider lambda captures `screen` by reference, so `screen` must stay alive for as long
    // as the session may call the provider. It does, because both live to the end of this
    // function.
    const LVImportScreen screen(0, 0, 1, LVUTType::allowedTypeIdentifiers());
    session.setScreenProvider([&] { return screen; });
    // The value -1 means no batch yet. The first onBatch sets it, so if no batch arrives the
    // printed first-batch time stays -1.
    double firstBatch = -1;
    std::size_t batches = 0;
    bool done = false;
    const Clock::time_point start = Clock::now();
    session.onBatch = [&](const LVImportBatch&) {
        if (firstBatch < 0) firstBatch = seconds(start);
        ++batches;
    };
    session.onFinish = [&](const LVImportSummary&) { done = true; };
    // std::clock counts the CPU time of the whole process, so work on other threads adds to `cpu`
    // as well as to the wall time.
    const std::clock_t cpuStart = std::clock();
    session.importPaths({folder});
    while (!done) lvp::MainQueue::runUntil([&] { return done; }, std::chrono::seconds(5));
    const double total = seconds(start);
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const LVImportSummary& s = session.summary();
    // When no photos loaded, n is 0 and the bytes-per-photo figure prints 0 instead of dividing by
    // zero.
    const std::size_t n = list.numberOfFiles();
    std::printf(
        "photos %zu  first batch %.3f s  total %.2f s  CPU %.2f s  %.0f photos/s  batches %zu  "
        "from the cache %zu  files read %zu  RSS +%.1f MiB (%.0f bytes a photo)\n",
        n, firstBatch, total, cpu, static_cast<double>(n) / total, batches, s.cacheHits,
        s.filesRead, (rss() - before) / 1048576.0,
        n ? static_cast<double>(rss() - before) / static_cast<double>(n) : 0.0);
    return 0;
}

// Loads one photo's properties, then builds `count` file records from them. Prints the RSS growth
// per record next to the heap bytes its strings and path take. Returns 1 if the photo's properties
// cannot be read.
int records(long count, const char* photo) {
    auto props = LVFileInfo::readImageProperties(photo);
    if (!props) return 1;
    // Only strings longer than 15 bytes count, each as its size plus one terminating byte, on the
    // assumption that shorter ones fit inside the string object. For example, a 20-byte camera
    // model adds 21.
    std::size_t strings = 0;  // bytes of the metadata strings a record holds
    {
        // The probe lives in its own block, so its allocations are released before the baseline
        // below is taken.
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
    // Reserving up front makes the array's storage a single allocation inside the measured growth.
    files.reserve(static_cast<std::size_t>(count));
    char path[256];
    for (long i = 0; i < count; ++i) {
        // The index is padded to six digits, so each path has the same length. For example, i = 42
        // gives IMG_000042.JPG. The last path written is the one measured for the printed path
        // size.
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

// The `import` mode takes 3 or 4 arguments and `records` takes exactly 4. Anything else prints the
// usage and exits with 2.
int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "import") == 0)
        return importFolder(argv[2], argc == 4 ? argv[3] : nullptr);
    if (argc == 4 && std::strcmp(argv[1], "records") == 0)
        return records(std::atol(argv[2]), argv[3]);
    std::fprintf(stderr, "usage: bench_library import FOLDER [CACHE-FILE] | records COUNT PHOTO\n");
    return 2;
}
