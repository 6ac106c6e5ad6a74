// Name filters of the file dialogs from the type table.
#include "ui/common/ImageFileFilters.hpp"

#include <QStringList>
#include <algorithm>

#include "platform/imageio/TypeIdentifiers.hpp"

namespace lv::ui {

std::vector<std::string> imageNamePatterns(const std::vector<std::string>& typeIdentifiers) {
    std::vector<std::string> patterns;
    auto add = [&](std::string pattern) {
        // The linear search keeps the first-seen order. Duplicates come from types that share an
        // extension, or from an extension that is already upper case: "JPG" would add "*.JPG"
        // twice.
        if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end())
            patterns.push_back(std::move(pattern));
    };
    for (const std::string& identifier : typeIdentifiers)
        for (const std::string& extension : lvp::typeExtensions(identifier)) {
            add("*." + extension);
            // The upper-case form is made through QString.
            add("*." + QString::fromStdString(extension).toUpper().toStdString());
        }
    return patterns;
}

std::vector<std::string> decodableImageNamePatterns() {
    return imageNamePatterns(lvp::decodableTypeIdentifiers());
}

QString imageNameFilter(const QString& title, const std::vector<std::string>& patterns) {
    if (patterns.empty()) return {};
    QStringList list;
    for (const std::string& p : patterns) list << QString::fromStdString(p);
    // Title "Images" with patterns {"*.png", "*.PNG"} gives "Images (*.png *.PNG)".
    return title + QStringLiteral(" (") + list.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace lv::ui
