// The group tree panel over a real photo list and grouping presets.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>
#include <QTreeWidget>

#include "../browser/UiTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVGroupRulePresetsManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/panels/LVGroupTreePanel.hpp"

namespace {

using namespace lvuitest;

// Photos of two types (JPEG, PNG) in a list grouped by file type.
class GroupTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = scratchDir();
        defaults = std::make_unique<lvp::UserDefaults>(dir / "defaults.plist");
        presets = std::make_unique<LVGroupRulePresetsManager>(*defaults);
        // The preset is inserted and made current before the panel exists, so the panel's first
        // tree is already grouped by file type.
        presets->insertPreset(
            LVGroupRulePreset("By type", {LVGroupRule::ruleGroupBy(kLVGroupByFileType)}), 0);
        presets->setCurrentPresetIndex(0);
        for (const char* name : {"a.jpg", "b.jpg", "c.png"}) {
            files.push_back(loadedFile(makePhoto(dir / name, 40, 30)));
        }
        photos.addFiles(files);
        // The panel is built last, after the photos are in the list, so it starts with a full tree
        // and needs no later update to show them.
        panel = std::make_unique<LVGroupTreePanel>(*presets, photos);
    }

    fs::path dir;
    std::unique_ptr<lvp::UserDefaults> defaults;
    std::unique_ptr<LVGroupRulePresetsManager> presets;
    LVFileContainer photos;
    LVFileArray files;
    std::unique_ptr<LVGroupTreePanel> panel;
};

TEST_F(GroupTreeTest, RootHoldsEveryPhotoAndAGroupPerType) {
    // Rows number the whole tree in order: row 0 is the root, and rows 1 and 2 are its two type
    // groups.
    ASSERT_EQ(panel->numberOfRows(), 3u);  // Photos, JPEG, PNG
    EXPECT_EQ(panel->groupAtRow(0)->title(), "Photos");
    EXPECT_EQ(panel->groupAtRow(0)->numberOfItems(), 3u);
    EXPECT_EQ(panel->groupAtRow(1)->numberOfItems(), 2u);
    // Column 1 of the outline item holds the count as text, apart from the title in column 0.
    EXPECT_EQ(panel->outline()->topLevelItem(0)->text(1), "3");
    // A fresh panel selects the root.
    EXPECT_EQ(panel->selectedGroupIndexes(), (lv::IndexSet{0}));
    // The pop-up: the presets, a separator, "Manage Presets…".
    QComboBox* popup = panel->presetPopup();
    EXPECT_EQ(popup->currentText(), "By type");
    // Each entry carries item data; the last one holds the tag the panel checks for to tell
    // "Manage Presets…" from a preset.
    EXPECT_EQ(popup->itemData(popup->count() - 1).toInt(), LVGroupTreePanel::kManagePresetsTag);
}

TEST_F(GroupTreeTest, CountsFollowTheFilterAndRowsAskForTheirMenus) {
    // The JPEGs only: the groups the filter thins say how many it keeps, of how many.
    const LVPredicate jpegs = LVPredicate::comparison(
        "filteredFileName", kLVEndsWithPredicateOperator, lvp::Value(".jpg"));
    panel->setFilterPredicate(jpegs);
    // The root keeps 2 of its 3 photos, so it shows "2 of 3"; a group that keeps all of its photos
    // shows a plain count.
    EXPECT_EQ(panel->countTextAtRow(0), "2 of 3");
    EXPECT_EQ(panel->countTextAtRow(1), "2");  // every JPEG kept
    EXPECT_EQ(panel->countTextAtRow(2), "0 of 1");
    // The counts stay true as photos come, and go back to plain numbers without a filter.
    photos.addFiles({loadedFile(makePhoto(dir / "d.png", 40, 30))});
    EXPECT_EQ(panel->countTextAtRow(0), "2 of 4");
    EXPECT_EQ(panel->countTextAtRow(2), "0 of 2");
    // Clearing the filter with nullopt brings back plain counts.
    panel->setFilterPredicate(std::nullopt);
    EXPECT_EQ(panel->countTextAtRow(0), "4");

    QSignalSpy asked(panel.get(), &LVGroupTreePanel::contextMenuRequested);
    QTreeWidget* outline = panel->outline();
    // Child 1 of the root is the PNG group, which is row 2 of the panel.
    QTreeWidgetItem* png = outline->topLevelItem(0)->child(1);
    // Emitting the outline's signal by hand at the row's centre skips the real mouse; the panel
    // must map that point back to the group.
    emit outline->customContextMenuRequested(outline->visualItemRect(png).center());
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).value<LVGroupRef>(), panel->groupAtRow(2));
}

TEST_F(GroupTreeTest, AGroupAndItsSubgroupAreNeverSelectedTogether) {
    QSignalSpy changed(panel.get(), &LVGroupTreePanel::selectionChanged);
    // The root and the PNG group are parent and child, so only the root stays selected.
    panel->selectRows(lv::IndexSet{0, 2});
    EXPECT_EQ(panel->selectedGroupIndexes(), (lv::IndexSet{0}));
    // JPEG and PNG are siblings, so both stay selected.
    panel->selectRows(lv::IndexSet{1, 2});
    EXPECT_EQ(panel->selectedGroupIndexes(), (lv::IndexSet{1, 2}));
    EXPECT_EQ(panel->selectedGroups().size(), 2u);
    // At least one change; more than one signal is allowed.
    EXPECT_GE(changed.count(), 1);
}

TEST_F(GroupTreeTest, RemovingTheLastGroupsPhotosMovesTheSelectionUp) {
    panel->selectRows(lv::IndexSet{2});  // PNG
    // The spy starts after the first selection, so it counts only what the removal causes.
    QSignalSpy changed(panel.get(), &LVGroupTreePanel::selectionChanged);
    // Removing c.png empties the PNG group, which then leaves the tree; its selection falls to the
    // row above, with one signal.
    photos.removeFiles({files[2]});
    ASSERT_EQ(panel->numberOfRows(), 2u);
    EXPECT_EQ(panel->selectedGroupIndexes(), (lv::IndexSet{1}));
    EXPECT_EQ(changed.count(), 1);

    // Added photos land in their groups; the selected group stays selected, quietly.
    const LVFileRef more = loadedFile(makePhoto(dir / "d.jpg", 40, 30));
    // Adding a photo to the selected JPEG group raises its count but sends no selection signal, so
    // the count stays at 1.
    photos.addFiles({more});
    EXPECT_EQ(panel->groupAtRow(1)->numberOfItems(), 3u);
    EXPECT_EQ(panel->selectedGroupIndexes(), (lv::IndexSet{1}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(GroupTreeTest, SwitchingThePresetReturnsToTheRoot) {
    // A preset with one default rule gives a tree of the root alone.
    presets->insertPreset(LVGroupRulePreset("Flat", {LVGroupRule()}), 1);
    panel->selectRows(lv::IndexSet{1});
    QSignalSpy changed(panel.get(), &LVGroupTreePanel::selectionChanged);
    // Switching presets drops the old selection and selects the root, with exactly one signal.
    presets->setCurrentPresetIndex(1);
    EXPECT_EQ(panel->numberOfRows(), 1u);
    EXPECT_EQ(panel->selectedGroupIndexes(), (lv::IndexSet{0}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(panel->presetPopup()->currentText(), "Flat");
}

}  // namespace
