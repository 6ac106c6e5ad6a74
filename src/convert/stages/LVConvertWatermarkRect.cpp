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

const LVParameterTable& LVConvertWatermarkRect::parameterTable() {
    static const LVParameterTable table{
        P::uint64(kRectPositionMask, "rectPositionMask", 8),
        P::boolean(kRectOffsetXCalculatesInPercent, "rectOffsetXCalculatesInPercent", false),
        P::boolean(kRectOffsetYCalculatesInPercent, "rectOffsetYCalculatesInPercent", false),
        P::real(kRectOffsetXInPercent, "rectOffsetXInPercent", 0.0).limits(-100, 100),
        P::real(kRectOffsetYInPercent, "rectOffsetYInPercent", 0.0).limits(-100, 100),
        P::real(kRectOffsetXInPixels, "rectOffsetXInPixels", 0.0).limits(-10000, 10000),
        P::real(kRectOffsetYInPixels, "rectOffsetYInPixels", 0.0).limits(-10000, 10000),
        P::real(kRectRotation, "rectRotation", 0.0).limits(0, 359),
        P::int32(kRectLengthValue, "rectLengthValue", 1),
        P::real(kRectLengthFixed, "rectLengthFixed", 250.0).limits(1, 30000),
        P::real(kRectLengthInPercent, "rectLengthInPercent", 100.0).limits(0.1, 100),
        P::int32(kRectThicknessValue, "rectThicknessValue", 4),
        P::real(kRectThicknessFixed, "rectThicknessFixed", 250.0).limits(1, 30000),
        P::real(kRectThicknessInPercent, "rectThicknessInPercent", 10.0).limits(0.1, 100),
        P::color(kFillColor, "fillColor", LVStageArchive::makeColor("calibratedWhite", {0.0, 0.5})),
        P::boolean(kHasStroke, "hasStroke", false),
        P::real(kStrokeThickness, "strokeThickness", 10.0).limits(1, 1000),
        P::color(kStrokeColor, "strokeColor",
                 LVStageArchive::makeColor("calibratedWhite", {1.0, 1.0})),
        P::boolean(kIsRounded, "isRounded", false),
        P::int32(kRectRadiusValue, "rectRadiusValue", 0),
        P::real(kRectRadiusFixed, "rectRadiusFixed", 50.0).limits(0, 30000),
        P::real(kRectRadiusInPercent, "rectRadiusInPercent", 2.0).limits(0, 100),
        P::real(kOpacity, "opacity", 1.0).min(0),
        P::boolean(kCollapsedPositionGroup, "collapsedPositionGroup", true).resizesEditor(),
        P::boolean(kCollapsedStrokeGroup, "collapsedStrokeGroup", true).resizesEditor(),
        P::boolean(kCollapsedRoundedGroup, "collapsedRoundedGroup", true).resizesEditor(),
        P::boolean(kCollapsedOpacityGroup, "collapsedOpacityGroup", false).resizesEditor(),
    };
    return table;
}

lvp::Size LVConvertWatermarkRect::rectangleSize(lvp::Size photo) const {
    return {bySizeMethod(method(kRectLengthValue), number(kRectLengthFixed),
                         number(kRectLengthInPercent), photo, 0),
            bySizeMethod(method(kRectThicknessValue), number(kRectThicknessFixed),
                         number(kRectThicknessInPercent), photo, 0)};
}

double LVConvertWatermarkRect::radius(lvp::Size photo) const {
    if (!flag(kIsRounded)) return 0;
    // Methods outside 1…4 (0 included) take the fixed radius.
    const std::int32_t m = method(kRectRadiusValue);
    return bySizeMethod(m >= 1 && m <= 4 ? m : 0, number(kRectRadiusFixed),
                        number(kRectRadiusInPercent), photo, 0);
}

bool LVConvertWatermarkRect::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                           const LVConvertItem*, LVError*) {
    if (!isActive()) return true;
    const std::int64_t orientation = LVStageSupport::orientationOfMetadata(metadata);
    const lvp::Size photo = LVStageSupport::displayedFullSize(bitmap, orientation, true);
    const lvp::Point offset{
        flag(kRectOffsetXCalculatesInPercent) ? number(kRectOffsetXInPercent) * photo.width / 100
                                              : number(kRectOffsetXInPixels),
        flag(kRectOffsetYCalculatesInPercent) ? number(kRectOffsetYInPercent) * photo.height / 100
                                              : number(kRectOffsetYInPixels)};
    const lvp::Color fill = LVStageSupport::colorFromValue(parameter(kFillColor));
    const lvp::Color stroke = LVStageSupport::colorFromValue(parameter(kStrokeColor));
    return bitmap.drawRectWithSize(rectangleSize(photo), fill, number(kOpacity),
                                   uint64(kRectPositionMask), offset, number(kRectRotation),
                                   radius(photo), flag(kHasStroke) ? &stroke : nullptr,
                                   number(kStrokeThickness), int(orientation));
}
