/*
 * Exercises the program's start-up and shutdown paths: an app delegate that holds files opened
 * before launch and imports them once its window appears, registered defaults that stored values
 * override, a quit handshake that writes settings but is refused while a sheet is up, a
 * single-instance socket that hands a second launch's files to the first, and the command-line
 * check that decides whether a window opens. The delegate tests share global state (the
 * notification center, the shared file container, the standard defaults), so they begin by calling
 * the support helpers that reset it. Each delegate test calls applicationDidFinishLaunching before
 * it reaches the window controller.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDialog>
#include <QSignalSpy>
#include <cstring>
#include <memory>
#include <thread>

#include "ShellTestSupport.hpp"
#include "app/GuiEntry.hpp"
#include "app/LVAppDelegate.hpp"
#include "app/LVSingleInstance.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
#include "library/LVGroup.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVNavigationController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"
#include "ui/shell/LVPhotoSorting.hpp"

namespace fs = std::filesystem;

namespace {

// Opening files before launch only queues them; launch drains the queue and imports them, and the
// final check proves the import happened exactly once.
TEST(AppLifecycle, FilesOpenedBeforeTheWindowExistsAreImportedOnceAfterItIsShown) {
    lvtest::resetSharedState();
    lvtest::script();
    fs::path folder = lvtest::freshFolder("early");
    for (int i = 0; i < 3; ++i)
        lvtest::makePhoto(folder / (std::to_string(i) + ".jpg").insert(0, 1, 'e'));

    int imports = 0;
    // The observer counts every import-finished notification through the captured counter, so a
    // duplicate import would show up as a count above one.
    auto token = lvp::NotificationCenter::defaultCenter().addObserver(
        std::string(kLVImportOperationDidFinishNotification), nullptr,
        [&](const lvp::Notification&) { ++imports; });

    LVAppDelegate delegate;
    delegate.openFiles({QString::fromStdString(folder.string())});
    EXPECT_EQ(delegate.finderWindowController(), nullptr);
    // One folder path is one pending entry, even though the folder holds three photos.
    ASSERT_EQ(delegate.urlsToAdd().size(), 1u);

    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(delegate.urlsToAdd().empty());
    ASSERT_TRUE(
        lvtest::waitFor([] { return LVFileContainer::sharedContainer().numberOfFiles() == 3; }));
    LVMainWindowController* window = delegate.finderWindowController();
    EXPECT_EQ(window->navigationController()->topViewController(),
              window->photoListViewController());
    // The folder shown, then the program's name.
    EXPECT_EQ(window->windowTitle(), "early — Lumivorant");
    // A second import would need time to post its notification; waiting 50 ms after the files
    // arrive lets it do so before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(imports, 1);
}

// registerDefaults only fills in keys with no stored value, which is why the stored 2 survives a
// second registration and removing it falls back to the registered 0.
TEST(AppLifecycle, RegisteredDefaultsAreFallbacksThatStoredValuesOverride) {
    lvtest::app();
    lvp::UserDefaults& d = lvp::UserDefaults::standard();
    d.remove(LVDefaultsKey::kCompletionAction);
    LVAppDefaults::registerDefaults(d);
    EXPECT_EQ(d.integer(LVDefaultsKey::kCompletionAction), 0);
    EXPECT_EQ(d.integer(LVDefaultsKey::kSortDirection), 100);
    // The registered scale is 160.0 / 512, which is 0.3125.
    EXPECT_DOUBLE_EQ(d.real(LVDefaultsKey::kPhotoListScale), 160.0 / 512);
    EXPECT_TRUE(d.boolValue(LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList));
    // The renamer's and the converter's defaults come along.
    EXPECT_FALSE(d.dictionary("RenameDefaultSettingsForCopying").empty());
    EXPECT_EQ(d.integer("ConvertImageFormat"), 1);
    EXPECT_FALSE(d.array("GroupRulePresets").empty());

    d.set(LVDefaultsKey::kCompletionAction, 2);
    LVAppDefaults::registerDefaults(d);  // the next launch
    EXPECT_EQ(d.integer(LVDefaultsKey::kCompletionAction), 2);
    d.remove(LVDefaultsKey::kCompletionAction);
    EXPECT_EQ(d.integer(LVDefaultsKey::kCompletionAction), 0);
}

TEST(AppLifecycle, QuitWritesTheSettingsAndIsRefusedWhileASheetIsUp) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    auto delegate = std::make_unique<LVAppDelegate>();
    delegate->applicationDidFinishLaunching();
    LVMainWindowController* window = delegate->finderWindowController();
    QSignalSpy terminated(delegate.get(), &LVAppDelegate::terminated);

    // A sheet on the window: quitting beeps and the program stays.
    auto* sheet = new QDialog(window);
    // Window modality on a dialog parented to the main window makes it a sheet, which QApplication
    // then reports as the active modal widget.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    ASSERT_TRUE(lvtest::waitFor([] { return QApplication::activeModalWidget() != nullptr; }));
    EXPECT_FALSE(delegate->applicationShouldTerminate());
    EXPECT_EQ(presenter.beeps, 1);
    sheet->close();
    delete sheet;
    // Giving the event loop 10 ms lets any queued terminated signal arrive, so a count of zero
    // means quitting was really refused.
    QTest::qWait(10);
    EXPECT_EQ(terminated.count(), 0);

    // Closing the window asks the handshake, which writes the settings before quitting.
    LVPhotoSorting::choose(lvp::UserDefaults::standard(), kLVSortByFileSize);
    window->close();
    ASSERT_TRUE(lvtest::waitFor([&] { return terminated.count() == 1; }));
    // A separate UserDefaults read from the standard file shows what was written to disk rather
    // than what is held in memory.
    lvp::UserDefaults onDisk(lvp::UserDefaults::standard().file());
    EXPECT_EQ(onDisk.integer(LVDefaultsKey::kSortKind), kLVSortByFileSize);
    EXPECT_TRUE(onDisk.boolValue(LVDefaultsKey::kMainWindowLaunchMoreThanOnce));
    EXPECT_FALSE(window->isVisible());
    lvp::UserDefaults::standard().remove(LVDefaultsKey::kSortKind);
}

// openFiles during a sheet must beep and import nothing; the 300 ms wait gives any import the
// chance to appear, so an empty container means the request was dropped.
TEST(AppLifecycle, OpeningFilesWhileASheetIsUpIsRefused) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    fs::path folder = lvtest::freshFolder("refused");
    lvtest::makePhoto(folder / "a.jpg");
    LVAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    auto* sheet = new QDialog(delegate.finderWindowController());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    ASSERT_TRUE(lvtest::waitFor([] { return QApplication::activeModalWidget() != nullptr; }));
    delegate.openFiles({QString::fromStdString(folder.string())});
    EXPECT_EQ(presenter.beeps, 1);
    QTest::qWait(300);
    EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles(), 0u);
    delete sheet;
}

TEST(SingleInstance, ASecondLaunchHandsItsFilesToTheFirst) {
    lvtest::app();
    QString name = QString::fromStdString((lvtest::freshFolder("socket") / "s.socket").string());
    // With no listener on the name, the hand-over gives up within its 200 ms limit and returns
    // false.
    EXPECT_FALSE(LVSingleInstance::handOver(name, {"/nowhere"}, 200));  // nobody listens yet

    LVSingleInstance first;
    ASSERT_TRUE(first.listen(name));
    LVSingleInstance second;
    EXPECT_FALSE(second.listen(name));  // the name is taken by a live instance

    QSignalSpy received(&first, &LVSingleInstance::filesReceived);
    // A space and non-ASCII letters check that paths cross the socket unchanged.
    QStringList paths = {"/photos/a b.jpg", "/photos/ünï.png"};
    // The hand-over blocks for the answer: run it where the first instance's loop can answer.
    bool handed = false;
    // The thread writes handed and the test reads it only after join, so the two threads never
    // touch it at the same time.
    std::thread client([&] { handed = LVSingleInstance::handOver(name, paths, 5000); });
    ASSERT_TRUE(lvtest::waitFor([&] { return received.count() == 1; }));
    client.join();
    EXPECT_TRUE(handed);
    // The first front() is the first emission and the second is its first argument, the path list.
    EXPECT_EQ(received.front().front().toStringList(), paths);
}

TEST(SingleInstance, ASocketLeftBehindIsReplaced) {
    lvtest::app();
    QString name = QString::fromStdString((lvtest::freshFolder("stale") / "s.socket").string());
    {
        // A socket file nobody listens on, as a crashed instance leaves it.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = name.toStdString();
        // The copy includes the terminating NUL, so the path must fit in sun_path.
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        ASSERT_TRUE(fs::exists(path));
    }
    LVSingleInstance instance;
    EXPECT_TRUE(instance.listen(name));
}

// Paths to existing files or folders (including a file URL), or no arguments, open the window;
// subcommand words, flags, a file followed by an option, or a missing path do not.
TEST(GuiEntry, OnlyFilesOrNothingOpenTheWindow) {
    fs::path folder = lvtest::freshFolder("entry");
    lvtest::makePhoto(folder / "x.jpg");
    std::string file = (folder / "x.jpg").string();
    std::string url = "file://" + file;
    struct Case {
        std::vector<std::string> args;
        bool window;
    } cases[] = {
        {{}, true},
        {{file}, true},
        {{folder.string(), url}, true},
        {{"convert", file}, false},
        {{"--help"}, false},
        {{"--version"}, false},
        {{file, "--output"}, false},
        {{(folder / "missing.jpg").string()}, false},
        {{"info"}, false},
        {{"help"}, false},
    };
    // Each case builds argv as main receives it: the program name first and a null pointer last,
    // with storage owning the strings so the char pointers stay valid during the call.
    for (const Case& c : cases) {
        std::vector<std::string> storage = c.args;
        storage.insert(storage.begin(), "lumivorant");
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        EXPECT_EQ(lv::app::wantsWindow(int(storage.size()), argv.data()), c.window)
            << (c.args.empty() ? "(none)" : c.args.front());
    }
}

// In a folder holding folders named after subcommands, their words still run the subcommands;
// "./convert" is the folder.
TEST(GuiEntry, SubcommandWordsWinOverFoldersOfThatName) {
    const fs::path folder = lvtest::freshFolder("entry-words");
    for (const char* name : {"presets", "convert", "help"}) fs::create_directory(folder / name);
    const fs::path before = fs::current_path();
    // Moving into the folder makes bare words such as "convert" name real folders relative to the
    // working directory.
    fs::current_path(folder);
    struct Case {
        std::vector<std::string> args;
        bool window;
    } cases[] = {
        {{"presets", "convert"}, false},
        {{"convert"}, false},
        {{"help"}, false},
        {{"./convert"}, true},
        {{"./presets", "./convert"}, true},
        {{"./presets", "convert"}, false},
    };
    // The last case shows that a subcommand word still wins even when it follows a path written as
    // a folder.
    for (const Case& c : cases) {
        std::vector<std::string> storage = c.args;
        storage.insert(storage.begin(), "lumivorant");
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        EXPECT_EQ(lv::app::wantsWindow(int(storage.size()), argv.data()), c.window)
            << c.args.front();
    }
    // EXPECT failures do not leave the test early, so this restore always runs and later tests see
    // the original directory.
    fs::current_path(before);
}

}  // namespace
