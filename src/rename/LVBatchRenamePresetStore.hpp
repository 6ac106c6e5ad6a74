// LVBatchRenamePresetStore: the user's rename presets ("renamepreset" files in
// <data>/Presets/Rename), seeded from <resources>/DefaultPresets/Rename on first use
// ("RenamePresetsIsDefault"), and the pattern last used for copying with renaming
// ("RenameDefaultSettingsForCopying"), both in the user defaults.
//
// File rules, name rules and the safe save: LVPresetFolder. Threads: see LVPresetStore.
#pragma once

#include <optional>
#include <string_view>

#include "rename/LVBatchRenamePreset.hpp"
#include "util/LVPresetStore.hpp"

class LVPathManager;

inline constexpr std::string_view kLVRenamePresetsIsDefaultKey = "RenamePresetsIsDefault";
inline constexpr std::string_view kLVRenameDefaultSettingsForCopyingKey =
    "RenameDefaultSettingsForCopying";

class LVBatchRenamePresetStore : public LVPresetStore<LVBatchRenamePreset> {
  public:
    LVBatchRenamePresetStore(const LVPathManager& paths, lvp::UserDefaults& defaults);

    // {"RenameDefaultSettingsForCopying": the first default preset's pattern (an empty pattern
    // when there is none), "RenamePresetsIsDefault": true}.
    lvp::Dictionary userDefaultsDictionary() const;

    // The first preset whose pattern equals `settings` (token equality), or none.
    std::optional<std::size_t> indexOfPresetMatching(const LVBatchRenameSettings& settings) const;

    // The pattern offered when copying with renaming, and storing the one just used.
    LVBatchRenameSettings renameSettingsForCopying() const;
    void saveRenameSettingsForCopying(const LVBatchRenameSettings& settings);

  private:
    lvp::UserDefaults& defaults_;
};
