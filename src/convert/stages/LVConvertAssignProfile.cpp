// The Assign Profile stage: the output's colour space tag, applied by the converter at the end.
#include "convert/stages/LVConvertAssignProfile.hpp"

#include "bitmap/LVBitmap.hpp"

const LVParameterTable& LVConvertAssignProfile::parameterTable() {
    static const LVParameterTable table{
        profileParameter(kColorProfileURL),
    };
    return table;
}

std::string LVConvertAssignProfile::colorProfileNameForName(const std::string& name) const {
    return isActive() ? colorProfileName() : name;
}

bool LVConvertAssignProfile::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                           const LVConvertItem*, LVError* error) {
    if (!isActive()) return true;
    lvp::ColorSpaceRef space = colorProfile();
    if (!space) return checkColorProfile(error);  // fails, saying why
    writeProfileName(metadata);
    bitmap.setAssignedColorSpace(space);
    return true;
}
