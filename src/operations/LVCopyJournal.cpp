// The copy journal: recording copies, reading the records back, and undoing the last copy.
#include "operations/LVCopyJournal.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/foundation/FileUtilities.hpp"
#include "platform/value/PropertyList.hpp"
#include "util/Checksum.hpp"
#include "util/LVPathManager.hpp"
#include "util/Localization.hpp"

namespace fs = std::filesystem;

namespace {

// The set-aside suffix also ends in ".plist", so recordFiles() must skip names containing
// ".corrupt" separately. replace_extension() swaps only the last extension, so "x.plist" becomes
// "x.corrupt.plist".
constexpr std::string_view kExtension = ".plist";
constexpr std::string_view kCorruptSuffix = ".corrupt.plist";

// "20261213T120501.123456Z-<pid>-<n>": sorts by time, unique among programs running at once.
std::string newIdentifier() {
    // Shared by every thread of the process. It tells apart identifiers made in the same
    // microsecond by one program; the pid tells apart programs. The prefix increment makes the
    // first value 1.
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::system_clock::now();
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    // The whole seconds go to gmtime_r and the remainder becomes the fraction. For example,
    // 1700000000123456 µs gives 1700000000 s and ".123456".
    const std::time_t seconds = std::time_t(micros / 1000000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1. The zero-padded
    // fixed-width fields make text order equal time order, which the newest-first sort in
    // recordFiles() relies on.
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%06lldZ-%d-%u", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<long long>(micros % 1000000), int(::getpid()), ++counter);
    return text;
}

// Adds the system's text for `err` to the reason shown for a path that undo had to keep.
std::string reasonForErrno(int err) {
    return lv::formatText(lv::localized("could not be removed (%@), kept"), {std::strerror(err)});
}

}  // namespace

// A function-local static, built once on first use; every later call returns the same journal on
// the same folder.
LVCopyJournal& LVCopyJournal::sharedJournal() {
    static LVCopyJournal journal(LVPathManager::defaultManager().applicationSupportFolder() /
                                 kFolderName);
    return journal;
}

LVCopyJournal::LVCopyJournal(fs::path folder) : folder_(std::move(folder)) {}

fs::path LVCopyJournal::pathFor(const std::string& identifier) const {
    return folder_ / (identifier + std::string(kExtension));
}

// The identifier is written back into the caller's operation, so calling record() again with it
// writes over the same file instead of adding a record.
bool LVCopyJournal::record(LVCopyJournalOperation& operation, LVError* error) {
    const bool isNew = operation.identifier.empty();
    if (isNew) operation.identifier = newIdentifier();
    std::error_code ec;
    // A failure here is ignored; if the folder is still missing, writeFile fails and fills
    // `error`.
    fs::create_directories(folder_, ec);
    if (!lvp::PropertyList::writeFile(lvp::Value(operation.dictionaryRepresentation()),
                                      pathFor(operation.identifier), lvp::PropertyListFormat::Xml,
                                      error))
        return false;
    // Pruning runs only for new records, after the write, so the new record counts among the kept
    // ones and rewriting an existing record removes nothing.
    if (isNew) prune();
    return true;
}

bool LVCopyJournal::addCreatedFolders(const std::string& identifier,
                                      const std::vector<fs::path>& folders, LVError* error) {
    std::vector<std::string> warnings;
    // load() may set a damaged record aside; its warning then becomes the error text in place of
    // "missing".
    std::optional<LVCopyJournalOperation> op = load(pathFor(identifier), &warnings);
    if (!op) {
        const std::string missing =
            lv::formatText(lv::localized("The copy journal record “%@” is missing."), {identifier});
        return LVError::fill(error, lvp::kFileErrorDomain, ENOENT,
                             warnings.empty() ? missing : warnings.front());
    }
    // Folders already listed are skipped, so repeated calls keep one entry per folder in
    // first-added order.
    for (const fs::path& f : folders)
        if (std::find(op->createdFolders.begin(), op->createdFolders.end(), f) ==
            op->createdFolders.end())
            op->createdFolders.push_back(f);
    // The loaded record keeps its identifier, so this rewrites the same file and does not prune.
    return record(*op, error);
}

std::vector<fs::path> LVCopyJournal::recordFiles() const {
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing or unreadable folder sets `ec` and ends the loop, giving an empty or partial list
    // rather than an error.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // "x.corrupt.plist" and its "x.corrupt 2.plist" are set aside, not records.
        if (name.front() == '.' || !name.ends_with(kExtension) ||
            name.find(".corrupt") != std::string::npos)
            continue;
        files.push_back(it->path());
    }
    // Descending name order is newest first, because names begin with the UTC time.
    std::sort(files.begin(), files.end(), std::greater<>());
    return files;
}

void LVCopyJournal::prune() {
    std::vector<fs::path> files = recordFiles();
    // Index kKeptOperations onward are the oldest. With 203 records, indices 200 to 202 are
    // unlinked. Set-aside files are not listed, so they are never pruned here.
    for (std::size_t i = kKeptOperations; i < files.size(); ++i) ::unlink(files[i].c_str());
}

std::optional<LVCopyJournalOperation> LVCopyJournal::load(const fs::path& file,
                                                          std::vector<std::string>* warnings) {
    // With no warnings vector, problems are dropped silently.
    auto warn = [&](std::string text) {
        if (warnings) warnings->push_back(std::move(text));
    };
    LVError error;
    std::optional<lvp::Value> plist = lvp::PropertyList::readFile(file, &error);
    std::string problem;
    if (!plist) {
        // An I/O failure never sets the file aside. A file that no longer exists (for example,
        // pruned by another program) returns null without a warning. symlink_status makes a
        // dangling link count as present.
        if (error.code == std::int64_t(lvp::PropertyListError::Io)) {
            std::error_code ec;
            if (fs::exists(fs::symlink_status(file, ec)))
                warn(lv::formatText(lv::localized("The copy journal record “%@” could not be read; "
                                                  "it was left alone."),
                                    {file.string()}));
            return std::nullopt;
        }
        // Any other read failure is treated as damage; its description becomes the reason in the
        // set-aside warning.
        problem = error.description;
    }
    std::optional<LVCopyJournalOperation> op;
    if (plist) {
        // A top-level value other than a dictionary is damage too.
        if (const lvp::Dictionary* d = plist->dictionary())
            op = LVCopyJournalOperation::fromDictionary(*d, &problem);
        else
            problem = lv::localized("not a dictionary");
    }
    if (op) {
        // The identifier is not stored inside the record; it comes from the file name. This is
        // what lets record() write back to the same path.
        op->identifier = file.stem().string();
        return op;
    }
    // Kept for whoever wants to look at it; undo never acts on a record it cannot trust.
    fs::path aside = file;
    // "<stem>.plist" becomes "<stem>.corrupt.plist"; uniqueFilePath keeps an earlier set-aside
    // file from being overwritten. A failed rename is ignored, but the warning is still given.
    aside.replace_extension(kCorruptSuffix);
    aside = lvp::uniqueFilePath(aside);
    std::error_code ec;
    fs::rename(file, aside, ec);
    warn(lv::formatText(
        lv::localized("The copy journal record “%@” was damaged (%@); it was set aside as “%@”."),
        {file.filename().string(), problem, aside.filename().string()}));
    return std::nullopt;
}

std::vector<LVCopyJournalOperation> LVCopyJournal::operations(std::size_t limit,
                                                              std::vector<std::string>* warnings) {
    std::vector<LVCopyJournalOperation> out;
    for (const fs::path& file : recordFiles()) {
        // A limit of 0 means no cap. Records that fail to load don't count toward the limit.
        if (limit && out.size() >= limit) break;
        if (auto op = load(file, warnings)) out.push_back(std::move(*op));
    }
    return out;
}

std::optional<LVCopyJournalOperation> LVCopyJournal::lastOperation(
    std::vector<std::string>* warnings) {
    // Because the list is newest first, the first record not yet undone is the last copy. Damaged
    // records met along the way are set aside and reported.
    for (const fs::path& file : recordFiles())
        if (auto op = load(file, warnings); op && !op->isUndone()) return op;
    return std::nullopt;
}

bool LVCopyJournal::undoLast(LVUndoReport& report) {
    std::optional<LVCopyJournalOperation> op = lastOperation(&report.warnings);
    // Leaves report.operation empty, which is how a caller tells "nothing to undo" from a failed
    // undo.
    if (!op) return false;
    return undo(*op, report);
}

bool LVCopyJournal::undo(const LVCopyJournalOperation& operation, LVUndoReport& report) {
    // Set first, so the report names the copy even when marking it undone fails.
    report.operation = operation;
    auto keep = [&](const fs::path& p, std::string reason) {
        report.kept.push_back({p, std::move(reason)});
    };
    for (const LVCopyJournalEntry& e : operation.files) {
        const fs::path& p = e.destination;
        // A replaced destination is kept before anything is read: removing it would lose the file
        // that existed before.
        if (e.replaced) {
            keep(p, lv::localized("existed before the copy, which replaced it; kept"));
            continue;
        }
        struct stat st {};
        // lstat does not follow a symlink now at the destination, so the S_ISREG test below keeps
        // it as changed.
        if (::lstat(p.c_str(), &st) != 0) {
            // ENOTDIR means a parent folder of the destination is no longer a folder, so the file
            // can't be there either.
            if (errno == ENOENT || errno == ENOTDIR)
                report.missing.push_back({p, lv::localized("no longer there")});
            else
                keep(p, reasonForErrno(errno));
            continue;
        }
        // The size is checked first because it is cheap; the checksum below reads the whole file.
        if (!S_ISREG(st.st_mode) || std::uint64_t(st.st_size) != e.size) {
            keep(p, lv::localized("changed since the copy, kept"));
            continue;
        }
        // With no checksum from copy time, there is no way to tell whether the file changed, so it
        // is kept.
        if (!e.checksum) {
            keep(p, lv::localized("could not be checked when copied, kept"));
            continue;
        }
        LVError error;
        std::optional<lv::FileChecksum> now = lv::fileChecksum(p, &error);
        if (!now) {
            keep(p, lv::formatText(
                        lv::localized("could not be checked (%@), kept"),
                        {error.failureReason.empty() ? error.description : error.failureReason}));
            continue;
        }
        if (now->size != e.size || now->checksum != *e.checksum) {
            keep(p, lv::localized("changed since the copy, kept"));
            continue;
        }
        // ENOENT here means the file vanished between the check and the unlink; it counts as
        // missing, not as kept.
        if (::unlink(p.c_str()) != 0) {
            if (errno == ENOENT)
                report.missing.push_back({p, lv::localized("no longer there")});
            else
                keep(p, reasonForErrno(errno));
            continue;
        }
        report.removedFiles.push_back(p);
    }
    // Innermost first, whatever order the folders were recorded in (a mirrored tree's folders
    // come before the output folder made for it): rmdir removes a folder only when it is empty.
    std::vector<fs::path> folders(operation.createdFolders.rbegin(),
                                  operation.createdFolders.rend());
    // Depth is the number of path components. For example, "/a/b" has three: "/", "a" and "b".
    auto depth = [](const fs::path& p) { return std::distance(p.begin(), p.end()); };
    // Recorded as ["/out", "/out/x", "/out/x/y"], the reversed list sorted deepest first gives
    // "/out/x/y", "/out/x", "/out". Each rmdir then finds its children already gone.
    std::stable_sort(folders.begin(), folders.end(),
                     [&](const fs::path& a, const fs::path& b) { return depth(a) > depth(b); });
    for (const fs::path& folder : folders) {
        if (::rmdir(folder.c_str()) == 0) {
            report.removedFolders.push_back(folder);
        } else if (errno == ENOENT) {
            report.missing.push_back({folder, lv::localized("no longer there")});
        } else if (errno == ENOTEMPTY || errno == EEXIST) {
            keep(folder, lv::localized("not empty, kept"));
        } else {
            keep(folder, reasonForErrno(errno));
        }
    }
    // Marked undone even when some things were kept, so the next undo moves on to the copy before.
    LVCopyJournalOperation undone = operation;
    undone.undoneDate = lvp::Date::now();
    LVError error;
    // An operation without an identifier is not refused by record() itself; record() would store
    // it as a new record. It is refused here instead.
    if (undone.identifier.empty() || !record(undone, &error)) {
        report.warnings.push_back(lv::formatText(
            lv::localized("The copy could not be marked as undone in the journal: %@"),
            {error.description}));
        return false;
    }
    report.operation = undone;
    // Missing files count as undone; only kept paths make the result false.
    return report.kept.empty();
}
