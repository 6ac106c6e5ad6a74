// LVPhotoSorting: the photo list's sort order, chosen by the sort menu's tags and kept in the
// settings "SortKind" and "SortDirection".
//
// Kinds: 0 creation order (the record identifier; ascending whatever the direction), 1 title,
// 2 file size, 3 date, 4 rotated image size (width, then height). For kinds 1 to 4 equal keys
// fall back to creation order, and descending reverses the whole result.
// A plain value; no Qt.
#pragma once

#include <cstdint>
#include <string_view>

#include "library/LVFile.hpp"

namespace lvp {
class UserDefaults;
}

class LVPhotoSorting {
  public:
    static constexpr std::int64_t kAscending = 100;
    static constexpr std::int64_t kDescending = 101;
    enum Kind : std::int64_t {
        ByCreation = 0,
        ByTitle = 1,
        BySize = 2,
        ByDate = 3,
        ByImageSize = 4
    };

    static LVPhotoSorting fromDefaults(const lvp::UserDefaults& defaults);
    // A menu choice: tags 100 and 101 store the direction, any other tag the kind.
    static void choose(lvp::UserDefaults& defaults, std::int64_t tag);

    LVPhotoSorting(std::int64_t kind, std::int64_t direction)
        : kind_(kind), direction_(direction) {}
    std::int64_t kind() const { return kind_; }
    std::int64_t direction() const { return direction_; }

    // Stable for equal records; sorts in place.
    void sort(LVFileArray& files) const;
    // Negative when `a` comes before `b`.
    int compare(const LVFile& a, const LVFile& b) const;

  private:
    std::int64_t kind_;
    std::int64_t direction_;
};
