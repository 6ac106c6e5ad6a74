// "Keep Folder Structure": copying photos added with their folders mirrors those folders' trees
// below the chosen folder when the setting is on, and copies flat otherwise.
#include <gtest/gtest.h>

#include <QCheckBox>

#include "ShellTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "operations/LVDefaults.hpp"
#include "operations/LVFileManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/shell/LVConvertViewController.hpp"
#include "ui/shell/LVCopyController.hpp"
#include "ui/shell/LVImportedFolders.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVNavigationController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"
#include "ui/shell/LVPreferencesWindow.hpp"

namespace fs = std::filesystem;

namespace {

// Every file below `folder`, relative to it, sorted.
std::vector<std::string> treeOf(const fs::path& folder) {
    // The recursive iterator's order is unspecified, so sorting is what lets the result be
    // compared with a fixed expected vector. Directories are skipped, leaving paths such as
    // "day1/IMG_1.jpg".
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) names.push_back(e.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Parent folders are created first so nested paths such as root/day1/IMG_1.jpg can be written
// directly. The seed changes the width (40 + seed) as well as the content, so two photos with the
// same name still differ.
void photoAt(const fs::path& path, int seed = 0) {
    fs::create_directories(path.parent_path());
    lvtest::makePhoto(path, 40 + seed, 30, seed);
}

// A confirmed open-panel answer naming `folder` as both the only chosen path and the current
// folder. It is queued on the presenter to answer the destination panel.
LVOpenPanelAnswer chose(const fs::path& folder) {
    LVOpenPanelAnswer a;
    a.confirmed = true;
    a.paths = {folder};
    a.currentFolder = folder;
    return a;
}

// One parameter set. `copied` is the expected sorted tree of the destination, checked for both the
// copy and the conversion.
struct StructureCase {
    const char* name;
    bool keeps;
    std::vector<std::string> copied;
    std::size_t conflicts;  // alerts asked (answered "Keep Both Files")
};

class KeepFolderStructure : public ::testing::TestWithParam<StructureCase> {};

TEST_P(KeepFolderStructure, CopyMirrorsTheImportedTreeOnlyWhenOn) {
    const StructureCase& c = GetParam();
    lvtest::resetSharedState();
    lvtest::askOnFailure();  // each taken name is answered below
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    // Two subfolders holding photos of the same name, and one photo at the top; a photo added
    // on its own has no folder to mirror.
    const fs::path root = lvtest::freshFolder(std::string(c.name) + "-trip");
    photoAt(root / "top.jpg", 1);
    photoAt(root / "day1" / "IMG_1.jpg", 2);
    photoAt(root / "day2" / "IMG_1.jpg", 3);
    const fs::path loose =
        lvtest::freshFolder(std::string(c.name) + "-loose") / "sub" / "alone.jpg";
    photoAt(loose, 4);

    LVMainWindowController window;
    window.show();
    // The loose photo is given by its file path, so only root is remembered as an imported folder.
    // The loose photo therefore lands at the top of the destination in both cases.
    window.importFilesAndFolders({root, loose});
    LVPhotoListViewController* list = window.photoListViewController();
    // Four files: three under root plus the loose one.
    ASSERT_TRUE(lvtest::waitFor([&] {
        return LVFileContainer::sharedContainer().numberOfFiles() == 4 && !list->isLoading();
    }));
    EXPECT_EQ(LVImportedFolders::shared().folders(), std::vector<fs::path>{root});

    // The File menu's item is the setting the preferences show.
    QAction* item = window.keepFolderStructureAction();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    // Triggering the checkable item flips it from its unchecked start. The stored default and the
    // preferences checkbox must then both match the case.
    if (c.keeps) item->trigger();
    EXPECT_EQ(LVDefaults().keepsFolderStructure(), c.keeps);
    LVPreferencesWindow preferences(&window);
    preferences.showCopying();
    EXPECT_EQ(preferences.keepFolderStructureBox()->isChecked(), c.keeps);

    const fs::path out = lvtest::freshFolder(std::string(c.name) + "-out");
    presenter.panelAnswers.push_back(chose(out));
    // Each {1, false} answers one name-conflict alert. With the setting off, day1 and day2 both
    // give IMG_1.jpg, so one conflict arises, and keeping both yields "IMG_1 2.jpg".
    for (std::size_t i = 0; i < c.conflicts; ++i) presenter.alertAnswers.push_back({1, false});
    std::optional<LVCopyOutcome> outcome;
    window.copyController()->onFinished = [&](const LVCopyOutcome& o) { outcome = o; };
    window.copyController()->copySelectedItemsToFolder(list->shownFiles());
    ASSERT_TRUE(lvtest::waitFor([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->cancelled);
    EXPECT_EQ(treeOf(out), c.copied);
    EXPECT_EQ(presenter.alerts.size(), c.conflicts);
    // The originals stay where they were.
    EXPECT_EQ(treeOf(root),
              (std::vector<std::string>{"day1/IMG_1.jpg", "day2/IMG_1.jpg", "top.jpg"}));

    // Converting places its files the same way.
    lvp::UserDefaults& d = lvp::UserDefaults::standard();
    // These three settings are set only for this conversion and removed after it, so later tests
    // see them unset.
    d.set(LVDefaultsKey::kShowMessageAfterConverting, lvp::Value(false));
    d.set(LVDefaultsKey::kUseNotificationCenter, lvp::Value(false));
    d.set(LVDefaultsKey::kCompletionAction, lvp::Value(std::int64_t(1)));
    const fs::path converted = lvtest::freshFolder(std::string(c.name) + "-converted");
    presenter.panelAnswers.push_back(chose(converted));
    for (std::size_t i = 0; i < c.conflicts; ++i) presenter.alertAnswers.push_back({1, false});
    // The convert page must be on top of the navigation stack; the cast below fails otherwise.
    window.showConvertOptionsForItems(list->shownFiles());
    auto* page =
        qobject_cast<LVConvertViewController*>(window.navigationController()->topViewController());
    ASSERT_NE(page, nullptr);
    page->convertAllItems();
    // Back to the list when done.
    ASSERT_TRUE(lvtest::waitFor(
        [&] { return window.navigationController()->topViewController() == list; }, 60000));
    EXPECT_EQ(treeOf(converted), c.copied);
    // The presenter's alerts accumulate across the copy and the conversion, so the total is twice
    // the per-run count.
    EXPECT_EQ(presenter.alerts.size(), 2 * c.conflicts);
    for (std::string_view key :
         {LVDefaultsKey::kShowMessageAfterConverting, LVDefaultsKey::kUseNotificationCenter,
          LVDefaultsKey::kCompletionAction})
        d.remove(key);

    // Emptying the list forgets the folders: a later copy has nothing to mirror.
    list->clearPhotoList();
    EXPECT_TRUE(LVImportedFolders::shared().folders().empty());
    // Importing root again makes it remembered anew. Removing every file from the container must
    // then forget it too, just as clearing the list did.
    window.importFilesAndFolders({root});
    ASSERT_TRUE(lvtest::waitFor([&] {
        return !LVImportedFolders::shared().folders().empty() &&
               LVFileContainer::sharedContainer().numberOfFiles() == 3 && !list->isLoading();
    }));
    LVFileContainer& container = LVFileContainer::sharedContainer();
    container.removeFiles(container.allFiles());
    EXPECT_TRUE(LVImportedFolders::shared().folders().empty());
}

// The final lambda names each instantiated test after its case, "on" or "off".
INSTANTIATE_TEST_SUITE_P(
    Copy, KeepFolderStructure,
    ::testing::Values(
        StructureCase{"on", true, {"alone.jpg", "day1/IMG_1.jpg", "day2/IMG_1.jpg", "top.jpg"}, 0},
        StructureCase{"off", false, {"IMG_1 2.jpg", "IMG_1.jpg", "alone.jpg", "top.jpg"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImportedFolders, KeepsEachFolderOnceAndOnlyWhenTheSettingIsOn) {
    lvtest::resetSharedState();
    const fs::path root = lvtest::freshFolder("imported-folders");
    photoAt(root / "a" / "p.jpg");
    LVImportedFolders& folders = LVImportedFolders::shared();
    // The input holds the same folder spelled three ways (plain, trailing separator, "."
    // component), a file, and a missing path. Only the existing folders remain, each once: root
    // and root/a.
    folders.remember(
        {root, root / "a" / "", root / "." / "a", root / "a" / "p.jpg", root / "missing"});
    EXPECT_EQ(folders.folders(), (std::vector<fs::path>{root, root / "a"}));

    LVFileManager manager;
    LVDefaults defaults;
    // applyTo hands the remembered folders to the manager only while kKeepsFolderStructure is
    // true, and leaves the manager with none while it is false.
    folders.applyTo(manager, defaults);
    EXPECT_TRUE(manager.sourceBaseFolders().empty());
    ASSERT_TRUE(defaults.set(LVDefaultsKey::kKeepsFolderStructure, lvp::Value(true)));
    folders.applyTo(manager, defaults);
    EXPECT_EQ(manager.sourceBaseFolders(), folders.folders());
    // Turned off again, the folders are taken back.
    ASSERT_TRUE(defaults.set(LVDefaultsKey::kKeepsFolderStructure, lvp::Value(false)));
    folders.applyTo(manager, defaults);
    EXPECT_TRUE(manager.sourceBaseFolders().empty());
    // Resetting again keeps the remembered folders and the changed default from reaching later
    // tests.
    lvtest::resetSharedState();
}

}  // namespace
