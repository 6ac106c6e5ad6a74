// The convert view's preset pop-up over the converter and the convert presets.
#include "ui/convert/LVConvertPresetMenu.hpp"

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertPresetStore.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "util/Localization.hpp"

namespace lv::ui {

LVConvertPresetMenu::LVConvertPresetMenu(LVBitmapConverter& converter, LVConvertPresetStore& store,
                                         QWidget* parent)
    : LVStorePresetPopup(store, parent), converter_(converter), store_(store) {
    // Any change to the converter's stages or settings refreshes the items; adoptMatchingPreset
    // runs before the first refresh so the pop-up opens on the preset equal to the current setup.
    for (std::string_view name :
         {kLVBitmapConverterDidChangeStages, kLVBitmapConverterDidChangeSettings})
        observeNotification(this, std::string(name), &converter_,
                            [this](const lvp::Notification&) { refresh(); });
    adoptMatchingPreset();
    refresh();
}

bool LVConvertPresetMenu::setupEqualsPreset(std::size_t index) const {
    // An index past the user presets compares as unequal instead of reading beyond the list.
    return index < store_.userPresets().size() &&
           LVConvertPreset::isSettingsEqualToPreset(converter_, store_.userPresets()[index]);
}

std::optional<std::size_t> LVConvertPresetMenu::presetMatchingSetup() const {
    // The store finds the matching preset; nullopt when no preset equals the converter's setup.
    return store_.indexOfPresetMatching(converter_);
}

void LVConvertPresetMenu::applyToSetup(std::size_t index) {
    // The group makes the whole application of a preset one undo step named "Apply Preset",
    // whatever number of settings it changes.
    lvp::UndoGroup group(converter_.undoManager(), lv::localized("Apply Preset"));
    store_.userPresets()[index].applyToConverter(converter_);
}

bool LVConvertPresetMenu::storeSaveCurrent(std::size_t index, LVError* error) {
    return store_.saveCurrentPreset(index, converter_, error);
}

bool LVConvertPresetMenu::storeSaveAsNew(const std::string& name, LVError* error) {
    return store_.saveAsNewPreset(name, converter_, error);
}

}  // namespace lv::ui
