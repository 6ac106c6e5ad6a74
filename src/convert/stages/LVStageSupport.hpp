// Helpers the stage kinds share: stage colours as drawing colours, the displayed-to-stored
// mapping of margins, the photo's orientation in the metadata and the full-size dimensions
// behind a preview.
//
// Plain functions without state; callable from any thread.
#pragma once

#include <cstdint>

#include "bitmap/LVBitmap.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/value/Value.hpp"

namespace LVStageSupport {

// A colour parameter (in-memory form {"colorSpace", "components"}) as a colour for the pixel
// operations: "sRGB", "calibratedRGB", "deviceRGB", "calibratedWhite" and "deviceWhite" name
// their spaces; any other name leaves the space open (the component count decides).
lvp::Color colorFromValue(const lvp::Value& color);

// Margins as displayed (left, right, top, bottom) → margins of the stored pixels for EXIF
// orientation 1..8. `orientation` must be 1..8.
LVBitmap::EdgeInsets storedMargins(double left, double right, double top, double bottom,
                                   std::uint32_t orientation);

// The orientation the stages see: the top-level "Orientation" entry, 0 when missing or unreadable.
std::int64_t orientationOfMetadata(const lvp::Dictionary& metadata);

// The photo's full-size dimensions behind a bitmap that may be a preview: width ÷ scaleX and
// height ÷ scaleY, rounded to whole pixels (halves away from zero) when `rounded`.
lvp::Size fullSize(const LVBitmap& bitmap, bool rounded);

// Preview lengths: multiplies left/right by scaleX and top/bottom by scaleY where a factor is
// not exactly 1.
void scaleForPreview(LVBitmap::EdgeInsets& margins, const LVBitmap& bitmap);

// True when every margin is below one pixel (nothing to cut or paint).
bool isEmpty(const LVBitmap::EdgeInsets& margins);

}  // namespace LVStageSupport
