// The one QApplication the widget tests of this folder share (offscreen).
#pragma once

namespace lv::ui::test {

void ensureApplication();

}  // namespace lv::ui::test
