// Tests of the preset pop-up's items in its three states and the alert texts.
#include <gtest/gtest.h>

#include "util/LVPresetMenu.hpp"

namespace {

using Kind = LVPresetMenuItem::Kind;

// One line per item: kind letter, title, '*' when selected, '-' when disabled.
std::string describe(const std::vector<LVPresetMenuItem>& items) {
    std::string out;
    for (const auto& i : items) {
        out += i.kind == Kind::Separator ? "---" : i.title;
        if (i.selected) out += " *";
        if (!i.enabled) out += " -";
        out += "\n";
    }
    return out;
}

const std::vector<std::string> kNames = {"Web", "Print"};

}  // namespace

TEST(LVPresetMenu, ItemsForCustomEditedAndMatchingSetups) {
    EXPECT_EQ(describe(LVPresetMenu::items(kNames, std::nullopt, false)),
              "Custom *\n---\nWeb\nPrint\n---\nSave as New Preset…\nDelete Current Preset… -\n"
              "Rename Current Preset… -\nRestore Default Presets…\n");
    EXPECT_EQ(describe(LVPresetMenu::items(kNames, 1, true)),
              "Print (Edited) *\n---\nWeb\nPrint\n---\nSave Current Preset\nSave as New Preset…\n"
              "Delete Current Preset… -\nRename Current Preset… -\nRestore Default Presets…\n");
    EXPECT_EQ(describe(LVPresetMenu::items(kNames, 0, false)),
              "Web *\nPrint\n---\nSave as New Preset…\nDelete Current Preset…\n"
              "Rename Current Preset…\nRestore Default Presets…\n");
    // No presets: no separator after "Custom"; an index past the list counts as none.
    EXPECT_EQ(describe(LVPresetMenu::items({}, 3, true)),
              "Custom *\n---\nSave as New Preset…\nDelete Current Preset… -\n"
              "Rename Current Preset… -\nRestore Default Presets…\n");
    auto items = LVPresetMenu::items(kNames, 0, false);
    EXPECT_EQ(items[1].kind, Kind::Preset);
    EXPECT_EQ(items[1].presetIndex, 1u);
}

TEST(LVPresetMenu, AlertTexts) {
    EXPECT_EQ(LVPresetMenu::deleteAlertMessage("Web"), "Do you want to delete the preset “Web”? ");
    EXPECT_EQ(LVPresetMenu::restoreAlertMessage(),
              "Are you sure you want to restore to initial presets? ");
    EXPECT_EQ(LVPresetMenu::alertInformativeText(), "You cannot undo this operation.");
}
