// The Add Borders stage: displayed sides mapped to stored margins, then an inner or outer frame.
#include "convert/stages/LVConvertAddBorder.hpp"

#include <cmath>

#include "convert/stages/LVStageSupport.hpp"

namespace {
using P = LVStageParameter;
}  // namespace

// Built once on first use and shared by every stage of this kind. The entries follow the Parameter
// enum in order, and the pixel and percent sides are each given as left, right, top, bottom.
// borderPosition is stored as a boolean but shown as two modes: false or 0 is inside, true or 1 is
// around, matching the 0/1 that borderPosition() returns.
const LVParameterTable& LVConvertAddBorder::parameterTable() {
    static const LVParameterTable table{
        LVStageSupport::pixelsOrPercent(kAddsInPercent, "addsInPercent", false,
                                        {{kBorderLeftInPixels},
                                         {kBorderRightInPixels},
                                         {kBorderTopInPixels},
                                         {kBorderBottomInPixels}},
                                        {{kBorderLeftInPercent},
                                         {kBorderRightInPercent},
                                         {kBorderTopInPercent},
                                         {kBorderBottomInPercent}})
            .label("Sizes in"),
        P::boolean(kBorderPosition, "borderPosition", false)
            .label("Borders")
            .modes({{0, "Inside the Photo", {}, "inside"}, {1, "Around the Photo", {}, "around"}}),
        P::uint64(kBorderLeftInPixels, "borderLeftInPixels", 20)
            .limits(0, 10000)
            .label("Left")
            .unit("pixels"),
        P::uint64(kBorderRightInPixels, "borderRightInPixels", 20)
            .limits(0, 10000)
            .label("Right")
            .unit("pixels"),
        P::uint64(kBorderTopInPixels, "borderTopInPixels", 20)
            .limits(0, 10000)
            .label("Top")
            .unit("pixels"),
        P::uint64(kBorderBottomInPixels, "borderBottomInPixels", 20)
            .limits(0, 10000)
            .label("Bottom")
            .unit("pixels"),
        P::real(kBorderLeftInPercent, "borderLeftInPercent", 2.0)
            .limits(0, 100)
            .label("Left")
            .unit("percent"),
        P::real(kBorderRightInPercent, "borderRightInPercent", 2.0)
            .limits(0, 100)
            .label("Right")
            .unit("percent"),
        P::real(kBorderTopInPercent, "borderTopInPercent", 2.0)
            .limits(0, 100)
            .label("Top")
            .unit("percent"),
        P::real(kBorderBottomInPercent, "borderBottomInPercent", 2.0)
            .limits(0, 100)
            .label("Bottom")
            .unit("percent"),
        P::color(kBorderColor, "borderColor",
                 LVStageArchive::makeColor("calibratedWhite", {1.0, 1.0}))
            .label("Color"),
    };
    return table;
}

// Each side takes its percent value or its pixel count (as a double) depending on addsInPercent;
// only one set is read, so pixel sides of 20 give 20.0 each. storedMargins turns these displayed
// sides into stored-pixel margins for `orientation`, and uses inPercent with imageSize to scale
// percent sides.
LVBitmap::EdgeInsets LVConvertAddBorder::borderInsetsForOrientation(std::int64_t orientation,
                                                                    lvp::Size imageSize) const {
    const bool inPercent = addsInPercent();
    auto side = [&](Parameter px, Parameter pc) {
        return inPercent ? percent(pc) : static_cast<double>(pixels(px));
    };
    return LVStageSupport::storedMargins(side(kBorderLeftInPixels, kBorderLeftInPercent),
                                         side(kBorderRightInPixels, kBorderRightInPercent),
                                         side(kBorderTopInPixels, kBorderTopInPercent),
                                         side(kBorderBottomInPixels, kBorderBottomInPercent),
                                         orientation, inPercent, imageSize);
}

// Only a frame around the photo changes the size; an inner frame paints over existing pixels. A
// null orientation is treated as 1. For example, a 4000 × 3000 photo with four 20-pixel sides
// forecasts 4040 × 3040.
lvp::Size LVConvertAddBorder::imageSizeForSize(lvp::Size size, std::uint32_t* orientation) const {
    // With 0 (inside), or when the stage is inactive, the size passes through unchanged.
    if (!isActive() || borderPosition() != 1) return size;
    const LVBitmap::EdgeInsets m = borderInsetsForOrientation(orientation ? *orientation : 1, size);
    // No side of a whole pixel adds nothing; otherwise the frame grows the photo by the rounded
    // sums of opposite sides. The forecast follows both rules.
    if (LVStageSupport::isEmpty(m)) return size;
    return {size.width + std::round(m.left + m.right), size.height + std::round(m.top + m.bottom)};
}

// Margins come from the full-size dimensions, so pixel sides refer to the full photo.
// scaleForPreview then shrinks them to fit a smaller preview bitmap before the empty check.
bool LVConvertAddBorder::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                       const LVConvertItem*, LVError* error) {
    if (!isActive()) return true;
    LVBitmap::EdgeInsets m = borderInsetsForOrientation(
        LVStageSupport::orientationOfMetadata(metadata), LVStageSupport::fullSize(bitmap, true));
    LVStageSupport::scaleForPreview(m, bitmap);
    if (LVStageSupport::isEmpty(m)) return true;
    const lvp::Color color = LVStageSupport::colorFromValue(borderColor());
    // An inner frame keeps the bitmap size, so the size metadata is not touched.
    if (borderPosition() == 0) return bitmap.addInnerBorder(m, color, error);
    // A failed outer frame returns false and leaves the metadata as it was; only a success updates
    // the size entries to the grown bitmap.
    if (!bitmap.addOuterBorder(m, color, error)) return false;
    updateSizeMetadata(metadata, bitmap);
    return true;
}
