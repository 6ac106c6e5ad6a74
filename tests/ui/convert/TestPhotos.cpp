#include "TestPhotos.hpp"

#include <unistd.h>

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
    // CTest runs the tests of this program in several processes at once: each makes the photo
    // under a name of its own and renames it into place, so nobody reads one half written.
    const std::filesystem::path own = root() / std::string(1, '.')
                                                   .append(std::to_string(::getpid()))
                                                   .append(1, '.')
                                                   .append(path.filename().string());
    const std::string command =
        "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
        " gradient:'#1060c0'-'#f0d020' -swirl 90 -quality 92 '" + own.string() + "'";
    std::error_code ec;
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(own))
        throw std::runtime_error("could not make " + path.string());
    std::filesystem::rename(own, path, ec);
    if (ec) throw std::runtime_error("could not make " + path.string() + ": " + ec.message());
    return path;
}

std::filesystem::path freshFolder(const std::string& name) {
    const std::filesystem::path dir = root() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace lv::ui::test
