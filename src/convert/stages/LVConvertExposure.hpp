// LVConvertExposure ("Exposure", identifier 10): multiplies the colour channels by a gain.
//
// Parameters: exposure (0.5..2.0, default 1.0). Resettable to its defaults; never
// touches the metadata. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertExposure final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 10;
    enum Parameter { kExposure };
    static const LVParameterTable& parameterTable();

    LVConvertExposure() : LVConvertStage(kStageID, parameterTable()) {}

    double exposure() const { return real(kExposure); }
    void setExposure(double v) { setParameter(kExposure, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
