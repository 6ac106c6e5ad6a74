// The Trim stage: displayed sides mapped to stored margins, then a trim.
#include "convert/stages/LVConvertTrim.hpp"

#include <cmath>

#include "convert/stages/LVStageSupport.hpp"

namespace {
using P = LVStageParameter;
}  // namespace

// Cuts fixed margins off the photo's four sides. The table pairs a pixels-or-percent switch with
// four pixel sides and four percent sides. trimInsetsForOrientation picks one set and has the
// shared helper map the displayed sides to stored margins by orientation. imageSizeForSize
// forecasts the trimmed size from those margins, and convertBitmap trims the bitmap with them
// after scaling them for a preview.
const LVParameterTable& LVConvertTrim::parameterTable() {
    static const LVParameterTable table{
        LVStageSupport::pixelsOrPercent(
            kTrimsInPercent, "trimsInPercent", false,
            {{kTrimLeftInPixels}, {kTrimRightInPixels}, {kTrimTopInPixels}, {kTrimBottomInPixels}},
            {{kTrimLeftInPercent},
             {kTrimRightInPercent},
             {kTrimTopInPercent},
             {kTrimBottomInPercent}})
            .label("Sizes in"),
        P::uint64(kTrimLeftInPixels, "trimLeftInPixels", 0)
            .limits(0, 10000)
            .label("Left")
            .unit("pixels"),
        P::uint64(kTrimRightInPixels, "trimRightInPixels", 0)
            .limits(0, 10000)
            .label("Right")
            .unit("pixels"),
        P::uint64(kTrimTopInPixels, "trimTopInPixels", 0)
            .limits(0, 10000)
            .label("Top")
            .unit("pixels"),
        P::uint64(kTrimBottomInPixels, "trimBottomInPixels", 0)
            .limits(0, 10000)
            .label("Bottom")
            .unit("pixels"),
        P::real(kTrimLeftInPercent, "trimLeftInPercent", 0.0)
            .limits(0.0, 100.0)
            .label("Left")
            .unit("percent"),
        P::real(kTrimRightInPercent, "trimRightInPercent", 0.0)
            .limits(0.0, 100.0)
            .label("Right")
            .unit("percent"),
        P::real(kTrimTopInPercent, "trimTopInPercent", 0.0)
            .limits(0.0, 100.0)
            .label("Top")
            .unit("percent"),
        P::real(kTrimBottomInPercent, "trimBottomInPercent", 0.0)
            .limits(0.0, 100.0)
            .label("Bottom")
            .unit("percent"),
    };
    return table;
}

LVBitmap::EdgeInsets LVConvertTrim::trimInsetsForOrientation(std::int64_t orientation,
                                                             lvp::Size imageSize) const {
    const bool inPercent = trimsInPercent();
    // Only the set named by the switch is read; the other set keeps its values but has no effect.
    auto side = [&](Parameter px, Parameter pc) {
        // Pixel values become double so both kinds of side pass through the same helper.
        return inPercent ? percent(pc) : static_cast<double>(pixels(px));
    };
    return LVStageSupport::storedMargins(
        side(kTrimLeftInPixels, kTrimLeftInPercent), side(kTrimRightInPixels, kTrimRightInPercent),
        side(kTrimTopInPixels, kTrimTopInPercent), side(kTrimBottomInPixels, kTrimBottomInPercent),
        orientation, inPercent, imageSize);
}

lvp::Size LVConvertTrim::imageSizeForSize(lvp::Size size, std::uint32_t* orientation) const {
    if (!isActive()) return size;
    // A caller that passes no orientation gets 1, the unrotated case.
    const LVBitmap::EdgeInsets m = trimInsetsForOrientation(orientation ? *orientation : 1, size);
    // The trim cuts whole pixels (fractions truncated), so the forecast does too: a 10 % side
    // of 333 pixels cuts 33, and the written photo is 300 wide, not 299.7.
    auto cut = [](double d) { return d > 0 ? std::floor(d) : 0.0; };
    // Negative margins cut nothing rather than growing the forecast size.
    return {size.width - cut(m.left) - cut(m.right), size.height - cut(m.top) - cut(m.bottom)};
}

bool LVConvertTrim::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem*,
                                  LVError* error) {
    if (!isActive()) return true;
    LVBitmap::EdgeInsets m = trimInsetsForOrientation(
        LVStageSupport::orientationOfMetadata(metadata), LVStageSupport::fullSize(bitmap, true));
    LVStageSupport::scaleForPreview(m, bitmap);
    // With nothing to cut, both the bitmap and the size metadata stay as they are.
    if (LVStageSupport::isEmpty(m)) return true;
    // A failed trim returns before the size metadata is updated, leaving the error set by trim.
    if (!bitmap.trim(m, error)) return false;
    updateSizeMetadata(metadata, bitmap);
    return true;
}
