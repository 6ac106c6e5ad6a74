// LVConvertProofProfile ("Proof with Profile", identifier 35): simulates the photo as printed or
// shown through an installed ICC profile, staying in the photo's own colour space.
//
// Parameters: colorProfileURL (file reference; absent: the first offered profile of any of the
// grey, RGB, CMYK and Lab models), renderingIntent, blackPointCompensation. Runs in list order;
// not resettable. Threads and ownership: see LVProfileStage.
#pragma once

#include "convert/stages/LVProfileStage.hpp"

class LVConvertProofProfile final : public LVProfileStage {
  public:
    static constexpr std::int32_t kStageID = 35;
    enum Parameter { kColorProfileURL, kRenderingIntent, kBlackPointCompensation };
    static const LVParameterTable& parameterTable();

    LVConvertProofProfile() : LVProfileStage(kStageID, parameterTable(), kColorProfileURL, false) {}

    std::int32_t renderingIntent() const { return int32(kRenderingIntent); }
    void setRenderingIntent(std::int32_t v) { setParameter(kRenderingIntent, lvp::Value(v)); }
    bool blackPointCompensation() const { return boolean(kBlackPointCompensation); }
    void setBlackPointCompensation(bool v) { setParameter(kBlackPointCompensation, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
