// The Watermark Rectangle stage: its parameter table, the sizes and the drawing call.
#include "convert/stages/LVConvertWatermarkRect.hpp"

#include <algorithm>

#include "bitmap/LVBitmap.hpp"
#include "convert/stages/LVStageSupport.hpp"

namespace {

using P = LVStageParameter;

// Size methods: 0 fixed; 1…4 percent of width, height, longer or shorter side; else `other`.
double bySizeMethod(std::int32_t method, double fixed, double percent, lvp::Size photo,
                    double other) {
    // Percentages scale after the multiply, so 10 percent of a displayed 3000×2000 photo gives 300
    // for method 1, 200 for method 2, 300 for method 3 and 200 for method 4. Any other method,
    // negative ones included, returns `other` untouched, and nothing here clamps the result.
    switch (method) {
        case 0:
            return fixed;
        case 1:
            return percent * photo.width / 100;
        case 2:
            return percent * photo.height / 100;
        case 3:
            return percent * std::max(photo.width, photo.height) / 100;
        case 4:
            return percent * std::min(photo.width, photo.height) / 100;
        default:
            return other;
    }
}

}  // namespace

// Built once, on the first call, as a function-local static; every later call returns the same
// table. Each entry carries its enum constant, its archive key and its default, and whenOn ties
// the stroke and radius parameters to their switches.
const LVParameterTable& LVConvertWatermarkRect::parameterTable() {
    // With the defaults, width is method 1 at 100 percent and height is method 4 at 10 percent. On
    // a displayed 4000×3000 photo that gives a 4000×300 rectangle, half-transparent black by the
    // fill colour's alpha of 0.5.
    static const LVParameterTable table{
        LVStageSupport::position(kRectPositionMask, "rectPositionMask", 8).label("Position"),
        LVStageSupport::pixelsOrPercent(kRectOffsetXCalculatesInPercent,
                                        "rectOffsetXCalculatesInPercent", false,
                                        {{kRectOffsetXInPixels}}, {{kRectOffsetXInPercent}})
            .label("Horizontal offset in"),
        LVStageSupport::pixelsOrPercent(kRectOffsetYCalculatesInPercent,
                                        "rectOffsetYCalculatesInPercent", false,
                                        {{kRectOffsetYInPixels}}, {{kRectOffsetYInPercent}})
            .label("Vertical offset in"),
        P::real(kRectOffsetXInPercent, "rectOffsetXInPercent", 0.0)
            .limits(-100, 100)
            .label("Horizontal offset")
            .unit("percent"),
        P::real(kRectOffsetYInPercent, "rectOffsetYInPercent", 0.0)
            .limits(-100, 100)
            .label("Vertical offset")
            .unit("percent"),
        P::real(kRectOffsetXInPixels, "rectOffsetXInPixels", 0.0)
            .limits(-10000, 10000)
            .label("Horizontal offset")
            .unit("pixels"),
        P::real(kRectOffsetYInPixels, "rectOffsetYInPixels", 0.0)
            .limits(-10000, 10000)
            .label("Vertical offset")
            .unit("pixels"),
        P::real(kRectRotation, "rectRotation", 0.0)
            .limits(0, 359)
            .label("Rotation")
            .unit("degrees"),
        P::int32(kRectLengthValue, "rectLengthValue", 1)
            .label("Width by")
            .modes(LVStageSupport::sizeMethods({{kRectLengthFixed}}, {{kRectLengthInPercent}})),
        P::real(kRectLengthFixed, "rectLengthFixed", 250.0)
            .limits(1, 30000)
            .label("Width")
            .unit("pixels"),
        P::real(kRectLengthInPercent, "rectLengthInPercent", 100.0)
            .limits(0.1, 100)
            .label("Width")
            .unit("percent"),
        P::int32(kRectThicknessValue, "rectThicknessValue", 4)
            .label("Height by")
            .modes(
                LVStageSupport::sizeMethods({{kRectThicknessFixed}}, {{kRectThicknessInPercent}})),
        P::real(kRectThicknessFixed, "rectThicknessFixed", 250.0)
            .limits(1, 30000)
            .label("Height")
            .unit("pixels"),
        P::real(kRectThicknessInPercent, "rectThicknessInPercent", 10.0)
            .limits(0.1, 100)
            .label("Height")
            .unit("percent"),
        P::color(kFillColor, "fillColor", LVStageArchive::makeColor("calibratedWhite", {0.0, 0.5}))
            .label("Fill color"),
        P::boolean(kHasStroke, "hasStroke", false)
            .label("Stroke")
            .whenOn({{kStrokeThickness}, {kStrokeColor}}),
        P::real(kStrokeThickness, "strokeThickness", 10.0)
            .limits(1, 1000)
            .label("Stroke width")
            .unit("pixels"),
        P::color(kStrokeColor, "strokeColor",
                 LVStageArchive::makeColor("calibratedWhite", {1.0, 1.0}))
            .label("Stroke color"),
        P::boolean(kIsRounded, "isRounded", false)
            .label("Rounded corners")
            .whenOn({{kRectRadiusValue}}),
        P::int32(kRectRadiusValue, "rectRadiusValue", 0)
            .label("Radius by")
            .modes(LVStageSupport::sizeMethods({{kRectRadiusFixed}}, {{kRectRadiusInPercent}})),
        P::real(kRectRadiusFixed, "rectRadiusFixed", 50.0)
            .limits(0, 30000)
            .label("Radius")
            .unit("pixels"),
        P::real(kRectRadiusInPercent, "rectRadiusInPercent", 2.0)
            .limits(0, 100)
            .label("Radius")
            .unit("percent"),
        P::real(kOpacity, "opacity", 1.0).limits(0, 1).label("Opacity"),
        P::boolean(kCollapsedPositionGroup, "collapsedPositionGroup", true)
            .resizesEditor()
            .label("Position group folded")
            .hint(LVEditorHint::Hidden),
        P::boolean(kCollapsedStrokeGroup, "collapsedStrokeGroup", true)
            .resizesEditor()
            .label("Stroke group folded")
            .hint(LVEditorHint::Hidden),
        P::boolean(kCollapsedRoundedGroup, "collapsedRoundedGroup", true)
            .resizesEditor()
            .label("Rounded group folded")
            .hint(LVEditorHint::Hidden),
        P::boolean(kCollapsedOpacityGroup, "collapsedOpacityGroup", false)
            .resizesEditor()
            .label("Opacity group folded")
            .hint(LVEditorHint::Hidden),
    };
    // The same static instance is returned on every call, so callers may keep the reference.
    return table;
}

// Each axis goes through bySizeMethod with 0 as the fallback, so a width or height method outside
// 0…4 yields a zero side. With the defaults on a 4000×3000 photo, width is 100 percent of 4000
// (4000) and height is 10 percent of the shorter side 3000 (300).
lvp::Size LVConvertWatermarkRect::rectangleSize(lvp::Size photo) const {
    return {bySizeMethod(method(kRectLengthValue), number(kRectLengthFixed),
                         number(kRectLengthInPercent), photo, 0),
            bySizeMethod(method(kRectThicknessValue), number(kRectThicknessFixed),
                         number(kRectThicknessInPercent), photo, 0)};
}

double LVConvertWatermarkRect::radius(lvp::Size photo) const {
    // Without rounded corners the radius is 0 whatever the radius method and values hold.
    if (!flag(kIsRounded)) return 0;
    // Methods outside 1…4 (0 included) take the fixed radius.
    const std::int32_t m = method(kRectRadiusValue);
    // This differs from rectangleSize, where an unknown method gives 0. Here method 7 with
    // rectRadiusFixed 50 draws a 50-pixel radius. Method 2 at 2 percent on a 4000×3000 photo gives
    // 60.
    return bySizeMethod(m >= 1 && m <= 4 ? m : 0, number(kRectRadiusFixed),
                        number(kRectRadiusInPercent), photo, 0);
}

// The file and error arguments are not used. The result is whatever drawRectWithSize returns.
bool LVConvertWatermarkRect::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                           const LVConvertItem*, LVError*) {
    // An inactive stage leaves the bitmap as it is and still reports success.
    if (!isActive()) return true;
    // The orientation from the metadata lets sizes and offsets be measured on the photo as
    // displayed. It is also passed to the drawing call so the rectangle lands on the displayed
    // photo.
    const std::int64_t orientation = LVStageSupport::orientationOfMetadata(metadata);
    // The third argument is true here, while the text stage passes false. Per the header, this
    // stage measures in rounded full-size dimensions.
    const lvp::Size photo = LVStageSupport::displayedFullSize(bitmap, orientation, true);
    // Percent offsets are taken of the displayed width for x and the displayed height for y: 5
    // percent on a 4000-wide photo is 200 pixels. Pixel offsets are used as given, up to ±10000 by
    // the table's limits.
    const lvp::Point offset{
        flag(kRectOffsetXCalculatesInPercent) ? number(kRectOffsetXInPercent) * photo.width / 100
                                              : number(kRectOffsetXInPixels),
        flag(kRectOffsetYCalculatesInPercent) ? number(kRectOffsetYInPercent) * photo.height / 100
                                              : number(kRectOffsetYInPixels)};
    const lvp::Color fill = LVStageSupport::colorFromValue(parameter(kFillColor));
    // The stroke colour is converted even when there is no stroke, because its address is only
    // handed on when hasStroke is set.
    const lvp::Color stroke = LVStageSupport::colorFromValue(parameter(kStrokeColor));
    // A null stroke pointer means no stroke. strokeThickness is passed in either case, and the
    // position mask is read as a uint64.
    return bitmap.drawRectWithSize(rectangleSize(photo), fill, number(kOpacity),
                                   uint64(kRectPositionMask), offset, number(kRectRotation),
                                   radius(photo), flag(kHasStroke) ? &stroke : nullptr,
                                   number(kStrokeThickness), int(orientation));
}
