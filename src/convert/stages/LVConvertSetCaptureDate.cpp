// The Set Capture Date stage: one fixed date into the EXIF (and TIFF) date entries.
#include "convert/stages/LVConvertSetCaptureDate.hpp"

#include <chrono>

#include "convert/stages/LVStageSupport.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/Dates.hpp"

namespace {

// The current system-clock time is converted to seconds since the Unix epoch, keeping fractions
// through a double duration.
lvp::Value now() {
    const auto t = std::chrono::system_clock::now().time_since_epoch();
    return lvp::Value(lvp::Date::fromUnixSeconds(std::chrono::duration<double>(t).count()));
}

}  // namespace

// The fixed default of epoch zero is overridden by the computed default, so new and reset stages
// take the moment of the call.
const LVParameterTable& LVConvertSetCaptureDate::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::date(kDate, "date", lvp::Date::fromUnixSeconds(0))
            .computedDefault(&now)
            .label("Capture date"),
    };
    return table;
}

bool LVConvertSetCaptureDate::convertBitmap(LVBitmap&, lvp::Dictionary& metadata,
                                            const LVConvertItem*, LVError*) {
    if (!isActive()) return true;
    namespace prop = lvp::prop;
    // The date is formatted once, and that one value is reused for all three entries so they
    // always agree.
    const lvp::Value text(lv::exifString(captureDate()));
    // Exif is obtained by reference and always written. TIFF is written only when
    // findSubDictionary finds one, so no TIFF dictionary is ever added here.
    lvp::Dictionary& exif = LVStageSupport::subDictionary(metadata, prop::kExifDictionary);
    exif.set(prop::exif::kDateTimeOriginal, text);
    exif.set(prop::exif::kDateTimeDigitized, text);
    if (lvp::Dictionary* tiff = LVStageSupport::findSubDictionary(metadata, prop::kTIFFDictionary))
        tiff->set(prop::tiff::kDateTime, text);
    // This always succeeds: the bitmap and error are never used.
    return true;
}
