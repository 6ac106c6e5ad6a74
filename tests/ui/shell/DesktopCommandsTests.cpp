#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QToolButton>

#include "ShellTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVDesktopCommands.hpp"
#include "ui/shell/LVDesktopLauncher.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVPathBar.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"

namespace fs = std::filesystem;

namespace {

using Paths = LVDesktopCommands::Paths;

TEST(DesktopCommands, TheSelectionBecomesCommandLinesAndAFileManagerCall) {
    lvtest::app();
    const Paths selection = {"/photos/a.jpg", "/photos/b c.jpg", "/other/-x ü.png"};
    EXPECT_EQ(LVDesktopCommands::openCommands(selection),
              (std::vector<LVLaunchCommand>{{"xdg-open", {"/photos/a.jpg"}},
                                            {"xdg-open", {"/photos/b c.jpg"}},
                                            {"xdg-open", {"/other/-x ü.png"}}}));
    EXPECT_EQ(LVDesktopCommands::emailCommand(selection),
              (LVLaunchCommand{"xdg-email",
                               {"--attach", "/photos/a.jpg", "--attach", "/photos/b c.jpg",
                                "--attach", "/other/-x ü.png"}}));
    EXPECT_EQ(LVDesktopCommands::containingFolders(selection), (Paths{"/photos", "/other"}));

    const QDBusMessage call = LVDesktopCommands::showItemsMessage(selection, "id-1");
    EXPECT_EQ(call.type(), QDBusMessage::MethodCallMessage);
    EXPECT_EQ(call.service(), "org.freedesktop.FileManager1");
    EXPECT_EQ(call.path(), "/org/freedesktop/FileManager1");
    EXPECT_EQ(call.interface(), "org.freedesktop.FileManager1");
    EXPECT_EQ(call.member(), "ShowItems");
    ASSERT_EQ(call.arguments().size(), 2);
    EXPECT_EQ(call.arguments()[0].toStringList(),
              (QStringList{"file:///photos/a.jpg", "file:///photos/b%20c.jpg",
                           "file:///other/-x%20%C3%BC.png"}));
    EXPECT_EQ(call.arguments()[1].toString(), "id-1");

    // Relative paths are made absolute: the programs run elsewhere.
    const LVLaunchCommand relative = LVDesktopCommands::openFolderCommand("some/folder");
    EXPECT_EQ(relative.arguments,
              QStringList{QString::fromStdString((fs::current_path() / "some/folder").string())});
}

TEST(DesktopCommands, AFailedLaunchShowsAnAlertNamingIt) {
    struct Case {
        const char* name;
        LVLaunchCommand command;
        const char* detail;  // "" for success: no alert
    } cases[] = {
        {"succeeds", {"true", {}}, ""},
        {"missing program",
         {"lumivorant-no-such-program", {}},
         "“lumivorant-no-such-program” could not be started."},
        {"error status",
         {"sh", {"-c", "echo 'no viewer for it' >&2; exit 3"}},
         "“sh” ended with status 3.\nno viewer for it"},
        {"crash", {"sh", {"-c", "kill -SEGV $$"}}, "“sh” crashed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lvtest::ScriptedPresenter& presenter = lvtest::script();
        QWidget window;
        LVDesktopLauncher launcher(&window);
        int failures = 0;
        launcher.onFailure = [&](const std::string&, const std::string&) { ++failures; };
        launcher.run(c.command, "The photo couldn't be opened.");
        if (*c.detail == 0) {
            QTest::qWait(300);
            EXPECT_TRUE(presenter.alerts.empty());
            continue;
        }
        ASSERT_TRUE(lvtest::waitFor([&] { return failures == 1; }));
        ASSERT_EQ(presenter.alerts.size(), 1u);
        EXPECT_EQ(presenter.alerts[0].messageText, "The photo couldn't be opened.");
        EXPECT_EQ(presenter.alerts[0].informativeText, c.detail);
        EXPECT_EQ(presenter.alerts[0].buttons, std::vector<std::string>{"OK"});
    }
}

TEST(DesktopCommands, SelectionCommandsNeedASelection) {
    lvtest::resetSharedState();
    lvtest::script();
    lvtest::ListFixture f("desktop-enabling", 2);
    LVMainWindowController& w = f.window;
    const std::vector<QAction*> actions = {w.openAction(), w.revealAction(), w.emailAction(),
                                           w.quickLookAction()};
    f.list->selectFiles({});
    for (QAction* a : actions) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    f.list->selectFiles({f.list->shownFiles().front()});
    for (QAction* a : actions) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Space reaches the grid only, so the filter bar's text fields still type it.
    EXPECT_EQ(w.quickLookAction()->shortcut(), QKeySequence(Qt::Key_Space));
    EXPECT_EQ(w.quickLookAction()->shortcutContext(), Qt::WidgetWithChildrenShortcut);
}

TEST(PathBar, ShowsTheSelectedPhotosPathAndFollowsTheViewMenu) {
    lvtest::resetSharedState();
    lvtest::script();
    lvp::UserDefaults::standard().remove(LVDefaultsKey::kPathBarIsHidden);
    lvtest::ListFixture f("path-bar", 2);
    LVPathBar* bar = f.list->pathBar();
    const LVFileRef second = f.list->shownFiles()[1];
    f.list->selectFiles({second});
    EXPECT_EQ(bar->path(), fs::path(second->filePath()));
    ASSERT_FALSE(bar->components().empty());
    EXPECT_EQ(bar->components().front(), "/");
    EXPECT_EQ(bar->components().back(), fs::path(second->filePath()));
    EXPECT_EQ(bar->components()[bar->components().size() - 2], f.folder);
    EXPECT_EQ(bar->button(bar->components().size() - 1)->text(), "p1.jpg");
    EXPECT_TRUE(bar->isVisibleTo(f.list));

    // A folder opens, the photo itself is shown in the file manager.
    std::vector<fs::path> opened, shown;
    bar->onOpenFolder = [&](const fs::path& p) { opened.push_back(p); };
    bar->onShowFile = [&](const fs::path& p) { shown.push_back(p); };
    bar->button(bar->components().size() - 2)->click();
    bar->button(bar->components().size() - 1)->click();
    EXPECT_EQ(opened, std::vector<fs::path>{f.folder});
    EXPECT_EQ(shown, std::vector<fs::path>{fs::path(second->filePath())});

    f.window.showHidePathBar();
    EXPECT_FALSE(bar->isVisibleTo(f.list));
    EXPECT_EQ(f.window.pathBarAction()->text(), "Show Path Bar");
    f.window.showHidePathBar();
    EXPECT_TRUE(bar->isVisibleTo(f.list));
    EXPECT_EQ(f.window.pathBarAction()->text(), "Hide Path Bar");

    f.list->selectFiles({});
    EXPECT_TRUE(bar->components().empty());
}

}  // namespace
