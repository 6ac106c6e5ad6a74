#include "TestPhotos.hpp"

#include <cstdlib>
#include <stdexcept>

namespace lv::ui::test {
namespace {

std::filesystem::path root() {
    const char* tmp = std::getenv("LV_TEST_TMPDIR");
    std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp") / "ui-convert";
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

std::filesystem::path makePhoto(const std::string& name, int width, int height) {
    const std::filesystem::path path = root() / name;
    if (std::filesystem::exists(path)) return path;
    const std::string command =
        "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
        " gradient:'#1060c0'-'#f0d020' -swirl 90 -quality 92 '" + path.string() + "'";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(path))
        throw std::runtime_error("could not make " + path.string());
    return path;
}

std::filesystem::path freshFolder(const std::string& name) {
    const std::filesystem::path dir = root() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace lv::ui::test
