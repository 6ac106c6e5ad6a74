// LVConvertWatermarkRect ("Watermark Rectangle", identifier 37): draws a filled, optionally
// stroked and rounded rectangle, placed like the other watermarks.
//
// Parameters: see the table in LVConvertWatermarkRect.cpp. Size methods of length (width),
// thickness (height) and radius: 0 the fixed pixels; 1…4 a percentage of the displayed photo's
// width, height, longer or shorter side (rounded full-size dimensions). Not resettable; never
// changes the metadata or the size. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertWatermarkRect final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 37;
    enum Parameter {
        kRectPositionMask,
        kRectOffsetXCalculatesInPercent,
        kRectOffsetYCalculatesInPercent,
        kRectOffsetXInPercent,
        kRectOffsetYInPercent,
        kRectOffsetXInPixels,
        kRectOffsetYInPixels,
        kRectRotation,
        kRectLengthValue,
        kRectLengthFixed,
        kRectLengthInPercent,
        kRectThicknessValue,
        kRectThicknessFixed,
        kRectThicknessInPercent,
        kFillColor,
        kHasStroke,
        kStrokeThickness,
        kStrokeColor,
        kIsRounded,
        kRectRadiusValue,
        kRectRadiusFixed,
        kRectRadiusInPercent,
        kOpacity,
        kCollapsedPositionGroup,
        kCollapsedStrokeGroup,
        kCollapsedRoundedGroup,
        kCollapsedOpacityGroup,
    };
    static const LVParameterTable& parameterTable();

    LVConvertWatermarkRect() : LVConvertStage(kStageID, parameterTable()) {}

    bool flag(Parameter p) const { return boolean(p); }
    double number(Parameter p) const { return real(p); }
    std::int32_t method(Parameter p) const { return int32(p); }

    // Length, thickness and corner radius in full-size pixels for a displayed photo of `photo`.
    lvp::Size rectangleSize(lvp::Size photo) const;
    double radius(lvp::Size photo) const;

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
