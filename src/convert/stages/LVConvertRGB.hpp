// LVConvertRGB ("Adjust RGB", identifier 19): a gain per colour channel.
//
// Parameters: red (0.0..2.0, default 1.0), green (0.0..2.0, default 1.0), blue (0.0..2.0,
// default 1.0). Resettable to its defaults; never touches the metadata. Threads and ownership as
// LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertRGB final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 19;
    enum Parameter { kRed, kGreen, kBlue };
    static const LVParameterTable& parameterTable();

    LVConvertRGB() : LVConvertStage(kStageID, parameterTable()) {}

    double red() const { return real(kRed); }
    void setRed(double v) { setParameter(kRed, lvp::Value(v)); }
    double green() const { return real(kGreen); }
    void setGreen(double v) { setParameter(kGreen, lvp::Value(v)); }
    double blue() const { return real(kBlue); }
    void setBlue(double v) { setParameter(kBlue, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
