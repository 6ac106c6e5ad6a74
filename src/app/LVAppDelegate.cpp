/*
 * Runs the application from launch to quit. Launching starts a statistics session, makes the
 * decodable types available, registers defaults and applies the excluded types. It then builds and
 * shows the main window and routes the window's close and preferences callbacks back to this
 * delegate. Paths from openFiles wait in urlsToAdd_ until that window exists and are imported at
 * the end of launch. Quitting takes two steps: applicationShouldTerminate marks the quit and
 * schedules terminate on the event loop, and terminate then runs the shutdown in a fixed order
 * before quitting.
 */
#include "app/LVAppDelegate.hpp"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include "library/LVResourceManager.hpp"
#include "operations/LVDefaults.hpp"
#include "operations/LVStatisticsManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVPreferencesWindow.hpp"
#include "ui/shell/LVTipsPalette.hpp"

LVAppDelegate::LVAppDelegate(QObject* parent) : QObject(parent) {}

// window_ is a QPointer, so data() is null once the window has been destroyed, and deleting null
// does nothing.
LVAppDelegate::~LVAppDelegate() {
    delete window_.data();
}

void LVAppDelegate::applicationDidFinishLaunching() {
    LVStatisticsManager::sharedInstance().startSession();
    for (const LVUTType::Ref& type : LVResourceManager::availableFileTypes())
        type->setAvailable(true);
    lvp::UserDefaults& defaults = lvp::UserDefaults::standard();
    LVAppDefaults::registerDefaults(defaults);
    LVResourceManager::applyUndesirableFileTypes(defaults);

    window_ = new LVMainWindowController;
    // The window must survive its own close. A close request goes to applicationShouldTerminate,
    // and the window is deleted only in the destructor.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->onCloseRequested = [this] { applicationShouldTerminate(); };
    window_->onShowPreferences = [this] { showPreferences(); };
    window_->onShowGroupingPresets = [this] { showPreferencesWithGroupingPresets(); };
    window_->show();
    if (LVDefaults().showTipsOnLaunch()) LVTipsPalette::forWindow(window_)->showPalette();

    if (!urlsToAdd_.empty()) {
        // The queue is cleared after the move because a moved-from vector is left in a valid but
        // unspecified state.
        std::vector<std::filesystem::path> urls = std::move(urlsToAdd_);
        urlsToAdd_.clear();
        window_->importFilesAndFolders(urls);
    }
}

void LVAppDelegate::openFiles(const QStringList& paths) {
    if (QApplication::activeModalWidget()) {
        LVAlertPresenter::shared().beep();
        return;
    }
    std::vector<std::filesystem::path> urls;
    for (const QString& p : paths) {
        // "file:" URLs are turned into local paths. A URL with no local path converts to empty and
        // is skipped.
        QString local = p.startsWith("file:") ? QUrl(p).toLocalFile() : p;
        if (local.isEmpty()) continue;
        urls.emplace_back(QFileInfo(local).absoluteFilePath().toStdString());
    }
    // Paths that arrive before launch has finished are only queued; the window is raised after
    // launch instead.
    if (!window_) {
        urlsToAdd_.insert(urlsToAdd_.end(), urls.begin(), urls.end());
        return;
    }
    // A second launch also brings the window forward.
    window_->raise();
    window_->activateWindow();
    if (!urls.empty()) window_->importFilesAndFolders(urls);
}

void LVAppDelegate::showPreferences() {
    // The preferences window is created on first use, parented to the main window, and reused for
    // every pane.
    if (!preferences_) preferences_ = new LVPreferencesWindow(window_);
    preferences_->showPreferences();
}

void LVAppDelegate::showPreferencesWithFiltering() {
    if (!preferences_) preferences_ = new LVPreferencesWindow(window_);
    preferences_->showFiltering();
}

void LVAppDelegate::showPreferencesWithGroupingPresets() {
    if (!preferences_) preferences_ = new LVPreferencesWindow(window_);
    preferences_->showGroupingPresets();
}

bool LVAppDelegate::applicationShouldTerminate() {
    // Once a quit has been scheduled, further requests just confirm it and do not schedule
    // terminate a second time.
    if (terminating_) return true;
    if (QApplication::activeModalWidget()) {
        LVAlertPresenter::shared().beep();
        return false;
    }
    terminating_ = true;
    // A zero-delay timer runs terminate from the event loop, so the caller returns before the
    // shutdown starts.
    QTimer::singleShot(0, this, &LVAppDelegate::terminate);
    return true;
}

void LVAppDelegate::terminate() {
    // prepareToTerminate runs before synchronize, so whatever it leaves in the defaults is written
    // out with them.
    if (window_) window_->prepareToTerminate();
    LVStatisticsManager::sharedInstance().endSession();
    lvp::UserDefaults::standard().synchronize();
    emit terminated();
    // The window is closed only after terminated has been emitted, so listeners still find it in
    // place.
    if (window_) window_->closeForQuit();
    QApplication::quit();
}
