/*
 * Sets up the one process that every shell test shares, and supplies helpers built on it. root()
 * makes a scratch folder per process, named for the pid, under LV_TEST_TMPDIR or /tmp. app()
 * points the XDG folders into it before creating the single offscreen QApplication, so settings
 * and caches stay out of the user's own. Tests call resetSharedState() and script() first; both
 * create the application if needed, then empty the shared file container, drop the listed defaults
 * and install a fresh ScriptedPresenter whose queued answers feed alerts and open panels.
 * ListFixture uses freshFolder() and makePhoto() to import generated JPEGs, then waits for the
 * list to load.
 */
#include "ShellTestSupport.hpp"
#include "library/LVImageService.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QTimer>
#include <cstdlib>

#include "library/LVFileContainer.hpp"
#include "library/LVResourceManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/common/QtMainQueue.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVImportedFolders.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"

namespace fs = std::filesystem;

namespace lvtest {

namespace {

// Built once, on the first call, by the static initialiser. A folder left by an earlier process
// with the same pid is removed, so each run starts empty. Later calls return the same path.
fs::path root() {
    static fs::path r = [] {
        const char* base = std::getenv("LV_TEST_TMPDIR");
        fs::path p = fs::path(base ? base : "/tmp") / ("ui-shell-" + std::to_string(::getpid()));
        fs::remove_all(p);
        fs::create_directories(p);
        return p;
    }();
    return r;
}

}  // namespace

// The photo list's thumbnail requests may still be decoding when the last test ends; the shared
// service stops before the program's statics go, as the app does after its event loop.
class StopSharedImageService final : public ::testing::Environment {
  public:
    void TearDown() override { LVImageService::stopSharedService(); }
};
// Registered during static initialisation, so Google Test takes ownership of the environment and
// runs its TearDown after the last test. The pointer itself is never read.
[[maybe_unused]] const auto* const kStopSharedImageService =
    ::testing::AddGlobalTestEnvironment(new StopSharedImageService);

QApplication& app() {
    // The lambda runs only once. The shown code never deletes the QApplication, so it lives until
    // the process ends.
    static QApplication* instance = [] {
        // Before anything reads them: settings, presets and the session socket stay private.
        for (const char* var :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            fs::path p = root() / var;
            fs::create_directories(p);
            // Replace leaves only the owner's read, write and execute bits (0700), which the XDG
            // base directory rules require of XDG_RUNTIME_DIR. The platform variable below passes
            // 0 as the overwrite flag, so a platform already set in the environment is kept. The
            // four XDG variables are always overwritten.
            fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
            ::setenv(var, p.c_str(), 1);
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The photo list's thumbnails and previews come from the real decoding service.
        ::setenv("LUMIVORANT_IMAGESERVICE", LV_IMAGESERVICE_PATH, 1);
        // argc and argv are static because QApplication keeps referring to them for as long as it
        // exists.
        static int argc = 1;
        static char arg0[] = "ui_shell_tests";
        static char* argv[] = {arg0, nullptr};
        auto* a = new QApplication(argc, argv);
        // Called once the QApplication exists. From then on, waitFor's turns of the event loop
        // also run the engine's queued main-queue work.
        lv::ui::driveMainQueueFromQt();
        // As the start-up does: every decodable type may be imported.
        for (const LVUTType::Ref& type : LVResourceManager::availableFileTypes())
            type->setAvailable(true);
        // Defaults are registered before the explicit set below, so ShowTipsOnLaunch ends up false
        // whatever its registered default is.
        LVAppDefaults::registerDefaults(lvp::UserDefaults::standard());
        // The tips palette stays closed at launch unless a test asks for it.
        lvp::UserDefaults::standard().set("ShowTipsOnLaunch", false);
        return a;
    }();
    return *instance;
}

// Names are relative to root(). Anything left under the same name by an earlier test in this
// process is removed first, so each caller gets an empty folder.
fs::path freshFolder(const std::string& name) {
    fs::path p = root() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Runs ImageMagick's convert through the shell, so it must be on PATH. A non-zero exit fails the
// test, but ASSERT_EQ returns only from this function, so the caller goes on. The seed is passed
// plus one: the default seed 0 becomes -seed 1.
void makePhoto(const fs::path& path, int width, int height, int seed) {
    std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                          " -seed " + std::to_string(seed + 1) + " plasma:fractal -quality 85 '" +
                          path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// qWaitFor processes events between checks, so timers, queued completions and imports can progress
// while the test waits.
bool waitFor(const std::function<bool()>& done, int ms) {
    return QTest::qWaitFor(done, ms);
}

void resetSharedState() {
    // Creates the application and its private environment if no earlier test has done so.
    app();
    LVFileContainer& container = LVFileContainer::sharedContainer();
    // The shared container outlives each test's window, so its files are removed explicitly.
    container.removeFiles(container.allFiles());
    lvp::UserDefaults& d = lvp::UserDefaults::standard();
    for (std::string_view key :
         {LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList, LVDefaultsKey::kSortKind,
          LVDefaultsKey::kSortDirection, LVDefaultsKey::kInfoPanelIsVisible,
          LVDefaultsKey::kTreePanelIsVisible, LVDefaultsKey::kLastFolderExported,
          LVDefaultsKey::kKeepsFolderStructure, LVDefaultsKey::kShouldAutorotate,
          LVDefaultsKey::kAlphaColor, LVDefaultsKey::kFailurePolicy})
        d.remove(key);
    LVImportedFolders::shared().forget();
}

void askOnFailure() {
    // Stored as an explicit std::int64_t, so the setting holds an integer value. The declaration's
    // comment gives 0 as the ask policy.
    lvp::UserDefaults::standard().set(LVDefaultsKey::kFailurePolicy, lvp::Value(std::int64_t(0)));
}

ListFixture::ListFixture(const std::string& name, int count) {
    folder = freshFolder(name);
    // Each name is i plus ".jpg" with 'p' inserted in front. For i = 2 this gives p2.jpg, 34 by 24
    // pixels, seed 2, so every photo differs in width.
    for (int i = 0; i < count; ++i)
        makePhoto(folder / (std::to_string(i) + ".jpg").insert(0, 1, 'p'), 32 + i, 24, i);
    window.show();
    window.importFilesAndFolders({folder});
    list = window.photoListViewController();
    // Loaded needs both conditions: the container holds exactly count files, and the list has
    // stopped loading. The default 10-second limit applies.
    bool loaded = waitFor([&] {
        return LVFileContainer::sharedContainer().numberOfFiles() == std::size_t(count) &&
               !list->isLoading();
    });
    // EXPECT rather than ASSERT lets the constructor finish, so the test goes on and can report
    // its own checks.
    EXPECT_TRUE(loaded);
}

void ScriptedPresenter::beginSheet(QWidget*, const LVAlert& alert, AlertCompletion completion) {
    alerts.push_back(alert);
    // The answer is drawn from the script now, when the alert is recorded. The lambda copies both
    // answer and completion, so nothing here needs to still exist when the zero-delay timer fires.
    LVAlertAnswer answer = next();
    // A sheet answers later, from the event loop, as a person would.
    QTimer::singleShot(0, [answer, completion] {
        if (completion) completion(answer);
    });
}

// Unlike beginSheet, this answers at once, with no turn of the event loop.
LVAlertAnswer ScriptedPresenter::runModal(QWidget*, const LVAlert& alert) {
    alerts.push_back(alert);
    return next();
}

void ScriptedPresenter::beginOpenPanel(QWidget*, const LVOpenPanelRequest& request,
                                       PanelCompletion completion) {
    // Panel answers are consumed front first, like alert answers. A default-constructed answer is
    // delivered when none are queued.
    panels.push_back(request);
    LVOpenPanelAnswer answer;
    if (!panelAnswers.empty()) {
        answer = panelAnswers.front();
        panelAnswers.pop_front();
    }
    QTimer::singleShot(0, [answer, completion] {
        if (completion) completion(answer);
    });
}

// Shared by beginSheet and runModal, so both draw from the one queue in the order the alerts are
// asked.
LVAlertAnswer ScriptedPresenter::next() {
    if (alertAnswers.empty()) return {};
    LVAlertAnswer a = alertAnswers.front();
    alertAnswers.pop_front();
    return a;
}

// app() runs first so the presenter is installed after the application exists. Ownership moves
// into the shared slot, and the returned reference is valid only while that slot keeps this
// presenter.
ScriptedPresenter& script() {
    app();
    auto presenter = std::make_unique<ScriptedPresenter>();
    ScriptedPresenter& ref = *presenter;
    LVAlertPresenter::setShared(std::move(presenter));
    return ref;
}

}  // namespace lvtest
