// The Proof with Profile stage: a soft proof through the chosen profile.
#include "convert/stages/LVConvertProofProfile.hpp"

#include "bitmap/LVBitmap.hpp"

const LVParameterTable& LVConvertProofProfile::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::fileURL(kColorProfileURL, "colorProfileURL", std::nullopt)
            .label("Profile")
            .hint(LVEditorHint::Profile),
        LVStageParameter::int32(kRenderingIntent, "renderingIntent", 0)
            .label("Rendering intent")
            .modes(LVProfileStage::renderingIntentModes()),
        LVStageParameter::boolean(kBlackPointCompensation, "blackPointCompensation", false)
            .label("Black point compensation"),
    };
    return table;
}

bool LVConvertProofProfile::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                          const LVConvertItem*, LVError* error) {
    if (!isActive()) return true;
    lvp::ColorSpaceRef space = colorProfile();
    if (!space) return checkColorProfile(error);  // fails, saying why
    const int intent = renderingIntent();
    if (!bitmap.proofWithColorSpace(
            space, static_cast<lvp::RenderingIntent>(intent >= 0 && intent <= 4 ? intent : 0),
            blackPointCompensation(), error))
        return false;
    writeProfileName(metadata);
    return true;
}
