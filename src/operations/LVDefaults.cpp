// The table of user-default keys and its typed reading.
#include "operations/LVDefaults.hpp"

#include <array>

#include "convert/LVBitmapConverter.hpp"
#include "library/LVGroup.hpp"
#include "library/LVMetadataCache.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "rename/LVBatchRenamePresetStore.hpp"
#include "util/LVPathManager.hpp"

namespace {

using Type = LVDefaultEntry::Type;
using Source = LVDefaultEntry::Source;
namespace K = LVDefaultsKey;

// Built once on first call and kept for the program's life, so the pointers entry() returns and
// the span table() returns stay valid. An Integer entry's minimum and maximum bound it only when
// minimum is below maximum: CompletionAction and FailurePolicy allow 0 to 2, and SortDirection
// allows 100 to 101. Keys without a range, such as MinFileSizeUnit, take any integer. Owner and
// Unregistered entries carry a null default.
const std::vector<LVDefaultEntry>& entries() {
    static const std::vector<LVDefaultEntry> table = {
        {K::kBoundsToGlyphs, Type::Boolean, Source::Table, lvp::Value(false)},
        // Stay: the same photos are often converted again with other settings.
        {K::kCompletionAction, Type::Integer, Source::Table, lvp::Value(std::int64_t(0)), 0, 2},
        {K::kUseNotificationCenter, Type::Boolean, Source::Table, lvp::Value(true)},
        {K::kShouldAutorotate, Type::Boolean, Source::Table, lvp::Value(true)},
        {K::kMinImageSize, Type::Real, Source::Table, lvp::Value(0.0)},
        {K::kMinFileSize, Type::Real, Source::Table, lvp::Value(0.0)},
        {K::kMinFileSizeUnit, Type::Integer, Source::Table, lvp::Value(std::int64_t(1))},
        {K::kSortKind, Type::Integer, Source::Table, lvp::Value(kLVDefaultSortKind)},
        {K::kSortDirection, Type::Integer, Source::Table, lvp::Value(std::int64_t(100)), 100, 101},
        // Thumbnails of 160 of at most 512 points: five columns in a window 1200 wide.
        {K::kPhotoListScale, Type::Real, Source::Table, lvp::Value(160.0 / 512.0)},
        {K::kPathBarIsHidden, Type::Boolean, Source::Table, lvp::Value(false)},
        {K::kShowMessageBeforeRemovingPhotosFromList, Type::Boolean, Source::Table,
         lvp::Value(true)},
        {K::kTreePanelWidth, Type::Real, Source::Table, lvp::Value(240.0)},
        {K::kInfoPanelWidth, Type::Real, Source::Table, lvp::Value(280.0)},
        // Shown on request (View ▸ Show Image Info), so that the grid has the room.
        {K::kInfoPanelIsVisible, Type::Boolean, Source::Table, lvp::Value(false)},
        {K::kInfoPanelShowsEmptyFields, Type::Boolean, Source::Table, lvp::Value(false)},
        {K::kTreePanelIsVisible, Type::Boolean, Source::Table, lvp::Value(true)},
        {K::kShowMessageAfterConverting, Type::Boolean, Source::Table, lvp::Value(true)},
        {K::kShowTipsOnLaunch, Type::Boolean, Source::Table, lvp::Value(true)},
        {K::kCopyCompanionFiles, Type::Boolean, Source::Table, lvp::Value(true)},
        // Skip and report: a batch never stops to wait on a question.
        {K::kFailurePolicy, Type::Integer, Source::Table, lvp::Value(std::int64_t(1)), 0, 2},
        {K::kShowsPairsAsOneItem, Type::Boolean, Source::Table, lvp::Value(false)},
        {K::kKeepsFolderStructure, Type::Boolean, Source::Table, lvp::Value(false)},
        {kLVUsesMetadataCacheKey, Type::Boolean, Source::Owner, {}},
        {K::kGroupRulePresets, Type::Array, Source::Owner, {}},
        {K::kRenameDefaultSettingsForCopying, Type::Dictionary, Source::Owner, {}},
        {K::kRenamePresetsIsDefault, Type::Boolean, Source::Owner, {}},
        {K::kConvertImageFormat, Type::Integer, Source::Owner, {}},
        {K::kConvertImageColorModel, Type::Integer, Source::Owner, {}},
        {K::kConvertImageColorDepth, Type::Integer, Source::Owner, {}},
        {K::kConvertImageHasAlpha, Type::Boolean, Source::Owner, {}},
        {K::kConvertImageQuality, Type::Real, Source::Owner, {}},
        {K::kConvertImageTIFFCompression, Type::Integer, Source::Owner, {}},
        {K::kConvertPresetsIsDefault, Type::Boolean, Source::Owner, {}},
        {K::kAlphaColor, Type::Data, Source::Unregistered, {}},
        {K::kGroupRuleCurrentPresetIndex, Type::Integer, Source::Unregistered, {}},
        {K::kUndesirableFileTypes, Type::Array, Source::Unregistered, {}},
        {K::kLastFolderImported, Type::String, Source::Unregistered, {}},
        {K::kLastFolderExported, Type::String, Source::Unregistered, {}},
        {K::kLastFolderAlphaMask, Type::String, Source::Unregistered, {}},
        {K::kLastFolderColorProfile, Type::String, Source::Unregistered, {}},
        {K::kLastFolderWatermarkImage, Type::String, Source::Unregistered, {}},
        {K::kConvertStages, Type::Array, Source::Unregistered, {}},
        {K::kConvertRenameSettings, Type::Dictionary, Source::Unregistered, {}},
        {K::kMainWindowLaunchMoreThanOnce, Type::Boolean, Source::Unregistered, {}},
    };
    return table;
}

// The registered default of an owner's key, read once from the owner.
const lvp::Dictionary& ownersDefaults() {
    // Filled once, on first use, from the renamer, then the converter, then the metadata cache.
    // Because set() replaces, a key that two owners both supply keeps the later owner's value.
    static const lvp::Dictionary owners = [] {
        // A store of its own: the shared renamer would load (and seed) the user's presets.
        lvp::Dictionary d =
            LVBatchRenamePresetStore(LVPathManager::defaultManager(), lvp::UserDefaults::standard())
                .userDefaultsDictionary();
        for (const auto& [key, value] : LVBitmapConverter::userDefaultsDictionary())
            d.set(key, value);
        for (const auto& [key, value] : LVMetadataCache::registeredDefaults()) d.set(key, value);
        return d;
    }();
    return owners;
}

}  // namespace

// A view of the static table, valid for as long as the program runs.
std::span<const LVDefaultEntry> LVDefaults::table() {
    return entries();
}

// Linear search by exact key, where the first matching entry wins. A key outside the table gives
// nullptr, which makes value() return null and set() refuse.
const LVDefaultEntry* LVDefaults::entry(std::string_view key) {
    for (const LVDefaultEntry& e : entries())
        if (e.key == key) return &e;
    return nullptr;
}

// Checks the value's kind against the entry's type. Real keys take any number, integers included.
// Integer keys are also bounded when the entry has a range: for CompletionAction (0 to 2), 2
// passes and 3 fails.
bool LVDefaults::accepts(const LVDefaultEntry& entry, const lvp::Value& value) {
    switch (entry.type) {
        case Type::Boolean:
            return value.isBool();
        case Type::Integer:
            if (!value.isInteger()) return false;
            // A minimum at or above the maximum means no range. Otherwise both ends are inclusive.
            return entry.minimum >= entry.maximum ||
                   (value.integerOr(0) >= entry.minimum && value.integerOr(0) <= entry.maximum);
        case Type::Real:
            return value.isNumber();
        case Type::String:
            return value.isString();
        case Type::Data:
            return value.isData();
        case Type::Array:
            return value.isArray();
        case Type::Dictionary:
            return value.isDictionary();
    }
    // Reached only for a type value outside the enumerators, which is refused.
    return false;
}

// Three layers in order, each set() overwriting a key already there: the Table entries' own
// defaults, then the owners', then extra, so extra wins over both. Unregistered keys are never
// added and stay absent until stored.
lvp::Dictionary LVDefaults::registrationDictionary(const lvp::Dictionary& extra) {
    lvp::Dictionary d;
    for (const LVDefaultEntry& e : entries())
        if (e.source == Source::Table) d.set(e.key, e.defaultValue);
    for (const auto& [key, value] : ownersDefaults()) d.set(key, value);
    for (const auto& [key, value] : extra) d.set(key, value);
    return d;
}

// Builds the dictionary anew on each call; the owners' part comes from the cached
// ownersDefaults().
void LVDefaults::registerDefaults(lvp::UserDefaults& defaults, const lvp::Dictionary& extra) {
    defaults.registerDefaults(registrationDictionary(extra));
}

LVDefaults::LVDefaults(lvp::UserDefaults& defaults) : defaults_(defaults) {}

LVDefaults::LVDefaults() : defaults_(lvp::UserDefaults::standard()) {}

// Resolution order: the stored value when it passes accepts(), else the table default for Table
// keys, else the owner's default for Owner keys if that too passes accepts(), else null. For
// example, "yes" stored under PathBarIsHidden fails accepts() and reads as false from the table,
// and 7 under FailurePolicy reads as 1.
lvp::Value LVDefaults::value(std::string_view key) const {
    const LVDefaultEntry* e = entry(key);
    if (!e) return {};
    lvp::Value v = defaults_.value(key);
    if (!v.isNull() && accepts(*e, v)) return v;
    if (e->source == Source::Table) return e->defaultValue;
    if (e->source == Source::Owner) {
        const lvp::Value* owned = ownersDefaults().find(key);
        if (owned && accepts(*e, *owned)) return *owned;
    }
    return {};
}

// Returns nullopt both when the key is absent or outside the table and when its value is not a
// string.
std::optional<std::string> LVDefaults::string(std::string_view key) const {
    lvp::Value v = value(key);
    if (!v.isString()) return std::nullopt;
    return v.stringOr("");
}

// Only table keys whose value passes accepts() are stored. For example, FailurePolicy 3 returns
// false and stores nothing.
bool LVDefaults::set(std::string_view key, lvp::Value value) {
    const LVDefaultEntry* e = entry(key);
    if (!e || !accepts(*e, value)) return false;
    defaults_.set(key, std::move(value));
    return true;
}

// Removes any key, in the table or not. A table key then reads through value()'s fallback again.
void LVDefaults::remove(std::string_view key) {
    defaults_.remove(key);
}

// Returning nullopt tells a never-stored or wrongly typed index apart from a stored 0.
std::optional<std::int64_t> LVDefaults::groupRuleCurrentPresetIndex() const {
    lvp::Value v = value(LVDefaultsKey::kGroupRuleCurrentPresetIndex);
    if (!v.isInteger()) return std::nullopt;
    return v.integerOr(0);
}

// Empty when the key is absent or not an array.
std::vector<std::string> LVDefaults::undesirableFileTypes() const {
    std::vector<std::string> out;
    lvp::Value v = value(LVDefaultsKey::kUndesirableFileTypes);
    if (const lvp::Array* a = v.array())
        for (const lvp::Value& item : *a)
            if (item.isString()) out.push_back(item.stringOr(""));
    return out;
}
