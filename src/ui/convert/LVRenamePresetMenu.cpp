// The rename sheet's preset pop-up over the rename presets and the sheet's pattern.
#include "ui/convert/LVRenamePresetMenu.hpp"

#include "rename/LVBatchRenamePresetStore.hpp"

namespace lv::ui {

LVRenamePresetMenu::LVRenamePresetMenu(LVBatchRenamePresetStore& store,
                                       std::function<LVBatchRenameSettings()> pattern,
                                       std::function<void(const LVBatchRenameSettings&)> setPattern,
                                       QWidget* parent)
    : LVPresetPopup(parent),
      store_(store),
      pattern_(std::move(pattern)),
      setPattern_(std::move(setPattern)) {
    adoptMatchingPreset();
    refresh();
}

std::vector<std::string> LVRenamePresetMenu::presetNames() const {
    std::vector<std::string> names;
    for (const auto& p : store_.userPresets()) names.push_back(p.name().value_or(""));
    return names;
}

bool LVRenamePresetMenu::setupEqualsPreset(std::size_t index) const {
    return index < store_.userPresets().size() &&
           store_.userPresets()[index].renameSettings() == pattern_();
}

std::optional<std::size_t> LVRenamePresetMenu::presetMatchingSetup() const {
    return store_.indexOfPresetMatching(pattern_());
}

void LVRenamePresetMenu::applyToSetup(std::size_t index) {
    setPattern_(store_.userPresets()[index].renameSettings());
}

std::string LVRenamePresetMenu::proposedPresetName() const {
    return store_.proposedNewPresetName();
}

bool LVRenamePresetMenu::isPresetNameTaken(std::string_view name,
                                           std::optional<std::size_t> except) const {
    return store_.isNameTaken(name, except);
}

bool LVRenamePresetMenu::storeSaveCurrent(std::size_t index, LVError* error) {
    return store_.replacePreset(index, LVBatchRenamePreset(std::nullopt, pattern_()), error);
}

bool LVRenamePresetMenu::storeSaveAsNew(const std::string& name, LVError* error) {
    return store_.addPreset(LVBatchRenamePreset(name, pattern_()), error);
}

bool LVRenamePresetMenu::storeRename(std::size_t index, const std::string& name, LVError* error) {
    return store_.renamePreset(index, name, error);
}

bool LVRenamePresetMenu::storeRemove(std::size_t index, LVError* error) {
    return store_.removePreset(index, error);
}

bool LVRenamePresetMenu::storeRestore(LVError* error) {
    return store_.restoreDefaultPresets(error);
}

}  // namespace lv::ui
