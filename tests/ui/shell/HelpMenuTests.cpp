// Tests of the Help menu and what it opens: the keyboard shortcuts listed from the menus, the
// manual and the project's page from the installed documentation, the presets folder handed to
// the desktop, the tips palette with its launch switch; and the Add Photos panel taking folders.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <fstream>

#include "ShellTestSupport.hpp"
#include "app/LVAppDelegate.hpp"
#include "library/LVFileContainer.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/shell/LVHelpMenu.hpp"
#include "ui/shell/LVHelpWindow.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVShortcutsWindow.hpp"
#include "ui/shell/LVStartViewController.hpp"
#include "ui/shell/LVTipsPalette.hpp"
#include "util/LVPathManager.hpp"
#include "util/LVProductManager.hpp"

namespace fs = std::filesystem;

namespace {

using Row = LVShortcutsWindow::Row;

bool listed(const std::vector<Row>& rows, const QString& menu, const QString& command,
            const QKeySequence& keys) {
    for (const Row& r : rows)
        if (r.menu == menu && r.command == command)
            return r.keys == keys.toString(QKeySequence::NativeText);
    return false;
}

TEST(HelpMenu, TheShortcutsWindowListsTheMenusShortcuts) {
    lvtest::resetSharedState();
    lvtest::script();
    LVMainWindowController window;
    const std::vector<Row> rows = LVShortcutsWindow::rows(window.menuBar());
    EXPECT_TRUE(listed(rows, "File", "Add Photos…", QKeySequence::Open));
    EXPECT_TRUE(listed(rows, "Edit", "Preferences…", QKeySequence("Ctrl+,")));
    EXPECT_TRUE(listed(rows, "Help", "Lumivorant Help", QKeySequence::HelpContents));
    EXPECT_TRUE(listed(rows, "Help", "Keyboard Shortcuts", QKeySequence("Ctrl+?")));
    // Exactly the actions with keys, titles as the menus show them.
    int withKeys = 0;
    for (QAction* top : window.menuBar()->actions())
        for (QAction* a : top->menu()->actions()) withKeys += !a->shortcuts().isEmpty();
    EXPECT_EQ(int(rows.size()), withKeys);
    for (const Row& r : rows) {
        EXPECT_FALSE(r.keys.isEmpty());
        EXPECT_FALSE(r.menu.contains('&')) << r.menu.toStdString();
    }
    for (const auto& [title, plain] :
         {std::pair{"&File", "File"}, std::pair{"Save && Quit", "Save & Quit"},
          std::pair{"Rotate &Flip", "Rotate Flip"}, std::pair{"", ""}})
        EXPECT_EQ(LVShortcutsWindow::plainTitle(title), plain);

    // The menu item shows them: one heading per menu, one line per shortcut.
    window.helpMenu()->shortcutsAction()->trigger();
    auto* shown = window.findChild<LVShortcutsWindow*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->list()->topLevelItemCount(), int(rows.size()) + 4);
    shown->close();
}

TEST(HelpMenu, TheManualAndTheProjectsPageAreTheInstalledDocumentation) {
    lvtest::resetSharedState();
    lvtest::script();
    LVMainWindowController window;
    LVHelpMenu* help = window.helpMenu();
    help->validate();
    ASSERT_TRUE(help->helpAction()->isEnabled());
    help->helpAction()->trigger();
    auto* pages = window.findChild<LVHelpWindow*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->isVisible());
    EXPECT_EQ(pages->currentPage(), LVProductManager::defaultManager().manual());
    EXPECT_TRUE(pages->browser()->toPlainText().startsWith("Lumivorant Help"));
    // A link to another page of the documentation opens inside the window.
    pages->browser()->setSource(pages->browser()->source().resolved(QUrl("shell.md")));
    EXPECT_EQ(pages->currentPage().filename(), "shell.md");
    EXPECT_TRUE(pages->browser()->toPlainText().contains("The desktop app's shell"));

    help->projectPageAction()->trigger();
    EXPECT_EQ(pages->currentPage(), LVProductManager::defaultManager().projectPage());
    // Nothing shown for a page that is not there.
    EXPECT_FALSE(pages->showPage("/nonexistent/README.md"));
    EXPECT_EQ(pages->currentPage(), LVProductManager::defaultManager().projectPage());
    pages->close();
}

TEST(HelpMenu, ShowPresetsFolderIsOfferedWhileTheFolderExistsAndOpensIt) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    LVMainWindowController window;
    QAction* item = window.helpMenu()->presetsFolderAction();
    const fs::path folder = LVHelpMenu::presetsFolder();
    EXPECT_EQ(folder, LVPathManager::defaultManager().presetsFolder());
    fs::remove_all(folder);
    window.helpMenu()->validate();
    EXPECT_FALSE(item->isEnabled());

    fs::create_directories(folder);
    window.helpMenu()->validate();
    ASSERT_TRUE(item->isEnabled());
    // The desktop's opener gets the folder.
    const fs::path programs = lvtest::freshFolder("presets-folder-programs");
    const fs::path log = programs / "opened";
    std::ofstream(programs / "xdg-open")
        << "#!/bin/sh\nprintf '%s' \"$1\" > '" << log.string() << "'\n";
    fs::permissions(programs / "xdg-open", fs::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(programs.string()) + ":" + path);
    item->trigger();
    const bool opened = lvtest::waitFor([&] { return fs::exists(log); });
    qputenv("PATH", path);
    ASSERT_TRUE(opened);
    std::string said;
    std::getline(std::ifstream(log), said);
    EXPECT_EQ(said, folder.string());
    EXPECT_TRUE(presenter.alerts.empty());
}

// The tips show at launch while their switch is on; the switch in the palette is the setting,
// and closing the palette leaves it as it is.
TEST(TipsPalette, ShownAtLaunchWhileItsSwitchIsOn) {
    lvtest::resetSharedState();
    lvtest::script();
    lvp::UserDefaults& d = lvp::UserDefaults::standard();
    d.set(LVDefaultsKey::kShowTipsOnLaunch, true);
    {
        LVAppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        LVMainWindowController* window = delegate.finderWindowController();
        auto* tips = window->findChild<LVTipsPalette*>();
        ASSERT_NE(tips, nullptr);
        EXPECT_TRUE(tips->isVisible());
        EXPECT_TRUE(tips->showAtLaunchBox()->isChecked());
        const QString first = tips->tipLabel()->text();
        EXPECT_EQ(first.toStdString(), LVTipsPalette::tips().front());
        QTest::mouseClick(tips->nextButton(), Qt::LeftButton);
        EXPECT_EQ(tips->currentTip(), 1);
        QTest::mouseClick(tips->previousButton(), Qt::LeftButton);
        QTest::mouseClick(tips->previousButton(), Qt::LeftButton);  // round to the last
        EXPECT_EQ(tips->currentTip(), int(LVTipsPalette::tips().size()) - 1);

        // Closing keeps the switch; the Help item says what it will do.
        tips->hidePalette();
        EXPECT_TRUE(d.boolValue(LVDefaultsKey::kShowTipsOnLaunch));
        window->helpMenu()->validate();
        EXPECT_EQ(window->helpMenu()->tipsAction()->text(), "Show Tips");
        window->helpMenu()->tipsAction()->trigger();
        EXPECT_TRUE(tips->isVisible());
        window->helpMenu()->validate();
        EXPECT_EQ(window->helpMenu()->tipsAction()->text(), "Hide Tips");
        QTest::mouseClick(tips->showAtLaunchBox(), Qt::LeftButton, {},
                          QPoint(8, tips->showAtLaunchBox()->height() / 2));
        EXPECT_FALSE(d.boolValue(LVDefaultsKey::kShowTipsOnLaunch));
    }
    LVAppDelegate later;
    later.applicationDidFinishLaunching();
    auto* tips = later.finderWindowController()->findChild<LVTipsPalette*>();
    EXPECT_TRUE(!tips || !tips->isVisible());
}

// Add Photos asks for files and folders; the desktop-independent panel the app uses then keeps
// its "Add" button for a selected folder and answers with the folder, whose photos are added.
TEST(AddPhotos, ThePanelTakesFoldersAndTheirPhotosAreAdded) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    const fs::path folder = lvtest::freshFolder("add-folder");
    fs::create_directories(folder / "day1");
    lvtest::makePhoto(folder / "day1" / "a.jpg");
    lvtest::makePhoto(folder / "b.jpg");
    LVOpenPanelAnswer answer;
    answer.confirmed = true;
    answer.paths = {folder};
    answer.currentFolder = folder.parent_path();
    presenter.panelAnswers.push_back(answer);
    LVMainWindowController window;
    window.startViewController()->addPhotosToList();
    ASSERT_EQ(presenter.panels.size(), 1u);
    EXPECT_TRUE(presenter.panels[0].chooseFiles);
    EXPECT_TRUE(presenter.panels[0].chooseFolders);
    EXPECT_TRUE(presenter.panels[0].multiple);
    EXPECT_TRUE(lvtest::waitFor(
        [] { return LVFileContainer::sharedContainer().numberOfFiles() == 2; }, 20000));

    // The Qt panel itself.
    LVQtAlertPresenter qt;
    std::optional<LVOpenPanelAnswer> got;
    LVOpenPanelRequest request = presenter.panels[0];
    request.startFolder = folder;
    QWidget owner;
    qt.beginOpenPanel(&owner, request, [&](const LVOpenPanelAnswer& a) { got = a; });
    auto* dialog = owner.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(lvtest::waitFor([&] { return dialog->isVisible(); }));
    dialog->selectFile(QString::fromStdString((folder / "day1").string()));
    QPushButton* add = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
    ASSERT_TRUE(lvtest::waitFor([&] { return add->text() == "Add" && add->isEnabled(); }));
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(lvtest::waitFor([&] { return got.has_value(); }));
    EXPECT_TRUE(got->confirmed);
    EXPECT_EQ(got->paths, std::vector<fs::path>{folder / "day1"});
}

}  // namespace
