/*
 * Tests of the Preferences window, checked against the stored settings and against what imports,
 * alerts, conversions and caches then do. Each control is driven directly, and the result is read
 * back from lvp::UserDefaults. The grouping preset tests edit the shared LVGroupRulePresetsManager
 * store through the pane. They compare the pane's rows with the presets read back from the
 * "GroupRulePresets" setting, and they call resetPresets before and after so that the next test
 * sees the default presets. The small helpers below find a file type row, read presets and names,
 * and pick combo box entries the way a user would.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "ShellTestSupport.hpp"
#include "app/LVAppDelegate.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertSettingsStore.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVGroupRulePresetsManager.hpp"
#include "library/LVImageService.hpp"
#include "library/LVMetadataCache.hpp"
#include "library/LVResourceManager.hpp"
#include "library/LVThumbnailCache.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/convert/LVColorWell.hpp"
#include "ui/panels/LVGroupTreePanel.hpp"
#include "ui/shell/LVGeneralPreferencesPane.hpp"
#include "ui/shell/LVGroupRulesEditor.hpp"
#include "ui/shell/LVGroupingPresetsPane.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"
#include "ui/shell/LVPreferencesWindow.hpp"

namespace fs = std::filesystem;

namespace {

// File type rows carry their type identifier in Qt::UserRole. The function returns null when no
// row has it.
QListWidgetItem* typeItem(QListWidget* list, const QString& identifier) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == identifier) return list->item(i);
    return nullptr;
}

TEST(Preferences, ATypeSwitchedOffIsStoredAndLeftOutOfImports) {
    lvtest::resetSharedState();
    lvtest::script();
    fs::path folder = lvtest::freshFolder("types");
    lvtest::makePhoto(folder / "a.jpg");
    // ImageMagick's convert makes a PNG next to the JPEG; the test cannot run without it.
    ASSERT_EQ(
        std::system(("convert -size 20x20 xc:red '" + (folder / "b.png").string() + "'").c_str()),
        0);

    LVPreferencesWindow preferences;
    QListWidgetItem* png = typeItem(preferences.fileTypesList(), "public.png");
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(png->checkState(), Qt::Checked);
    // Unchecking a row stores the list of switched-off types at once, with no apply step.
    png->setCheckState(Qt::Unchecked);
    lvp::Array off = lvp::UserDefaults::standard().array("UndesirableFileTypes");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].stringOr(""), "public.png");

    LVMainWindowController window;
    window.importFilesAndFolders({folder});
    ASSERT_TRUE(
        lvtest::waitFor([] { return LVFileContainer::sharedContainer().numberOfFiles() == 1; }));
    // After the count reaches 1, a further wait makes sure a late PNG would have time to be
    // counted.
    QTest::qWait(200);
    EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles(), 1u);
    EXPECT_TRUE(
        LVFileContainer::sharedContainer().containsFileWithPath((folder / "a.jpg").string()));

    // Checking the row again empties the stored list.
    png->setCheckState(Qt::Checked);
    EXPECT_TRUE(lvp::UserDefaults::standard().array("UndesirableFileTypes").empty());
}

TEST(Preferences, ShowPreferencesInTheNoPhotosAlertOpensTheFilteringPane) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    presenter.alertAnswers.push_back({1, false});  // "Show Preferences"
    fs::path folder = lvtest::freshFolder("prefs-small");
    lvtest::makePhoto(folder / "tiny.jpg", 16, 16);
    // The only photo is 16×16, below this minimum, so the import adds nothing and the alert about
    // no photos comes up.
    lvp::UserDefaults::standard().set("MinImageSize", 1.0);
    LVAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    delegate.finderWindowController()->importFilesAndFolders({folder});
    // The Preferences window opens as a top-level window, so it is looked for among QApplication's
    // top-level widgets rather than as a child of the main window.
    ASSERT_TRUE(lvtest::waitFor([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<LVPreferencesWindow*>(w) && w->isVisible()) return true;
        return false;
    }));
    LVPreferencesWindow* preferences = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<LVPreferencesWindow*>(w)) preferences = p;
    ASSERT_NE(preferences, nullptr);
    // The pane shows the stored minimum, which confirms that the filtering pane is the one opened.
    EXPECT_DOUBLE_EQ(preferences->minImageSizeField()->value(), 1.0);
    // The minimum is removed so that later imports are not filtered.
    lvp::UserDefaults::standard().remove("MinImageSize");
}

// The program's store back to the three default presets, the first one current.
void resetPresets() {
    // A copy of the first default preset is put at the front and made current before the rest are
    // removed. That keeps the store from emptying, and the current index points at a preset that
    // stays.
    LVGroupRulePresetsManager& store = LVGroupRulePresetsManager::defaultManager();
    lvp::Array defaults = LVGroupRulePresetsManager::defaultPresets();
    store.insertPreset(LVGroupRulePreset::presetFromDictionary(*defaults[0].dictionary()), 0);
    store.setCurrentPresetIndex(0);
    while (store.numberOfPresets() > 1) store.removePresetAtIndex(1);
    // The other defaults go back in after the first, in their default order.
    for (std::size_t i = 1; i < defaults.size(); ++i)
        store.insertPreset(LVGroupRulePreset::presetFromDictionary(*defaults[i].dictionary()), i);
}

// What the settings hold now, read back from the stored dictionaries.
std::vector<LVGroupRulePreset> storedPresets() {
    std::vector<LVGroupRulePreset> presets;
    // Values that do not parse as a preset are skipped, so the returned count can be lower than
    // the stored array's.
    for (const lvp::Value& v : lvp::UserDefaults::standard().array("GroupRulePresets"))
        if (auto preset = LVGroupRulePreset::presetFromValue(v)) presets.push_back(*preset);
    return presets;
}

std::vector<std::string> storedNames() {
    std::vector<std::string> names;
    for (const LVGroupRulePreset& p : storedPresets()) names.push_back(p.name());
    return names;
}

std::vector<std::string> listedNames(const LVGroupingPresetsPane& pane) {
    std::vector<std::string> names;
    for (int i = 0; i < pane.presetList()->count(); ++i)
        names.push_back(pane.presetList()->item(i)->text().toStdString());
    return names;
}

// Setting the index alone does not emit activated, which Qt sends only for user picks; emitting it
// by hand reaches handlers that listen for the user's choice.
void choose(QComboBox* menu, std::int32_t code) {
    const int index = menu->findData(code);
    // A code missing from the menu fails the calling test here rather than selecting row -1.
    ASSERT_GE(index, 0) << code;
    menu->setCurrentIndex(index);
    emit menu->activated(index);
}

using Names = std::vector<std::string>;

TEST(Preferences, EditsInTheGroupingPaneAreStoredAndShown) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    resetPresets();
    LVPreferencesWindow preferences;
    preferences.showGroupingPresets();
    LVGroupingPresetsPane& pane = *preferences.groupingPresetsPane();
    ASSERT_EQ(listedNames(pane),
              (Names{"File Type + Format", "Capture Date", "File Type + Image Size", "Folder"}));

    // Duplicate and add both land after the selected row, with unique names.
    pane.selectRow(1);
    pane.duplicatePreset();
    pane.addPreset();
    const Names afterAdding{"File Type + Format", "Capture Date",           "Capture Date 2",
                            "My Grouping Preset", "File Type + Image Size", "Folder"};
    EXPECT_EQ(storedNames(), afterAdding);
    EXPECT_EQ(listedNames(pane), afterAdding);
    EXPECT_EQ(pane.selectedRow(), 3);
    // The duplicate copies the rules of the preset it came from.
    EXPECT_EQ(storedPresets()[2].rules(), storedPresets()[1].rules());
    EXPECT_EQ(storedPresets()[3].rules(), (LVGroupRules{LVGroupRule::ruleGroupBy(1)}));

    // Renaming in place; an empty name is refused with the alert and the old name stays.
    pane.presetList()->item(3)->setText("Cameras");
    EXPECT_EQ(storedNames()[3], "Cameras");
    // A name of spaces counts as empty: the alert is recorded and the item's text goes back to the
    // stored name.
    pane.presetList()->item(3)->setText("   ");
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].messageText, "A preset must have a name.");
    EXPECT_EQ(presenter.alerts[0].informativeText, "Please enter a name.");
    EXPECT_EQ(storedNames()[3], "Cameras");
    EXPECT_EQ(pane.presetList()->item(3)->text(), "Cameras");

    // The rule rows of the selected preset.
    pane.selectRow(3);
    LVGroupRulesEditor& rules = *pane.rulesEditor();
    ASSERT_EQ(rules.numberOfRows(), 1);
    // A preset with one rule cannot remove it, and the time range menu stays hidden until the rule
    // groups by a time range.
    EXPECT_FALSE(rules.removeButton(0)->isEnabled());
    EXPECT_FALSE(rules.timeRangeMenu(0)->isVisibleTo(&rules));
    choose(rules.groupByMenu(0), kLVGroupByTimeRange);
    EXPECT_EQ(storedPresets()[3].rules(), (LVGroupRules{LVGroupRule::ruleGroupByTimeRange(0)}));
    EXPECT_TRUE(rules.timeRangeMenu(0)->isVisibleTo(&rules));
    // After Month is chosen the rule reads ruleGroupByTimeRange(1). The add button then puts a
    // ruleGroupBy(1) row after row 0.
    choose(rules.timeRangeMenu(0), kLVTimeRangeMonth);
    rules.addButton(0)->click();
    EXPECT_EQ(storedPresets()[3].rules(),
              (LVGroupRules{LVGroupRule::ruleGroupByTimeRange(1), LVGroupRule::ruleGroupBy(1)}));
    ASSERT_EQ(rules.numberOfRows(), 2);
    ASSERT_TRUE(rules.removeButton(0)->isEnabled());
    // With two rows the remove button is enabled, and removing row 0 leaves the rule that was
    // added.
    rules.removeButton(0)->click();
    EXPECT_EQ(storedPresets()[3].rules(), (LVGroupRules{LVGroupRule::ruleGroupBy(1)}));
    EXPECT_EQ(pane.selectedRow(), 3);

    // Moving up and down keeps the moved preset selected.
    pane.movePreset(-1);
    EXPECT_EQ(storedNames(), (Names{"File Type + Format", "Capture Date", "Cameras",
                                    "Capture Date 2", "File Type + Image Size", "Folder"}));
    EXPECT_EQ(pane.selectedRow(), 2);
    pane.movePreset(1);
    pane.movePreset(1);
    EXPECT_EQ(storedNames(), (Names{"File Type + Format", "Capture Date", "Capture Date 2",
                                    "File Type + Image Size", "Cameras", "Folder"}));
    EXPECT_EQ(pane.selectedRow(), 4);

    // Removing asks; only "Remove" removes.
    presenter.alertAnswers.push_back({1, false});
    pane.removePreset();
    QTest::qWait(20);
    EXPECT_EQ(storedNames().size(), 6u);
    presenter.alertAnswers.push_back({0, false});
    pane.removePreset();
    ASSERT_TRUE(lvtest::waitFor([] { return storedNames().size() == 5; }));
    EXPECT_EQ(presenter.alerts.back().messageText, "Are you sure you want to remove the preset?");
    EXPECT_EQ(listedNames(pane), (Names{"File Type + Format", "Capture Date", "Capture Date 2",
                                        "File Type + Image Size", "Folder"}));
    EXPECT_EQ(pane.selectedRow(), 4);  // the row that took the removed one's place
    resetPresets();
}

TEST(Preferences, DraggingPresetRowsReordersTheStore) {
    lvtest::resetSharedState();
    lvtest::script();
    resetPresets();
    // The current preset is "Capture Date", at index 1.
    LVGroupRulePresetsManager::defaultManager().setCurrentPresetIndex(1);
    LVPreferencesWindow preferences;
    LVGroupingPresetsPane& pane = *preferences.groupingPresetsPane();
    // The list's own drop moves the row in its model; the store follows.
    ASSERT_TRUE(pane.presetList()->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    ASSERT_TRUE(lvtest::waitFor([] { return storedNames()[0] == "Capture Date"; }));
    EXPECT_EQ(storedNames(),
              (Names{"Capture Date", "File Type + Image Size", "File Type + Format", "Folder"}));
    EXPECT_EQ(listedNames(pane), storedNames());
    EXPECT_EQ(pane.selectedRow(), 2);
    // The current preset is followed, not its old position.
    EXPECT_EQ(LVGroupRulePresetsManager::defaultManager().currentPresetIndex(), 0u);
    // The current preset's row is marked in bold.
    EXPECT_TRUE(pane.presetList()->item(0)->font().bold());
    resetPresets();
}

TEST(Preferences, ManagePresetsInTheGroupTreeOpensTheGroupingPane) {
    lvtest::resetSharedState();
    lvtest::script();
    LVAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    LVMainWindowController* window = delegate.finderWindowController();
    // The group tree's signal is emitted directly; the window answers by opening Preferences on
    // the grouping pane.
    emit window->photoListViewController()->groupTreePanel()->managePresetsRequested();
    LVPreferencesWindow* preferences = window->findChild<LVPreferencesWindow*>();
    ASSERT_NE(preferences, nullptr);
    EXPECT_TRUE(preferences->isVisible());
    // The current pane is compared with the tab index of the grouping pane inside the window's tab
    // widget.
    EXPECT_EQ(preferences->currentPane(),
              preferences->findChild<QTabWidget*>()->indexOf(preferences->groupingPresetsPane()));
    preferences->close();
    // The menu's key is Ctrl+, on every desktop.
    bool found = false;
    // Every action in the window is searched, and at least one has to be the Preferences item.
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == "Preferences…") {
            found = true;
            EXPECT_EQ(a->shortcut(), QKeySequence("Ctrl+,"));
        }
    EXPECT_TRUE(found);
}

TEST(Preferences, TheSharedThumbnailSettingIsStoredAndObeyed) {
    lvtest::resetSharedState();
    lvtest::script();
    lvp::UserDefaults& settings = lvp::UserDefaults::standard();
    // With the key removed the default applies, which the checked box below shows to be on.
    settings.remove(kLVWriteSharedThumbnailsKey);
    fs::path folder = lvtest::freshFolder("shared-thumbnails");
    {
        LVPreferencesWindow preferences;
        ASSERT_TRUE(preferences.sharedThumbnailsBox()->isChecked());
        preferences.sharedThumbnailsBox()->setChecked(false);
    }
    EXPECT_FALSE(settings.value(kLVWriteSharedThumbnailsKey).boolOr(true));
    // A new window reads the stored false back.
    EXPECT_FALSE(LVPreferencesWindow().sharedThumbnailsBox()->isChecked());

    // The thumbnails the program makes go to the shared cache only while the box is checked.
    auto thumbnailWritten = [&](const fs::path& photo) {
        lvtest::makePhoto(photo, 300, 200);
        bool replied = false;
        // A 300×200 photo is asked for as a 128 thumbnail, and the reply is awaited for up to 20
        // seconds.
        LVImageService::sharedService().requestThumbnail({photo}, 128,
                                                         [&](const LVImageServiceReply& reply) {
                                                             EXPECT_TRUE(reply.image) << photo;
                                                             replied = true;
                                                         });
        EXPECT_TRUE(lvtest::waitFor([&] { return replied; }, 20000));
        auto facts = LVThumbnailCache::factsForFile(photo);
        // A file without facts counts as not written. Otherwise the shared cache has to hold a
        // Normal thumbnail for it.
        return facts && LVThumbnailCache().lookup(*facts, LVThumbnailFlavor::Normal).has_value();
    };
    EXPECT_FALSE(thumbnailWritten(folder / "off.jpg"));
    // A temporary window is enough: checking the box stores the setting straight away.
    LVPreferencesWindow().sharedThumbnailsBox()->setChecked(true);
    EXPECT_TRUE(settings.value(kLVWriteSharedThumbnailsKey).boolOr(false));
    EXPECT_TRUE(thumbnailWritten(folder / "on.jpg"));
    settings.remove(kLVWriteSharedThumbnailsKey);
}

// The General pane: each control stores its setting at once, and shows what is stored when the
// window is shown again; "Reset All Warnings" turns the silenced questions back on.
TEST(Preferences, GeneralControlsStoreTheirSettings) {
    lvtest::resetSharedState();
    lvp::UserDefaults& d = lvp::UserDefaults::standard();
    LVPreferencesWindow preferences;
    preferences.showGeneral();
    LVGeneralPreferencesPane* general = preferences.generalPane();
    ASSERT_EQ(preferences.currentPane(), preferences.findChild<QTabWidget*>()->indexOf(general));

    struct Box {
        QCheckBox* box;
        std::string_view key;
    };
    for (const Box& c : {Box{general->autorotateBox(), LVDefaultsKey::kShouldAutorotate},
                         Box{general->notificationBox(), LVDefaultsKey::kUseNotificationCenter},
                         Box{general->tipsBox(), LVDefaultsKey::kShowTipsOnLaunch}}) {
        SCOPED_TRACE(std::string(c.key));
        // Each box starts out showing its stored value, and two clicks flip the setting and then
        // restore it.
        const bool before = d.boolValue(c.key);
        EXPECT_EQ(c.box->isChecked(), before);
        const QPoint tick(8, c.box->height() / 2);  // on the box, not beside its text
        QTest::mouseClick(c.box, Qt::LeftButton, {}, tick);
        EXPECT_EQ(d.boolValue(c.key), !before);
        QTest::mouseClick(c.box, Qt::LeftButton, {}, tick);
        EXPECT_EQ(d.boolValue(c.key), before);
    }

    // The entries are chosen in turn, and only the last one, Stay, is expected to remain stored.
    for (LVCompletionAction action :
         {LVCompletionAction::ClearPhotoList, LVCompletionAction::ReturnToPhotoList,
          LVCompletionAction::Stay})
        choose(general->completionActionPopup(), std::int32_t(action));
    EXPECT_EQ(LVDefaults().completionAction(), LVCompletionAction::Stay);
    // The value is stored behind the window's back; showing General again has to pull it into the
    // popup.
    d.set(LVDefaultsKey::kCompletionAction, lvp::Value(std::int64_t(2)));
    preferences.showGeneral();  // shown again: what is stored now
    EXPECT_EQ(general->completionActionPopup()->currentData().toInt(), 2);

    // The background colour is what conversions and previews use.
    emit general->alphaColorWell()->colorChosen(QColor(255, 0, 0));
    const lvp::Color stored = LVConvertSettingsStore::alphaColor(d);
    ASSERT_EQ(stored.components.size(), 4u);
    EXPECT_DOUBLE_EQ(stored.components[0], 1.0);
    EXPECT_DOUBLE_EQ(stored.components[1], 0.0);
    EXPECT_EQ(LVBitmapConverter().alphaColor().components, stored.components);

    // Both confirmations silenced: the button brings them back, then has nothing left to do.
    d.set(LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList, false);
    d.set(LVDefaultsKey::kShowMessageAfterConverting, false);
    preferences.showGeneral();
    ASSERT_TRUE(general->resetWarningsButton()->isEnabled());
    QTest::mouseClick(general->resetWarningsButton(), Qt::LeftButton);
    EXPECT_TRUE(LVDefaults().showMessageBeforeRemovingPhotosFromList());
    EXPECT_TRUE(LVDefaults().showMessageAfterConverting());
    // Once the warnings are back there is nothing left to reset, so the button turns itself off.
    EXPECT_FALSE(general->resetWarningsButton()->isEnabled());

    // The boxes were already flipped back; only these keys changed for good and are removed.
    for (std::string_view key : {LVDefaultsKey::kCompletionAction, LVDefaultsKey::kAlphaColor,
                                 LVDefaultsKey::kShowMessageAfterConverting})
        d.remove(key);
}

// The File Types commands: all or the RAW types, checked or unchecked; the list stored once
// holds exactly the unchecked types.
TEST(Preferences, FileTypeCommandsCheckAllOrTheRawTypes) {
    lvtest::resetSharedState();
    LVPreferencesWindow preferences;
    std::vector<std::string> all, raw, other;
    // Every available type goes into all, and also into either raw or other, so that raw and other
    // together make up all.
    for (const LVUTType::Ref& type : LVResourceManager::availableFileTypes()) {
        all.push_back(type->typeIdentifier());
        (LVResourceManager::isRAWImageType(type->typeIdentifier()) ? raw : other)
            .push_back(type->typeIdentifier());
    }
    ASSERT_FALSE(raw.empty());
    ASSERT_FALSE(other.empty());
    auto off = [] {
        std::vector<std::string> ids;
        for (const lvp::Value& v : lvp::UserDefaults::standard().array("UndesirableFileTypes"))
            ids.push_back(v.stringOr(""));
        return ids;
    };
    struct Case {
        bool checked, rawOnly;
        std::vector<std::string> expected;
    };
    // Unchecking RAW stores the RAW types; checking all empties the list; unchecking all stores
    // every type. Checking RAW from that state leaves the other types off, and the last case
    // empties the list for later tests.
    for (const Case& c : {Case{false, true, raw}, Case{true, false, {}}, Case{false, false, all},
                          Case{true, true, other}, Case{true, false, {}}}) {
        SCOPED_TRACE(std::to_string(c.checked) + std::to_string(c.rawOnly));
        // The button is picked by whether it checks and whether it covers only RAW types.
        QTest::mouseClick(preferences.fileTypesButton(c.checked, c.rawOnly), Qt::LeftButton);
        EXPECT_EQ(off(), c.expected);
        // The rows and the types the import accepts say the same.
        for (int i = 0; i < preferences.fileTypesList()->count(); ++i) {
            QListWidgetItem* item = preferences.fileTypesList()->item(i);
            const std::string id = item->data(Qt::UserRole).toString().toStdString();
            const bool unchecked =
                std::find(c.expected.begin(), c.expected.end(), id) != c.expected.end();
            EXPECT_EQ(item->checkState() == Qt::Unchecked, unchecked) << id;
            // A switched-off type is also unavailable to imports, which keeps the rows and the
            // importer in step.
            EXPECT_EQ(LVUTType::typeWithIdentifier(id)->isAvailable(), !unchecked) << id;
        }
    }
}

TEST(Preferences, TheLibraryCacheSettingIsStoredAndObeyed) {
    lvtest::resetSharedState();
    lvtest::script();
    lvp::UserDefaults& settings = lvp::UserDefaults::standard();
    settings.remove(kLVUsesMetadataCacheKey);
    {
        LVPreferencesWindow preferences;
        ASSERT_TRUE(preferences.metadataCacheBox()->isChecked());
        preferences.metadataCacheBox()->setChecked(false);
    }
    EXPECT_FALSE(settings.value(kLVUsesMetadataCacheKey).boolOr(true));
    EXPECT_FALSE(LVPreferencesWindow().metadataCacheBox()->isChecked());

    // Imports write the cache only while the box is checked.
    auto recordsAfterImporting = [&](const std::string& name) {
        lvtest::resetSharedState();
        const fs::path folder = lvtest::freshFolder(name);
        lvtest::makePhoto(folder / "a.jpg");
        LVMainWindowController window;
        window.importFilesAndFolders({folder});
        EXPECT_TRUE(lvtest::waitFor([&] {
            return LVFileContainer::sharedContainer().numberOfFiles() == 1 &&
                   !window.photoListViewController()->isLoading();
        }));
        // The count is read after the import has finished loading, so that any write to the cache
        // is already done.
        auto cache = LVMetadataCache::open(LVMetadataCache::defaultPath());
        return cache ? cache->info().records : -1;
    };
    const std::int64_t before = recordsAfterImporting("cache-off");
    LVPreferencesWindow().metadataCacheBox()->setChecked(true);
    EXPECT_TRUE(settings.value(kLVUsesMetadataCacheKey).boolOr(false));
    // The comparison relies on the records written before the reset staying in the cache file, so
    // the import with the box checked adds exactly one.
    EXPECT_EQ(recordsAfterImporting("cache-on"), before + 1);
    settings.remove(kLVUsesMetadataCacheKey);
}

}  // namespace
