// LVConvertBlur ("Blur", identifier 38): box blur.
//
// Parameter: radius in full-size pixels 1..32, default 8, archived as a real and read back
// truncated. The radius used is radius × the mean read factor, rounded half away from zero, so
// that a preview looks like the full-size result. Resettable; never touches the metadata.
// Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertBlur final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 38;
    enum Parameter { kRadius };
    static const LVParameterTable& parameterTable();

    LVConvertBlur() : LVConvertStage(kStageID, parameterTable()) {}

    // Negative values (hand-written archives) read as 0.
    std::uint64_t radius() const;
    void setRadius(std::uint64_t v) { setParameter(kRadius, lvp::Value(v)); }

    // The radius for a bitmap read with factors scaleX × scaleY.
    std::uint32_t radiusForScale(double scaleX, double scaleY) const;

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
