// LVConvertAWB ("Auto White Balance", identifier 17): stretches each colour channel so that
// `strength` percent of its samples clip at each end.
//
// Parameters: strength (0.0..1.0, default 0.5). Resettable to its defaults; never
// touches the metadata. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertAWB final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 17;
    enum Parameter { kStrength };
    static const LVParameterTable& parameterTable();

    LVConvertAWB() : LVConvertStage(kStageID, parameterTable()) {}

    double strength() const { return real(kStrength); }
    void setStrength(double v) { setParameter(kStrength, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
