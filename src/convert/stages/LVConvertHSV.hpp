// LVConvertHSV ("Adjust HSV", identifier 11): hue shift in degrees, saturation and value factors.
//
// Parameters: hue (0.0..360.0, default 0.0), saturation (0.0..2.0, default 1.0), value (0.0..2.0,
// default 1.0). Resettable to its defaults; never touches the metadata. Threads and ownership as
// LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertHSV final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 11;
    enum Parameter { kHue, kSaturation, kValue };
    static const LVParameterTable& parameterTable();

    LVConvertHSV() : LVConvertStage(kStageID, parameterTable()) {}

    double hue() const { return real(kHue); }
    void setHue(double v) { setParameter(kHue, lvp::Value(v)); }
    double saturation() const { return real(kSaturation); }
    void setSaturation(double v) { setParameter(kSaturation, lvp::Value(v)); }
    double value() const { return real(kValue); }
    void setValue(double v) { setParameter(kValue, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
