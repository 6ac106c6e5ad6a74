// LVConvertColorProfile ("Convert to Profile", identifier 8): converts the pixels into an
// installed ICC profile and has the output tagged with it.
//
// Parameters: colorProfileURL (file reference; absent: the first offered profile of the target
// colour model), renderingIntent (0 default, 1 absolute colorimetric, 2 relative colorimetric,
// 3 perceptual, 4 saturation) and blackPointCompensation. Unique, runs after every other stage,
// not resettable. Forecast: the profile's name when active. A profile that cannot be opened
// fails the stage with the reason (LVProfileStage::checkColorProfile); one of another colour
// model than the output is refused.
// Threads and ownership: see LVProfileStage.
#pragma once

#include "convert/stages/LVProfileStage.hpp"

class LVConvertColorProfile final : public LVProfileStage {
  public:
    static constexpr std::int32_t kStageID = 8;
    enum Parameter { kColorProfileURL, kRenderingIntent, kBlackPointCompensation };
    static const LVParameterTable& parameterTable();

    LVConvertColorProfile() : LVProfileStage(kStageID, parameterTable(), kColorProfileURL, true) {}

    std::int32_t renderingIntent() const { return int32(kRenderingIntent); }
    void setRenderingIntent(std::int32_t v) { setParameter(kRenderingIntent, lvp::Value(v)); }
    bool blackPointCompensation() const { return boolean(kBlackPointCompensation); }
    void setBlackPointCompensation(bool v) { setParameter(kBlackPointCompensation, lvp::Value(v)); }

    std::string colorProfileNameForName(const std::string& name) const override;
    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
