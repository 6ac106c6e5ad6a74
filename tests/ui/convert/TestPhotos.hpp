// Photos the convert view tests make for themselves with ImageMagick, in the test folder.
#pragma once

#include <filesystem>
#include <string>

namespace lv::ui::test {

// A JPEG of `width` × `height` with a colour gradient (made once per name).
std::filesystem::path makePhoto(const std::string& name, int width, int height);
// A fresh empty folder for a test.
std::filesystem::path freshFolder(const std::string& name);

}  // namespace lv::ui::test
