/*
 * Turns a drop's URLs into filesystem paths and picks the folder an open panel starts in; neither
 * function reports an error, and each falls back to a usable value instead.
 */
#include "ui/shell/LVDropPaths.hpp"

#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>
#include <system_error>

namespace lv::ui {

std::vector<std::filesystem::path> droppedPaths(const QMimeData* mime) {
    std::vector<std::filesystem::path> paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        // Non-local URLs are skipped, so the result can be shorter than the URL list, or empty.
        if (!url.isLocalFile()) continue;
        std::filesystem::path p(url.toLocalFile().toStdString());
        std::error_code ec;
        std::filesystem::path resolved = std::filesystem::weakly_canonical(p, ec);
        // When canonicalising fails, the path is kept as the drop gave it rather than being lost.
        paths.push_back(ec ? p : resolved);
    }
    return paths;
}

std::filesystem::path panelStartFolder(const std::string& stored) {
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable folder from throwing; such a folder
    // counts as not a folder.
    if (!stored.empty() && std::filesystem::is_directory(stored, ec)) return stored;
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && std::filesystem::is_directory(pictures.toStdString(), ec))
        return pictures.toStdString();
    // Home is returned unchecked, as the last resort.
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString();
}

}  // namespace lv::ui
