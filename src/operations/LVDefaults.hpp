// LVDefaults: every user-default key of the program in one table — its type, whether it is
// registered and its default — and typed accessors that never hand out a wrongly typed value.
//
// Registration: registerDefaults() registers the table's own defaults, then the renamer's
// ("RenameDefaultSettingsForCopying", "RenamePresetsIsDefault") and the converter's ("Convert…",
// "ShouldAutorotate"), then `extra` (the grouping presets, "GroupRulePresets", from their owner);
// later entries win. Registered values are fallbacks: what the user stored wins.
// Reading: a stored value of the wrong type (a string where a boolean belongs, an integer outside
// the values a key allows) reads as the key's default, so a damaged or hand-edited settings file
// never changes behaviour in an unexpected way. Real-typed keys accept integers.
// The table lives here, the lowest layer that sees both the converter and the renamer, whose own
// keys and defaults stay with them (LVConvertSettingsStore, LVBatchRenamePresetStore).
// Threads: as lvp::UserDefaults, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value/Value.hpp"

namespace lvp {
class UserDefaults;
}

namespace LVDefaultsKey {
// Registered.
inline constexpr std::string_view kBoundsToGlyphs = "BoundsToGlyphs";
inline constexpr std::string_view kCompletionAction = "CompletionAction";
inline constexpr std::string_view kUseNotificationCenter = "UseNotificationCenter";
inline constexpr std::string_view kShouldAutorotate = "ShouldAutorotate";
inline constexpr std::string_view kMinImageSize = "MinImageSize";
inline constexpr std::string_view kMinFileSize = "MinFileSize";
inline constexpr std::string_view kMinFileSizeUnit = "MinFileSizeUnit";
inline constexpr std::string_view kSortKind = "SortKind";
inline constexpr std::string_view kSortDirection = "SortDirection";
inline constexpr std::string_view kPhotoListScale = "PhotoListScale";
inline constexpr std::string_view kPathBarIsHidden = "PathBarIsHidden";
inline constexpr std::string_view kShowMessageBeforeRemovingPhotosFromList =
    "ShowMessageBeforeRemovingPhotosFromList";
inline constexpr std::string_view kTreePanelWidth = "TreePanelWidth";
inline constexpr std::string_view kInfoPanelWidth = "InfoPanelWidth";
inline constexpr std::string_view kInfoPanelIsVisible = "InfoPanelIsVisible";
// Whether the info panel lists the fields the photo does not have ("Not defined").
inline constexpr std::string_view kInfoPanelShowsEmptyFields = "InfoPanelShowsEmptyFields";
inline constexpr std::string_view kTreePanelIsVisible = "TreePanelIsVisible";
inline constexpr std::string_view kShowMessageAfterConverting = "ShowMessageAfterConverting";
inline constexpr std::string_view kShowTipsOnLaunch = "ShowTipsOnLaunch";
inline constexpr std::string_view kCopyCompanionFiles = "CopyCompanionFiles";
// What a copy or conversion in the window does when a photo fails (LVFailurePolicy).
inline constexpr std::string_view kFailurePolicy = "FailurePolicy";
inline constexpr std::string_view kShowsPairsAsOneItem = "ShowsPairsAsOneItem";
inline constexpr std::string_view kKeepsFolderStructure = "KeepsFolderStructure";
inline constexpr std::string_view kGroupRulePresets = "GroupRulePresets";
inline constexpr std::string_view kRenameDefaultSettingsForCopying =
    "RenameDefaultSettingsForCopying";
inline constexpr std::string_view kRenamePresetsIsDefault = "RenamePresetsIsDefault";
inline constexpr std::string_view kConvertImageFormat = "ConvertImageFormat";
inline constexpr std::string_view kConvertImageColorModel = "ConvertImageColorModel";
inline constexpr std::string_view kConvertImageColorDepth = "ConvertImageColorDepth";
inline constexpr std::string_view kConvertImageHasAlpha = "ConvertImageHasAlpha";
inline constexpr std::string_view kConvertImageQuality = "ConvertImageQuality";
inline constexpr std::string_view kConvertImageTIFFCompression = "ConvertImageTIFFCompression";
inline constexpr std::string_view kConvertPresetsIsDefault = "ConvertPresetsIsDefault";
// Read and written, never registered (absent until first stored).
inline constexpr std::string_view kAlphaColor = "AlphaColor";
inline constexpr std::string_view kGroupRuleCurrentPresetIndex = "GroupRuleCurrentPresetIndex";
inline constexpr std::string_view kUndesirableFileTypes = "UndesirableFileTypes";
inline constexpr std::string_view kLastFolderImported = "LastFolderImported";
inline constexpr std::string_view kLastFolderExported = "LastFolderExported";
inline constexpr std::string_view kLastFolderAlphaMask = "LastFolderAlphaMask";
inline constexpr std::string_view kLastFolderColorProfile = "LastFolderColorProfile";
inline constexpr std::string_view kLastFolderWatermarkImage = "LastFolderWatermarkImage";
inline constexpr std::string_view kConvertStages = "ConvertStages";
inline constexpr std::string_view kConvertRenameSettings = "ConvertRenameSettings";
inline constexpr std::string_view kMainWindowLaunchMoreThanOnce = "MainWindowLaunchMoreThanOnce";
}  // namespace LVDefaultsKey

// "CompletionAction": what follows converting.
enum class LVCompletionAction : std::int64_t {
    Stay = 0,
    ReturnToPhotoList = 1,
    ClearPhotoList = 2
};

struct LVDefaultEntry {
    enum class Type { Boolean, Integer, Real, String, Data, Array, Dictionary };
    enum class Source {
        Table,  // registered with `defaultValue`
        Owner,  // registered with the default its owner supplies (converter, renamer, grouping)
        Unregistered,
    };
    std::string_view key;
    Type type;
    Source source;
    lvp::Value defaultValue;  // null for Owner and Unregistered
    // Integers a key allows, inclusive (only when minimum < maximum).
    std::int64_t minimum = 0, maximum = 0;
};

class LVDefaults {
  public:
    static std::span<const LVDefaultEntry> table();
    static const LVDefaultEntry* entry(std::string_view key);
    // The dictionary registerDefaults() registers.
    static lvp::Dictionary registrationDictionary(const lvp::Dictionary& extra = {});
    static void registerDefaults(lvp::UserDefaults& defaults, const lvp::Dictionary& extra = {});
    // Whether `value` is a valid value for `entry`.
    static bool accepts(const LVDefaultEntry& entry, const lvp::Value& value);

    explicit LVDefaults(lvp::UserDefaults& defaults);
    // On the program's settings (lvp::UserDefaults::standard()).
    LVDefaults();

    // The effective value of a table key when it is of the key's type, else its default (null
    // when it has none); null for keys outside the table.
    lvp::Value value(std::string_view key) const;
    bool boolValue(std::string_view key) const { return value(key).boolOr(false); }
    std::int64_t integer(std::string_view key) const { return value(key).integerOr(0); }
    double real(std::string_view key) const { return value(key).realOr(0.0); }
    std::optional<std::string> string(std::string_view key) const;
    // Stores a value for a table key; refused (false) when it is not of the key's type.
    bool set(std::string_view key, lvp::Value value);
    void remove(std::string_view key);

    // Typed accessors of the program shell's keys.
    bool boundsToGlyphs() const { return boolValue(LVDefaultsKey::kBoundsToGlyphs); }
    LVCompletionAction completionAction() const {
        return static_cast<LVCompletionAction>(integer(LVDefaultsKey::kCompletionAction));
    }
    bool useNotificationCenter() const { return boolValue(LVDefaultsKey::kUseNotificationCenter); }
    bool shouldAutorotate() const { return boolValue(LVDefaultsKey::kShouldAutorotate); }
    double minImageSize() const { return real(LVDefaultsKey::kMinImageSize); }
    double minFileSize() const { return real(LVDefaultsKey::kMinFileSize); }
    std::int64_t minFileSizeUnit() const { return integer(LVDefaultsKey::kMinFileSizeUnit); }
    std::int64_t sortKind() const { return integer(LVDefaultsKey::kSortKind); }
    std::int64_t sortDirection() const { return integer(LVDefaultsKey::kSortDirection); }
    double photoListScale() const { return real(LVDefaultsKey::kPhotoListScale); }
    bool pathBarIsHidden() const { return boolValue(LVDefaultsKey::kPathBarIsHidden); }
    bool showMessageBeforeRemovingPhotosFromList() const {
        return boolValue(LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList);
    }
    double treePanelWidth() const { return real(LVDefaultsKey::kTreePanelWidth); }
    double infoPanelWidth() const { return real(LVDefaultsKey::kInfoPanelWidth); }
    bool infoPanelIsVisible() const { return boolValue(LVDefaultsKey::kInfoPanelIsVisible); }
    bool treePanelIsVisible() const { return boolValue(LVDefaultsKey::kTreePanelIsVisible); }
    bool showMessageAfterConverting() const {
        return boolValue(LVDefaultsKey::kShowMessageAfterConverting);
    }
    bool showTipsOnLaunch() const { return boolValue(LVDefaultsKey::kShowTipsOnLaunch); }
    // 0 ask, 1 skip and report (the default: a batch never waits on a question), 2 stop.
    std::int64_t failurePolicy() const { return integer(LVDefaultsKey::kFailurePolicy); }
    // Whether copying takes a photo's XMP sidecars and RAW+JPEG partner along.
    bool copyCompanionFiles() const { return boolValue(LVDefaultsKey::kCopyCompanionFiles); }
    bool showsPairsAsOneItem() const { return boolValue(LVDefaultsKey::kShowsPairsAsOneItem); }
    // Whether copying and converting mirror the imported folders' trees below the destination.
    bool keepsFolderStructure() const { return boolValue(LVDefaultsKey::kKeepsFolderStructure); }
    std::optional<std::int64_t> groupRuleCurrentPresetIndex() const;
    std::vector<std::string> undesirableFileTypes() const;  // non-string entries left out
    std::optional<std::string> lastFolderImported() const {
        return string(LVDefaultsKey::kLastFolderImported);
    }
    std::optional<std::string> lastFolderExported() const {
        return string(LVDefaultsKey::kLastFolderExported);
    }
    bool mainWindowLaunchMoreThanOnce() const {
        return boolValue(LVDefaultsKey::kMainWindowLaunchMoreThanOnce);
    }

    lvp::UserDefaults& userDefaults() const { return defaults_; }

  private:
    lvp::UserDefaults& defaults_;
};
