// The File Creation to Capture Date stage.
#include "convert/stages/LVConvertSetCaptureDateFromCreated.hpp"

#include "convert/LVConvertItem.hpp"
#include "convert/stages/LVStageSupport.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/CaptureDate.hpp"

// Copies the file's creation date into the capture date. The parameter table holds one flag. When
// the stage is active, convertBitmap can keep an existing capture date, and otherwise writes the
// creation date through the shared stage helpers. The bitmap is never touched and every path
// returns true.
const LVParameterTable& LVConvertSetCaptureDateFromCreated::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::boolean(kSetsOnlyIfMissing, "setsOnlyIfMissing", true)
            .label("Only photos without a capture date"),
    };
    return table;
}

bool LVConvertSetCaptureDateFromCreated::convertBitmap(LVBitmap&, lvp::Dictionary& metadata,
                                                       const LVConvertItem* file, LVError*) {
    if (!isActive()) return true;
    LVStageSupport::subDictionary(metadata, lvp::prop::kExifDictionary);
    // With the flag off, an existing capture date is overwritten by the creation date.
    if (setsOnlyIfMissing() && lv::captureDate(metadata)) return true;
    if (!file) return true;
    if (std::optional<lvp::Date> created = file->browserItemFileCreatedDate())
        LVStageSupport::writeCaptureDate(metadata, *created);
    return true;
}
