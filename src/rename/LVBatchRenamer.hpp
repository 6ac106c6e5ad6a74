// LVBatchRenamer: turns a rename pattern into a new file name for each photo of a list, checks a
// list of names for duplicates (and, for conversions, output sizes out of range), and keeps the
// rename presets. It never renames a file itself.
//
// Naming (provideName): the pattern's pieces in order — text as it stands, each token's value for
// the photo (Index, dates in the user's locale through ICU, original name / index / folder, find
// and replace, size, resolution, colour profile, camera and IPTC fields) — with empty values
// skipped; "<Unknown>" when nothing is left; then "." and the extension: the converter's output
// extension when a converter is given, else the photo's own. Sizes, resolution and profile are
// the converter's forecasts when one is given.
// Names stay inside their folder: "/" and control characters in a produced name become "_", and
// a name that would be "." or ".." gets a "_" in front.
// Photos of one shot (a RAW and the JPEG or HEIC beside it, lvp::shotLeaders) in one list are
// named as one when there is no converter: the second takes the first's new name with its own
// extension, and the index counts shots ("trip_001.JPG", "trip_001.NEF", "trip_002.JPG").
//
// Ownership: the shared renamer lives for the whole process; items and converters are borrowed
// for the duration of a call.
// Threads: the naming functions are pure (they read the item, the pattern and the converter) and
// may run on any number of threads at once; the preset store is for the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/LVBatchConversion.hpp"
#include "platform/graphics/AffineTransform.hpp"
#include "platform/value/Value.hpp"
#include "rename/LVBatchRenameItem.hpp"
#include "rename/LVBatchRenamePresetStore.hpp"
#include "rename/LVBatchRenameSettings.hpp"

class LVBitmapConverter;
class LVPathManager;

// Largest output side and area a conversion may produce.
inline constexpr double kLVMaxOutputSide = 65500;
inline constexpr double kLVMaxOutputArea = 1073741824;  // 2^30 pixels

// What is wrong with one row of a name preview.
enum class LVBatchRenameFault { None, ImageTooSmall, ImageTooLarge, NotUniqueName };

// The names of a list with their warnings.
struct LVBatchRenameCheck {
    std::vector<std::string> names;             // item i's new name
    std::map<std::string, std::size_t> counts;  // how often each name occurs
    std::vector<LVBatchRenameFault> faults;     // per item
    // Per item: the name has a capture date, but the photo has none and the file's own date
    // stood in for it.
    std::vector<bool> dateMissing;
    bool namesUnique = true;
    bool sizesValid = true;

    bool isDuplicate(std::size_t i) const { return counts.at(names[i]) > 1; }
    // The warning label: "" when all is well, else "Not unique file names", "Image sizes are too
    // small or too large" or both joined by "; " (localised).
    std::string warningText() const;
    // The tooltip of a row's badge ("" for a good row; localised).
    static std::string faultText(LVBatchRenameFault fault);
};

class LVBatchRenamer {
  public:
    // The program's renamer: registers its user defaults, then loads the rename presets (seeding
    // them on first use). Created on first call, under a lock.
    static LVBatchRenamer& defaultBatchRenamer();
    // A renamer over other folders and defaults (tests, tools); loads its presets.
    LVBatchRenamer(const LVPathManager& paths, lvp::UserDefaults& defaults);

    LVBatchRenamePresetStore& presets() { return presets_; }
    const LVBatchRenamePresetStore& presets() const { return presets_; }
    LVBatchRenameSettings renameSettingsForCopying() const {
        return presets_.renameSettingsForCopying();
    }
    void saveRenameSettingsForCopying(const LVBatchRenameSettings& settings) {
        presets_.saveRenameSettingsForCopying(settings);
    }

    // One token of each kind 0…16 with empty settings: the token palette.
    static const std::vector<LVBatchRenameToken>& predefinedTokens();

    // The new name (with extension) of `item`, the `index`-th (from 0) photo of its list.
    static std::string provideName(const LVBatchRenameItem& item, std::size_t index,
                                   const LVBatchRenameSettings& settings,
                                   const LVBitmapConverter* converter = nullptr);
    // Names of a whole list, item i with index i (photos of one shot named as one, see above);
    // not made unique.
    static std::vector<std::string> resultNames(
        const std::vector<std::shared_ptr<const LVBatchRenameItem>>& items,
        const LVBatchRenameSettings& settings, const LVBitmapConverter* converter = nullptr);

    // The date in the combined pattern of the two format identifiers, in the user's locale and
    // time zone; nullopt for an absent date.
    static std::optional<std::string> stringFromDate(const std::optional<lvp::Date>& date,
                                                     std::int64_t dateFormat,
                                                     std::int64_t timeFormat);
    // Applies the token's "RenameCaseKind" (1 upper, 2 lower, 3 capitalised, else unchanged).
    static std::string changeCaseIfNeed(const std::string& text, const LVBatchRenameToken& token);
    // Stored size; with a converter its forecast (orientation applied when it autorotates).
    static lvp::Size imageSizeForItem(const LVBatchRenameItem& item,
                                      const LVBitmapConverter* converter);
    static std::string colorProfileForItem(const LVBatchRenameItem& item,
                                           const LVBitmapConverter* converter);

    // Names and warnings of a list. Without a converter: `settings` names the photos and only
    // duplicates are checked. With one: the converter's own pattern when it has one, else the
    // photo's title with the converter's extension, and output sizes are checked too.
    // `isCancelled` is polled after every item; a cancelled check returns nullopt.
    static std::optional<LVBatchRenameCheck> checkNames(
        const std::vector<std::shared_ptr<const LVBatchRenameItem>>& items,
        const LVBatchRenameSettings& settings, const LVBitmapConverter* converter,
        const std::function<bool()>& isCancelled = {});

    // Conversion outputs of `files` in `folder`: named by the converter's rename pattern when it
    // has one (photo i with index i), else each photo's name with
    // the converter's extension. Each file's metadata is read
    // for the pattern and the size forecasts; `check`, when given, receives names and warnings.
    static std::vector<LVBatchItem> itemsForConversion(
        const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder,
        const LVBitmapConverter& converter, LVBatchRenameCheck* check = nullptr);

  private:
    LVBatchRenamePresetStore presets_;
};
