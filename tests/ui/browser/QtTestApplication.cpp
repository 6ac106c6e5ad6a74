// One QApplication for a whole widget test program, made before the first test runs (GoogleTest's
// main has no place for it) and kept until the program ends.
#include <gtest/gtest.h>

#include <QApplication>

#include "library/LVImageService.hpp"
#include "ui/common/QtMainQueue.hpp"

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "lumivorant-ui-tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        lv::ui::driveMainQueueFromQt();
    }
    // A view that fell back on the shared decoding service may still have a decode in flight:
    // the service stops before the program's statics go, as the app does after its event loop.
    void TearDown() override { LVImageService::stopSharedService(); }
    // Left to the process's end: widgets of static test fixtures may still refer to it.
  private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

// Fontconfig's caches, made once when Qt loads its fonts, are still held when the process ends and
// LeakSanitizer would call them lost. Weak: the text layout's own copy of this list wins where
// that module is linked in.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
