// LVConvertSetCaptureDateFromCreated ("File Creation to Capture Date", identifier 29): writes the
// file's creation (birth) date as the capture date.
//
// Parameter: setsOnlyIfMissing (default true: photos that already have a capture date keep it).
// A file system that records no birth time gives no creation date, and nothing changes.
// Resettable. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertSetCaptureDateFromCreated final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 29;
    enum Parameter { kSetsOnlyIfMissing };
    static const LVParameterTable& parameterTable();

    LVConvertSetCaptureDateFromCreated() : LVConvertStage(kStageID, parameterTable()) {}

    bool setsOnlyIfMissing() const { return boolean(kSetsOnlyIfMissing); }
    void setSetsOnlyIfMissing(bool v) { setParameter(kSetsOnlyIfMissing, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
