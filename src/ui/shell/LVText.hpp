// User-visible text for Qt widgets: the English text through lv::localized.
#pragma once

#include <QString>
#include <initializer_list>
#include <string_view>

namespace lv::ui {

QString text(std::string_view english);
// lv::formatText over the localised template ("%@" placeholders).
QString text(std::string_view english, std::initializer_list<std::string_view> arguments);

}  // namespace lv::ui
