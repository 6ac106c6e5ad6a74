// LVConvertCrop ("Crop", identifier 1): cuts the photo to a side ratio, centred or anchored.
//
// Parameters: cropMethod (0: the ratio turns with the photo, so a portrait photo gets
// side2 : side1; anything else: the ratio is fixed), cropSide1 and cropSide2 1..30000 (3 : 2),
// the ratio width to height, and anchor, a position mask (1 left, 2 right, 4 top, 8 bottom; no
// bit of a direction centres it). Sides are as displayed and mapped to the stored pixels by the
// photo's orientation. Forecasts its size; updates the size metadata. Resettable. Threads and
// ownership as LVConvertStage.
#pragma once

#include "bitmap/LVBitmap.hpp"
#include "convert/LVConvertStage.hpp"

class LVConvertCrop final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 1;
    enum Parameter { kCropMethod, kCropSide1, kCropSide2, kAnchor };
    static const LVParameterTable& parameterTable();

    LVConvertCrop() : LVConvertStage(kStageID, parameterTable()) {}

    std::int32_t cropMethod() const { return int32(kCropMethod); }
    void setCropMethod(std::int32_t v) { setParameter(kCropMethod, lvp::Value(v)); }
    std::uint64_t cropSide1() const { return uint64(kCropSide1); }
    void setCropSide1(std::uint64_t v) { setParameter(kCropSide1, lvp::Value(v)); }
    std::uint64_t cropSide2() const { return uint64(kCropSide2); }
    void setCropSide2(std::uint64_t v) { setParameter(kCropSide2, lvp::Value(v)); }
    std::uint64_t anchor() const { return uint64(kAnchor); }
    void setAnchor(std::uint64_t v) { setParameter(kAnchor, lvp::Value(v)); }

    // Stored-pixel margins for a photo of stored `size` and EXIF `orientation` (other values act
    // as 1). A side of 0 (no ratio) gives no margins.
    LVBitmap::EdgeInsets cropInsetsForOriginalSize(lvp::Size size, std::int64_t orientation) const;

    lvp::Size imageSizeForSize(lvp::Size size, std::uint32_t* orientation) const override;
    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
