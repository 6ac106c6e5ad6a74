// The Proof with Profile stage: a soft proof through the chosen profile.
#include "convert/stages/LVConvertProofProfile.hpp"

#include "bitmap/LVBitmap.hpp"

// The three entries come from shared helpers of LVProfileStage, so every profile stage describes
// them alike.
const LVParameterTable& LVConvertProofProfile::parameterTable() {
    static const LVParameterTable table{
        profileParameter(kColorProfileURL),
        renderingIntentParameter(kRenderingIntent),
        blackPointParameter(kBlackPointCompensation),
    };
    return table;
}

bool LVConvertProofProfile::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                          const LVConvertItem*, LVError* error) {
    if (!isActive()) return true;
    lvp::ColorSpaceRef space = colorProfile();
    if (!space) return checkColorProfile(error);  // fails, saying why
    const int intent = renderingIntent();
    // An intent outside 0..4 falls back to 0 before the cast, so 7 and -1 both proof with intent
    // 0.
    if (!bitmap.proofWithColorSpace(
            space, static_cast<lvp::RenderingIntent>(intent >= 0 && intent <= 4 ? intent : 0),
            blackPointCompensation(), error))
        return false;
    // The profile name reaches the metadata only after a successful proof. A failure returns
    // before the metadata is touched.
    writeProfileName(metadata);
    return true;
}
