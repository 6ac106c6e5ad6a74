// LVConvertSharpness ("Sharpness", identifier 13): 3 × 3 sharpening.
//
// Parameter: sharpness 0.0..1.0, default 0.25, scaled by the mean of the bitmap's read factors
// so that a preview looks like the full-size result. Resettable; never touches the metadata.
// Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertSharpness final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 13;
    enum Parameter { kSharpness };
    static const LVParameterTable& parameterTable();

    LVConvertSharpness() : LVConvertStage(kStageID, parameterTable()) {}

    double sharpness() const { return real(kSharpness); }
    void setSharpness(double v) { setParameter(kSharpness, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
