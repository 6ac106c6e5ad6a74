/*
 * Checks how the shell turns a selection of paths into desktop calls. Plain command lines go to
 * xdg-open, xdg-email and gio, D-Bus messages go to the file manager and to the e-mail portal, and
 * a launcher turns a failed start, a non-zero exit or a crash into an alert. Later tests write
 * desktop entries into the user's XDG data folder to check which applications Open With offers for
 * a mix of file types, and that the chosen one receives every selected path. The last tests check
 * that the selection commands and the path bar follow the photo list's selection.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <fstream>

#include "ShellTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVDesktopCommands.hpp"
#include "ui/shell/LVDesktopLauncher.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVOpenWithApplications.hpp"
#include "ui/shell/LVPathBar.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"

namespace fs = std::filesystem;

namespace {

using Paths = LVDesktopCommands::Paths;

TEST(DesktopCommands, TheSelectionBecomesCommandLinesAndAFileManagerCall) {
    lvtest::app();
    // The paths include a space, a leading dash and a non-ASCII letter; each must reach the
    // program as one argument, exactly as given.
    const Paths selection = {"/photos/a.jpg", "/photos/b c.jpg", "/other/-x ü.png"};
    // One xdg-open per file. E-mail repeats --attach before each path, and gio takes the desktop
    // file first and then every path.
    EXPECT_EQ(LVDesktopCommands::openCommands(selection),
              (std::vector<LVLaunchCommand>{{"xdg-open", {"/photos/a.jpg"}},
                                            {"xdg-open", {"/photos/b c.jpg"}},
                                            {"xdg-open", {"/other/-x ü.png"}}}));
    EXPECT_EQ(LVDesktopCommands::emailCommand(selection),
              (LVLaunchCommand{"xdg-email",
                               {"--attach", "/photos/a.jpg", "--attach", "/photos/b c.jpg",
                                "--attach", "/other/-x ü.png"}}));
    EXPECT_EQ(LVDesktopCommands::openWithCommand("/apps/viewer.desktop", selection),
              (LVLaunchCommand{"gio",
                               {"launch", "/apps/viewer.desktop", "/photos/a.jpg",
                                "/photos/b c.jpg", "/other/-x ü.png"}}));
    // Folders are deduplicated in first-seen order: a.jpg and "b c.jpg" both give "/photos", then
    // "/other" follows.
    EXPECT_EQ(LVDesktopCommands::containingFolders(selection), (Paths{"/photos", "/other"}));

    const QDBusMessage call = LVDesktopCommands::showItemsMessage(selection, "id-1");
    EXPECT_EQ(call.type(), QDBusMessage::MethodCallMessage);
    EXPECT_EQ(call.service(), "org.freedesktop.FileManager1");
    EXPECT_EQ(call.path(), "/org/freedesktop/FileManager1");
    EXPECT_EQ(call.interface(), "org.freedesktop.FileManager1");
    EXPECT_EQ(call.member(), "ShowItems");
    ASSERT_EQ(call.arguments().size(), 2);
    // ShowItems takes file URIs: a space becomes %20, and ü becomes its two UTF-8 bytes, %C3%BC.
    EXPECT_EQ(call.arguments()[0].toStringList(),
              (QStringList{"file:///photos/a.jpg", "file:///photos/b%20c.jpg",
                           "file:///other/-x%20%C3%BC.png"}));
    EXPECT_EQ(call.arguments()[1].toString(), "id-1");

    // The portal's e-mail call carries the attachments as descriptors: no parent window, and
    // options whose "attachment_fds" goes on the bus as an array of descriptors ("ah").
    const fs::path attached = fs::temp_directory_path() / "lv-attachment.txt";
    std::ofstream(attached) << "x";
    // QDBusUnixFileDescriptor keeps its own duplicate of the descriptor, so closing this one
    // leaves the message's descriptor valid, as isValid checks.
    const int fd = ::open(attached.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const QDBusMessage email =
        LVDesktopCommands::composeEmailMessage({QDBusUnixFileDescriptor(fd)});
    ::close(fd);
    EXPECT_EQ(email.service(), "org.freedesktop.portal.Desktop");
    EXPECT_EQ(email.interface(), "org.freedesktop.portal.Email");
    EXPECT_EQ(email.member(), "ComposeEmail");
    ASSERT_EQ(email.arguments().size(), 2);
    // The first argument is the parent window handle, left empty.
    EXPECT_EQ(email.arguments()[0].toString(), "");
    const QVariantMap options = qdbus_cast<QVariantMap>(email.arguments()[1]);
    ASSERT_TRUE(options.contains("attachment_fds"));
    const auto fds = options.value("attachment_fds").value<QList<QDBusUnixFileDescriptor>>();
    ASSERT_EQ(fds.size(), 1);
    EXPECT_TRUE(fds[0].isValid());
    // Marshals the list the way the bus would, to read the signature it carries.
    QDBusArgument wire;
    wire << fds;
    EXPECT_EQ(wire.currentSignature(), "ah");
    fs::remove(attached);

    // Relative paths are made absolute: the programs run elsewhere.
    const LVLaunchCommand relative = LVDesktopCommands::openFolderCommand("some/folder");
    // Resolved against the current working directory.
    EXPECT_EQ(relative.arguments,
              QStringList{QString::fromStdString((fs::current_path() / "some/folder").string())});
}

TEST(DesktopCommands, AFailedLaunchShowsAnAlertNamingIt) {
    struct Case {
        const char* name;
        LVLaunchCommand command;
        // The empty string means the launch succeeds and no alert appears.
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
        // Called for each case, so that each case's alert count starts from nothing.
        lvtest::ScriptedPresenter& presenter = lvtest::script();
        QWidget window;
        LVDesktopLauncher launcher(&window);
        int failures = 0;
        launcher.onFailure = [&](const std::string&, const std::string&) { ++failures; };
        launcher.run(c.command, "The photo couldn't be opened.");
        // A success has no event to wait for, so the test waits a fixed 300 ms and checks that
        // nothing was shown.
        if (*c.detail == 0) {
            QTest::qWait(300);
            EXPECT_TRUE(presenter.alerts.empty());
            continue;
        }
        // The failure callback fires once per failed launch; the alert is checked only after it
        // has fired.
        ASSERT_TRUE(lvtest::waitFor([&] { return failures == 1; }));
        ASSERT_EQ(presenter.alerts.size(), 1u);
        EXPECT_EQ(presenter.alerts[0].messageText, "The photo couldn't be opened.");
        // For a non-zero exit the detail adds the program's standard error output below the status
        // line.
        EXPECT_EQ(presenter.alerts[0].informativeText, c.detail);
        EXPECT_EQ(presenter.alerts[0].buttons, std::vector<std::string>{"OK"});
    }
}

// Creates the parent folders too, so nested application folders can be written in one call.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::vector<std::string> namesOf(const std::vector<LVApplicationEntry>& apps) {
    std::vector<std::string> names;
    for (const auto& app : apps) names.push_back(app.name.toStdString());
    return names;
}

bool lists(const std::vector<LVApplicationEntry>& apps, const std::string& name) {
    const auto names = namesOf(apps);
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(DesktopCommands, OpenWithListsTheApplicationsForEverySelectedTypeAndLaunchesOne) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    // Entries go into the user's data folder taken from XDG_DATA_HOME, where the lookup reads
    // them.
    const fs::path apps = fs::path(std::getenv("XDG_DATA_HOME")) / "applications";
    const fs::path out = lvtest::freshFolder("open-with") / "arguments.txt";
    const fs::path script = out.parent_path() / "viewer.sh";
    writeText(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    // Offered for both types; the translated Name[de] must never show up in place of Name.
    writeText(apps / "lv-test-viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Test Viewer\nName[de]=Testbetrachter\n"
              "Exec=" +
                  script.string() + " %F\nMimeType=image/jpeg;image/png;\n");
    writeText(apps / "lv-test-jpeg.desktop",
              "[Desktop Entry]\nType=Application\nName=JPEG Only\nExec=true %f\n"
              "MimeType=image/jpeg;\n");
    // NoDisplay hides the entry, and the Link type isn't an application, so neither is offered.
    writeText(apps / "lv-test-hidden.desktop",
              "[Desktop Entry]\nType=Application\nName=Hidden Viewer\nNoDisplay=true\n"
              "Exec=true\nMimeType=image/jpeg;\n");
    writeText(apps / "lv-test-link.desktop",
              "[Desktop Entry]\nType=Link\nName=A Link\nURL=file:///\nMimeType=image/jpeg;\n");
    // Found in a subfolder. The Name in the group before [Desktop Entry] must be ignored, and the
    // MimeType list here has no trailing semicolon.
    writeText(apps / "kde" / "lv-test-nested.desktop",
              "[Action Open]\nName=Not the entry\n[Desktop Entry]\nType=Application\n"
              "Name=Nested Viewer\nExec=true\nMimeType=image/png;image/jpeg\n");
    // The user's entry of a system application's ID hides it.
    writeText(apps / "display-im6.q16.desktop",
              "[Desktop Entry]\nType=Application\nName=ImageMagick (color depth=q16)\n"
              "Hidden=true\n");

    const fs::path folder = lvtest::freshFolder("open-with-photos");
    lvtest::makePhoto(folder / "a.jpg");
    ASSERT_EQ(
        std::system(("convert -size 8x8 xc:red '" + (folder / "b.png").string() + "'").c_str()), 0);
    const auto jpeg = LVOpenWithApplications::applicationsForFiles({folder / "a.jpg"});
    EXPECT_TRUE(lists(jpeg, "Test Viewer"));
    EXPECT_TRUE(lists(jpeg, "JPEG Only"));
    EXPECT_TRUE(lists(jpeg, "Nested Viewer"));
    for (const char* absent : {"Hidden Viewer", "A Link", "Not the entry", "Testbetrachter",
                               "ImageMagick (color depth=q16)"})
        EXPECT_FALSE(lists(jpeg, absent)) << absent;
    const auto both =
        LVOpenWithApplications::applicationsForFiles({folder / "a.jpg", folder / "b.png"});
    EXPECT_TRUE(lists(both, "Test Viewer"));
    // With both types selected, only applications that take every type are offered, so the
    // JPEG-only one drops out.
    EXPECT_FALSE(lists(both, "JPEG Only"));
    const auto names = namesOf(both);
    // Applications are listed in name order.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    // The menu, for the selection, launches the chosen application with the photos.
    LVMainWindowController window;
    window.importFilesAndFolders({folder});
    LVPhotoListViewController* list = window.photoListViewController();
    ASSERT_TRUE(lvtest::waitFor([&] {
        return LVFileContainer::sharedContainer().numberOfFiles() == 2 && !list->isLoading();
    }));
    list->selectFiles(list->shownFiles());
    EXPECT_TRUE(window.openWithMenu()->isEnabled());
    window.buildOpenWithMenu(window.openWithMenu(), list->selectedFiles());
    QAction* viewer = nullptr;
    for (QAction* a : window.openWithMenu()->actions())
        if (a->text() == "Test Viewer") viewer = a;
    ASSERT_NE(viewer, nullptr);
    viewer->trigger();
    // The wait ends once the viewer has written its arguments.
    ASSERT_TRUE(lvtest::waitFor([&] { return fs::exists(out) && fs::file_size(out) > 0; }));
    std::ifstream in(out);
    std::vector<std::string> arguments;
    for (std::string line; std::getline(in, line);) arguments.push_back(line);
    std::vector<std::string> expected;
    for (const LVFileRef& f : list->shownFiles()) expected.push_back(f->filePath());
    // Both lists are sorted, since the order of the arguments isn't part of the check.
    std::sort(arguments.begin(), arguments.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(arguments, expected);
    EXPECT_TRUE(presenter.alerts.empty());
    // The applications folder outlives the test, so the entries are removed to keep them from
    // showing up in later lookups.
    for (const char* name :
         {"lv-test-viewer.desktop", "lv-test-jpeg.desktop", "lv-test-hidden.desktop",
          "lv-test-link.desktop", "display-im6.q16.desktop"})
        fs::remove(apps / name);
    fs::remove_all(apps / "kde");
}

TEST(DesktopCommands, SelectionCommandsNeedASelection) {
    lvtest::resetSharedState();
    lvtest::script();
    lvtest::ListFixture f("desktop-enabling", 2);
    LVMainWindowController& w = f.window;
    // Every command that needs a photo: open, Open With, show in folder, e-mail and the full-size
    // viewer.
    const std::vector<QAction*> actions = {w.openAction(), w.openWithMenu()->menuAction(),
                                           w.revealAction(), w.emailAction(), w.fullSizeAction()};
    f.list->selectFiles({});
    for (QAction* a : actions) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    f.list->selectFiles({f.list->shownFiles().front()});
    for (QAction* a : actions) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Space reaches the grid only, so the filter bar's text fields still type it.
    EXPECT_EQ(w.fullSizeAction()->shortcut(), QKeySequence(Qt::Key_Space));
    // Limited to the focused widget and its children, so Space doesn't fire while another widget
    // has focus.
    EXPECT_EQ(w.fullSizeAction()->shortcutContext(), Qt::WidgetWithChildrenShortcut);
}

TEST(PathBar, ShowsTheSelectedPhotosPathAndFollowsTheViewMenu) {
    lvtest::resetSharedState();
    lvtest::script();
    lvp::UserDefaults::standard().remove(LVDefaultsKey::kPathBarIsHidden);
    lvtest::ListFixture f("path-bar", 2);
    LVPathBar* bar = f.list->pathBar();
    const LVFileRef second = f.list->shownFiles()[1];
    f.list->selectFiles({second});
    // The path bar splits the selected photo's path into components: the root first, its folder
    // second to last and the photo itself last. The button at a given index stands for the
    // component at that index.
    EXPECT_EQ(bar->path(), fs::path(second->filePath()));
    ASSERT_FALSE(bar->components().empty());
    EXPECT_EQ(bar->components().front(), "/");
    EXPECT_EQ(bar->components().back(), fs::path(second->filePath()));
    EXPECT_EQ(bar->components()[bar->components().size() - 2], f.folder);
    EXPECT_EQ(bar->button(bar->components().size() - 1)->text(), "p1.jpg");
    EXPECT_TRUE(bar->isVisibleTo(f.list));

    // A folder opens, the photo itself is shown in the file manager.
    std::vector<fs::path> opened, shown;
    // Both callbacks are replaced so the clicks are recorded instead of opening anything.
    bar->onOpenFolder = [&](const fs::path& p) { opened.push_back(p); };
    bar->onShowFile = [&](const fs::path& p) { shown.push_back(p); };
    bar->button(bar->components().size() - 2)->click();
    bar->button(bar->components().size() - 1)->click();
    EXPECT_EQ(opened, std::vector<fs::path>{f.folder});
    EXPECT_EQ(shown, std::vector<fs::path>{fs::path(second->filePath())});

    // The menu command flips visibility and renames its own action to the opposite command.
    f.window.showHidePathBar();
    EXPECT_FALSE(bar->isVisibleTo(f.list));
    EXPECT_EQ(f.window.pathBarAction()->text(), "Show Path Bar");
    f.window.showHidePathBar();
    EXPECT_TRUE(bar->isVisibleTo(f.list));
    EXPECT_EQ(f.window.pathBarAction()->text(), "Hide Path Bar");

    f.list->selectFiles({});
    // With no selection the bar has no components.
    EXPECT_TRUE(bar->components().empty());
}

}  // namespace
