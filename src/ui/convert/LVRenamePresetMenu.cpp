// The rename sheet's preset pop-up over the rename presets and the sheet's pattern.
#include "ui/convert/LVRenamePresetMenu.hpp"

#include "rename/LVBatchRenamePresetStore.hpp"

namespace lv::ui {

// The store is only borrowed, so it must outlive the menu; the two callbacks read and replace the
// sheet's pattern on each call.
LVRenamePresetMenu::LVRenamePresetMenu(LVBatchRenamePresetStore& store,
                                       std::function<LVBatchRenameSettings()> pattern,
                                       std::function<void(const LVBatchRenameSettings&)> setPattern,
                                       QWidget* parent)
    : LVStorePresetPopup(store, parent),
      store_(store),
      pattern_(std::move(pattern)),
      setPattern_(std::move(setPattern)) {
    adoptMatchingPreset();
    refresh();
}

// An index past the user presets counts as no match rather than reading out of range; the sheet's
// pattern is read afresh on every call, so an edit in the sheet shows at once.
bool LVRenamePresetMenu::setupEqualsPreset(std::size_t index) const {
    return index < store_.userPresets().size() &&
           store_.userPresets()[index].renameSettings() == pattern_();
}

std::optional<std::size_t> LVRenamePresetMenu::presetMatchingSetup() const {
    return store_.indexOfPresetMatching(pattern_());
}

void LVRenamePresetMenu::applyToSetup(std::size_t index) {
    // Unlike setupEqualsPreset, there is no range check here: index must name an existing user
    // preset.
    setPattern_(store_.userPresets()[index].renameSettings());
}

bool LVRenamePresetMenu::storeSaveCurrent(std::size_t index, LVError* error) {
    // Stores the sheet's current pattern at index with std::nullopt as the name; failure is
    // reported through the return value and error.
    return store_.replacePreset(index, LVBatchRenamePreset(std::nullopt, pattern_()), error);
}

bool LVRenamePresetMenu::storeSaveAsNew(const std::string& name, LVError* error) {
    return store_.addPreset(LVBatchRenamePreset(name, pattern_()), error);
}

}  // namespace lv::ui
