/*
 * Runs the commands and D-Bus calls that LVDesktopCommands builds, without waiting for them. Each
 * command is its own QProcess with no parent, which deletes itself when it is done. D-Bus calls
 * are asynchronous, watched by a QDBusPendingCallWatcher parented to the launcher.
 * Show-in-file-manager and e-mail fall back to xdg-open on each folder or to xdg-email when the
 * session bus is missing or the call returns an error; the fallbacks go through run too. Every
 * failure ends in fail: a warning sheet on the window, then onFailure.
 */
#include "ui/shell/LVDesktopLauncher.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>

#include "ui/shell/LVAlertPresenter.hpp"
#include "util/Localization.hpp"

namespace {

// Only the last this-many bytes of a program's stderr are kept for the alert.
constexpr qsizetype kErrorTail = 600;  // enough of a program's complaint to say what it was

}  // namespace

LVDesktopLauncher::LVDesktopLauncher(QWidget* window) : QObject(window), window_(window) {}

void LVDesktopLauncher::openFiles(const Paths& files) {
    // The text depends on how many files there are; since each file is its own process, every file
    // that fails shows its own alert with this same text.
    const std::string message = files.size() == 1 ? lv::localized("The photo couldn't be opened.")
                                                  : lv::localized("The photos couldn't be opened.");
    for (const LVLaunchCommand& command : LVDesktopCommands::openCommands(files))
        run(command, message);
}

void LVDesktopLauncher::openFilesWith(const std::filesystem::path& desktopFile,
                                      const std::string& application, const Paths& files) {
    // With no files there would be nothing to open, so gio is not run.
    if (files.empty()) return;
    run(LVDesktopCommands::openWithCommand(desktopFile, files),
        lv::formatText(lv::localized("The photos couldn't be opened with “%@”."), {application}));
}

void LVDesktopLauncher::openFolder(const std::filesystem::path& folder) {
    run(LVDesktopCommands::openFolderCommand(folder),
        lv::formatText(lv::localized("The folder “%@” couldn't be opened."), {folder.string()}));
}

void LVDesktopLauncher::showInFileManager(const Paths& files) {
    if (files.empty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, each containing folder is opened with xdg-open instead.
    if (!bus.isConnected()) {
        for (const auto& folder : LVDesktopCommands::containingFolders(files)) openFolder(folder);
        return;
    }
    QDBusPendingCall call = bus.asyncCall(LVDesktopCommands::showItemsMessage(files));
    // Parented to the launcher: if the launcher goes first, the watcher and its connection go too,
    // and no fallback runs.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, files](QDBusPendingCallWatcher* w) {
                // deleteLater, because the watcher is still emitting finished.
                w->deleteLater();
                // No file manager on the bus: the folders open in whatever handles them.
                if (w->isError())
                    for (const auto& folder : LVDesktopCommands::containingFolders(files))
                        openFolder(folder);
            });
}

void LVDesktopLauncher::sendByEmail(const Paths& files) {
    if (files.empty()) return;
    const std::string failure = lv::localized("The e-mail message couldn't be created.");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QList<QDBusUnixFileDescriptor> attachments;
    // The portal is tried only with a connected bus and descriptor passing; otherwise attachments
    // stays empty.
    if (bus.isConnected() && QDBusUnixFileDescriptor::isSupported()) {
        for (const auto& file : files) {
            // O_CLOEXEC keeps the descriptor out of any process started meanwhile; it is closed
            // right after being wrapped.
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;  // xdg-email then says which file it could not attach
            attachments << QDBusUnixFileDescriptor(fd);  // keeps its own duplicate
            ::close(fd);
        }
    }
    // Any file that could not be opened, or no portal path at all, leaves fewer attachments than
    // files, and xdg-email then gets every file. Example: 3 files, the second unreadable, gives 1
    // attachment, so xdg-email attaches all 3.
    if (attachments.size() != qsizetype(files.size())) {
        run(LVDesktopCommands::emailCommand(files), failure);
        return;
    }
    QDBusPendingCall call = bus.asyncCall(LVDesktopCommands::composeEmailMessage(attachments));
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, files, failure](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                // No portal on the bus: the mail program the desktop names, by path.
                if (w->isError()) run(LVDesktopCommands::emailCommand(files), failure);
            });
}

void LVDesktopLauncher::run(const LVLaunchCommand& command, const std::string& failureMessage) {
    // No parent: the process must not be killed with the launcher; it deletes itself when done.
    auto* process = new QProcess;
    process->setProgram(command.program);
    process->setArguments(command.arguments);
    // Standard output and input go to the null device; only stderr is captured.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());
    // One buffer shared by the stderr and finished handlers, kept alive by their captures.
    auto errors = std::make_shared<QByteArray>();
    const std::string program = command.program.toStdString();
    // The process can outlive the launcher, so handlers check self before calling fail.
    QPointer<LVDesktopLauncher> self(this);
    // The process is the context object, so these connections end when it is deleted.
    connect(process, &QProcess::readyReadStandardError, process, [process, errors] {
        errors->append(process->readAllStandardError());
        // Drops from the front to keep the tail: a 650-byte buffer loses its first 50 bytes.
        if (errors->size() > kErrorTail) errors->remove(0, errors->size() - kErrorTail);
    });
    connect(process, &QProcess::errorOccurred, process,
            [self, process, program, failureMessage](QProcess::ProcessError error) {
                // Only FailedToStart is handled here. QProcess emits no finished then, so the
                // process is deleted here; a crash or error status is reported from finished.
                if (error != QProcess::FailedToStart) return;
                if (self)
                    self->fail(
                        failureMessage,
                        lv::formatText(lv::localized("“%@” could not be started."), {program}));
                process->deleteLater();
            });
    connect(process, &QProcess::finished, process,
            [self, process, program, failureMessage, errors](int code, QProcess::ExitStatus s) {
                process->deleteLater();
                // Success means a normal exit with status 0; anything else becomes a status or
                // crash line, plus whatever stderr said.
                if (s == QProcess::NormalExit && code == 0) return;
                std::string detail =
                    s == QProcess::NormalExit
                        ? lv::formatText(lv::localized("“%@” ended with status %@."),
                                         {program, std::to_string(code)})
                        : lv::formatText(lv::localized("“%@” crashed."), {program});
                // stderr is decoded with the local 8-bit encoding and trimmed, then added on its
                // own line.
                const QString said = QString::fromLocal8Bit(*errors).trimmed();
                if (!said.isEmpty()) detail.append("\n").append(said.toStdString());
                if (self) self->fail(failureMessage, detail);
            });
    // start returns at once; every outcome arrives through the signals above.
    process->start();
}

void LVDesktopLauncher::fail(const std::string& message, const std::string& detail) {
    LVAlert alert;
    alert.style = LVAlert::Style::Warning;
    alert.messageText = message;
    alert.informativeText = detail;
    alert.buttons = {lv::localized("OK")};
    // The only button is OK, so no answer callback is given.
    LVAlertPresenter::shared().beginSheet(window_, alert, nullptr);
    // Called after the sheet has begun, for every failure, whether or not a window is left.
    if (onFailure) onFailure(message, detail);
}
