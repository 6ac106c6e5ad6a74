// LVPresetMenu: the items of a preset pop-up — the convert view's preset menu and the rename
// editor's preset pop-up build the same list — and the texts of its alerts, so that views only
// draw what this computes.
//
// Items, in order: "Custom" (no current preset) or "<name> (Edited)" (the setup differs from the
// current preset), selected; a separator when that item exists and there are presets; one item per
// preset (the current one selected when not edited); a separator; "Save Current Preset" (only when
// edited); "Save as New Preset…"; "Delete Current Preset…" and "Rename Current Preset…" (enabled
// only while a preset's own item is selected); "Restore Default Presets…". Titles are localised.
// Threads: pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct LVPresetMenuItem {
    enum class Kind {
        Custom,
        Edited,
        Separator,
        Preset,
        SaveCurrent,
        SaveAsNew,
        DeleteCurrent,
        RenameCurrent,
        RestoreDefaults
    };
    Kind kind = Kind::Separator;
    std::string title;
    std::size_t presetIndex = 0;  // for Preset items
    bool selected = false;
    bool enabled = true;

    friend bool operator==(const LVPresetMenuItem&, const LVPresetMenuItem&) = default;
};

class LVPresetMenu {
  public:
    // `names` of the presets in list order; `current` the index of the current preset (none when
    // the setup matches no preset); `edited` whether the setup differs from it.
    static std::vector<LVPresetMenuItem> items(std::span<const std::string> names,
                                               std::optional<std::size_t> current, bool edited);

    // "Do you want to delete the preset “<name>”? " and the other alert texts.
    static std::string deleteAlertMessage(const std::string& name);
    static std::string restoreAlertMessage();
    static std::string alertInformativeText();  // "You cannot undo this operation."
    // What restoring does: the defaults come back, the user's own presets stay.
    static std::string restoreAlertInformativeText();
};
