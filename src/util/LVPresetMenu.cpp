// The preset pop-up's items and alert texts.
#include "util/LVPresetMenu.hpp"

#include "util/Localization.hpp"

// GCC 12 reports the engaged optional's payload as maybe uninitialized (GCC bug 80635).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
std::vector<LVPresetMenuItem> LVPresetMenu::items(std::span<const std::string> names,
                                                  std::optional<std::size_t> current, bool edited) {
    using Kind = LVPresetMenuItem::Kind;
    // An index past the list is treated as no current preset, giving "Custom".
    if (current && *current >= names.size()) current.reset();
    std::vector<LVPresetMenuItem> out;
    // Only while a preset's own item is checked are Delete and Rename enabled.
    const bool presetSelected = current && !edited;
    if (!current)
        out.push_back({Kind::Custom, lv::localized("Custom"), 0, true, true});
    else if (edited)
        out.push_back({Kind::Edited,
                       lv::formatText(lv::localized("%@ (Edited)"), {names[current.value()]}), 0,
                       true, true});
    // This separator follows the header item and appears only when preset items come after it.
    // With no presets, the single separator below suffices.
    if (!presetSelected && !names.empty()) out.push_back({Kind::Separator, {}, 0, false, true});
    for (std::size_t i = 0; i < names.size(); ++i)
        out.push_back({Kind::Preset, names[i], i, presetSelected && i == *current, true});
    out.push_back({Kind::Separator, {}, 0, false, true});
    // Saving over the current preset needs both a current preset and a change to save.
    if (current && edited)
        out.push_back({Kind::SaveCurrent, lv::localized("Save Current Preset"), 0, false, true});
    out.push_back({Kind::SaveAsNew, lv::localized("Save as New Preset…"), 0, false, true});
    // Disabled while "Custom" or "<name> (Edited)" is shown, since then no preset's own item is
    // selected.
    out.push_back(
        {Kind::DeleteCurrent, lv::localized("Delete Current Preset…"), 0, false, presetSelected});
    out.push_back(
        {Kind::RenameCurrent, lv::localized("Rename Current Preset…"), 0, false, presetSelected});
    out.push_back(
        {Kind::RestoreDefaults, lv::localized("Restore Default Presets…"), 0, false, true});
    return out;
}
#pragma GCC diagnostic pop

std::string LVPresetMenu::deleteAlertMessage(const std::string& name) {
    return lv::formatText(lv::localized("Do you want to delete the preset “%@”? "), {name});
}

std::string LVPresetMenu::restoreAlertMessage() {
    return lv::localized("Are you sure you want to restore to initial presets? ");
}

std::string LVPresetMenu::alertInformativeText() {
    return lv::localized("You cannot undo this operation.");
}

std::string LVPresetMenu::restoreAlertInformativeText() {
    return lv::localized(
        "The presets that came with Lumivorant are put back as they came. Your own presets are "
        "kept; a preset of Lumivorant's that you changed is kept too, under a new name.");
}
