// LVOpenWithApplications: the installed applications that say they open the selected photos — the
// freedesktop desktop entries (Type=Application, not NoDisplay or Hidden) in the applications
// folders of $XDG_DATA_HOME and $XDG_DATA_DIRS whose MimeType= lists the type of every photo. An
// entry found earlier in that order hides a later one of the same desktop ID, as the desktop's
// own menus do. Launching is LVDesktopCommands::openWithCommand.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

struct LVApplicationEntry {
    QString name;
    std::filesystem::path desktopFile;
    QStringList mimeTypes;
};

class LVOpenWithApplications {
  public:
    using Paths = std::vector<std::filesystem::path>;

    // Sorted by name; empty for no files or when nothing opens them all.
    static std::vector<LVApplicationEntry> applicationsForFiles(const Paths& files);
    static std::vector<LVApplicationEntry> applicationsForTypes(const QStringList& mimeTypes);
    // The entry of one desktop file; nullopt for a file that is no shown application.
    static std::optional<LVApplicationEntry> readDesktopFile(const std::filesystem::path& file);

    LVOpenWithApplications() = delete;
};
