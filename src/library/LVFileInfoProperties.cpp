// LVFileInfo::readablePropertyValue: an entry of an image properties dictionary as people read it
// (`lumivorant info`), through the panel's own display strings where a field has one.
#include <cmath>
#include <cstdio>

#include "library/LVFileInfo.hpp"
#include "platform/imageio/MetadataText.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/Localization.hpp"

namespace prop = lvp::prop;

namespace {

using Values = LVFileInfo::Values;

// Formats through snprintf into a 160-byte stack buffer. Output that is longer is cut at 159
// characters, because snprintf always ends the text inside sizeof buf.
template <class... Args>
std::string format(const char* pattern, Args... args) {
    char buf[160];
    std::snprintf(buf, sizeof buf, pattern, args...);
    return buf;
}

// 800 → "800", 0.5 → "0.5", 6.765 → "6.765".
std::string number(double v) {
    // %.10g keeps up to ten significant digits and drops trailing zeros, so whole numbers print
    // without a decimal point.
    return format("%.10g", v);
}

// Accepts only numeric values that convert to a finite double. NaN or infinity gives nullopt, so
// none of the formatters below receives them.
std::optional<double> real(const lvp::Value* v) {
    if (!v || !v->isNumber()) return std::nullopt;
    const double d = *v->toReal();
    return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

// Only values the Value type reports as integers; anything else gives nullopt.
std::optional<std::int64_t> integer(const lvp::Value* v) {
    return v && v->isInteger() ? v->toInteger() : std::nullopt;
}

// Copies the string out of the value; a non-string value gives nullopt.
std::optional<std::string> text(const lvp::Value* v) {
    return v && v->string() ? std::optional(*v->string()) : std::nullopt;
}

// Seconds as photographers write them: "1/250 s", "1/3 s", "0.8 s", "2 s", "30 s".
std::string seconds(double t) {
    // A zero or negative time skips the reciprocal branch, which would divide by zero or build a
    // negative fraction. It prints as a plain number, e.g. "0 s".
    if (t <= 0) return number(t) + " s";
    if (t < 1) {
        // Rounds the reciprocal and keeps the fraction form only when 1/n lies within 3% of t. For
        // 0.004, n is 250 → "1/250 s". For 0.3, n is 3, and 1/3 is 11% off, so it falls through.
        const double n = std::round(1 / t);
        if (std::fabs(1 / n - t) <= 0.03 * t) return format("1/%.0f s", n);
        // Two significant digits for sub-second times that are no clean fraction: 0.3 → "0.3 s",
        // 0.8 → "0.8 s", 0.45 → "0.45 s".
        return format("%.2g s", t);
    }
    // From one second up, three significant digits: 2 → "2 s", 30 → "30 s", 1.25 → "1.25 s".
    return format("%.3g s", t);
}

// "f/4", "f/4.5", "f/1.8" (one decimal, none when it is 0).
std::string aperture(double f) {
    // Rounds to one decimal before %g, which drops a trailing .0: 4.0 → "f/4", 4.49 → "f/4.5".
    return format("f/%g", std::round(f * 10) / 10);
}

// A field with one of the panel's display strings: the string of a Values holding just it.
template <class Member, class T>
std::string through(Member member, std::string (Values::*string)() const, T value) {
    // Starts from an otherwise empty Values so the display string sees only this field. Fields the
    // string also consults, such as the maker-note words, stay absent, and the EXIF table is used.
    Values v;
    v.*member = value;
    return (v.*string)();
}

// Strings are taken verbatim, finite numbers go through number(), and anything else uses
// describe(). The separator goes only between items, and an empty array gives "".
std::string listText(const lvp::Array& a, const char* separator) {
    std::string out;
    for (const lvp::Value& item : a) {
        std::string part;
        if (const std::string* s = item.string())
            part = *s;
        else if (auto d = real(&item))
            part = number(*d);
        else
            part = item.describe();
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// "24-70 mm f/4", "50 mm f/1.8", "24-105 mm f/3.5-5.6" from min/max focal length and aperture.
std::optional<std::string> lensSpecification(const lvp::Array& a) {
    // Needs exactly four finite numbers in the order min focal, max focal, min aperture, max
    // aperture. Anything else gives nullopt, so the caller falls back to generic text.
    if (a.size() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const auto d = real(&a[i]);
        if (!d) return std::nullopt;
        v[i] = *d;
    }
    // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "text" + std::string.
    std::string out = number(v[0]);
    // A range shows only when the max differs from the min and is positive: {24,70,4,4} → "24-70
    // mm f/4", {50,50,1.8,1.8} → "50 mm f/1.8".
    if (v[1] != v[0] && v[1] > 0) out.append("-").append(number(v[1]));
    out += " mm";
    // A zero or negative min aperture leaves the aperture out entirely, e.g. "24-70 mm".
    if (v[2] > 0) {
        out.append(" ").append(aperture(v[2]));
        // The second aperture appears only when it differs after rounding to one decimal, and
        // without its own "f/": {24,105,3.5,5.6} → "24-105 mm f/3.5-5.6".
        if (v[3] > 0 && std::round(v[3] * 10) != std::round(v[2] * 10))
            out.append("-").append(format("%g", std::round(v[3] * 10) / 10));
    }
    return out;
}

// The words for coded EXIF fields, through the panel's tables; nullopt for other entries.
std::optional<std::string> codedField(std::string_view entry, std::int64_t n) {
    namespace e = prop::exif;
    // Each coded entry goes through the matching Values display string, so this text and the panel
    // use the same words.
    if (entry == e::kFlash) return through(&Values::flash, &Values::flashString, n);
    if (entry == e::kMeteringMode)
        return through(&Values::meteringMode, &Values::meteringModeString, n);
    if (entry == e::kExposureProgram)
        return through(&Values::exposureProgram, &Values::exposureProgramString, n);
    if (entry == e::kExposureMode)
        return through(&Values::exposureMode, &Values::exposureModeString, n);
    if (entry == e::kWhiteBalance)
        return through(&Values::whiteBalance, &Values::whiteBalanceString, n);
    if (entry == e::kLightSource)
        return through(&Values::lightSource, &Values::lightSourceString, n);
    if (entry == e::kSensingMethod)
        return through(&Values::sensingMethod, &Values::sensingMethodString, n);
    if (entry == e::kSceneCaptureType)
        return through(&Values::sceneCaptureType, &Values::sceneCaptureTypeString, n);
    if (entry == e::kColorSpace) return through(&Values::colorSpace, &Values::colorSpaceString, n);
    // Any other entry gives nullopt, and the caller tries the generic interpretation.
    return std::nullopt;
}

std::optional<std::string> exifValue(std::string_view entry, const lvp::Value& value,
                                     const lvp::Dictionary& siblings) {
    namespace e = prop::exif;
    // Parsed once. Every numeric rule below needs it, so a non-numeric value for these entries
    // falls through to the later fallbacks.
    const auto r = real(&value);
    if (entry == e::kExposureTime && r) return seconds(*r);
    // ShutterSpeedValue is an APEX value, where time = 2^-v. A v of 8 gives 1/256 → "1/256 s".
    if (entry == e::kShutterSpeedValue && r) return seconds(std::exp2(-*r));
    if (entry == e::kFNumber && r) return aperture(*r);
    // ApertureValue is APEX too: f = 2^(v/2), so v = 5 gives 5.66 → "f/5.7". Values of 64 and
    // above are not converted here.
    if ((entry == e::kApertureValue || entry == e::kMaxApertureValue) && r && *r < 64)
        return aperture(std::exp2(*r / 2));
    // Takes the 35 mm equivalent from the same EXIF sub-dictionary, so this line matches the
    // panel's focal-length row.
    if (entry == e::kFocalLength && r) {
        Values v;
        v.focalLength = *r;
        v.focalLength35mm = integer(siblings.find(e::kFocalLenIn35mmFilm));
        return v.focalLengthString();
    }
    if (entry == e::kFocalLenIn35mmFilm && r) return number(*r) + " mm";
    // Biases under 0.05 EV read "0 EV" rather than a signed zero. Others keep one decimal and an
    // explicit sign: -0.667 → "-0.7 EV", 0.3 → "+0.3 EV".
    if (entry == e::kExposureBiasValue && r)
        return std::fabs(*r) < 0.05 ? std::string("0 EV") : format("%+.1f EV", *r);
    if (entry == e::kSubjectDistance && r) return number(*r) + " m";
    // ISO arrives as an array, and its items are joined with ", ".
    if (entry == e::kISOSpeedRatings && value.array()) return listText(*value.array(), ", ");
    if (const auto n = integer(&value)) {
        // A code the table lacks comes back as the localised "Unknown". That answer is discarded
        // so the caller can try the generic interpreter instead.
        if (auto words = codedField(entry, *n); words && *words != lv::localized("Unknown"))
            return words;
    }
    return std::nullopt;
}

std::optional<std::string> gpsValue(std::string_view entry, const lvp::Value& value,
                                    const lvp::Dictionary& siblings) {
    namespace g = prop::gps;
    // Holds only the GPS field and its reference, read from the sibling dictionary, so the panel's
    // formatters produce the text.
    Values v;
    if (entry == g::kLatitude) {
        v.GPSLatitude = real(&value);
        v.GPSLatitudeRef = text(siblings.find(g::kLatitudeRef));
        // Without a reference the coordinate is not formatted here, and it falls back to the plain
        // number.
        if (v.GPSLatitudeRef) return v.GPSLatitudeString();
    } else if (entry == g::kLongitude) {
        v.GPSLongitude = real(&value);
        v.GPSLongitudeRef = text(siblings.find(g::kLongitudeRef));
        if (v.GPSLongitudeRef) return v.GPSLongitudeString();
    } else if (entry == g::kAltitude) {
        v.GPSAltitude = real(&value);
        // A missing altitude reference counts as 0 (above sea level), so an altitude alone still
        // reads e.g. "12.00 m above sea level".
        v.GPSAltitudeRef = integer(siblings.find(g::kAltitudeRef)).value_or(0);
        if (v.GPSAltitude) return v.GPSAltitudeString();
    }
    return std::nullopt;
}

}  // namespace

// Dispatches on the dictionary name to the specific formatters. Anything they decline goes to the
// generic interpreter for integer entries of named dictionaries, and then to plain text by value
// type.
std::string LVFileInfo::readablePropertyValue(std::string_view dictionary, std::string_view entry,
                                              const lvp::Value& value,
                                              const lvp::Dictionary& siblings) {
    std::optional<std::string> out;
    if (dictionary == prop::kExifDictionary) {
        out = exifValue(entry, value, siblings);
    } else if (dictionary == prop::kGPSDictionary) {
        out = gpsValue(entry, value, siblings);
    } else if (dictionary == prop::kExifAuxDictionary && entry == prop::exifAux::kLensInfo &&
               value.array()) {
        out = lensSpecification(*value.array());
    } else if (dictionary.empty() || dictionary == prop::kTIFFDictionary) {
        if (entry == prop::kOrientation)
            if (const auto n = integer(&value))
                out = through(&Values::orientation, &Values::orientationString, *n);
    }
    // Only integer values inside a named dictionary reach the generic interpreter; top-level
    // entries never do.
    if (!out && value.isInteger() && !dictionary.empty())
        out = lvp::interpretedMetadataValue(dictionary, entry, value);
    if (out) return *out;
    // Type-based fallback: strings verbatim, reals through number(), booleans as the localised
    // "Yes" or "No".
    switch (value.type()) {
        case lvp::Value::Type::String:
            return *value.string();
        case lvp::Value::Type::Real:
            return number(*value.toReal());
        case lvp::Value::Type::Bool:
            return lv::localized(*value.boolValue() ? "Yes" : "No");
        case lvp::Value::Type::Array: {
            const lvp::Array& a = *value.array();
            // Lists that start with a string are comma-separated, and other lists are
            // space-separated: [2, 3, 0, 0] → "2 3 0 0". An empty list gives "".
            const bool texts = !a.empty() && a.front().string();
            return listText(a, texts ? ", " : " ");
        }
        default:
            return value.describe();
    }
}
