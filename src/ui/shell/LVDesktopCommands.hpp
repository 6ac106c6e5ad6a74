// LVDesktopCommands: how the photo list hands photos to the rest of the desktop — the command
// lines and the D-Bus call, built here and run by LVDesktopLauncher, so what is asked of the
// desktop can be checked without one.
//
//   open                xdg-open FILE, one process per file (xdg-open takes one argument)
//   open with an app    gio launch DESKTOP-FILE FILE … (the application's own Exec line)
//   open a folder       xdg-open FOLDER
//   show in file manager  org.freedesktop.FileManager1.ShowItems(file URIs, startup id) on the
//                       session bus; when no file manager answers, the folders are opened
//   send by e-mail      the desktop portal's ComposeEmail with the files attached as open
//                       descriptors (org.freedesktop.portal.Email: works from a sandbox, and the
//                       desktop picks the mail program); without a portal, xdg-email --attach
//                       FILE … (one message with every file attached)
#pragma once

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

struct LVLaunchCommand {
    QString program;
    QStringList arguments;
    friend bool operator==(const LVLaunchCommand&, const LVLaunchCommand&) = default;
};

class LVDesktopCommands {
  public:
    using Paths = std::vector<std::filesystem::path>;

    static std::vector<LVLaunchCommand> openCommands(const Paths& files);
    static LVLaunchCommand openWithCommand(const std::filesystem::path& desktopFile,
                                           const Paths& files);
    static LVLaunchCommand openFolderCommand(const std::filesystem::path& folder);
    static LVLaunchCommand emailCommand(const Paths& files);
    // The portal call with the attachments' descriptors (opened for reading by the caller).
    static QDBusMessage composeEmailMessage(const QList<QDBusUnixFileDescriptor>& attachments);
    static QDBusMessage showItemsMessage(const Paths& files, const QString& startupId = {});
    // The folders holding `files`, each once, in the order first met.
    static Paths containingFolders(const Paths& files);

    LVDesktopCommands() = delete;
};
