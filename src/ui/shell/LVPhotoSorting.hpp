// LVPhotoSorting: the sort menu of the photo list. Its items carry tags: 100 and 101 choose the
// direction ("SortDirection"), any other tag the kind ("SortKind"); the order itself is the
// grouping engine's (LVGroup::sortItems).
#pragma once

#include <cstdint>

#include "library/LVFile.hpp"

namespace lvp {
class UserDefaults;
}

class LVPhotoSorting {
  public:
    static void choose(lvp::UserDefaults& defaults, std::int64_t tag);
    // `files` in the order the settings say.
    static LVFileArray sorted(LVFileArray files, const lvp::UserDefaults& defaults);

    LVPhotoSorting() = delete;
};
