// The one QApplication the widget tests of this folder share (offscreen).
#pragma once

namespace lv::ui::test {

void ensureApplication();

// A fixture's first base: the application exists before the fixture's widget members are made.
struct ApplicationFirst {
    ApplicationFirst() { ensureApplication(); }
};

}  // namespace lv::ui::test
