// LVFileInfo::Values: the display strings and the information panel's rows.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "library/LVFileInfo.hpp"
#include "platform/graphics/Orientation.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "util/Dates.hpp"
#include "util/Localization.hpp"

namespace {

using lv::localized;

// Localised once, on the first call, and kept for the life of the process. isEmptyRowValue
// compares row text against this same string.
const std::string& notDefined() {
    static const std::string s = localized("Not defined");
    return s;
}

// Cached the same way as notDefined(); it is returned for codes a table lacks.
const std::string& unknown() {
    static const std::string s = localized("Unknown");
    return s;
}

// Same snprintf helper as elsewhere, but with a 128-byte buffer. Longer output is cut at 127
// characters.
template <class... Args>
std::string format(const char* pattern, Args... args) {
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern, args...);
    return buf;
}

// A number's plain decimal text: 800 → "800", 0.5 → "0.5".
std::string plainNumber(double v) {
    // Fifteen significant digits and no trailing zeros, so ISO values print as plain numbers: 800
    // → "800", 0.5 → "0.5".
    return format("%.15g", v);
}

// A code paired with its untranslated text. The text is localised only when lookup() returns it.
struct Named {
    std::int64_t value;
    const char* text;
};

// An absent value gives "Not defined", and a value not in the table gives "Unknown". The scan is
// linear and the first match wins.
std::string lookup(std::span<const Named> table, std::optional<std::int64_t> value) {
    if (!value) return notDefined();
    for (const Named& n : table)
        if (n.value == *value) return localized(n.text);
    return unknown();
}

// True only for an orientation whose lvp::Orientation reports swapped sides. An absent orientation
// never swaps.
bool rotatesQuarter(const std::optional<std::int64_t>& orientation) {
    return orientation && lvp::Orientation::fromExif(*orientation).swapsSides();
}

// Returns a reference to either the member or the cached static string. Callers copy it into their
// own std::string.
const std::string& orDefault(const std::optional<std::string>& s) {
    return s ? *s : notDefined();
}

// Splits unsigned decimal degrees into degrees, minutes and seconds: 48.7505 → 48, m = 45.03,
// minutes 45, seconds ≈ 1.80 → "48° 45' 1.80'' N". A missing value or reference reads "Not
// defined".
std::string degrees(const std::optional<double>& value, const std::optional<std::string>& ref) {
    if (!value || !ref) return notDefined();
    const double v = *value;
    const double d = std::floor(v);
    const double m = (v - d) * 60;
    const double minutes = std::floor(m);
    const double seconds = (m - minutes) * 60;
    return format("%.f", d) + localized("°") + format(" %.f' %.2f'' ", minutes, seconds) + *ref;
}

// Exposure time as the combined exposure text shows it ("1/250 sec") or as its own row does
// ("1 / 250 sec"); `nonPositive` is the text for t ≤ 0.
std::string exposureTime(double t, const char* fractionFormat, const std::string& nonPositive) {
    // Above a quarter second the time shows in seconds with two decimals: 0.3 → "0.30 sec", 2 →
    // "2.00 sec". At or below it, the time shows as a rounded reciprocal: 0.25 → "1/4 sec", 0.004
    // → "1/250 sec".
    if (t > 0.25) return lv::formatText(localized("%@ sec"), {format("%.2f", t)});
    // Only positive times reach the reciprocal. Zero or negative returns the caller's nonPositive
    // text instead of dividing by zero.
    if (t > 0) return lv::formatText(localized(fractionFormat), {format("%.0f", 1 / t)});
    return nonPositive;
}

}  // namespace

// An absent side counts as 0. A 4000x3000 frame with orientation 6 becomes (3000, 4000), since
// that orientation swaps sides.
std::pair<double, double> LVFileInfo::Values::imageSizeRotated() const {
    const double w = static_cast<double>(width.value_or(0));
    const double h = static_cast<double>(height.value_or(0));
    return rotatesQuarter(orientation) ? std::pair(h, w) : std::pair(w, h);
}

// DPI follows the same swap as the size, so the x value stays paired with the displayed width.
std::pair<double, double> LVFileInfo::Values::imageDPIRotated() const {
    const double x = resolutionX.value_or(0), y = resolutionY.value_or(0);
    return rotatesQuarter(orientation) ? std::pair(y, x) : std::pair(x, y);
}

std::string LVFileInfo::Values::imageSizeString() const {
    auto [w, h] = imageSizeRotated();
    // Only when both sides are zero does the row read "Not defined". A single absent side still
    // prints, e.g. "0x3000".
    if (w == 0 && h == 0) return notDefined();
    return format("%.0fx%.0f", w, h);
}

std::string LVFileInfo::Values::imageDPIString() const {
    auto [x, y] = imageDPIRotated();
    // A zero or absent resolution on either axis is shown as lvp::kDefaultResolution, each axis on
    // its own.
    return format("%.1fx%.1f", x == 0 ? lvp::kDefaultResolution : x,
                  y == 0 ? lvp::kDefaultResolution : y);
}

std::string LVFileInfo::Values::colorModelString() const {
    if (!colorModel) return notDefined();
    // Alpha is added only when hasAlpha is known to be true. An absent hasAlpha counts as false.
    if (hasAlpha.value_or(false)) return *colorModel + " + " + localized("Alpha");
    return *colorModel;
}

std::string LVFileInfo::Values::colorSpaceString() const {
    // Only 1 and 65535 have words; any other code reads "Unknown".
    static constexpr Named kTable[] = {{1, "sRGB"}, {65535, "Uncalibrated"}};
    return lookup(kTable, colorSpace);
}

std::string LVFileInfo::Values::depthString() const {
    if (!depth) return notDefined();
    const std::string bits = std::to_string(static_cast<std::uint64_t>(*depth));
    // Floating point takes precedence over indexed when both flags are set. With neither set,
    // depth 8 reads "8 bits per channel".
    if (isFloat.value_or(false))
        return lv::formatText(localized("%@ bpc (Floating point)"), {bits});
    if (isIndexed.value_or(false)) return lv::formatText(localized("%@ bpc (Indexed)"), {bits});
    return lv::formatText(localized("%@ bits per channel"), {bits});
}

std::string LVFileInfo::Values::profileNameString() const {
    return orDefault(profileName);
}

std::string LVFileInfo::Values::orientationString() const {
    static constexpr Named kTable[] = {
        {1, "1 (Normal)"},
        {2, "2 (Normal, Flipped)"},
        {3, "3 (Rotated 180°)"},
        {4, "4 (Rotated 180°, Flipped)"},
        {5, "5 (Rotated 90° CCW, Flipped)"},
        {6, "6 (Rotated 90° CCW)"},
        {7, "7 (Rotated 90° CW, Flipped)"},
        {8, "8 (Rotated 90° CW)"},
    };
    return lookup(kTable, orientation);
}

std::string LVFileInfo::Values::ratingString() const {
    // Only 1 to 5 give stars. An absent rating, 0, or the rejected -1 reads "Not defined", and 3 →
    // "★★★".
    if (!rating || *rating < 1 || *rating > 5) return notDefined();
    std::string stars;
    for (std::int64_t i = 0; i < *rating; ++i) stars += "★";
    return stars;
}

std::string LVFileInfo::Values::keywordsString() const {
    // Absent keywords read "Not defined", but an empty list gives "", which isEmptyRowValue also
    // treats as empty.
    if (!keywords) return notDefined();
    std::string out;
    for (const std::string& k : *keywords) {
        if (!out.empty()) out += ", ";
        out += k;
    }
    return out;
}

std::string LVFileInfo::Values::dateTimeOriginalString() const {
    if (!dateTimeOriginal) return notDefined();
    std::string out = stringFromDate(dateTimeOriginal);
    // The zone the camera stated, beside the time it showed: the date itself is never moved.
    if (captureDateOffset && std::abs(*captureDateOffset) < 24 * 3600)
        out += " (UTC" + lv::zoneOffsetText(static_cast<std::int32_t>(*captureDateOffset)) + ")";
    return out;
}

std::string LVFileInfo::Values::dateTimeDigitizedString() const {
    return dateTimeDigitized ? stringFromDate(dateTimeDigitized) : notDefined();
}

std::string LVFileInfo::Values::digitalZoomRatioString() const {
    // A ratio of zero or below reads "Not defined", and 2 → "2.0".
    if (!digitalZoomRatio || *digitalZoomRatio <= 0) return notDefined();
    return format("%.1f", *digitalZoomRatio);
}

std::string LVFileInfo::Values::exposureString() const {
    std::string time;
    // Uses the "1/…" form, with "Unknown" for t ≤ 0. With an f-number: 0.004 and 2.8 → "1/250 sec
    // at f/2.8". An f-number alone gives "f/2.8", and neither gives "Not defined".
    if (exposureTime) time = ::exposureTime(*exposureTime, "1/%@ sec", unknown());
    if (FNumber) {
        const std::string f = format("f/%.1f", *FNumber);
        return time.empty() ? f : lv::formatText(localized("%@ at %@"), {time, f});
    }
    return time.empty() ? notDefined() : time;
}

std::string LVFileInfo::Values::exposureTimeString() const {
    if (!exposureTime) return notDefined();
    // Same thresholds as exposureString, but with spaced fractions, and "Infinity" for a time of
    // zero or below.
    return ::exposureTime(*exposureTime, "1 / %@ sec", localized("Infinity"));
}

std::string LVFileInfo::Values::focalLengthString() const {
    if (!focalLength) return notDefined();
    // A present but non-positive focal length reads "Unknown" rather than "Not defined".
    if (*focalLength <= 0) return unknown();
    const std::string mm = lv::formatText(localized("%@ mm"), {format("%.1f", *focalLength)});
    // The 35 mm equivalent says what the lens shows; a phone's 6.8 mm means nothing alone.
    if (!focalLength35mm || *focalLength35mm <= 0 ||
        std::fabs(static_cast<double>(*focalLength35mm) - *focalLength) < 0.5)
        return mm;
    return lv::formatText(localized("%@ (35 mm equivalent: %@ mm)"),
                          {mm, std::to_string(*focalLength35mm)});
}

std::string LVFileInfo::Values::exposureBiasString() const {
    if (!exposureBias) return notDefined();
    // %.1f signs only negatives here: 0.3 → "0.3 EV", -0.7 → "-0.7 EV".
    return lv::formatText(localized("%@ EV"), {format("%.1f", *exposureBias)});
}

std::string LVFileInfo::Values::exposureIndexString() const {
    return exposureIndex ? format("%.1f", *exposureIndex) : notDefined();
}

std::string LVFileInfo::Values::ISOSpeedRatingString() const {
    if (!ISOSpeedRating) return notDefined();
    // Fifteen-digit plain text keeps whole ISO values free of decimals: 800 → "ISO 800".
    return lv::formatText(localized("ISO %@"), {plainNumber(*ISOSpeedRating)});
}

std::string LVFileInfo::Values::flashFiredString() const {
    if (!flash) return notDefined();
    // Bit 0 of the flash field: 25 is odd → "Yes", 16 is even → "No".
    return localized(*flash & 1 ? "Yes" : "No");
}

std::string LVFileInfo::Values::flashString() const {
    static constexpr Named kTable[] = {
        {0, "Flash did not fire"},
        {1, "Flash fired"},
        {5, "Strobe return light not detected"},
        {7, "Strobe return light detected"},
        {9, "Flash fired, compulsory flash mode"},
        {13, "Flash fired, compulsory flash mode, return light not detected"},
        {15, "Flash fired, compulsory flash mode, return light detected"},
        {16, "Flash did not fire, compulsory flash mode"},
        {24, "Flash did not fire, auto mode"},
        {25, "Flash fired, auto mode"},
        {29, "Flash fired, auto mode, return light not detected"},
        {31, "Flash fired, auto mode, return light detected"},
        {32, "No flash function"},
        {65, "Flash fired, red-eye reduction mode"},
        {69, "Flash fired, red-eye reduction mode, return light not detected"},
        {71, "Flash fired, red-eye reduction mode, return light detected"},
        {73, "Flash fired, compulsory flash mode, red-eye reduction mode"},
        {77,
         "Flash fired, compulsory flash mode, red-eye reduction mode, return light not "
         "detected"},
        {79, "Flash fired, compulsory flash mode, red-eye reduction mode, return light detected"},
        {89, "Flash fired, auto mode, red-eye reduction mode"},
        {93, "Flash fired, auto mode, return light not detected, red-eye reduction mode"},
        {95, "Flash fired, auto mode, return light detected, red-eye reduction mode"},
    };
    // Only the listed combinations have words. A flash value missing here reads "Unknown", even
    // though flashFiredString still answers from bit 0.
    return lookup(kTable, flash);
}

std::string LVFileInfo::Values::flashReturnString() const {
    static constexpr Named kTable[] = {{0, "No strobe return detection function"},
                                       {2, "Strobe return light not detected"},
                                       {3, "Strobe return light detected"},
                                       {1, "Unknown"}};
    if (!flash) return notDefined();
    // Bits 1–2 of the flash field: 7 → (7>>1)&3 = 3 → "Strobe return light detected".
    return lookup(kTable, (*flash >> 1) & 3);
}

std::string LVFileInfo::Values::flashModeString() const {
    static constexpr Named kTable[] = {{0, "Unknown"},
                                       {1, "Compulsory flash firing"},
                                       {2, "Compulsory flash suppression"},
                                       {3, "Auto mode"}};
    if (!flash) return notDefined();
    // Bits 3–4 of the flash field: 25 → (25>>3)&3 = 3 → "Auto mode", and 16 → 2 → "Compulsory
    // flash suppression".
    return lookup(kTable, (*flash >> 3) & 3);
}

std::string LVFileInfo::Values::flashFunctionString() const {
    if (!flash) return notDefined();
    // Bit 5 (value 32) set means no flash function: 32 → "No flash function", 25 → "Flash function
    // present".
    return localized(*flash & 32 ? "No flash function" : "Flash function present");
}

std::string LVFileInfo::Values::flashRedEyeModeString() const {
    if (!flash) return notDefined();
    // Bit 6 (value 64): 65 → "Red-eye reduction supported".
    return localized(*flash & 64 ? "Red-eye reduction supported"
                                 : "No red-eye reduction mode or unknown");
}

std::string LVFileInfo::Values::exposureModeString() const {
    static constexpr Named kTable[] = {
        {0, "Auto exposure"}, {1, "Manual exposure"}, {2, "Auto bracket"}};
    return lookup(kTable, exposureMode);
}

std::string LVFileInfo::Values::exposureProgramString() const {
    // An EXIF code always wins. The maker note's words are used only when the code is absent. Code
    // 0 has its own entry, whose text matches an absent field.
    if (!exposureProgram && makerExposureProgram) return *makerExposureProgram;
    static constexpr Named kTable[] = {
        {0, "Not defined"},       {1, "Manual"},           {2, "Normal program"},
        {3, "Aperture priority"}, {4, "Shutter priority"}, {5, "Creative program"},
        {6, "Action program"},    {7, "Portrait mode"},    {8, "Landscape mode"},
    };
    return lookup(kTable, exposureProgram);
}

std::string LVFileInfo::Values::meteringModeString() const {
    // Same precedence as the exposure program: the maker's words are used only without an EXIF
    // code. A code that is not listed, such as 0, reads "Unknown".
    if (!meteringMode && makerMeteringMode) return *makerMeteringMode;
    static constexpr Named kTable[] = {
        {1, "Average"}, {2, "CenterWeightedAverage"},
        {3, "Spot"},    {4, "MultiSpot"},
        {5, "Pattern"}, {6, "Partial"},
        {255, "Other"},
    };
    return lookup(kTable, meteringMode);
}

std::string LVFileInfo::Values::whiteBalanceString() const {
    // A maker's words say more than EXIF's auto / manual ("Daylight", "Cloudy").
    if (makerWhiteBalance) return *makerWhiteBalance;
    static constexpr Named kTable[] = {{0, "Auto"}, {1, "Manual"}};
    // The EXIF code is reached only when the maker note gave no words.
    return lookup(kTable, whiteBalance);
}

std::string LVFileInfo::Values::lightSourceString() const {
    static constexpr Named kTable[] = {
        {1, "Daylight"},
        {2, "Flourescent"},
        {3, "Tungsten (incandescent light)"},
        {4, "Flash"},
        {9, "Fine weather"},
        {10, "Cloudy weather"},
        {11, "Shade"},
        {12, "Daylight fluorescent (D 5700 – 7100K)"},
        {13, "Day white fluorescent (N 4600 – 5400K)"},
        {14, "Cool white fluorescent (W 3900 – 4500K)"},
        {15, "White fluorescent (WW 3200 – 3700K)"},
        {17, "Standard Light A"},
        {18, "Standard Light B"},
        {19, "Standard Light C"},
        {20, "D55"},
        {21, "D65"},
        {22, "D75"},
        {23, "D50"},
        {24, "ISO studio tungsten"},
        {255, "Other"},
    };
    // Codes missing from the table, such as 0, read "Unknown".
    return lookup(kTable, lightSource);
}

std::string LVFileInfo::Values::sensingMethodString() const {
    static constexpr Named kTable[] = {
        {1, "Not defined"},
        {2, "One-chip color area sensor"},
        {3, "Two-chip color area sensor"},
        {4, "Three-chip color area sensor"},
        {5, "Color sequential area sensor"},
        {7, "Trilinear sensor"},
        {8, "Color sequential linear sensor"},
    };
    // Code 1's text matches the absent case, so isEmptyRowValue treats that row as empty too.
    return lookup(kTable, sensingMethod);
}

std::string LVFileInfo::Values::sceneCaptureTypeString() const {
    static constexpr Named kTable[] = {
        {0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night scene"}};
    return lookup(kTable, sceneCaptureType);
}

std::string LVFileInfo::Values::cameraMakerString() const {
    // Free-text fields show verbatim, or "Not defined" when absent. A present empty string stays
    // "", which isEmptyRowValue also counts as empty.
    return orDefault(cameraMaker);
}
std::string LVFileInfo::Values::cameraModelString() const {
    return orDefault(cameraModel);
}
std::string LVFileInfo::Values::cameraLensModelString() const {
    return orDefault(cameraLensModel);
}
std::string LVFileInfo::Values::cameraFirmwareString() const {
    return orDefault(cameraFirmware);
}
std::string LVFileInfo::Values::editingSoftwareString() const {
    return orDefault(editingSoftware);
}
std::string LVFileInfo::Values::copyrightString() const {
    return orDefault(copyright);
}
std::string LVFileInfo::Values::ownerString() const {
    return orDefault(owner);
}

std::string LVFileInfo::Values::GPSAltitudeString() const {
    // Needs both the altitude and its reference, unlike readablePropertyValue, which defaults the
    // reference to 0. Any nonzero reference reads below sea level.
    if (!GPSAltitude || !GPSAltitudeRef) return notDefined();
    return lv::formatText(
        localized(*GPSAltitudeRef != 0 ? "%@ m below sea level" : "%@ m above sea level"),
        {format("%.2f", *GPSAltitude)});
}

std::string LVFileInfo::Values::GPSLatitudeString() const {
    // Latitude and longitude share degrees(); the reference letter is appended as stored.
    return degrees(GPSLatitude, GPSLatitudeRef);
}

std::string LVFileInfo::Values::GPSLongitudeString() const {
    return degrees(GPSLongitude, GPSLongitudeRef);
}

std::string LVFileInfo::Values::GPSMapString() const {
    // The link needs all four fields, because the references decide the signs.
    if (!GPSLatitude || !GPSLongitude || !GPSLatitudeRef || !GPSLongitudeRef) return notDefined();
    // Only "S" and "W" negate; any other reference text counts as north or east. 48.75 "N" with
    // 2.5 "W" gives lat 48.75, lon -2.5.
    const double lat = *GPSLatitude * (*GPSLatitudeRef == "S" ? -1 : 1);
    const double lon = *GPSLongitude * (*GPSLongitudeRef == "W" ? -1 : 1);
    // A signed position outside ±90 latitude or ±180 longitude reads "Unknown" instead of
    // producing a link.
    if (std::fabs(lat) > 90 || std::fabs(lon) > 180) return unknown();
    // Six decimals are about 10 cm; zoom 16 shows the streets around.
    return format("https://www.openstreetmap.org/?mlat=%.6f&mlon=%.6f#map=16/%.6f/%.6f", lat, lon,
                  lat, lon);
}

bool LVFileInfo::isEmptyRowValue(const std::string& text) {
    // Compares against the cached localised "Not defined", so it matches the rows built in the
    // same process.
    return text.empty() || text == notDefined();
}

LVInfoRows LVFileInfo::Values::properties() const {
    using Row = std::string (Values::*)() const;
    // The order of kRows is the order of the panel's rows. Labels stay untranslated here and are
    // localised as each row is added.
    static constexpr std::pair<const char*, Row> kRows[] = {
        {"Image size", &Values::imageSizeString},
        {"Image DPI", &Values::imageDPIString},
        {"Color model", &Values::colorModelString},
        {"Color space", &Values::colorSpaceString},
        {"Depth", &Values::depthString},
        {"Profile name", &Values::profileNameString},
        {"Orientation", &Values::orientationString},
        {"Rating", &Values::ratingString},
        {"Keywords", &Values::keywordsString},
        {"Date time original", &Values::dateTimeOriginalString},
        {"Date time digitized", &Values::dateTimeDigitizedString},
        {"Digital zoom ratio", &Values::digitalZoomRatioString},
        {"Exposure", &Values::exposureString},
        {"Focal length", &Values::focalLengthString},
        {"Exposure bias", &Values::exposureBiasString},
        {"ISO speed rating", &Values::ISOSpeedRatingString},
        {"Flash fired", &Values::flashFiredString},
        {"Exposure mode", &Values::exposureModeString},
        {"Exposure program", &Values::exposureProgramString},
        {"Metering mode", &Values::meteringModeString},
        {"White balance", &Values::whiteBalanceString},
        {"Light source", &Values::lightSourceString},
        {"Sensing method", &Values::sensingMethodString},
        {"Scene capture type", &Values::sceneCaptureTypeString},
        {"Camera maker", &Values::cameraMakerString},
        {"Camera model", &Values::cameraModelString},
        {"Camera lens model", &Values::cameraLensModelString},
        {"Camera firmware", &Values::cameraFirmwareString},
        {"Editing software", &Values::editingSoftwareString},
        {"Copyright", &Values::copyrightString},
        {"Owner", &Values::ownerString},
        {"GPS Altitude", &Values::GPSAltitudeString},
        {"GPS Latitude", &Values::GPSLatitudeString},
        {"GPS Longitude", &Values::GPSLongitudeString},
        {"Map", &Values::GPSMapString},
    };
    LVInfoRows rows(std::size(kRows));
    // Each row calls its display member through the member pointer. addObject takes the value
    // first and the localised label second.
    for (const auto& [label, string] : kRows) rows.addObject((this->*string)(), localized(label));
    return rows;
}
