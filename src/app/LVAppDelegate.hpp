// LVAppDelegate: the application's life from launch to quit — settings registration, file types,
// the main window, files handed over by the system or by a second launch, and the quit handshake.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <filesystem>
#include <vector>

#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVPreferencesWindow.hpp"

class LVAppDelegate : public QObject {
    Q_OBJECT
  public:
    explicit LVAppDelegate(QObject* parent = nullptr);
    ~LVAppDelegate() override;

    // Start-up, in order: every decodable type available, the registered defaults, the user's
    // excluded types, the main window shown, the tips when "ShowTipsOnLaunch" asks for them,
    // then the files that arrived before it.
    void applicationDidFinishLaunching();
    // Files from the command line, the file manager or a second launch. Refused with a beep while
    // a sheet or modal window is up; kept until the window exists.
    void openFiles(const QStringList& paths);
    // The quit handshake: refused with a beep while a sheet is up; otherwise the window stores
    // what it edits, settings are written, and the application quits — from the event loop, so
    // the caller returns first. Returns whether the quit will happen.
    bool applicationShouldTerminate();

    // The preferences window, on the pane last shown (Edit ▸ Preferences…).
    void showPreferences();
    // The preferences window, on the filtering pane.
    void showPreferencesWithFiltering();
    // The preferences window, on the grouping presets.
    void showPreferencesWithGroupingPresets();

    LVMainWindowController* finderWindowController() const { return window_; }
    const std::vector<std::filesystem::path>& urlsToAdd() const { return urlsToAdd_; }

  signals:
    // After the window was told to store its state and settings were written.
    void terminated();

  private:
    void terminate();

    QPointer<LVMainWindowController> window_;
    QPointer<LVPreferencesWindow> preferences_;
    std::vector<std::filesystem::path> urlsToAdd_;
    bool terminating_ = false;
};
