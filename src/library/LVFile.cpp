// LVFile: the photo record — file-system facts, capture-date cache, browser, group and filter
// values and the information panel's file rows.
#include "library/LVFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "library/LVResourceManager.hpp"
#include "library/LVUTType.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"
#include "platform/imageio/UnreadFormats.hpp"
#include "platform/imageio/XmpSidecar.hpp"
#include "util/Localization.hpp"
#include "util/PhotoFacts.hpp"
#include "util/Strings.hpp"

namespace {

// Bits of flags_. Each LV_FLAG setter sets or clears exactly one of them, so the five flags live
// independently in one byte.
enum Flag : std::uint8_t { kLocked = 1, kMarked = 2, kFlagged = 4, kRejected = 8, kHidden = 16 };

// Seconds plus nanoseconds as a fractional Unix time: tv_sec 10, tv_nsec 500000000 gives 10.5.
lvp::Date dateFromTimestamp(const struct statx_timestamp& t) {
    return lvp::Date::fromUnixSeconds(static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9);
}

// Lowers ASCII letters only; every other byte passes unchanged, so only ASCII spellings of the
// colour names match in labelFromTags.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The "user.xdg.tags" attribute of the file; nullopt when there is none or no xattr support.
std::optional<std::string> readTags(const std::string& path) {
    // A 1 KiB stack buffer reads most tag lists in a single call; ERANGE means the value is longer
    // and needs the sized path below.
    char buf[1024];
    const ssize_t n = ::getxattr(path.c_str(), "user.xdg.tags", buf, sizeof buf);
    if (n < 0) {
        // Any other failure (no attribute, no xattr support, no file) is reported as no tags, and
        // factsFromStatus then leaves the label absent.
        if (errno != ERANGE) return std::nullopt;
        // Longer than any sensible tag list: read it whole.
        const ssize_t size = ::getxattr(path.c_str(), "user.xdg.tags", nullptr, 0);
        // The size query; a zero, negative or over-1 MiB answer gives nullopt. If the attribute
        // grows between this call and the read, the read fails and also gives nullopt.
        if (size <= 0 || size > (1 << 20)) return std::nullopt;
        std::string s(static_cast<std::size_t>(size), '\0');
        const ssize_t m = ::getxattr(path.c_str(), "user.xdg.tags", s.data(), s.size());
        if (m < 0) return std::nullopt;
        // Trims to the bytes actually read, in case the attribute shrank between the two calls.
        s.resize(static_cast<std::size_t>(m));
        return s;
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

// Indexes the table with label - 1, which is in range only for labels 1..7; fileLabelString checks
// that range before calling.
std::string labelName(std::int64_t label) {
    static constexpr const char* kNames[] = {"\"Red\"",  "\"Orange\"", "\"Yellow\"", "\"Green\"",
                                             "\"Blue\"", "\"Purple\"", "\"Gray\""};
    return lv::localized(kNames[label - 1]);
}

// Built once on first use (static initialisation is thread-safe) and shared by every subtitle, so
// a later locale change is not picked up.
const std::string& subtitleDatePattern() {
    static const std::string p =
        lvp::localizedDatePattern(lvp::DateStyle::Medium, lvp::DateStyle::None);
    return p;
}

// One string per distinct type identifier, for the life of the program.
const std::string* internedType(std::string type) {
    static std::mutex mutex;
    static std::set<std::string> types;
    std::lock_guard lock(mutex);
    return &*types.insert(std::move(type)).first;
}

std::array<std::mutex, 64>& recordLocks() {
    static std::array<std::mutex, 64> locks;
    return locks;
}

}  // namespace

// info_ is built with the same identifier as the record.
LVFile::LVFile(Token, std::uint64_t fileID, std::string filePath)
    : fileID_(fileID), filePath_(std::move(filePath)), info_(fileID) {}

// Token is private, so only members can create one; outside code must come through here.
LVFileRef LVFile::fileWithID(std::uint64_t fileID, std::string filePath) {
    // One allocation for the record and its count.
    return std::make_shared<LVFile>(Token{}, fileID, std::move(filePath));
}

// std::mutex is not recursive and records share locks, so a method holding this lock must never
// call another locking member of any record. That is why fileLabel, photoDate and
// updateCaptureDate read or compute before they lock. The address is divided by the alignment to
// drop its always-zero low bits before the modulo. For example, with alignment 8, address 0x1000
// gives 512 % 64 = lock 0.
std::mutex& LVFile::mutex() const {
    const auto address = reinterpret_cast<std::uintptr_t>(this);
    return recordLocks()[(address / alignof(LVFile)) % recordLocks().size()];
}

// "/a/b.jpg" gives "b.jpg". A path without a slash is returned whole, and a trailing slash gives
// "".
std::string LVFile::fileName() const {
    const std::size_t slash = filePath_.rfind('/');
    return slash == std::string::npos ? filePath_ : filePath_.substr(slash + 1);
}

// "/a/b.jpg" gives "/a", "/b.jpg" gives "/", and "b.jpg" (no slash) gives "".
std::string LVFile::folderPath() const {
    const std::size_t slash = filePath_.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : filePath_.substr(0, slash);
}

// Counts runs of non-slash characters, plus one for a leading slash. "/a/b.jpg" gives 1 + 2 = 3,
// "a//b" gives 2, "/" gives 1 and "" gives 0.
std::size_t LVFile::displayFilePathDepth() const {
    std::size_t depth = filePath_.empty() || filePath_[0] != '/' ? 0 : 1;  // "/" is a component
    bool inName = false;
    for (char c : filePath_) {
        if (c != '/' && !inName) ++depth;
        inName = c != '/';
    }
    return depth;
}

// ---- Facts ----

std::optional<std::string> LVFile::fileType() const {
    std::lock_guard lock(mutex());
    return facts_.type ? std::optional(*facts_.type) : std::nullopt;
}
std::optional<std::uint64_t> LVFile::fileSize() const {
    std::lock_guard lock(mutex());
    // key.size reads 0 when kSize is clear, so the bit, not the value, tells whether a size is
    // known.
    return facts_.has & Facts::kSize ? std::optional(facts_.key.size) : std::nullopt;
}
void LVFile::setFileType(std::optional<std::string> type) {
    // Interning takes its own global mutex, so it is done before this record's lock is taken and
    // the two locks are never held together.
    const std::string* interned = type ? internedType(std::move(*type)) : nullptr;
    std::lock_guard lock(mutex());
    facts_.type = interned;
}
void LVFile::setFileSize(std::optional<std::uint64_t> size) {
    std::lock_guard lock(mutex());
    facts_.key.size = size.value_or(0);
    // Clearing sets key.size back to 0 and drops the kSize bit.
    facts_.has = size ? facts_.has | Facts::kSize : facts_.has & ~Facts::kSize;
}
std::optional<std::int64_t> LVFile::fileLabel() const {
    // XMP's label (a sidecar's, else the photo's own) wins over the file manager's tags.
    if (auto label = info_.values()->label) return label;
    // Only reached when XMP states no label. A tags value of 0 (tags without a colour) is returned
    // as 0, not as absent.
    std::lock_guard lock(mutex());
    return facts_.has & Facts::kLabel ? std::optional<std::int64_t>(facts_.label) : std::nullopt;
}
std::optional<lvp::Date> LVFile::fileCreationDate() const {
    std::lock_guard lock(mutex());
    return facts_.has & Facts::kCreated ? std::optional(facts_.created) : std::nullopt;
}
std::optional<lvp::Date> LVFile::fileModificationDate() const {
    std::lock_guard lock(mutex());
    return facts_.has & Facts::kModified ? std::optional(facts_.modified) : std::nullopt;
}

// Expands to a locked getter and setter pair over one bit of flags_.
#define LV_FLAG(getter, setter, bit)                \
    bool LVFile::getter() const {                   \
        std::lock_guard lock(mutex());              \
        return flags_ & bit;                        \
    }                                               \
    void LVFile::setter(bool on) {                  \
        std::lock_guard lock(mutex());              \
        flags_ = on ? flags_ | bit : flags_ & ~bit; \
    }
LV_FLAG(fileIsLocked, setFileIsLocked, kLocked)
LV_FLAG(fileIsMarked, setFileIsMarked, kMarked)
LV_FLAG(fileIsFlagged, setFileIsFlagged, kFlagged)
LV_FLAG(fileIsRejected, setFileIsRejected, kRejected)
LV_FLAG(fileIsHidden, setFileIsHidden, kHidden)
#undef LV_FLAG

std::optional<std::int64_t> LVFile::folderID() const {
    std::lock_guard lock(mutex());
    return folderID_;
}
void LVFile::setFolderID(std::optional<std::int64_t> id) {
    std::lock_guard lock(mutex());
    folderID_ = id;
}

std::string LVFile::importRoot() const {
    std::lock_guard lock(mutex());
    return importRoot_;
}

void LVFile::setImportRoot(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::lock_guard lock(mutex());
    importRoot_ = std::move(folder);
}

// Splits on commas, trims spaces and tabs, and trims trailing NULs written with the attribute. The
// first colour wins, so "Work, Blue, red" gives kLVLabelBlue. "Work" gives 0, while "" or ", ,"
// gives nullopt because no non-empty tag was seen.
std::optional<std::int64_t> LVFile::labelFromTags(std::string_view tags) {
    static constexpr std::pair<std::string_view, std::int64_t> kColours[] = {
        {"red", kLVLabelRed},     {"orange", kLVLabelOrange}, {"yellow", kLVLabelYellow},
        {"green", kLVLabelGreen}, {"blue", kLVLabelBlue},     {"purple", kLVLabelPurple},
        {"gray", kLVLabelGray},   {"grey", kLVLabelGray},
    };
    bool any = false;
    while (!tags.empty()) {
        const std::size_t comma = tags.find(',');
        std::string_view tag = tags.substr(0, comma);
        // Steps past the comma; without a comma, takes the rest and empties tags so the loop ends.
        tags = comma == std::string_view::npos ? std::string_view() : tags.substr(comma + 1);
        while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\t')) tag.remove_prefix(1);
        while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t' || tag.back() == '\0'))
            tag.remove_suffix(1);
        if (tag.empty()) continue;
        any = true;
        const std::string lower = lowerAscii(tag);
        for (const auto& [name, label] : kColours)
            if (lower == name) return label;
    }
    return any ? std::optional<std::int64_t>(kLVLabelNone) : std::nullopt;
}

std::optional<LVFileStatus> LVFile::queryStatus(LVError* error) const {
    // Birth time is requested, but the file system may not supply it, so stx_mask is checked
    // before the dates are used.
    struct statx st {};
    const int rc =
        ::statx(AT_FDCWD, filePath_.c_str(), AT_STATX_SYNC_AS_STAT,
                STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_INO | STATX_CTIME, &st);
    std::string reason;
    // An empty path is checked first, so it reports its own message rather than the statx error,
    // and a folder is rejected only after a successful query.
    if (filePath_.empty())
        reason = "The record has no path.";
    else if (rc != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(st.stx_mode))
        reason = "It is a folder.";
    if (!reason.empty()) {
        LVError::fill(error, LVErrorDomain, LVErrorCode::kGeneral,
                      "Couldn't read the file “" + fileName() + "”.", reason);
        return std::nullopt;
    }
    LVFileStatus status;
    status.key.size = st.stx_size;
    // Nanoseconds since 1970: tv_sec 2, tv_nsec 5 gives 2000000005. The key compares these exact
    // values, so equal keys need equal nanoseconds.
    status.key.modified =
        static_cast<std::int64_t>(st.stx_mtime.tv_sec) * 1'000'000'000 + st.stx_mtime.tv_nsec;
    status.key.inode = st.stx_ino;
    status.key.changed =
        static_cast<std::int64_t>(st.stx_ctime.tv_sec) * 1'000'000'000 + st.stx_ctime.tv_nsec;
    status.created =
        st.stx_mask & STATX_BTIME ? std::optional(dateFromTimestamp(st.stx_btime)) : std::nullopt;
    status.modified =
        st.stx_mask & STATX_MTIME ? std::optional(dateFromTimestamp(st.stx_mtime)) : std::nullopt;
    return status;
}

// Resets has to size and key, so label and dates set earlier are dropped unless they are read
// again here. The tags attribute is read from the file even when the status came from elsewhere.
// out.type is left to the caller.
void LVFile::factsFromStatus(Facts& out, const LVFileStatus& status) const {
    out.key = status.key;
    out.has = Facts::kSize | Facts::kKey;
    if (auto tags = readTags(filePath_))
        if (auto label = labelFromTags(*tags)) {
            out.label = static_cast<std::int8_t>(*label);
            out.has |= Facts::kLabel;
        }
    if (status.created) {
        out.created = *status.created;
        out.has |= Facts::kCreated;
    }
    if (status.modified) {
        out.modified = *status.modified;
        out.has |= Facts::kModified;
    }
}

// The failure is logged to stderr and the error moved to the caller's; error may be null. out is
// untouched on failure.
bool LVFile::queryFacts(Facts& out, LVError* error) const {
    LVError local;
    const std::optional<LVFileStatus> status = queryStatus(&local);
    if (!status) {
        std::fprintf(stderr, "Couldn't get resource values at path: %s\nError: %s\n",
                     filePath_.c_str(), local.failureReason.c_str());
        if (error) *error = std::move(local);
        return false;
    }
    // An empty type string means the content was not recognised; it is stored as null so
    // fileType() reads absent.
    std::string type = lvp::typeForFile(filePath_);
    out.type = type.empty() ? nullptr : internedType(std::move(type));
    factsFromStatus(out, *status);
    return true;
}

// Without a sidecar, marks stays empty, and passing nullopt clears any earlier sidecar marks in
// info_.
void LVFile::reloadSidecarMarks() {
    std::optional<LVFileInfo::SidecarMarks> marks;
    if (std::optional<lvp::Dictionary> read = lvp::xmpSidecarMarks(filePath_)) {
        lv::PhotoFacts facts = lv::photoFacts(*read);
        marks = LVFileInfo::SidecarMarks{facts.rating, facts.label, std::move(facts.keywords)};
    }
    info_.setSidecarMarks(std::move(marks));
}

// The file queries and the sidecar read run unlocked into a local Facts, which is then assigned in
// one locked step, so readers never see a half-filled set. On failure neither the facts nor the
// sidecar marks change.
bool LVFile::reloadFileInfo(LVError* error) {
    Facts facts;
    if (!queryFacts(facts, error)) return false;
    reloadSidecarMarks();
    std::lock_guard lock(mutex());
    facts_ = facts;
    return true;
}

// No statx and no type lookup here, but the tags attribute and the sidecar are still read from
// disk.
void LVFile::reloadFileInfo(const LVFileStatus& status, std::optional<std::string> type) {
    Facts facts;
    facts.type = type ? internedType(std::move(*type)) : nullptr;
    factsFromStatus(facts, status);
    reloadSidecarMarks();
    std::lock_guard lock(mutex());
    facts_ = facts;
}

// Sidecar marks are always reread, but facts are only filled in where absent. For example, a size
// set by setFileSize(10) survives a query that finds 20.
bool LVFile::updateFileInfo(LVError* error) {
    Facts facts;
    if (!queryFacts(facts, error)) return false;
    reloadSidecarMarks();
    std::lock_guard lock(mutex());
    if (!facts_.type) facts_.type = facts.type;
    // Each fact the record lacks, from the query.
    const std::uint8_t missing = facts.has & ~facts_.has;
    if (missing & Facts::kSize) facts_.key.size = facts.key.size;
    // key.size is shared by kSize and kKey, so kKey copies only the other three fields and leaves
    // a size already held in place.
    if (missing & Facts::kKey) {
        facts_.key.modified = facts.key.modified;
        facts_.key.inode = facts.key.inode;
        facts_.key.changed = facts.key.changed;
    }
    if (missing & Facts::kLabel) facts_.label = facts.label;
    if (missing & Facts::kCreated) facts_.created = facts.created;
    if (missing & Facts::kModified) facts_.modified = facts.modified;
    facts_.has |= missing;
    return true;
}

std::optional<LVFileKey> LVFile::fileKey() const {
    std::lock_guard lock(mutex());
    return facts_.has & Facts::kKey ? std::optional(facts_.key) : std::nullopt;
}

std::optional<std::string> LVFile::readProblem() const {
    std::lock_guard lock(mutex());
    return problem_ ? std::optional(*problem_) : std::nullopt;
}

bool LVFile::hasReadProblem() const {
    std::lock_guard lock(mutex());
    return problem_ != nullptr;
}

void LVFile::setReadProblem(std::optional<std::string> problem) {
    std::lock_guard lock(mutex());
    // Held out of line so a record without a problem pays for one null pointer only.
    problem_ = problem ? std::make_unique<std::string>(std::move(*problem)) : nullptr;
}

// Checks run in this order: an empty file, then a format recognised as unreadable from the
// content, then an extension naming a type whose content was not recognised. A zero-byte "a.jpg"
// therefore says "The file is empty.". fileSize() locks itself, so this runs unlocked.
std::optional<std::string> LVFile::problemOfUntypedFile() const {
    if (fileSize() == std::optional<std::uint64_t>(0)) return lv::localized("The file is empty.");
    const std::string_view unread = lvp::unreadImageFormatOfFile(filePath_);
    if (!unread.empty())
        return lv::formatText(lv::localized("It is in a format that cannot be read (%@)."),
                              {std::string(unread)});
    const std::size_t dot = filePath_.rfind('.');
    const std::string byName =
        dot == std::string::npos ? std::string() : lvp::typeForExtension(filePath_.substr(dot));
    if (!byName.empty())
        return lv::formatText(
            lv::localized("It is no %@: its content is of no format that can be read."),
            {lvp::typeDescription(byName)});
    return std::nullopt;
}

// Only a typed file is decoded. The problem joins the error's description and failure reason with
// a space. On failure the properties are cleared rather than kept stale; on success
// setReadProblem(nullopt) clears an earlier problem.
bool LVFile::reloadMetadata() {
    std::optional<lvp::Dictionary> properties;
    std::optional<std::string> problem;
    if (fileType()) {
        LVError error;
        properties = LVFileInfo::readImageProperties(filePath_, &error);
        if (!properties)
            problem = error.failureReason.empty() ? error.description
                                                  : error.description + " " + error.failureReason;
    } else {
        problem = problemOfUntypedFile();
    }
    if (properties)
        info_.reloadAllProperties(*properties);
    else
        info_.clearProperties();
    setReadProblem(std::move(problem));
    return properties.has_value();
}

std::optional<lv::PhotoDate> LVFile::photoDate() const {
    // Read before locking because info_ guards its own snapshots. The file dates are passed as
    // absent when their bit is clear, so a zeroed Date is never taken as a date.
    const auto capture = info_.values()->dateTimeOriginal;
    std::lock_guard lock(mutex());
    return lv::photoDate(
        capture, facts_.has & Facts::kCreated ? std::optional(facts_.created) : std::nullopt,
        facts_.has & Facts::kModified ? std::optional(facts_.modified) : std::nullopt);
}

void LVFile::updateCaptureDate() {
    // photoDate() takes the record lock itself, so it must run before the lock below.
    const auto photo = photoDate();
    const std::optional<lvp::Date> date =
        photo ? std::optional<lvp::Date>(photo->date) : std::nullopt;
    std::lock_guard lock(mutex());
    // Returns early only when both the date and the components' validity are unchanged. After the
    // date turns absent, the components stay valid, so the next call still reaches the assignment
    // and returns at the absent check.
    if (date == captureDate_ && hasCaptureComponents_ == date.has_value()) return;
    captureDate_ = date;
    if (!date) return;  // the components keep their previous values
    // floor puts fractional times before 1970 in the right second: -0.5 becomes -1, the last
    // second of 1969 in UTC.
    const std::time_t t = static_cast<std::time_t>(std::floor(date->unixSeconds()));
    std::tm tm{};
    // If conversion fails, captureDate_ is already updated but the components and their flag are
    // left as they were.
    if (!::localtime_r(&t, &tm)) return;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 become 2024 and 3.
    captureYear_ = static_cast<std::int16_t>(tm.tm_year + 1900);
    captureMonth_ = static_cast<std::int8_t>(tm.tm_mon + 1);
    captureDay_ = static_cast<std::int8_t>(tm.tm_mday);
    captureHour_ = static_cast<std::int8_t>(tm.tm_hour);
    hasCaptureComponents_ = true;
}

std::optional<lvp::Date> LVFile::captureDate() const {
    std::lock_guard lock(mutex());
    return captureDate_;
}

// ---- Browser items ----

std::string LVFile::browserItemUUID() const {
    return std::to_string(fileID_);
}

std::optional<std::int64_t> LVFile::browserItemRating() const {
    return info_.values()->rating;
}

std::pair<double, double> LVFile::browserItemImageSizeRotated() const {
    return info_.imageSizeRotated();
}

std::optional<lvp::Date> LVFile::browserItemDate() const {
    const auto date = photoDate();
    return date ? std::optional<lvp::Date>(date->date) : std::nullopt;
}

std::vector<std::string> LVFile::browserItemThumbnailPaths() const {
    // A record without a path offers no thumbnail source.
    if (filePath_.empty()) return {};
    return {filePath_};
}

std::optional<std::int64_t> LVFile::browserItemImageWidth() const {
    return info_.values()->width;
}
std::optional<std::int64_t> LVFile::browserItemImageHeight() const {
    return info_.values()->height;
}
std::optional<double> LVFile::browserItemImageResolution() const {
    return info_.values()->resolutionX;
}
std::optional<std::int64_t> LVFile::browserItemImageOrientation() const {
    return info_.values()->orientation;
}
std::optional<std::string> LVFile::browserItemImageColorProfileName() const {
    return info_.values()->profileName;
}
std::optional<std::string> LVFile::browserItemImageColorModel() const {
    return info_.values()->colorModel;
}

// Parts are joined by two spaces and empty parts are skipped. The order is always date, image
// size, file size, rating, whatever the bit values. The default mask 42 selects the first three.
std::string LVFile::browserItemSubtitle(std::uint32_t mask) const {
    std::string out;
    auto append = [&](const std::string& part) {
        if (part.empty()) return;
        if (!out.empty()) out += "  ";
        out += part;
    };
    if (mask & kLVSubtitleDate)
        if (auto date = browserItemDate())
            append(lvp::stringFromDate(*date, subtitleDatePattern()));
    if (mask & kLVSubtitleImageSize) {
        auto [w, h] = browserItemImageSizeRotated();
        if (w > 0 && h > 0) {
            char buf[64];
            // %.0f rounds each side, so 3999.6 by 3000 prints "4000x3000".
            std::snprintf(buf, sizeof buf, "%.0fx%.0f", w, h);
            append(buf);
        }
    }
    if (mask & kLVSubtitleFileSize)
        if (auto size = fileSize()) append(lv::stringFromFileSize(*size, 1));
    if (mask & kLVSubtitleRating) {
        const std::int64_t rating = browserItemRating().value_or(0);
        // A rating outside 1..5, including absent (read as 0), adds no part.
        if (rating >= 1 && rating <= 5) append(std::to_string(rating) + "★");
    }
    return out;
}

LVInfoRows LVFile::browserItemMetadata() const {
    LVInfoRows rows(41);
    if (auto problem = readProblem()) rows.addObject(*problem, lv::localized("Cannot be read"));
    rows.addObject(fileNameString(), lv::localized("File name"));
    rows.addObject(fileTypeString(), lv::localized("Document type"));
    rows.addObject(fileSizeString(), lv::localized("File size"));
    rows.addObject(fileLabelString(), lv::localized("Label"));
    rows.addObject(creationDateString(), lv::localized("Creation date"));
    rows.addObject(modificationDateString(), lv::localized("Modification date"));
    LVInfoRows info = info_.properties();
    // A photo without a capture date is dated by its file: the row says so.
    if (const auto date = photoDate(); date && date->isFileDate()) {
        const std::string label = lv::localized("Date time original");
        info.setObject(lv::formatText(lv::localized("Not defined (the file's date is used: %@)"),
                                      {stringFromDate(date->date)}),
                       label);
    }
    // The metadata rows follow the file rows.
    rows.addEntriesFromCollection(info);
    return rows;
}

// ---- Group items ----

std::optional<bool> LVFile::groupItemAlpha() const {
    return info_.values()->hasAlpha;
}
std::optional<std::string> LVFile::groupItemColorModel() const {
    return info_.values()->colorModel;
}
std::optional<std::int64_t> LVFile::groupItemDepth() const {
    return info_.values()->depth;
}
std::optional<std::int64_t> LVFile::groupItemOrientation() const {
    return info_.values()->orientation;
}

std::optional<std::string> LVFile::groupItemCamera() const {
    const auto v = info_.values();
    // An absent maker or model is passed as "".
    return lv::cameraName(v->cameraMaker.value_or(""), v->cameraModel.value_or(""));
}

double LVFile::groupItemMegapixels() const {
    const auto v = info_.values();
    const double pixels =
        static_cast<double>(v->width.value_or(0)) * static_cast<double>(v->height.value_or(0));
    // 3001 × 2000 = 6,002,000 pixels; / 100000 = 60.02; ceil gives 61; / 10 gives 6.1. A missing
    // width or height gives 0.
    return std::ceil(pixels / 100000.0) / 10.0;
}

std::string LVFile::groupItemFolder() const {
    const std::string folder = folderPath();
    const std::string root = importRoot();
    // The root must hold the folder as a whole path component ("/a/b" holds "/a/b/c", not
    // "/a/bc").
    const bool inside = !root.empty() && root != "/" && folder.compare(0, root.size(), root) == 0 &&
                        (folder.size() == root.size() || folder[root.size()] == '/');
    if (!inside) return folder;
    const std::size_t slash = root.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

std::optional<std::string> LVFile::groupItemLens() const {
    auto lens = info_.values()->cameraLensModel;
    // An empty lens string is treated as no lens.
    if (lens && lens->empty()) return std::nullopt;
    return lens;
}

std::optional<lvp::Date> LVFile::groupItemCaptureDate() {
    {
        std::lock_guard lock(mutex());
        // Fast path under the lock. Otherwise the lock is released because updateCaptureDate locks
        // itself. An absent date is recomputed on every call, and two threads may both recompute
        // with the same result.
        if (captureDate_) return captureDate_;
    }
    updateCaptureDate();
    std::lock_guard lock(mutex());
    return captureDate_;
}

template <class Component>
std::optional<std::int64_t> LVFile::captureComponent(Component component) {
    {
        std::lock_guard lock(mutex());
        // The lambda reads its field while this lock is held. Once valid, components are returned
        // without recomputing, even after the date has turned absent.
        if (hasCaptureComponents_) return component();
    }
    updateCaptureDate();
    std::lock_guard lock(mutex());
    return hasCaptureComponents_ ? std::optional<std::int64_t>(component()) : std::nullopt;
}

std::optional<std::int64_t> LVFile::groupItemCaptureYear() {
    return captureComponent([this] { return captureYear_; });
}
std::optional<std::int64_t> LVFile::groupItemCaptureMonth() {
    return captureComponent([this] { return captureMonth_; });
}
std::optional<std::int64_t> LVFile::groupItemCaptureDay() {
    return captureComponent([this] { return captureDay_; });
}
std::optional<std::int64_t> LVFile::groupItemCaptureHour() {
    return captureComponent([this] { return captureHour_; });
}

// ---- Display strings ----

std::string LVFile::fileNameString() const {
    const std::string name = fileName();
    return name.empty() ? lv::localized("Unknown") : name;
}

std::string LVFile::fileTypeString() const {
    const auto type = fileType();
    const auto object = type ? LVUTType::typeWithIdentifier(*type) : nullptr;
    // An absent type, or an identifier typeWithIdentifier does not know, reads "Unknown"; an empty
    // description falls back to the identifier.
    if (!object) return lv::localized("Unknown");
    return object->typeDescription().empty() ? object->typeIdentifier() : object->typeDescription();
}

std::string LVFile::fileSizeString() const {
    const auto size = fileSize();
    // Two decimals here, against one in the grid subtitle.
    return size ? lv::stringFromFileSize(*size, 2) : lv::localized("Unknown");
}

std::string LVFile::fileLabelString() const {
    const auto label = fileLabel();
    // This range check keeps labelName's table index valid; label 0 (tags without a colour) reads
    // "Not defined".
    if (!label || *label < 1 || *label > 7) return lv::localized("Not defined");
    return labelName(*label);
}

std::string LVFile::creationDateString() const {
    const auto date = fileCreationDate();
    return date ? stringFromDate(date) : lv::localized("Not defined");
}

std::string LVFile::modificationDateString() const {
    const auto date = fileModificationDate();
    return date ? stringFromDate(date) : lv::localized("Not defined");
}

std::string LVFile::stringFromDate(const std::optional<lvp::Date>& date) {
    return LVFileInfo::stringFromDate(date);
}
