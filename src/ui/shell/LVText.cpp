/*
 * Wraps lv::localized for Qt, filling "%@" placeholders through lv::formatText when arguments are
 * given.
 */
#include "ui/shell/LVText.hpp"

#include "util/Localization.hpp"

namespace lv::ui {

QString text(std::string_view english) {
    return QString::fromStdString(lv::localized(english));
}

QString text(std::string_view english, std::initializer_list<std::string_view> arguments) {
    return QString::fromStdString(lv::formatText(lv::localized(english), arguments));
}

}  // namespace lv::ui
