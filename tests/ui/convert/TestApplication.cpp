#include "TestApplication.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "library/LVImageService.hpp"
#include "ui/common/QtMainQueue.hpp"

namespace lv::ui::test {

namespace {

// The previews' and pickers' decodes may still run when the last test ends; the shared service
// stops before the program's statics go, as the app does after its event loop.
class StopSharedImageService final : public ::testing::Environment {
  public:
    void TearDown() override { LVImageService::stopSharedService(); }
};
[[maybe_unused]] const auto* const kStopSharedImageService =
    ::testing::AddGlobalTestEnvironment(new StopSharedImageService);

}  // namespace

void ensureApplication() {
    static int argc = 1;
    static char name[] = "ui_convert_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Before anything reads them: settings, caches and the service socket stay private.
        const char* tmp = std::getenv("LV_TEST_TMPDIR");
        const std::filesystem::path base = std::filesystem::path(tmp ? tmp : "/tmp") /
                                           ("ui-convert-env-" + std::to_string(::getpid()));
        for (const char* var :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const std::filesystem::path p = base / var;
            std::filesystem::create_directories(p);
            std::filesystem::permissions(p, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            ::setenv(var, p.c_str(), 1);
        }
        // Every decode (previews, pickers' thumbnails) goes to the built service.
        ::setenv("LUMIVORANT_IMAGESERVICE", LV_IMAGESERVICE, 1);
        auto* a = new QApplication(argc, argv);
        lv::ui::driveMainQueueFromQt();
        return a;
    }();
    (void)app;
}

}  // namespace lv::ui::test
