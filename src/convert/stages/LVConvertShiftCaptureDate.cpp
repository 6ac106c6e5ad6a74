// The Shift Capture Date stage: calendar arithmetic on the capture date.
#include "convert/stages/LVConvertShiftCaptureDate.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "convert/LVConvertItem.hpp"
#include "convert/stages/LVStageSupport.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/CaptureDate.hpp"

// Moves a photo's capture date by calendar amounts, or fills a missing one from the file's
// creation date. shiftedDate breaks the date into local time, adds years and months with the day
// clamped, and adds days on the calendar. It then rebuilds the time with mktime and adds hours,
// minutes and seconds as elapsed time. convertBitmap applies this to an existing capture date; the
// creation-date fallback is written unshifted.
const LVParameterTable& LVConvertShiftCaptureDate::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::int64(kYears, "years", 0).limits(-1000, 1000).label("Years"),
        LVStageParameter::int64(kMonths, "months", 0).limits(-1000, 1000).label("Months"),
        LVStageParameter::int64(kDays, "days", 0).limits(-1000, 1000).label("Days"),
        LVStageParameter::int64(kHours, "hours", 0).limits(-1000, 1000).label("Hours"),
        LVStageParameter::int64(kMinutes, "minutes", 0).limits(-1000, 1000).label("Minutes"),
        LVStageParameter::int64(kSeconds, "seconds", 0).limits(-1000, 1000).label("Seconds"),
        LVStageParameter::boolean(kUsesCreatedDateIfMissing, "usesCreatedDateIfMissing", true)
            .label("Without a capture date, use the file's creation date"),
    };
    return table;
}

lvp::Date LVConvertShiftCaptureDate::shiftedDate(lvp::Date date) const {
    using namespace std::chrono;
    // Amounts from hand-written archives are not clamped by the table; keep them to what the
    // editor allows so the arithmetic cannot overflow.
    auto unit = [&](Parameter p) { return std::clamp<std::int64_t>(amount(p), -1000, 1000); };
    // The fraction of a second is split off here and added back at the end, because time_t and tm
    // hold only whole seconds.
    const double seconds = date.unixSeconds();
    const double whole = std::floor(seconds);
    const std::time_t t = static_cast<std::time_t>(whole);
    std::tm local{};
    if (!localtime_r(&t, &local)) return date;

    // Years and months with the day clamped to the length of the month reached.
    const long months =
        long(local.tm_year + 1900) * 12 + local.tm_mon + unit(kYears) * 12 + unit(kMonths);
    // Months are counted from year 0. For example, 2023-01-31 plus one month gives 2023*12 + 0 + 1
    // = 24277, which splits into 2023 and February, and the 31st is then clamped to the 28th.
    // floor keeps the split right for negative totals.
    const year_month ym{year(int(std::floor(months / 12.0))),
                        month(unsigned(months - long(std::floor(months / 12.0)) * 12) + 1)};
    const unsigned lastDay = unsigned((ym / last).day());
    year_month_day ymd{ym / day(std::min<unsigned>(unsigned(local.tm_mday), lastDay))};
    // Days in the local calendar (a day across a daylight-saving change is still a day).
    ymd = year_month_day{sys_days(ymd) + days(unit(kDays))};

    std::tm moved = local;
    moved.tm_year = int(ymd.year()) - 1900;
    moved.tm_mon = int(unsigned(ymd.month())) - 1;
    moved.tm_mday = int(unsigned(ymd.day()));
    // -1 lets mktime decide whether daylight saving applies on the new date, instead of keeping
    // the old date's flag.
    moved.tm_isdst = -1;
    const std::time_t back = mktime(&moved);
    // A local time that cannot be converted back leaves the date unchanged, just as a failed
    // localtime_r does.
    if (back == std::time_t(-1)) return date;
    // Hours, minutes and seconds are added after mktime, so they count as elapsed seconds and run
    // straight across a daylight-saving change.
    const double shifted = double(back) + (seconds - whole) + double(unit(kHours)) * 3600 +
                           double(unit(kMinutes)) * 60 + double(unit(kSeconds));
    return lvp::Date::fromUnixSeconds(shifted);
}

bool LVConvertShiftCaptureDate::convertBitmap(LVBitmap&, lvp::Dictionary& metadata,
                                              const LVConvertItem* file, LVError*) {
    if (!isActive()) return true;
    LVStageSupport::subDictionary(metadata, lvp::prop::kExifDictionary);
    if (std::optional<lvp::Date> captured = lv::captureDate(metadata)) {
        LVStageSupport::writeCaptureDate(metadata, shiftedDate(*captured));
        return true;
    }
    if (!usesCreatedDateIfMissing() || !file) return true;
    if (std::optional<lvp::Date> created = file->browserItemFileCreatedDate())
        LVStageSupport::writeCaptureDate(metadata, *created);
    return true;
}
