// LVConvertContrast ("Contrast", identifier 20): luminance contrast by a factor around a pivot
// level.
//
// Parameters: contrast (0.0..2.0, default 1.0), shift (0.0..1.0, default 0.5). Resettable to its
// defaults; never touches the metadata. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertContrast final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 20;
    enum Parameter { kContrast, kShift };
    static const LVParameterTable& parameterTable();

    LVConvertContrast() : LVConvertStage(kStageID, parameterTable()) {}

    double contrast() const { return real(kContrast); }
    void setContrast(double v) { setParameter(kContrast, lvp::Value(v)); }
    double shift() const { return real(kShift); }
    void setShift(double v) { setParameter(kShift, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
