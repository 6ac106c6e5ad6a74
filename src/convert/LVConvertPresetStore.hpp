// LVConvertPresetStore: the user's convert presets ("convertpreset" files in
// <data>/Presets/Convert), seeded from <resources>/DefaultPresets/Convert on first use, and the
// operations of the convert view's preset menu on them.
//
// The shared store (standard(), also reached as LVBitmapConverter::presetStore()) uses the
// program's folders and user defaults, where "ConvertPresetsIsDefault" (registered true with the
// converter's defaults) marks the first use. File rules, name rules and the safe save:
// LVPresetFolder. Threads: edit on the main thread (see LVPresetStore).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "convert/LVConvertPreset.hpp"
#include "util/LVPresetStore.hpp"

class LVPathManager;

class LVConvertPresetStore : public LVPresetStore<LVConvertPreset> {
  public:
    // Over the folders of `paths`; nothing is read until loadPresetsFromUserDefaults().
    LVConvertPresetStore(const LVPathManager& paths, lvp::UserDefaults& defaults);

    // The program's store, created and loaded on first use (under a lock); its load warnings are
    // in loadWarnings().
    static LVConvertPresetStore& standard();

    // The first preset whose settings equal the converter's (the current preset when the convert
    // view is shown), or none.
    std::optional<std::size_t> indexOfPresetMatching(const LVBitmapConverter& converter) const;
    // "Save Current Preset": the converter's setup replaces the preset at `index`, keeping its
    // name.
    bool saveCurrentPreset(std::size_t index, const LVBitmapConverter& converter,
                           LVError* error = nullptr);
    // "Save as New Preset…": the converter's setup as a new last preset called `name`.
    bool saveAsNewPreset(const std::string& name, const LVBitmapConverter& converter,
                         LVError* error = nullptr);

    // A preset file given by path (any property-list format). nullopt with the error when it
    // cannot be read, holds no dictionary or a malformed "stages" or "outputs" entry; stage
    // entries left out are reported in `warnings`.
    static std::optional<LVConvertPreset> presetFromFile(
        const std::filesystem::path& path, LVError* error = nullptr,
        std::vector<std::string>* warnings = nullptr);
};
