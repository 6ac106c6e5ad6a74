// LVConvertColorize ("Colorize", identifier 21): tints the photo with one hue (degrees), a
// saturation and a lightness factor.
//
// Parameters: hue (0.0..360.0, default 0.0), saturation (0.0..1.0, default 0.5), lightness
// (0.0..2.0, default 1.0). Resettable to its defaults; never touches the metadata. Threads and
// ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertColorize final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 21;
    enum Parameter { kHue, kSaturation, kLightness };
    static const LVParameterTable& parameterTable();

    LVConvertColorize() : LVConvertStage(kStageID, parameterTable()) {}

    double hue() const { return real(kHue); }
    void setHue(double v) { setParameter(kHue, lvp::Value(v)); }
    double saturation() const { return real(kSaturation); }
    void setSaturation(double v) { setParameter(kSaturation, lvp::Value(v)); }
    double lightness() const { return real(kLightness); }
    void setLightness(double v) { setParameter(kLightness, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
