// LVConvertRotate ("Rotate & Flip", identifier 33): mirrors, then turns the photo.
//
// Parameters: rotate, quarter turns counter-clockwise (0..3; other values taken modulo 4), and
// flip (0 none, 1 horizontal, 2 vertical; other values none). Flip first, then rotate. Forecasts
// its size; updates the size metadata. Resettable. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertRotate final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 33;
    enum Parameter { kRotate, kFlip };
    static const LVParameterTable& parameterTable();

    LVConvertRotate() : LVConvertStage(kStageID, parameterTable()) {}

    std::int32_t rotate() const { return int32(kRotate); }
    void setRotate(std::int32_t v) { setParameter(kRotate, lvp::Value(v)); }
    std::int32_t flip() const { return int32(kFlip); }
    void setFlip(std::int32_t v) { setParameter(kFlip, lvp::Value(v)); }

    lvp::Size imageSizeForSize(lvp::Size size, std::uint32_t* orientation) const override;
    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
