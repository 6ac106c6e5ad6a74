// LVDesktopLauncher: runs what LVDesktopCommands builds — each command as its own process, the
// file manager call as an asynchronous D-Bus call — without waiting for it. A program that cannot
// start or ends with an error status, or a file manager call that fails twice (no file manager,
// then the fallback), shows an alert on the window naming what failed.
//
// Processes are not killed when the launcher goes (a viewer opened from the list outlives it); a
// process still running at exit is left to run.
// Threads: main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "ui/shell/LVDesktopCommands.hpp"

class LVDesktopLauncher : public QObject {
    Q_OBJECT
  public:
    using Paths = LVDesktopCommands::Paths;

    explicit LVDesktopLauncher(QWidget* window);

    void openFiles(const Paths& files);
    // With the application of `desktopFile`, named `application` in the alert if it fails.
    void openFilesWith(const std::filesystem::path& desktopFile, const std::string& application,
                       const Paths& files);
    void openFolder(const std::filesystem::path& folder);
    void showInFileManager(const Paths& files);
    // The desktop portal's e-mail composer with the files attached; xdg-email without a portal.
    void sendByEmail(const Paths& files);

    // Runs `command`; on failure shows an alert with `failureMessage` and what went wrong.
    void run(const LVLaunchCommand& command, const std::string& failureMessage);

    // Tells when a launch failed, after the alert was shown (for tests and the log).
    std::function<void(const std::string& message, const std::string& detail)> onFailure;

  private:
    void fail(const std::string& message, const std::string& detail);

    QPointer<QWidget> window_;
};
