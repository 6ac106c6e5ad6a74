// The Change Resolution stage: writes the resolution entries of the metadata.
#include "convert/stages/LVConvertResolution.hpp"

#include "platform/imageio/PropertyKeys.hpp"

const LVParameterTable& LVConvertResolution::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::uint64(kResolutionDPI, "resolutionDPI", 72),
    };
    return table;
}

std::uint64_t LVConvertResolution::resolutionForResolution(std::uint64_t dpi) const {
    return isActive() ? resolutionDPI() : dpi;
}

bool LVConvertResolution::convertBitmap(LVBitmap&, lvp::Dictionary& metadata, const LVConvertItem*,
                                        LVError*) {
    if (!isActive()) return true;
    namespace prop = lvp::prop;
    const double dpi = static_cast<double>(resolutionDPI());
    metadata.set(prop::kDPIWidth, lvp::Value(dpi));
    metadata.set(prop::kDPIHeight, lvp::Value(dpi));
    lvp::Value& tiff = metadata[prop::kTIFFDictionary];
    if (!tiff.isDictionary()) tiff = lvp::Value(lvp::Dictionary{});
    tiff[prop::tiff::kXResolution] = lvp::Value(dpi);
    tiff[prop::tiff::kYResolution] = lvp::Value(dpi);
    tiff[prop::tiff::kResolutionUnit] = lvp::Value(2);  // inches
    return true;
}
