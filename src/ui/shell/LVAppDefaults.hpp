// The shell's settings: the program's table of keys (LVDefaults), registered at start-up together
// with the grouping presets, and the keys the shell keeps for itself.
#pragma once

#include "operations/LVDefaults.hpp"

namespace lvp {
class UserDefaults;
}

class LVAppDefaults {
  public:
    // Registers the table's defaults, the renamer's, the converter's and the grouping presets.
    static void registerDefaults(lvp::UserDefaults& defaults);

    LVAppDefaults() = delete;
};
