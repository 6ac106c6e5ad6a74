// LVConvertSetCaptureDate ("Set Capture Date", identifier 26): writes one date as the photo's
// capture date (EXIF original and digitized; TIFF date-time where the TIFF dictionary exists).
//
// Parameter: date (default and reset value: the current moment; archived as seconds since
// 1970-01-01 00:00:00 UTC, a missing entry reading as that moment). Resettable. Threads and
// ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertSetCaptureDate final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 26;
    enum Parameter { kDate };
    static const LVParameterTable& parameterTable();

    LVConvertSetCaptureDate() : LVConvertStage(kStageID, parameterTable()) {}

    lvp::Date captureDate() const { return date(kDate); }
    void setDate(lvp::Date v) { setParameter(kDate, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
