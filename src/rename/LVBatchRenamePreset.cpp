// Rename presets: the preset-file form.
#include "rename/LVBatchRenamePreset.hpp"

// A "Name" that is not a string is ignored. Any "Settings" value goes to settingsFromDictionary,
// which reads a value that is not a dictionary as an empty pattern.
LVBatchRenamePreset LVBatchRenamePreset::presetFromDictionary(const lvp::Dictionary& d) {
    LVBatchRenamePreset p;
    if (const lvp::Value* v = d.find(kLVBatchRenamePresetNameKey); v && v->string())
        p.name_ = *v->string();
    if (const lvp::Value* v = d.find(kLVBatchRenamePresetSettingsKey))
        p.renameSettings_ = LVBatchRenameSettings::settingsFromDictionary(*v);
    return p;
}

lvp::Dictionary LVBatchRenamePreset::dictionaryRepresentation() const {
    lvp::Dictionary d;
    // The name is written only when set, so a nameless preset reads back nameless; "Settings" is
    // always written.
    if (name_) d.set(kLVBatchRenamePresetNameKey, *name_);
    d.set(kLVBatchRenamePresetSettingsKey, renameSettings_.dictionaryRepresentation());
    return d;
}
