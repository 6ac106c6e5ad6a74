// LVConvertShiftCaptureDate ("Shift Capture Date", identifier 28): moves the capture date by
// years, months, days, hours, minutes and seconds in the local calendar.
//
// Parameters: years … seconds (−1000..1000 each, default 0) and usesCreatedDateIfMissing
// (default true: a photo without a capture date gets the file's creation date, unshifted).
// Resettable. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertShiftCaptureDate final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 28;
    enum Parameter {
        kYears,
        kMonths,
        kDays,
        kHours,
        kMinutes,
        kSeconds,
        kUsesCreatedDateIfMissing
    };
    static const LVParameterTable& parameterTable();

    LVConvertShiftCaptureDate() : LVConvertStage(kStageID, parameterTable()) {}

    std::int64_t amount(Parameter unit) const { return int64(unit); }
    void setAmount(Parameter unit, std::int64_t v) { setParameter(unit, lvp::Value(v)); }
    bool usesCreatedDateIfMissing() const { return boolean(kUsesCreatedDateIfMissing); }
    void setUsesCreatedDateIfMissing(bool v) {
        setParameter(kUsesCreatedDateIfMissing, lvp::Value(v));
    }

    // `date` moved by the stage's amounts: years, then months (the day clamped to the month's
    // length, as calendars do), days in the local calendar, then hours, minutes and seconds.
    lvp::Date shiftedDate(lvp::Date date) const;

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
