// The convert preset store: folders, first-use seeding and the preset menu's operations.
#include "convert/LVConvertPresetStore.hpp"

#include "platform/foundation/ErrorCodes.hpp"
#include "platform/value/PropertyList.hpp"
#include "util/LVPathManager.hpp"

// Both folders use the preset extension; the kPresetsIsDefault defaults key is what the base store
// reads to tell first use.
LVConvertPresetStore::LVConvertPresetStore(const LVPathManager& paths, lvp::UserDefaults& defaults)
    : LVPresetStore(
          LVPresetFolder(paths.convertPresetsFolder(), std::string(kLVConvertPresetExtension)),
          LVPresetFolder(paths.convertPresetsInResourcesFolder(),
                         std::string(kLVConvertPresetExtension)),
          defaults, std::string(LVConvertDefaultsKey::kPresetsIsDefault)) {}

// A function-local static is initialised once even under concurrent first calls. The converter's
// defaults are registered before loading so that the first-use flag reads true when never set. The
// store is heap-allocated and never freed, so it outlives static destruction.
LVConvertPresetStore& LVConvertPresetStore::standard() {
    static LVConvertPresetStore* store = [] {
        lvp::UserDefaults& defaults = lvp::UserDefaults::standard();
        defaults.registerDefaults(LVBitmapConverter::userDefaultsDictionary());
        auto* s = new LVConvertPresetStore(LVPathManager::defaultManager(), defaults);
        s->loadPresetsFromUserDefaults();
        return s;
    }();
    return *store;
}

LVConvertPresetStore& LVBitmapConverter::presetStore() {
    return LVConvertPresetStore::standard();
}

// Linear search: with duplicate presets the lowest index wins.
std::optional<std::size_t> LVConvertPresetStore::indexOfPresetMatching(
    const LVBitmapConverter& converter) const {
    for (std::size_t i = 0; i < userPresets().size(); ++i)
        if (LVConvertPreset::isSettingsEqualToPreset(converter, userPresets()[i])) return i;
    return std::nullopt;
}

bool LVConvertPresetStore::saveCurrentPreset(std::size_t index, const LVBitmapConverter& converter,
                                             LVError* error) {
    // The snapshot's name is an empty string.
    return replacePreset(index, LVConvertPreset::presetFromConverter({}, converter), error);
}

bool LVConvertPresetStore::saveAsNewPreset(const std::string& name,
                                           const LVBitmapConverter& converter, LVError* error) {
    return addPreset(LVConvertPreset::presetFromConverter(name, converter), error);
}

// readError collects either the file-read error or the dictionary refusal. The reason chosen: the
// read error's description when the file could not be read, a fixed sentence when it holds no
// dictionary, else the preset's failure reason.
std::optional<LVConvertPreset> LVConvertPresetStore::presetFromFile(
    const std::filesystem::path& path, LVError* error, std::vector<std::string>* warnings) {
    LVError readError;
    std::optional<lvp::Value> plist = lvp::PropertyList::readFile(path, &readError);
    std::optional<LVConvertPreset> preset;
    if (plist && plist->dictionary())
        preset = LVConvertPreset::presetFromDictionary(*plist->dictionary(), warnings, &readError);
    if (!preset)
        LVError::fill(error, LVErrorDomain, LVErrorCode::kUnusablePreset,
                      lv::formatText(lv::localized("The preset file “%@” cannot be used."),
                                     {path.filename().string()}),
                      !plist                ? readError.description
                      : plist->dictionary() ? readError.failureReason
                                            : lv::localized("It does not hold a dictionary."));
    return preset;
}
