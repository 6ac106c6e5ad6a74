// The photo count under the browser: "No photos", "1 photo", "%d photos", or "%d of %d selected".
#pragma once

#include <cstddef>
#include <string>

class LVPhotoCountText {
  public:
    static std::string text(std::size_t shown, std::size_t selected);
    LVPhotoCountText() = delete;
};
