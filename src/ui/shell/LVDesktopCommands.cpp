/*
 * Builds, without running anything, the program-and-argument lists and the D-Bus method calls that
 * hand photos to the desktop. Each path goes through local, so relative paths are resolved against
 * the current directory when the command is built. Each builder is static and keeps the order of
 * its input.
 */
#include "ui/shell/LVDesktopCommands.hpp"

#include <QDBusMetaType>
#include <QUrl>
#include <QVariantMap>
#include <algorithm>

namespace {

// Absolute, so that a name starting with "-" never reads as an option.
QString local(const std::filesystem::path& path) {
    // absolute joins relative paths onto the current directory; it neither follows symlinks nor
    // checks that the file exists.
    return QString::fromStdString(std::filesystem::absolute(path).string());
}

}  // namespace

// One command per file, in order; an empty list gives no commands.
std::vector<LVLaunchCommand> LVDesktopCommands::openCommands(const Paths& files) {
    std::vector<LVLaunchCommand> commands;
    for (const auto& file : files) commands.push_back({"xdg-open", {local(file)}});
    return commands;
}

LVLaunchCommand LVDesktopCommands::openWithCommand(const std::filesystem::path& desktopFile,
                                                   const Paths& files) {
    // After "launch" comes the desktop file, then every file in order.
    LVLaunchCommand command{"gio", {"launch", local(desktopFile)}};
    for (const auto& file : files) command.arguments << local(file);
    return command;
}

LVLaunchCommand LVDesktopCommands::openFolderCommand(const std::filesystem::path& folder) {
    return {"xdg-open", {local(folder)}};
}

LVLaunchCommand LVDesktopCommands::emailCommand(const Paths& files) {
    LVLaunchCommand command{"xdg-email", {}};
    // Each file gets its own flag: two files give xdg-email --attach /a --attach /b.
    for (const auto& file : files) command.arguments << "--attach" << local(file);
    return command;
}

QDBusMessage LVDesktopCommands::composeEmailMessage(
    const QList<QDBusUnixFileDescriptor>& attachments) {
    // "attachment_fds" is an array of descriptors (ah) inside the options (a{sv}).
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    QDBusMessage message = QDBusMessage::createMethodCall(
        "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.Email", "ComposeEmail");
    QVariantMap options;
    options.insert("attachment_fds", QVariant::fromValue(attachments));
    message << QString() << options;  // no parent window handle
    return message;
}

QDBusMessage LVDesktopCommands::showItemsMessage(const Paths& files, const QString& startupId) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems");
    QStringList uris;
    for (const auto& file : files)
        uris << QUrl::fromLocalFile(local(file)).toString(QUrl::FullyEncoded);
    message << uris << startupId;
    return message;
}

LVDesktopCommands::Paths LVDesktopCommands::containingFolders(const Paths& files) {
    Paths folders;
    for (const auto& file : files) {
        // Made absolute before taking parent_path, so a bare "a.jpg" yields the current directory
        // rather than an empty path. The linear search keeps the first-met order.
        const std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}
