// The batch renamer: names from patterns, the duplicate and output-size checks, the shared
// instance with its presets.
#include "rename/LVBatchRenamer.hpp"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "convert/LVBitmapConverter.hpp"
#include "platform/foundation/UnicodeText.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "platform/imageio/ShotFiles.hpp"
#include "rename/LVBatchRenameFileItem.hpp"
#include "util/Dates.hpp"
#include "util/LVPathManager.hpp"
#include "util/Localization.hpp"
#include "util/Strings.hpp"

namespace {

// Byte length of the UTF-8 character starting at s[i] (1 for a stray byte).
std::size_t charLength(std::string_view s, std::size_t i) {
    // Only the lead byte decides the length: below 0x80 is ASCII (1), then 110xxxxx gives 2,
    // 1110xxxx gives 3, 11110xxx gives 4. A continuation or invalid byte counts as 1, so scanning
    // always moves forward. For example, 0xC3 gives 2.
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 1;
    // A sequence cut off at the end of the string is shortened to the bytes that remain, so
    // callers never step past s.size().
    return std::min(n, s.size() - i);
}

// Every occurrence of `find` in `text`, matched literally ignoring case (Unicode case folding),
// replaced by `replacement` as typed.
std::string replacingIgnoringCase(const std::string& text, const std::string& find,
                                  const std::string& replacement) {
    // Both sides are folded, so the comparison is made between folded forms and not between raw
    // bytes.
    const std::string target = lvp::foldCase(find);
    // An empty folded target would match everywhere without consuming text, so the input comes
    // back unchanged.
    if (target.empty()) return text;
    std::string out;
    // At each position the candidate grows one whole character at a time until its folded form
    // equals the target, or can no longer be a prefix of it. For example, with text "IMG_Photo"
    // and find "photo", the candidate at position 4 grows from "P" to "Photo" and matches.
    for (std::size_t i = 0; i < text.size();) {
        // Zero marks "no match": j is always at least i + 1 after its first step, so a real match
        // never ends at 0.
        std::size_t matchEnd = 0;
        for (std::size_t j = i; j < text.size();) {
            j += charLength(text, j);
            const std::string folded = lvp::foldCase(std::string_view(text).substr(i, j - i));
            if (folded == target) {
                matchEnd = j;
                break;
            }
            // Stops as soon as the folded candidate is already as long as the target, or has
            // stopped being its prefix. This bounds the inner loop by the target's length and not
            // the text's.
            if (folded.size() >= target.size() || target.compare(0, folded.size(), folded) != 0)
                break;
        }
        if (matchEnd) {
            out += replacement;
            i = matchEnd;
        } else {
            // When nothing matches here, one whole character is copied, so a multi-byte character
            // is never split between output pieces.
            const std::size_t n = charLength(text, i);
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

// "%.0f" rounds to the nearest whole number, so a forecast width of 1999.6 is written as "2000".
std::string wholeNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

// A produced name must stay one file name inside its folder.
std::string safeFileName(std::string name) {
    // The test works byte by byte; bytes of multi-byte UTF-8 characters are all 0x80 or above, so
    // they pass through untouched.
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    // Only the exact names "." and ".." are changed, to "_." and "_.."; "..." is left as it is.
    if (name == "." || name == "..") name.insert(name.begin(), '_');
    return name;
}

// Returns the text one token adds to the name. The raw values of Index, Original Index, width,
// height and DPI are returned without the case setting; the other kinds pass through the token's
// case change.
std::string tokenText(const LVBatchRenameToken& token, const LVBatchRenameItem& item,
                      std::size_t index, const std::string& name,
                      const std::string& nameWithoutIndex, const std::string& originalIndex,
                      const LVBitmapConverter* converter) {
    auto cased = [&](const std::string& s) { return LVBatchRenamer::changeCaseIfNeed(s, token); };
    switch (token.kind()) {
        // The number is start plus the photo's position. For example, start 1, index 4 and 3
        // digits give "005"; an absent start reads as 0.
        case LVBatchRenameTokenIndex: {
            const std::int64_t start = token.integerSetting(kLVRenameStartIndexKey);
            return LVBatchRenameToken::indexString(
                start + static_cast<std::int64_t>(index),
                token.integerSetting(kLVRenameNumberOfDigitsKey));
        }
        case LVBatchRenameTokenCaptureDate:
        case LVBatchRenameTokenCurrentDate: {
            // Both date kinds share one path: the current time is replaced by the photo's date for
            // Capture Date. An absent date yields nullopt and so an empty piece.
            std::optional<lvp::Date> date = lvp::Date::now();
            if (token.kind() == LVBatchRenameTokenCaptureDate) date = item.browserItemDate();
            auto text =
                LVBatchRenamer::stringFromDate(date, token.integerSetting(kLVRenameDateFormatIDKey),
                                               token.integerSetting(kLVRenameTimeFormatIDKey));
            return text ? cased(*text) : std::string();
        }
        case LVBatchRenameTokenOriginalName:
            // The trimmed or the full stem is chosen by the token's bool setting; an absent
            // setting reads as false and gives the full stem.
            return cased(token.boolSetting(kLVRenameFilenameTrimsIndexKey) ? nameWithoutIndex
                                                                           : name);
        case LVBatchRenameTokenOriginalIndex:
            return originalIndex;
        case LVBatchRenameTokenOriginalFolder:
            // The folder's own name, the last component of the photo's parent path.
            return cased(item.filePath().parent_path().filename().string());
        case LVBatchRenameTokenFindReplace: {
            const std::string find = token.stringSetting(kLVRenameFindStringKey).value_or("");
            // With no find text the token gives the stem, with only the case change applied.
            if (find.empty()) return cased(name);
            return cased(replacingIgnoringCase(
                name, find, token.stringSetting(kLVRenameReplaceStringKey).value_or("")));
        }
        case LVBatchRenameTokenImageWidth:
            return wholeNumber(LVBatchRenamer::imageSizeForItem(item, converter).width);
        case LVBatchRenameTokenImageHeight:
            return wholeNumber(LVBatchRenamer::imageSizeForItem(item, converter).height);
        case LVBatchRenameTokenImageDPI: {
            std::uint64_t r = item.browserItemImageResolution();
            // A stored resolution of 0 is replaced by the library default before any converter
            // forecast. If the forecast is 0, the token writes nothing.
            if (r == 0) r = static_cast<std::uint64_t>(lvp::kDefaultResolution);
            if (converter) r = converter->resolutionForOriginalResolution(r);
            return r == 0 ? std::string() : std::to_string(r);
        }
        case LVBatchRenameTokenColorProfile:
            return cased(LVBatchRenamer::colorProfileForItem(item, converter));
        case LVBatchRenameTokenCameraMaker:
            return cased(item.filteredCameraMaker());
        case LVBatchRenameTokenCameraModel:
            return cased(item.filteredCameraModel());
        case LVBatchRenameTokenLensModel:
            return cased(item.filteredCameraLensModel());
        case LVBatchRenameTokenKeywords: {
            std::string joined;
            // Keywords are joined with ", " in the order the item gives them; none gives an empty
            // piece.
            for (const std::string& k : item.filteredKeywords()) {
                if (!joined.empty()) joined += ", ";
                joined += k;
            }
            return cased(joined);
        }
        case LVBatchRenameTokenCopyright:
            return cased(item.filteredCopyright());
        case LVBatchRenameTokenOwner:
            return cased(item.filteredOwner());
        default:
            return {};
    }
}

// Photos of one shot among `items` (ShotFiles.hpp): for each item the item it is named after
// (itself, or the first of its shot) and the index it is named with, counting shots.
struct Shots {
    // Both vectors are indexed by item position. leaders[i] == i marks the first photo of a shot;
    // indexes holds the number the shot is named with.
    std::vector<std::size_t> leaders, indexes;
};

Shots shotsOf(const std::vector<std::shared_ptr<const LVBatchRenameItem>>& items) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(items.size());
    for (const auto& item : items) paths.push_back(item->filePath());
    Shots shots{lvp::shotLeaders(paths), std::vector<std::size_t>(items.size())};
    std::size_t next = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
        shots.indexes[i] = shots.leaders[i] == i ? next++ : shots.indexes[shots.leaders[i]];
    return shots;
}

// The second photo of a shot: the first one's new name with its own extension.
std::string partnerName(const std::string& firstName, const LVBatchRenameItem& item) {
    // The leader's new name loses its extension and gets this photo's own. For example,
    // "trip_001.JPG" and "x.NEF" give "trip_001.NEF"; a photo without an extension gets the bare
    // stem.
    std::string name = std::filesystem::path(firstName).stem().string();
    std::string extension = item.filePath().extension().string();
    if (!extension.empty()) (name += '.') += safeFileName(extension.substr(1));
    return name;
}

bool isValidSize(lvp::Size s) {
    // NaN fails every comparison, so a size that is not a number counts as invalid.
    return s.width >= 1 && s.height >= 1 && s.width <= kLVMaxOutputSide &&
           s.height <= kLVMaxOutputSide && s.width * s.height <= kLVMaxOutputArea;
}

}  // namespace

// The pointer is never deleted, so the shared renamer and its presets have no destructor run at
// exit.
LVBatchRenamer& LVBatchRenamer::defaultBatchRenamer() {
    // Function-local statics are created once, under the runtime's lock.
    static LVBatchRenamer* renamer =
        new LVBatchRenamer(LVPathManager::defaultManager(), lvp::UserDefaults::standard());
    return *renamer;
}

LVBatchRenamer::LVBatchRenamer(const LVPathManager& paths, lvp::UserDefaults& defaults)
    : presets_(paths, defaults) {
    // Defaults are registered before the presets are read, so loading finds the fallback values
    // for keys the user never set.
    defaults.registerDefaults(presets_.userDefaultsDictionary());
    presets_.loadPresetsFromUserDefaults();
}

const std::vector<LVBatchRenameToken>& LVBatchRenamer::predefinedTokens() {
    // The palette is built once, on first use, as one token per kind 0 to 16, each with empty
    // settings.
    static const std::vector<LVBatchRenameToken> tokens = [] {
        std::vector<LVBatchRenameToken> out;
        for (std::int32_t kind = 0; kind < kLVBatchRenameTokenKindCount; ++kind)
            out.emplace_back(kind);
        return out;
    }();
    return tokens;
}

std::optional<std::string> LVBatchRenamer::stringFromDate(const std::optional<lvp::Date>& date,
                                                          std::int64_t dateFormat,
                                                          std::int64_t timeFormat) {
    // Only an absent date is handled here; the locale formatting is left to lv::stringFromDate.
    if (!date) return std::nullopt;
    return lv::stringFromDate(*date, dateFormat, timeFormat);
}

std::string LVBatchRenamer::changeCaseIfNeed(const std::string& text,
                                             const LVBatchRenameToken& token) {
    // An absent case kind reads as 0, and any value other than 1 to 3 leaves the text unchanged.
    switch (token.integerSetting(kLVRenameCaseKindKey)) {
        case LVRenameCaseUpper:
            return lvp::upperCase(text);
        case LVRenameCaseLower:
            return lvp::lowerCase(text);
        case LVRenameCaseCapitalized:
            return lvp::capitalized(text);
        default:
            return text;
    }
}

lvp::Size LVBatchRenamer::imageSizeForItem(const LVBatchRenameItem& item,
                                           const LVBitmapConverter* converter) {
    const lvp::Size stored{item.browserItemImageWidth(), item.browserItemImageHeight()};
    if (!converter) return stored;
    // Without autorotation the forecast is given 1 in place of the photo's orientation.
    const std::uint32_t orientation =
        converter->shouldAutorotate() ? item.browserItemImageOrientation() : 1;
    return converter->sizeForOriginalSize(stored, orientation);
}

std::string LVBatchRenamer::colorProfileForItem(const LVBatchRenameItem& item,
                                                const LVBitmapConverter* converter) {
    std::string name = item.browserItemImageColorProfileName();
    if (!converter) return name;
    // The converter maps the stored profile name, using the photo's colour model, to the profile
    // its output will carry.
    return converter->colorProfileNameForOriginalName(name, item.browserItemImageColorModel());
}

std::string LVBatchRenamer::provideName(const LVBatchRenameItem& item, std::size_t index,
                                        const LVBatchRenameSettings& settings,
                                        const LVBitmapConverter* converter) {
    const std::filesystem::path path = item.filePath();
    const std::string name = path.stem().string();
    // The path's extension carries its dot, which is erased so both sources are dot-less before
    // "." is added below.
    std::string extension = converter ? converter->imageFileExtension() : path.extension().string();
    if (!converter && !extension.empty()) extension.erase(0, 1);  // the dot
    std::string nameWithoutIndex;
    const std::string originalIndex = lv::indexStringFromName(name, &nameWithoutIndex);

    std::string result;
    // Plain text pieces are kept as typed. For example, "IMG_0042.CR2" with the pattern "trip_"
    // then Index (start 1, 3 digits) at index 0 gives "trip_001.CR2".
    for (const LVBatchRenamePiece& piece : settings.tokens()) {
        if (const auto* text = std::get_if<std::string>(&piece))
            result += *text;
        else
            result += tokenText(std::get<LVBatchRenameToken>(piece), item, index, name,
                                nameWithoutIndex, originalIndex, converter);
    }
    if (result.empty()) result = lv::localized("<Unknown>");
    // Cleaning the joined result covers separators that come from metadata as well as typed text:
    // a camera model "A/B" becomes "A_B".
    result = safeFileName(std::move(result));
    if (!extension.empty()) (result += '.') += safeFileName(extension);
    return result;
}

std::vector<std::string> LVBatchRenamer::resultNames(
    const std::vector<std::shared_ptr<const LVBatchRenameItem>>& items,
    const LVBatchRenameSettings& settings, const LVBitmapConverter* converter) {
    std::vector<std::string> names;
    names.reserve(items.size());
    // With a converter, shots are ignored and item i is named with index i.
    if (converter) {  // conversions write one type: a shot's two photos are two outputs
        for (std::size_t i = 0; i < items.size(); ++i)
            names.push_back(provideName(*items[i], i, settings, converter));
        return names;
    }
    const Shots shots = shotsOf(items);
    for (std::size_t i = 0; i < items.size(); ++i)
        names.push_back(shots.leaders[i] == i
                            ? provideName(*items[i], shots.indexes[i], settings, nullptr)
                            : partnerName(names[shots.leaders[i]], *items[i]));
    return names;
}

// Names are built in order, so a partner can read its leader's name from check.names, which is
// already filled in.
std::optional<LVBatchRenameCheck> LVBatchRenamer::checkNames(
    const std::vector<std::shared_ptr<const LVBatchRenameItem>>& items,
    const LVBatchRenameSettings& settings, const LVBitmapConverter* converter,
    const std::function<bool()>& isCancelled) {
    LVBatchRenameCheck check;
    check.names.reserve(items.size());
    std::vector<bool> sizeFault(items.size(), false);
    check.faults.assign(items.size(), LVBatchRenameFault::None);
    // The converter's pattern replaces `settings` only when it is a dictionary; otherwise the
    // converter rows are named from their titles.
    const lvp::Value* converterPattern = converter && converter->renameSettings().isDictionary()
                                             ? &converter->renameSettings()
                                             : nullptr;
    const LVBatchRenameSettings pattern =
        converterPattern ? LVBatchRenameSettings::settingsFromDictionary(*converterPattern)
                         : settings;
    const Shots shots = converter ? Shots{} : shotsOf(items);
    // Capture dates matter only when a pattern names the photos. A converter without a pattern
    // names from titles, so no row is flagged.
    const bool datesUsed = (!converter || converterPattern) && pattern.usesCaptureDate();
    check.dateMissing.assign(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const LVBatchRenameItem& item = *items[i];
        std::string name;
        const std::size_t first = converter ? i : shots.leaders[i];
        // The leader's date is checked, because a partner takes the leader's name and so the
        // leader's date text.
        check.dateMissing[i] = datesUsed && !items[first]->hasCaptureDate();
        if (converter) {
            const lvp::Size size = imageSizeForItem(item, converter);
            if (!isValidSize(size)) {
                check.sizesValid = false;
                // A forecast that is not a number (a photo of unknown size) counts as too small.
                check.faults[i] = !(size.width >= 1) || !(size.height >= 1)
                                      ? LVBatchRenameFault::ImageTooSmall
                                      : LVBatchRenameFault::ImageTooLarge;
            }
            if (converterPattern) {
                name = provideName(item, i, pattern, converter);
            } else {
                name = std::filesystem::path(item.browserItemTitle()).stem().string() + "." +
                       converter->imageFileExtension();
            }
        } else {
            name = first == i ? provideName(item, shots.indexes[i], pattern, nullptr)
                              : partnerName(check.names[first], item);
        }
        // Counting while the names are built lets namesUnique turn false at the second occurrence
        // of a name.
        if (++check.counts[name] > 1) check.namesUnique = false;
        check.names.push_back(std::move(name));
        // The flag is polled after each item, and a cancelled check discards the rows already
        // built.
        if (isCancelled && isCancelled()) return std::nullopt;
    }
    // A size fault takes priority, so only rows without one are marked as duplicates. Every
    // occurrence of a repeated name is marked, not only the later ones.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (check.faults[i] == LVBatchRenameFault::None && check.isDuplicate(i))
            check.faults[i] = LVBatchRenameFault::NotUniqueName;
    return check;
}

std::vector<LVBatchItem> LVBatchRenamer::itemsForConversion(
    const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder,
    const LVBitmapConverter& converter, LVBatchRenameCheck* check) {
    std::vector<std::shared_ptr<const LVBatchRenameItem>> items;
    items.reserve(files.size());
    for (const auto& f : files) items.push_back(std::make_shared<LVBatchRenameFileItem>(f));
    // Empty settings are enough, because converter rows are named by the converter's pattern or by
    // their titles. With no cancel callback, checkNames always returns a value, so dereferencing
    // it is sound.
    LVBatchRenameCheck names = *checkNames(items, {}, &converter);
    std::vector<LVBatchItem> out;
    out.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        out.push_back({files[i], folder / names.names[i]});
    if (check) *check = std::move(names);
    return out;
}

std::string LVBatchRenameCheck::warningText() const {
    // Four outcomes: nothing wrong, duplicates only, sizes only, or both in one label.
    if (sizesValid && namesUnique) return {};
    if (sizesValid) return lv::localized("Not unique file names");
    if (namesUnique) return lv::localized("Image sizes are too small or too large");
    return lv::localized("Image sizes are too small or too large; not unique file names");
}

std::string LVBatchRenameCheck::faultText(LVBatchRenameFault fault) {
    // None, and any other value, gives "", so a good row shows no tooltip.
    switch (fault) {
        case LVBatchRenameFault::ImageTooSmall:
            return lv::localized("Image size is too small");
        case LVBatchRenameFault::ImageTooLarge:
            return lv::localized("Image size is too large");
        case LVBatchRenameFault::NotUniqueName:
            return lv::localized("Not unique name");
        default:
            return {};
    }
}
