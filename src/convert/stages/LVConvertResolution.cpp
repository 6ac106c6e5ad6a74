// The Change Resolution stage: writes the resolution entries of the metadata.
#include "convert/stages/LVConvertResolution.hpp"

#include "platform/imageio/OutputFormats.hpp"
#include "platform/imageio/PropertyKeys.hpp"

// The default is lvp::kDefaultResolution and the allowed range is 1..99999 dpi. The editor's
// suggestions are the common resolutions converted to doubles.
const LVParameterTable& LVConvertResolution::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::uint64(kResolutionDPI, "resolutionDPI",
                                 static_cast<std::uint64_t>(lvp::kDefaultResolution))
            .limits(1, 99999)
            .label("Resolution")
            .unit("dpi")
            .suggests(std::vector<double>(commonResolutions().begin(), commonResolutions().end())),
    };
    return table;
}

// The span points at a static constexpr array of ten values, so it stays valid for the whole
// program.
std::span<const std::uint64_t> LVConvertResolution::commonResolutions() {
    // Screen (72, 96), draft and photo printing (150 … 360), and fine and line-art printing.
    static constexpr std::uint64_t kValues[] = {72, 96, 150, 200, 240, 300, 360, 600, 720, 1200};
    return kValues;
}

// When active, any incoming value is replaced by the setting: with 72 in and 300 set, the forecast
// is 300. When inactive, the incoming dpi passes through.
std::uint64_t LVConvertResolution::resolutionForResolution(std::uint64_t dpi) const {
    return isActive() ? resolutionDPI() : dpi;
}

bool LVConvertResolution::convertBitmap(LVBitmap&, lvp::Dictionary& metadata, const LVConvertItem*,
                                        LVError*) {
    if (!isActive()) return true;
    namespace prop = lvp::prop;
    const double dpi = static_cast<double>(resolutionDPI());
    // The same value goes to both axes, and only the metadata changes, never the pixels.
    metadata.set(prop::kDPIWidth, lvp::Value(dpi));
    metadata.set(prop::kDPIHeight, lvp::Value(dpi));
    // An absent or non-dictionary TIFF entry is replaced by an empty dictionary, so the three
    // resolution keys can always be set.
    lvp::Value& tiff = metadata[prop::kTIFFDictionary];
    if (!tiff.isDictionary()) tiff = lvp::Value(lvp::Dictionary{});
    tiff[prop::tiff::kXResolution] = lvp::Value(dpi);
    tiff[prop::tiff::kYResolution] = lvp::Value(dpi);
    tiff[prop::tiff::kResolutionUnit] = lvp::Value(2);  // inches
    return true;
}
