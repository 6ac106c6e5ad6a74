// The Convert to Profile stage: a colour conversion into the chosen profile, kept to the output.
#include "convert/stages/LVConvertColorProfile.hpp"

#include "bitmap/LVBitmap.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "util/Localization.hpp"

const LVParameterTable& LVConvertColorProfile::parameterTable() {
    static const LVParameterTable table{
        profileParameter(kColorProfileURL),
        renderingIntentParameter(kRenderingIntent),
        blackPointParameter(kBlackPointCompensation),
    };
    return table;
}

std::string LVConvertColorProfile::colorProfileNameForName(const std::string& name) const {
    return isActive() ? colorProfileName() : name;
}

bool LVConvertColorProfile::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                          const LVConvertItem*, LVError* error) {
    if (!isActive()) return true;
    lvp::ColorSpaceRef space = colorProfile();
    if (!space) return checkColorProfile(error);  // fails, saying why
    writeProfileName(metadata);
    const std::int32_t model = targetColorModel();
    if (model >= 0 && model <= 3 && static_cast<std::int32_t>(space->model()) != model) {
        // Tagging pixels of the output model with a profile of another model cannot work.
        return LVError::fill(
            error, LVErrorDomain, LVErrorCode::kStageFailed,
            lv::formatText(lv::localized("The profile “%@” does not suit the output colour model."),
                           {colorProfileName()}),
            {}, lv::localized("Choose a profile of the output colour model, and then try again."));
    }
    const int intent = renderingIntent();
    if (!bitmap.convertToColorSpace(
            space, static_cast<lvp::RenderingIntent>(intent >= 0 && intent <= 4 ? intent : 0),
            blackPointCompensation(), error))
        return false;
    bitmap.setAssignedColorSpace(space);
    // The converter's final conversion goes to the photo's own space when the models match; the
    // pixels are in the profile's space now and must stay there, not be converted back.
    bitmap.setOriginalColorSpace(space);
    return true;
}
