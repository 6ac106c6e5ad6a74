// LVConvertAlphaToColor ("Alpha to Color", identifier 25): flattens transparency onto one colour.
//
// Parameters: red, green, blue (0.0..1.0, default 0.5 each), a calibrated RGB colour. Resettable.
// Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertAlphaToColor final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 25;
    enum Parameter { kRed, kGreen, kBlue };
    static const LVParameterTable& parameterTable();

    LVConvertAlphaToColor() : LVConvertStage(kStageID, parameterTable()) {}

    double red() const { return real(kRed); }
    void setRed(double v) { setParameter(kRed, lvp::Value(v)); }
    double green() const { return real(kGreen); }
    void setGreen(double v) { setParameter(kGreen, lvp::Value(v)); }
    double blue() const { return real(kBlue); }
    void setBlue(double v) { setParameter(kBlue, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
