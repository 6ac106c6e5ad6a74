/*
 * Finds the installed applications that can open a set of files. The MIME type of each file is
 * looked up, and the distinct types are matched against every .desktop file under the standard
 * applications folders. An application is kept only when its MimeType list holds every type.
 * readDesktopFile parses only the [Desktop Entry] group. applicationsForTypes walks the folders in
 * order, skips repeated desktop IDs and sorts what is left by name in the user's locale.
 */
#include "ui/shell/LVOpenWithApplications.hpp"

#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>
#include <set>

std::optional<LVApplicationEntry> LVOpenWithApplications::readDesktopFile(
    const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    QTextStream text(&in);
    bool inEntry = false;
    QString type, name;
    bool hidden = false;
    LVApplicationEntry entry;
    while (!text.atEnd()) {
        const QString line = text.readLine().trimmed();
        // A group header turns parsing on only for [Desktop Entry]; keys in any other group are
        // ignored.
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || line.startsWith('#')) continue;
        const qsizetype equals = line.indexOf('=');
        // A line with no '=', or with '=' first (an empty key), is skipped.
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == "Type")
            type = value;
        else if (key == "Name")
            name = value;
        else if ((key == "NoDisplay" || key == "Hidden") && value == "true")
            hidden = true;
        else if (key == "MimeType")
            entry.mimeTypes = value.split(';', Qt::SkipEmptyParts);
    }
    // A NoDisplay=true or Hidden=true anywhere in the group excludes the entry, whatever order its
    // keys come in.
    if (type != "Application" || hidden || name.isEmpty()) return std::nullopt;
    entry.name = name;
    entry.desktopFile = file;
    return entry;
}

std::vector<LVApplicationEntry> LVOpenWithApplications::applicationsForTypes(
    const QStringList& mimeTypes) {
    std::vector<LVApplicationEntry> found;
    // No types gives no applications; without this check, all_of over an empty list would accept
    // every entry.
    if (mimeTypes.isEmpty()) return found;
    std::set<std::string> seen;  // desktop IDs
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        std::error_code error;
        const std::filesystem::path root = folder.toStdString();
        // A missing or unreadable folder sets error and ends only that folder's walk; results from
        // earlier folders stay.
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->path().extension() != ".desktop") continue;
            // The ID is the path below the folder with "/" as "-" (kde/x.desktop → kde-x.desktop).
            std::string id = it->path().lexically_relative(root).string();
            std::replace(id.begin(), id.end(), '/', '-');
            // The ID is recorded before the file is read, so an earlier entry that is hidden or
            // invalid still hides a later one with the same ID.
            if (!seen.insert(id).second) continue;
            std::optional<LVApplicationEntry> entry = readDesktopFile(it->path());
            if (!entry) continue;
            // For example, with a JPEG and a PNG selected, an entry that lists image/jpeg but not
            // image/png is left out.
            const bool opensAll =
                std::all_of(mimeTypes.begin(), mimeTypes.end(),
                            [&](const QString& t) { return entry->mimeTypes.contains(t); });
            if (opensAll) found.push_back(std::move(*entry));
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return found;
}

std::vector<LVApplicationEntry> LVOpenWithApplications::applicationsForFiles(const Paths& files) {
    QMimeDatabase database;
    QStringList types;
    for (const auto& file : files) {
        const QString type = database.mimeTypeForFile(QString::fromStdString(file.string())).name();
        // Repeated types collapse, so ten JPEG files ask for image/jpeg only once.
        if (!types.contains(type)) types << type;
    }
    return applicationsForTypes(types);
}
