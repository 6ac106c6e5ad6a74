// The rename preset store and the copy-rename pattern in the user defaults.
#include "rename/LVBatchRenamePresetStore.hpp"

#include "util/LVPathManager.hpp"

// The user's folder and the bundled defaults folder both use the "renamepreset" extension.
// LVPresetStore gets the "RenamePresetsIsDefault" key, and the same defaults object is kept here
// for the copying pattern.
LVBatchRenamePresetStore::LVBatchRenamePresetStore(const LVPathManager& paths,
                                                   lvp::UserDefaults& defaults)
    : LVPresetStore(
          LVPresetFolder(paths.renamePresetsFolder(), std::string(kLVBatchRenamePresetExtension)),
          LVPresetFolder(paths.renamePresetsInResourcesFolder(),
                         std::string(kLVBatchRenamePresetExtension)),
          defaults, std::string(kLVRenamePresetsIsDefaultKey)),
      defaults_(defaults) {}

lvp::Dictionary LVBatchRenamePresetStore::userDefaultsDictionary() const {
    std::vector<LVBatchRenamePreset> presets = defaultPresets();
    // The first preset in defaultPresets() order gives the copying pattern; with no default
    // presets an empty pattern is stored instead.
    LVBatchRenameSettings first =
        presets.empty() ? LVBatchRenameSettings() : presets.front().renameSettings();
    lvp::Dictionary d;
    d.set(kLVRenameDefaultSettingsForCopyingKey, first.dictionaryRepresentation());
    d.set(kLVRenamePresetsIsDefaultKey, true);
    return d;
}

std::optional<std::size_t> LVBatchRenamePresetStore::indexOfPresetMatching(
    const LVBatchRenameSettings& settings) const {
    // Linear search with LVBatchRenameSettings equality. Token numbers compare by value whatever
    // their stored type, so those differences still match. Text split over two pieces ("a", "b")
    // does not match the same text in one piece ("ab").
    for (std::size_t i = 0; i < userPresets().size(); ++i)
        if (userPresets()[i].renameSettings() == settings) return i;
    return std::nullopt;
}

LVBatchRenameSettings LVBatchRenamePresetStore::renameSettingsForCopying() const {
    // Whatever the defaults hold under the key is read by settingsFromDictionary, which yields an
    // empty pattern for anything without a usable "Tokens" array.
    return LVBatchRenameSettings::settingsFromDictionary(
        defaults_.value(kLVRenameDefaultSettingsForCopyingKey));
}

void LVBatchRenamePresetStore::saveRenameSettingsForCopying(const LVBatchRenameSettings& s) {
    defaults_.set(kLVRenameDefaultSettingsForCopyingKey, lvp::Value(s.dictionaryRepresentation()));
}
