#include "TestApplication.hpp"

#include <QApplication>

#include "ui/common/QtMainQueue.hpp"

namespace lv::ui::test {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "ui_convert_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        lv::ui::driveMainQueueFromQt();
        return a;
    }();
    (void)app;
}

}  // namespace lv::ui::test
