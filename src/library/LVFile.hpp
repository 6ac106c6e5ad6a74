// LVFile: one photo of the photo list — its identity, path, file-system facts (type, size, colour
// label, dates), its metadata snapshot (LVFileInfo) and cached capture-date components — and the
// three read contracts built on them: browser items (cells of the grid), group items (read by the
// grouping engine) and filter keys (read by the predicate filter, never absent).
//
// Records are created by LVFileContainer::newFileWithPath() with identifier and path only; the
// update operation (LVUpdateOperation) fills them with reloadFileInfo() and reloadMetadata() on its
// background queue while the main thread reads them.
//
// Linux mapping:
// - fileType is the type of the file's content (platform type table), not of its name, so a photo
//   with a wrong or missing extension keeps its type and a text file named .jpg has none.
// - fileCreationDate is the file system's birth time (statx STATX_BTIME); absent where the file
//   system keeps none (it is never the inode change time, which is no creation date).
// - fileLabel is the colour label XMP states (xmp:Label, as Lightroom, darktable and digiKam
//   write it: an XMP sidecar's, else the photo's own), else the one of the freedesktop tags that
//   file managers keep in the extended attribute "user.xdg.tags" (comma-separated): the first tag
//   naming a colour — "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"/"Grey", any
//   case — gives labels 1..7; a file with tags but no colour tag gets 0; no attribute (or a file
//   system without extended attributes) leaves it absent.
// - The XMP sidecars beside the photo ("name.ext.xmp", "name.xmp") are read with the file-system
//   facts, every time, since they change without the photo: their rating, keywords and label win
//   over the photo's own (LVFileInfo::setSidecarMarks).
// - A photo's date is its capture date, else its file's creation date, else its modification date
//   (lv::photoDate): the grid's subtitle, the date groups, the capture-date filter, the sort by
//   date and the renamer all take it, and photoDate() says where it came from.
//
// Identity: records are shared (LVFileRef) and compared by identity; they cannot be copied.
// Threads: every member may be called from any thread; the facts and caches are guarded by a lock
// on the record, the metadata by LVFileInfo's snapshots. groupItemTag belongs to the grouping
// engine's thread.
// Errors: a file-system query that fails leaves the fields as they were and logs a line naming the
// path; display strings degrade to "Unknown" / "Not defined", filter keys to their defaults.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/LVFileInfo.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/value/Value.hpp"
#include "util/CaptureDate.hpp"

class LVFile;
using LVFileRef = std::shared_ptr<LVFile>;
using LVFileArray = std::vector<LVFileRef>;

// Colour labels: 0 none, 1 red, 2 orange, 3 yellow, 4 green, 5 blue, 6 purple, 7 gray.
enum LVFileLabel : std::int64_t {
    kLVLabelNone = 0,
    kLVLabelRed,
    kLVLabelOrange,
    kLVLabelYellow,
    kLVLabelGreen,
    kLVLabelBlue,
    kLVLabelPurple,
    kLVLabelGray,
};

// Parts of browserItemSubtitle(mask).
enum LVSubtitleMask : std::uint32_t {
    kLVSubtitleImageSize = 2,
    kLVSubtitleDate = 8,
    kLVSubtitleRating = 16,
    kLVSubtitleFileSize = 32,
    kLVSubtitleDefault = 42,  // date, image size, file size
};

// The value filters compare a missing date with: 1 January of year 1.
inline constexpr lvp::Date kLVDistantPast{-63114076800.0};

// What says whether facts read from a file still describe it: its size, modification time
// (nanoseconds since 1970), inode and change time (nanoseconds since 1970). Any change of the four
// means the file was written or replaced: a program that writes a file in place and sets its
// modification time back still changes the change time, which no one can set.
struct LVFileKey {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::uint64_t inode = 0;
    std::int64_t changed = 0;
    friend bool operator==(const LVFileKey&, const LVFileKey&) = default;
};

// What the file system says of a file (one statx call): its key and its dates.
struct LVFileStatus {
    LVFileKey key;
    std::optional<lvp::Date> created, modified;
};

class LVFile {
  public:
    // A record for `filePath` (absolute) with the given identifier; its metadata snapshot carries
    // the same identifier.
    static LVFileRef fileWithID(std::uint64_t fileID, std::string filePath);

    LVFile(const LVFile&) = delete;
    LVFile& operator=(const LVFile&) = delete;

    // ---- Identity and path ----
    std::uint64_t fileID() const { return fileID_; }
    const std::string& filePath() const { return filePath_; }
    std::string fileName() const;    // last path component
    std::string folderPath() const;  // the path without its last component
    const std::string& displayFilePath() const { return filePath_; }
    std::size_t displayFilePathDepth() const;  // number of path components

    // ---- File-system facts (absent until loaded) ----
    std::optional<std::string> fileType() const;  // type identifier of the content
    std::optional<std::uint64_t> fileSize() const;
    std::optional<std::int64_t> fileLabel() const;
    std::optional<lvp::Date> fileCreationDate() const;
    std::optional<lvp::Date> fileModificationDate() const;
    // For records whose facts come from elsewhere than this file system (tools, benchmarks); the
    // next reloadFileInfo() replaces them.
    void setFileType(std::optional<std::string> type);
    void setFileSize(std::optional<std::uint64_t> size);

    // Per-photo flags (absent reads as false) and the folder identifier; set by their owners.
    bool fileIsLocked() const;
    bool fileIsMarked() const;
    bool fileIsFlagged() const;
    bool fileIsRejected() const;
    bool fileIsHidden() const;
    void setFileIsLocked(bool);
    void setFileIsMarked(bool);
    void setFileIsFlagged(bool);
    void setFileIsRejected(bool);
    void setFileIsHidden(bool);
    std::optional<std::int64_t> folderID() const;
    void setFolderID(std::optional<std::int64_t> id);
    // The folder the photo came in through: the folder the user added (a photo added by itself:
    // its own folder); empty when unknown. Set by the import.
    std::string importRoot() const;
    void setImportRoot(std::string folder);

    const LVFileInfo& fileInfo() const { return info_; }
    LVFileInfo& fileInfo() { return info_; }

    // The key of the file as last loaded (absent before).
    std::optional<LVFileKey> fileKey() const;
    // Why the file could not be read as a photo ("The file is empty.", a decoder's message);
    // absent for a photo that was read. Set by loading and by the import screen.
    std::optional<std::string> readProblem() const;
    bool hasReadProblem() const;
    void setReadProblem(std::optional<std::string> problem);

    // ---- Loading (the update operation calls these on its background queue) ----
    // The file's status; nullopt (with a line on stderr and `error` filled) when the path cannot
    // be queried or is a folder.
    std::optional<LVFileStatus> queryStatus(LVError* error = nullptr) const;
    // Stores all five file-system facts (an absent one clears its field). False, with the fields
    // unchanged, when the path cannot be queried or is a folder.
    bool reloadFileInfo(LVError* error = nullptr);
    // Stores the facts of `status` with the content type known from elsewhere (the metadata
    // cache), reading only the colour label from the file's tags; the file is not opened.
    void reloadFileInfo(const LVFileStatus& status, std::optional<std::string> type);
    // The same query, filling only fields that are still absent.
    bool updateFileInfo(LVError* error = nullptr);
    // Rereads the metadata snapshot from the file; false when the file yields no properties, with
    // the reason kept as readProblem(). A file whose content is of no type we decode is not read
    // (the snapshot is emptied; the import screen says why).
    bool reloadMetadata();
    bool updateMetadata() { return reloadMetadata(); }
    // Takes the photo's date (photoDate()) as the capture date and recomputes year, month, day
    // and hour in the current time zone. An absent date clears the cached date and keeps the
    // components.
    void updateCaptureDate();
    // The photo's date and where it comes from (util/CaptureDate.hpp): the capture date, else
    // the file's creation date, else its modification date.
    std::optional<lv::PhotoDate> photoDate() const;

    // The capture date as last computed by updateCaptureDate() (absent before that).
    std::optional<lvp::Date> captureDate() const;

    // ---- Browser items ----
    std::string browserItemUUID() const;  // decimal fileID
    std::uint64_t browserItemID() const { return fileID_; }
    std::string browserItemTitle() const { return fileName(); }
    std::optional<std::int64_t> browserItemRating() const;
    bool isBrowserItemLocked() const { return fileIsLocked(); }
    bool isBrowserItemMarked() const { return fileIsMarked(); }
    bool isBrowserItemFlagged() const { return fileIsFlagged(); }
    bool isBrowserItemRejected() const { return fileIsRejected(); }
    bool isBrowserItemHidden() const { return fileIsHidden(); }
    std::pair<double, double> browserItemImageSizeRotated() const;
    // The photo's date (photoDate()).
    std::optional<lvp::Date> browserItemDate() const;
    std::optional<std::int64_t> browserItemLabel() const { return fileLabel(); }
    std::vector<std::string> browserItemThumbnailPaths() const;  // the file itself
    std::optional<std::uint64_t> browserItemFileSize() const { return fileSize(); }
    std::optional<std::string> browserItemFileType() const { return fileType(); }
    std::optional<lvp::Date> browserItemFileCreatedDate() const { return fileCreationDate(); }
    std::optional<std::int64_t> browserItemImageWidth() const;   // stored, not rotated
    std::optional<std::int64_t> browserItemImageHeight() const;  // stored, not rotated
    std::optional<double> browserItemImageResolution() const;
    std::optional<std::int64_t> browserItemImageOrientation() const;
    std::optional<std::string> browserItemImageColorProfileName() const;
    std::optional<std::string> browserItemImageColorModel() const;
    const std::string& previewItemPath() const { return filePath_; }
    // "Mar 3, 2024  4000x3000  1.5 MB  3★" — the parts selected by LVSubtitleMask bits.
    std::string browserItemSubtitle(std::uint32_t mask = kLVSubtitleDefault) const;
    // The information panel: first "Cannot be read" with the reason for a file that cannot be read,
    // then the file rows ("File name" … "Modification date"), then fileInfo's rows.
    LVInfoRows browserItemMetadata() const;

    // ---- Group items ----
    std::optional<std::string> groupItemFileType() const { return fileType(); }
    std::optional<std::uint64_t> groupItemFileSize() const { return fileSize(); }
    std::optional<bool> groupItemAlpha() const;
    std::optional<std::string> groupItemColorModel() const;
    std::optional<std::int64_t> groupItemDepth() const;
    std::optional<std::int64_t> groupItemOrientation() const;
    // The camera as people name it (lv::cameraName): the model, led by the maker unless the
    // model names it already ("Canon" + "EOS R5" → "Canon EOS R5"; "Canon" + "Canon EOS R5"
    // stays); absent when the photo names neither.
    std::optional<std::string> groupItemCamera() const;
    // Megapixels rounded up to one decimal from the stored size: 3001×2000 → 6.1.
    double groupItemMegapixels() const;
    // The photo's folder as the user added it: its path from the added folder on, that folder's
    // name first ("Holiday/Lake" for …/Holiday/Lake/IMG_1.jpg when Holiday was added); the whole
    // folder path when the import root is unknown or does not hold the photo.
    std::string groupItemFolder() const;
    // The lens model; absent when the photo does not name one.
    std::optional<std::string> groupItemLens() const;
    // The cached capture date and its components, computed on first request.
    std::optional<lvp::Date> groupItemCaptureDate();
    std::optional<std::int64_t> groupItemCaptureYear();
    std::optional<std::int64_t> groupItemCaptureMonth();
    std::optional<std::int64_t> groupItemCaptureDay();
    std::optional<std::int64_t> groupItemCaptureHour();
    std::int64_t groupItemTag() const { return groupItemTag_; }
    void setGroupItemTag(std::int64_t tag) { groupItemTag_ = tag; }

    // ---- Filter keys ----
    // Every key of the predicate filter with its value for this record (never null): strings,
    // integers, reals, booleans, dates, arrays of strings. See filterKeys() for the names.
    // A value the photo lacks (no capture date, no exposure time, no camera maker) still reads as
    // its stand-in (the distant past, 0, ""), and `present` tells it apart; keys whose stand-in is
    // itself a meaning ("not rated", no label, no keywords) have no `present` test.
    struct FilterKey {
        std::string_view name;  // "filteredFileName", "filteredRating", …
        lvp::Value (*value)(const LVFile&);
        bool (*present)(const LVFile&) = nullptr;  // null: always present
    };
    static std::span<const FilterKey> filterKeys();
    // Null for an unknown key.
    lvp::Value filterValue(std::string_view key) const;

    // ---- Display strings ----
    std::string fileNameString() const;      // or "Unknown"
    std::string fileTypeString() const;      // the type's description, or "Unknown"
    std::string fileSizeString() const;      // "1.50 MB", or "Unknown"
    std::string fileLabelString() const;     // "\"Red\"" … , or "Not defined"
    std::string creationDateString() const;  // medium date and time, or "Not defined"
    std::string modificationDateString() const;
    // Medium date, medium time, user's locale; "" for an absent date.
    static std::string stringFromDate(const std::optional<lvp::Date>& date);

    // The label of freedesktop tags ("user.xdg.tags"), as described above; nullopt without tags.
    static std::optional<std::int64_t> labelFromTags(std::string_view tags);

  private:
    struct Token {};  // makes the constructor public to make_shared only

  public:
    LVFile(Token, std::uint64_t fileID, std::string filePath);

  private:
    // The facts in a compact form: records are many (100,000 in a large library), and each byte
    // here is a megabyte there.
    struct Facts {
        enum Has : std::uint8_t {
            kSize = 1,
            kLabel = 2,
            kCreated = 4,
            kModified = 8,
            kKey = 16,
        };
        const std::string* type = nullptr;  // interned: a few distinct types for every record
        LVFileKey key;                      // key.size is the size when kSize is set
        lvp::Date created, modified;
        std::int8_t label = 0;
        std::uint8_t has = 0;
    };
    void factsFromStatus(Facts& out, const LVFileStatus& status) const;
    // Why a file of no type we decode cannot be shown, when it looks like a picture; nullopt
    // for other files.
    std::optional<std::string> problemOfUntypedFile() const;
    bool queryFacts(Facts& out, LVError* error) const;
    void reloadSidecarMarks();
    template <class Component>
    std::optional<std::int64_t> captureComponent(Component component);
    // The lock of this record: one of a fixed set shared by all records (a mutex each would cost
    // 40 bytes a record), never held while another record is locked.
    std::mutex& mutex() const;

    const std::uint64_t fileID_;
    const std::string filePath_;
    Facts facts_;
    std::optional<std::int64_t> folderID_;
    std::string importRoot_;
    std::uint8_t flags_ = 0;
    bool hasCaptureComponents_ = false;  // the four below are valid
    std::int8_t captureMonth_ = 0, captureDay_ = 0, captureHour_ = 0;
    std::int16_t captureYear_ = 0;
    std::unique_ptr<std::string> problem_;  // rare: kept out of line
    std::optional<lvp::Date> captureDate_;
    std::int64_t groupItemTag_ = 0;
    LVFileInfo info_;
};
