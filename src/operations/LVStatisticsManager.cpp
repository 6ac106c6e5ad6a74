// The usage record: loading, sessions, counters, the invitation score and atomic writes.
#include "operations/LVStatisticsManager.hpp"

#include <cerrno>
#include <mutex>
#include <system_error>

#include "platform/foundation/FileUtilities.hpp"
#include "platform/value/PropertyList.hpp"
#include "util/LVPathManager.hpp"
#include "util/Localization.hpp"

namespace fs = std::filesystem;

// The manager is built on the first call as a function-local static, so the record is loaded then,
// from the application support folder.
LVStatisticsManager& LVStatisticsManager::sharedInstance() {
    static LVStatisticsManager manager(LVPathManager::defaultManager().applicationSupportFolder() /
                                       kFileName);
    return manager;
}

LVStatisticsManager::LVStatisticsManager(fs::path file) : file_(std::move(file)) {
    load();
}

void LVStatisticsManager::load() {
    LVError readError;
    // The limit passed is 64 << 20 bytes (64 MiB). A missing file (ENOENT) means there is no
    // record yet: it starts empty and stays writable. Any other read error marks it unwritable, so
    // synchronize() never replaces a file it could not see.
    auto bytes = lvp::readFileContents(file_, &readError, 64ull << 20);
    if (!bytes) {
        if (readError.code == ENOENT) return;
        writable_ = false;
        warning_ = lv::formatText(lv::localized("The usage record “%@” could not be read."),
                                  {file_.string()});
        return;
    }
    std::optional<lvp::Value> plist = lvp::PropertyList::parse(*bytes);
    if (!plist || !plist->isDictionary()) {
        // Kept for whoever wants to look at it; the record starts afresh.
        fs::path aside = lvp::uniqueFilePath(file_.parent_path() / "Statistics.corrupt.plist");
        // The rename's error is not checked, and writable_ stays true, so the next synchronize()
        // writes a fresh record at file_.
        std::error_code ec;
        fs::rename(file_, aside, ec);
        warning_ =
            lv::formatText(lv::localized("The usage record was damaged; it was set aside as “%@”."),
                           {aside.filename().string()});
        return;
    }
    // The whole dictionary is kept so that keys this class does not manage survive the next write.
    container_ = *plist->dictionary();
    // Totals are rebuilt from the stored sessions. Each session's counts add to the totals. One
    // with both dates counts as correct and adds its duration; one missing either date counts as
    // failed. Entries that are not dictionaries are skipped, and so they are absent from the next
    // write.
    if (const lvp::Value* sessions = container_.find("Sessions"); sessions && sessions->isArray()) {
        for (const lvp::Value& entry : *sessions->array()) {
            const lvp::Dictionary* d = entry.dictionary();
            if (!d) continue;
            LVStatisticsSession s = LVStatisticsSession::fromDictionary(*d);
            totalRenamedSize_ += s.renamedSize;
            totalRenamedCount_ += s.renamedCount;
            totalConvertedSize_ += s.convertedSize;
            totalConvertedCount_ += s.convertedCount;
            if (s.isComplete()) {
                ++correctSessions_;
                totalTimeUsage_ += s.sessionEndDate->secondsSinceReference -
                                   s.sessionStartDate->secondsSinceReference;
            } else {
                ++failedSessions_;
            }
            previous_.push_back(std::move(s));
        }
    }
    // A flag is true only when its key holds a boolean true; a missing key or another type reads
    // as false.
    auto flag = [&](std::string_view key) {
        const lvp::Value* v = container_.find(key);
        return v && v->isBool() && v->boolOr(false);
    };
    appRateClicked_ = flag("AppRateClicked");
    appRateIgnored_ = flag("AppRateIgnored");
}

// This replaces any current session without moving it into previous_. It is written at once with
// only a start date, so if no end date is ever written, the next load counts it as failed.
void LVStatisticsManager::startSession(std::string appVersion) {
    LVStatisticsSession s;
    s.sessionStartDate = lvp::Date::now();
    s.sessionAppVersion = std::move(appVersion);
    current_ = std::move(s);
    synchronize();
}

// This adds the session's duration to totalTimeUsage_, but correctSessions_ is not changed; the
// record is written with the end date.
void LVStatisticsManager::endSession() {
    if (!current_) return;
    current_->sessionEndDate = lvp::Date::now();
    totalTimeUsage_ += current_->sessionEndDate->secondsSinceReference -
                       current_->sessionStartDate->secondsSinceReference;
    synchronize();
}

// Null refs add no size but still count in n = files.size(). Example: three files of 2 bytes, 5
// bytes and unknown size give count 3 and size 7. The batch also replaces lastConverted*.
void LVStatisticsManager::noteItemsWereConverted(const LVFileArray& files) {
    std::uint64_t size = 0;
    for (const LVFileRef& f : files)
        if (f) size += f->browserItemFileSize().value_or(0);
    const std::uint64_t n = files.size();
    if (current_) {
        current_->convertedCount += n;
        current_->convertedSize += size;
    }
    lastConvertedCount_ = n;
    lastConvertedSize_ = size;
    totalConvertedCount_ += n;
    totalConvertedSize_ += size;
    synchronize();
}

// Shared files add to the counts only; lastConvertedSize_ keeps the previous batch's value.
void LVStatisticsManager::noteURLsWereShared(const std::vector<fs::path>& urls) {
    const std::uint64_t n = urls.size();
    if (current_) current_->convertedCount += n;
    lastConvertedCount_ = n;
    totalConvertedCount_ += n;
    synchronize();
}

// The record is written only when the value changes; the same holds for setAppRateIgnored.
void LVStatisticsManager::setAppRateClicked(bool value) {
    if (appRateClicked_ == value) return;
    appRateClicked_ = value;
    synchronize();
}

void LVStatisticsManager::setAppRateIgnored(bool value) {
    if (appRateIgnored_ == value) return;
    appRateIgnored_ = value;
    synchronize();
}

// Example: 10 clean sessions, 1 crashed, 500 converted photos of 2e9 bytes and nothing renamed.
// Then sessions = 10 + 1 − 1 = 10, and score = 0.5 + 0.25 + 10/24 ≈ 1.17 ≥ 1, so the invitation is
// due.
bool LVStatisticsManager::shouldAskToRateApp() const {
    if (appRateClicked_ || appRateIgnored_) return false;
    const double sessions =
        static_cast<double>(correctSessions_ + 1 - failedSessions_);  // may be negative
    const double score = double(totalRenamedSize_) / 8e9 + double(totalRenamedCount_) / 1000 +
                         double(totalConvertedCount_) / 1000 + double(totalConvertedSize_) / 8e9 +
                         sessions / 24;
    return score >= 1.0;
}

// The Sessions array is rebuilt from previous_ plus current_, and the three managed keys in
// container_ are overwritten; other keys pass through unchanged.
bool LVStatisticsManager::synchronize(LVError* error) {
    if (!writable_)
        return LVError::fill(
            error, lvp::kFileErrorDomain, EACCES,
            lv::formatText(lv::localized("The usage record “%@” could not be read, "
                                         "so it is not written either."),
                           {file_.string()}));
    lvp::Array sessions;
    for (const LVStatisticsSession& s : previous_)
        sessions.emplace_back(s.dictionaryRepresentation());
    if (current_) sessions.emplace_back(current_->dictionaryRepresentation());
    container_.set("Sessions", lvp::Value(std::move(sessions)));
    container_.set("AppRateClicked", lvp::Value(appRateClicked_));
    container_.set("AppRateIgnored", lvp::Value(appRateIgnored_));
    std::error_code ec;
    // The folder creation's error is not checked; only writeFile's result is returned.
    fs::create_directories(file_.parent_path(), ec);
    return lvp::PropertyList::writeFile(lvp::Value(container_), file_, lvp::PropertyListFormat::Xml,
                                        error);
}
