// How many photos, in words: "No photos", "1 photo", "%@ photos". Group headers and the photo
// count under the grid say it the same way.
#pragma once

#include <cstddef>
#include <string>

namespace lv {

std::string photoCountText(std::size_t count);

}  // namespace lv
