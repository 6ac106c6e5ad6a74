// Turning a decoded image of any layout into a small upright 8-bit RGBA thumbnail.
//
// Internal to the imageio module. Reentrant; allocates only the result and per-row scratch.
#pragma once

#include <string>

#include "platform/graphics/ImageFormat.hpp"

namespace lvp::imageio {

// Area-averages `src` down so that its longer side is at most maxPixelSize (never enlarging),
// converts it to 8-bit RGBA (CMYK and Lab through Little CMS into sRGB; gray, indexed and RGB as
// they are), then applies the EXIF orientation (1..8; anything else counts as 1).
bool renderThumbnail(const DecodedImage& src, std::uint32_t maxPixelSize, int orientation,
                     DecodedImage& out, std::string& error);

}  // namespace lvp::imageio
