// `lumivorant thumbnails FILE-OR-FOLDER… [--size …]`: fills the shared freedesktop thumbnail
// cache through the decoding service, one service per job, with a progress bar; `--stats` prints
// the figures the thumbnail benchmark reads.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/CommandLine.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
#include "library/LVImageService.hpp"
#include "library/LVImportOperation.hpp"
#include "library/LVResourceManager.hpp"
#include "library/LVThumbnailCache.hpp"
#include "library/LVUTType.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"

namespace lv::cli {

namespace {

using Clock = std::chrono::steady_clock;

// "normal (128 px), large (256 px), …": the sizes --size takes, from the cache's own table.
std::string sizeList() {
    // Builds the list from the cache's flavour table in its order: with three flavours the
    // separators come out as "A, B or C", with two as "A or B", and a single flavour stands alone.
    std::string out;
    const auto flavors = LVThumbnailCache::allFlavors();
    for (std::size_t i = 0; i < flavors.size(); ++i) {
        // Entry i gets a separator before it: " or " only before the last entry (i + 1 == size),
        // ", " before any other.
        if (i) out += i + 1 == flavors.size() ? " or " : ", ";
        out += LVThumbnailCache::folderName(flavors[i]);
        out += " (" + std::to_string(LVThumbnailCache::pixelSize(flavors[i])) + " px)";
    }
    return out;
}

void printHelp() {
    std::printf(
        "Usage: lumivorant thumbnails [--size SIZE] [--jobs N] [--stats] FILE-OR-FOLDER…\n"
        "Makes the thumbnails of the photos in the shared thumbnail cache\n"
        "($XDG_CACHE_HOME/thumbnails), where file managers and other viewers find them too.\n"
        "Photos whose thumbnail of that size is already there and up to date are skipped\n"
        "quickly; one made from a bigger thumbnail of the cache when there is one.\n"
        "  --size   %s;\n"
        "           default large\n"
        "  --jobs   decoding services at once (default: one per processor)\n"
        "  --stats  print the time to the first thumbnail, the throughput and the services'\n"
        "           peak memory\n",
        sizeList().c_str());
}

// Peak resident memory of a process in kB (0 when it is gone).
long peakMemoryKB(int pid) {
    // Reads the status file of that process; when the process is gone the stream fails, so the
    // loop never runs and 0 comes back.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The image files below the inputs, found as the app's import finds them. Files that look like
// pictures but are of no format we decode, and photos of switched-off types, are named here and
// counted in `unreadable`; the decoding service names the others it cannot read.
std::vector<std::filesystem::path> findPhotos(const std::vector<std::filesystem::path>& inputs,
                                              int& status, std::size_t& unreadable) {
    // The file types the app would import: the user's type switches apply.
    LVResourceManager::applyUndesirableFileTypes(lvp::UserDefaults::standard());
    // The import runs on a one-thread queue of its own while this thread spins the main queue
    // below until the finish notification sets the flag.
    LVFileContainer container;
    lvp::OperationQueue queue("lumivorant.thumbnails.import", 1);
    auto import = std::make_shared<LVImportOperation>(container);
    import->setImportPaths(inputs);
    import->setImportTypes(LVUTType::allowedTypeIdentifiers());
    bool finished = false;
    // The observer only listens to this import object and only sets the flag; `finished` lives on
    // this stack frame, which outlives the wait that reads it.
    auto done = lvp::NotificationCenter::defaultCenter().addObserver(
        std::string(kLVImportOperationDidFinishNotification), import.get(),
        [&](const lvp::Notification&) { finished = true; });
    queue.addOperation(import);
    while (!finished) lvp::MainQueue::runUntil([&] { return finished; }, std::chrono::seconds(1));
    for (const LVImportIssue& issue : import->issues()) {
        // Hidden items are dropped without a message.
        if (issue.kind == LVImportIssue::Kind::HiddenItem) continue;
        // A missing input makes the exit status 1 and then still falls through to the "does not
        // exist" message below; other issue kinds only print "skipped".
        if (issue.kind == LVImportIssue::Kind::NotFound) status = 1;
        if (issue.kind == LVImportIssue::Kind::TypeSwitchedOff) {
            std::fprintf(stderr,
                         "lumivorant thumbnails: %s: %s, a type switched off in the settings, "
                         "skipped\n",
                         issue.path.c_str(), issue.reason.c_str());
            continue;
        }
        std::fprintf(stderr, "lumivorant thumbnails: %s: %s\n", issue.path.c_str(),
                     issue.kind == LVImportIssue::Kind::NotFound ? "does not exist" : "skipped");
    }
    std::vector<std::filesystem::path> photos;
    for (const auto& file : import->createdFiles()) {
        const std::filesystem::path path = file->filePath();
        // Named as a type we decode: the service judges it. Otherwise it was taken for its format.
        if (lvp::typeForExtension(path.extension().string()).empty()) {
            file->reloadFileInfo();
            if (!file->fileType()) {
                file->reloadMetadata();  // not read: only says why
                std::fprintf(stderr, "lumivorant thumbnails: %s: cannot be read: %s\n",
                             path.c_str(), file->readProblem().value_or("").c_str());
                // These files never reach a service but still make the exit status 1 at the end.
                ++unreadable;
                continue;
            }
        }
        photos.push_back(path);
    }
    // Largest files first: the services then end on small photos, together, instead of one of
    // them working alone through a big one while the others wait.
    std::vector<std::pair<std::uintmax_t, std::filesystem::path>> sized;
    for (auto& path : photos) {
        std::error_code ec;
        // A size that cannot be read counts as 0, so such a file sorts last instead of stopping
        // the run.
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        sized.emplace_back(ec ? 0 : size, std::move(path));
    }
    // Descending by size; stable_sort keeps the import order among equal sizes, so sizes 5, 20, 0,
    // 5 (MB) come out 20, 5, 5, 0 with the two 5 MB files in their found order.
    std::stable_sort(sized.begin(), sized.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    photos.clear();
    // The paths are moved back, so `sized` is left with moved-from paths that are not read again.
    for (auto& entry : sized) photos.push_back(std::move(entry.second));
    return photos;
}

}  // namespace

int runThumbnails(CommandArgs args) {
    LVThumbnailFlavor flavor = LVThumbnailFlavor::Large;
    // hardware_concurrency returns 0 when the count is unknown; the max keeps at least one job.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    bool stats = false;
    std::vector<std::filesystem::path> inputs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string a = args[i];
        // An option given as the last argument fails this test and falls to the "--" branch below,
        // so a trailing "--size" is reported as an unknown option.
        if (a == "--size" && i + 1 < args.size()) {
            const std::optional<LVThumbnailFlavor> f = LVThumbnailCache::flavorNamed(args[++i]);
            if (!f)
                return reportUsageError("thumbnails", "unknown size “" + std::string(args[i]) +
                                                          "”; sizes: " + sizeList());
            flavor = *f;
        } else if (a == "--jobs" && i + 1 < args.size()) {
            // atoi gives 0 for text that is not a number, so "--jobs x" is rejected by the range
            // check just like "--jobs 0".
            const int n = std::atoi(args[++i]);
            if (n < 1 || n > 256) return reportUsageError("thumbnails", "--jobs takes 1 to 256");
            jobs = static_cast<unsigned>(n);
        } else if (a == "--stats") {
            stats = true;
        } else if (a == "--help" || a == "-h") {
            printHelp();
            return 0;
        } else if (a.rfind("--", 0) == 0) {
            return reportUsageError("thumbnails", "unknown option “" + a + "”");
        } else {
            inputs.emplace_back(a);
        }
    }
    if (inputs.empty()) return reportUsageError("thumbnails", "no files or folders given");
    // A missing setting counts as on (boolOr(true)); when it is off the run still goes on and only
    // this warning is printed.
    if (!lvp::UserDefaults::standard().value(kLVWriteSharedThumbnailsKey).boolOr(true))
        std::fprintf(stderr,
                     "lumivorant thumbnails: the setting %s is off: thumbnails are made but not "
                     "stored\n",
                     std::string(kLVWriteSharedThumbnailsKey).c_str());

    // The start time is taken before the services launch, so find-seconds in --stats covers the
    // import and the launches running alongside it.
    const Clock::time_point start = Clock::now();
    int status = 0;
    // One service per job, started while the photos are found; each asks for the next photo
    // when its reply arrives.
    std::vector<std::unique_ptr<LVImageService>> services;
    // Launching every service before the search lets their start-up overlap with the folder scan
    // in findPhotos.
    for (unsigned j = 0; j < jobs; ++j) {
        services.push_back(std::make_unique<LVImageService>());
        services.back()->startImageService();
    }
    std::size_t unreadable = 0;
    const std::vector<std::filesystem::path> photos = findPhotos(inputs, status, unreadable);
    const Clock::time_point found = Clock::now();
    // No more services than photos, but at least one: 8 jobs and 3 photos give 3, no photos give
    // 1; the resize below then destroys the surplus services that were already started.
    jobs = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(photos.size())));
    services.resize(jobs);
    // The progress bar and the line clearing are written only to a terminal, so redirected stderr
    // gets plain error lines.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::size_t next = 0, done = 0, failed = 0;
    std::optional<Clock::duration> firstThumbnail;
    std::vector<long> peakKB(jobs, 0);
    // std::function lets the lambda call itself through the captured reference; each call hands
    // the job's service the next unclaimed photo, and its reply handler calls feed again, so a
    // service is given its next photo only once its previous reply has arrived.
    std::function<void(unsigned)> feed = [&](unsigned job) {
        // Once every photo is claimed that job's chain stops; the wait loop below ends when the
        // last reply has been counted.
        if (next >= photos.size()) return;
        const std::filesystem::path photo = photos[next++];
        services[job]->requestThumbnail(
            {photo}, LVThumbnailCache::pixelSize(flavor),
            [&, job, photo](const LVImageServiceReply& reply) {
                ++done;
                // Only the first reply that carries an image sets this, measured from the end of
                // the search, not from the start.
                if (!firstThumbnail && reply.image) firstThumbnail = Clock::now() - found;
                if (reply.error) {
                    ++failed;
                    // A carriage return and an erase-line sequence wipe the progress bar so the
                    // error line does not run into it.
                    if (terminal) std::fprintf(stderr, "\r\033[K");
                    std::fprintf(stderr, "lumivorant thumbnails: %s: %s\n", photo.c_str(),
                                 describe(*reply.error).c_str());
                }
                // A pid of 0 is skipped; sampling VmHWM after each reply and keeping the largest
                // gives the highest mark seen, even if the service process is replaced between
                // samples.
                if (const int pid = services[job]->serviceProcessID())
                    peakKB[job] = std::max(peakKB[job], peakMemoryKB(pid));
                if (terminal) drawProgress(done, photos.size(), photo.filename().string());
                feed(job);
            });
    };
    for (unsigned j = 0; j < jobs; ++j) feed(j);
    // Runs main-queue work in one-second slices until a reply has been counted for every photo.
    while (done < photos.size())
        lvp::MainQueue::runUntil([&] { return done >= photos.size(); }, std::chrono::seconds(1));
    if (terminal) std::fprintf(stderr, "\r\033[K");
    const Clock::time_point end = Clock::now();

    // The timed span starts at `found`, so the search is left out of the throughput.
    const double seconds = std::chrono::duration<double>(end - found).count();
    // done − failed counts the thumbnails made: 10 replies with 2 errors print "8 thumbnails
    // (FOLDER) in … s, 2 failed".
    std::printf("%zu thumbnail%s (%s) in %.2f s", done - failed, done - failed == 1 ? "" : "s",
                std::string(LVThumbnailCache::folderName(flavor)).c_str(), seconds);
    if (failed) std::printf(", %zu failed", failed);
    std::printf("\n");
    if (stats) {
        // The peak is the largest of the per-service peaks, not their sum, while launches are
        // summed over the services.
        long peak = 0;
        std::uint64_t launches = 0;
        for (unsigned j = 0; j < jobs; ++j) {
            peak = std::max(peak, peakKB[j]);
            launches += services[j]->serviceLaunchCount();
        }
        // first-thumbnail-ms is 0 when no reply carried an image, and the rate is 0 when no time
        // was measured, so every figure prints as a number.
        std::printf(
            "photos %zu\njobs %u\nfind-seconds %.3f\nfirst-thumbnail-ms %.1f\n"
            "thumbnails-per-second %.1f\nservice-peak-rss-kb %ld\nservice-launches %llu\n",
            photos.size(), jobs, std::chrono::duration<double>(found - start).count(),
            firstThumbnail ? std::chrono::duration<double, std::milli>(*firstThumbnail).count()
                           : 0.0,
            seconds > 0 ? static_cast<double>(done - failed) / seconds : 0.0, peak,
            static_cast<unsigned long long>(launches));
    }
    if (failed + unreadable)
        std::fprintf(stderr, "lumivorant thumbnails: %zu file%s could not be read\n",
                     failed + unreadable, failed + unreadable == 1 ? "" : "s");
    // Any failed or unreadable file makes the exit status 1; otherwise status is 1 only when an
    // input did not exist.
    return failed + unreadable ? 1 : status;
}

}  // namespace lv::cli
