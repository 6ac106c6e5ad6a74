// LVConvertTrim ("Trim", identifier 6): cuts given amounts off the four sides.
//
// Parameters: trimsInPercent (false), the four sides in pixels 0..10000 (0) and in percent
// 0..100 (0), as displayed: they are mapped to the stored pixels by the photo's orientation
// (unknown orientations cut nothing; 0 acts as 1); percent sides count against the stored
// width (left, right) and height (top, bottom). Pixel sides refer to the full-size photo and
// shrink with a preview. Forecasts its size; updates the size metadata. Resettable. Threads and
// ownership as LVConvertStage.
#pragma once

#include "bitmap/LVBitmap.hpp"
#include "convert/LVConvertStage.hpp"

class LVConvertTrim final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 6;
    enum Parameter {
        kTrimsInPercent,
        kTrimLeftInPixels,
        kTrimRightInPixels,
        kTrimTopInPixels,
        kTrimBottomInPixels,
        kTrimLeftInPercent,
        kTrimRightInPercent,
        kTrimTopInPercent,
        kTrimBottomInPercent
    };
    static const LVParameterTable& parameterTable();

    LVConvertTrim() : LVConvertStage(kStageID, parameterTable()) {}

    bool trimsInPercent() const { return boolean(kTrimsInPercent); }
    void setTrimsInPercent(bool v) { setParameter(kTrimsInPercent, lvp::Value(v)); }
    // Pixel sides (kTrimLeftInPixels … kTrimBottomInPixels) and percent sides
    // (kTrimLeftInPercent … kTrimBottomInPercent) by index.
    std::uint64_t pixels(Parameter side) const { return uint64(side); }
    void setPixels(Parameter side, std::uint64_t v) { setParameter(side, lvp::Value(v)); }
    double percent(Parameter side) const { return real(side); }
    void setPercent(Parameter side, double v) { setParameter(side, lvp::Value(v)); }

    // Stored-pixel margins for stored `imageSize` and EXIF `orientation`.
    LVBitmap::EdgeInsets trimInsetsForOrientation(std::int64_t orientation,
                                                  lvp::Size imageSize) const;

    lvp::Size imageSizeForSize(lvp::Size size, std::uint32_t* orientation) const override;
    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
