// lvp::Orientation: how a stored picture is turned and flipped to be shown upright, numbered as
// EXIF and TIFF number it (1 upright, 2 mirrored, 3 half turn, 4 flipped, 5 transposed, 6 turned
// clockwise, 7 transverse, 8 turned counter-clockwise).
//
// Files carry any number in that tag; one rule reads them: 1…8 are orientations, anything else
// (0, 9, negative) is upright. A plain value: copy it freely; every member is constexpr.
#pragma once

#include <cstdint>

namespace lvp {

class Orientation {
  public:
    constexpr Orientation() = default;  // upright

    // Whether `value` is one of the eight orientations.
    static constexpr bool isValid(std::int64_t value) { return value >= 1 && value <= 8; }
    // The orientation `value` names; upright for anything that names none.
    static constexpr Orientation fromExif(std::int64_t value) {
        return isValid(value) ? Orientation(static_cast<int>(value)) : Orientation();
    }

    constexpr int exif() const { return value_; }
    constexpr bool isUpright() const { return value_ == 1; }
    // Quarter turns (5 to 8) show the stored width as the height.
    constexpr bool swapsSides() const { return value_ >= 5; }

    constexpr bool operator==(const Orientation&) const = default;

  private:
    constexpr explicit Orientation(int value) : value_(value) {}
    int value_ = 1;
};

}  // namespace lvp
