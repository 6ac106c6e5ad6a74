// The image-file name filters of the file dialogs, made from the type table
// (platform/imageio/TypeIdentifiers.hpp) instead of written out by hand: a type the program
// learns to decode is offered by every dialog at once.
//
// Patterns come lower and upper case ("*.jpg", "*.JPG"): cameras write upper-case names, and the
// desktop's native dialogs match patterns as written.
// Threads: main thread (Qt); the pattern lists are plain values.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace lv::ui {

// "*.ext" and "*.EXT" for every extension of the given types, each once, in order.
std::vector<std::string> imageNamePatterns(const std::vector<std::string>& typeIdentifiers);
// Those of every type the program decodes.
std::vector<std::string> decodableImageNamePatterns();
// A file dialog's name filter: "TITLE (*.png *.PNG …)"; "" (any file) for no patterns.
QString imageNameFilter(const QString& title, const std::vector<std::string>& patterns);

}  // namespace lv::ui
