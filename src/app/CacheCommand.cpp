// `lumivorant cache --info | --clear`: what the library's metadata cache holds, or emptying it.
#include <cstdio>
#include <string>
#include <system_error>

#include "app/CommandLine.hpp"
#include "library/LVMetadataCache.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "util/Strings.hpp"

namespace lv::cli {

namespace {

// Printed on stdout for --help or -h, after which the command returns 0 without looking at the
// cache or the settings.
constexpr const char* kUsage =
    "Usage: lumivorant cache --info | --clear\n"
    "\n"
    "The library cache keeps what importing learned about each photo (its type, size, dates\n"
    "and metadata, never its pixels), so that the window and `lumivorant list` open a large\n"
    "library again without reading every file. A record is used while the file keeps its\n"
    "size, modification time, inode and change time, and read again otherwise. A damaged\n"
    "cache is set aside (library.sqlite.damaged) and made afresh, with a note.\n"
    "\n"
    "  --info    where the cache is, how many photos and folders it knows, its size\n"
    "  --clear   remove every record (the next import reads every file again)\n"
    "\n"
    "The setting UsesMetadataCache (Preferences) turns the cache off; `lumivorant list\n"
    "--no-cache` leaves it out for one run.\n";

// The notices are taken by value so the cache's own notices can be appended to the ones gathered
// while opening; with a null cache only the opening notices are printed, each on stderr with the
// command's prefix.
void printNotices(std::vector<std::string> notices, LVMetadataCache* cache) {
    if (cache)
        for (std::string& n : cache->takeNotices()) notices.push_back(std::move(n));
    for (const std::string& n : notices) std::fprintf(stderr, "lumivorant cache: %s\n", n.c_str());
}

}  // namespace

int runCache(CommandArgs args) {
    bool info = false, clear = false;
    // Every argument must be one of the three flags; any other word, including a path, ends the
    // command with the usage status 2.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string a = args[i];
        if (a == "--info") {
            info = true;
        } else if (a == "--clear") {
            clear = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            return reportUsageError("cache", "unknown argument “" + a + "”");
        }
    }
    // One comparison catches both mistakes: neither flag given (false == false) and both given
    // (true == true).
    if (info == clear) return reportUsageError("cache", "give either --info or --clear");

    lvp::UserDefaults& defaults = lvp::UserDefaults::standard();
    // The cache's defaults are registered before the setting is read, so a user who never set
    // UsesMetadataCache sees the value the cache registers.
    defaults.registerDefaults(LVMetadataCache::registeredDefaults());
    const bool enabled = defaults.boolValue(kLVUsesMetadataCacheKey);
    const std::filesystem::path path = LVMetadataCache::defaultPath();
    std::error_code ec;
    // A missing cache is not an error: nothing is opened or made, and --clear also ends with 0. An
    // error from exists() leaves it false, so that case is reported the same way.
    if (!std::filesystem::exists(path, ec)) {
        std::printf("There is no library cache yet (it will be made at %s).\n", path.c_str());
        if (info) std::printf("Setting UsesMetadataCache: %s\n", enabled ? "on" : "off");
        return 0;
    }
    std::vector<std::string> notices;
    auto cache = LVMetadataCache::open(path, &notices);
    // When opening fails, the reasons are only in the notices, so they are printed before the exit
    // status 1.
    if (!cache) {
        printNotices(notices, nullptr);
        return 1;
    }
    if (clear) {
        // The count is read before clearing so the message can say how many records were removed.
        const std::int64_t records = cache->info().records;
        const bool cleared = cache->clear();
        // Notices are printed before the result, so whatever the cache reported while clearing
        // comes first.
        printNotices(notices, cache.get());
        if (!cleared) {
            std::fprintf(stderr, "lumivorant cache: the cache %s could not be emptied.\n",
                         path.c_str());
            return 1;
        }
        std::printf("Removed %lld record%s from the library cache %s.\n",
                    static_cast<long long>(records), records == 1 ? "" : "s", path.c_str());
        return 0;
    }
    const LVMetadataCache::Info i = cache->info();
    printNotices(notices, cache.get());
    std::printf("Library cache: %s\n", path.c_str());
    std::printf("Schema version: %lld\n", static_cast<long long>(i.schemaVersion));
    std::printf("Records: %lld file%s in %lld folder%s\n", static_cast<long long>(i.records),
                i.records == 1 ? "" : "s", static_cast<long long>(i.folders),
                i.folders == 1 ? "" : "s");
    std::printf("Size on disk: %s\n", lv::stringFromFileSize(i.bytes, 1).c_str());
    std::printf("Setting UsesMetadataCache: %s\n", enabled ? "on" : "off");
    return 0;
}

}  // namespace lv::cli
