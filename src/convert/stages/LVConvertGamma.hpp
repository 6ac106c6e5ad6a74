// LVConvertGamma ("Gamma", identifier 9): re-encodes the photo from the gamma of its own colour
// profile to `gamma`.
//
// Parameter: gamma 1.0..4.4, default 2.2. The exponent applied is profileGamma ÷ gamma; within
// 0.001 of 1 nothing is done. Resettable; never touches the metadata. Threads and ownership as
// LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertGamma final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 9;
    enum Parameter { kGamma };
    static const LVParameterTable& parameterTable();

    LVConvertGamma() : LVConvertStage(kStageID, parameterTable()) {}

    double gamma() const { return real(kGamma); }
    void setGamma(double v) { setParameter(kGamma, lvp::Value(v)); }

    // The exponent for a photo whose profile has gamma `profileGamma`; nullopt inside the dead
    // band, where the stage leaves the pixels alone.
    std::optional<double> exponentForProfileGamma(double profileGamma) const;

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
