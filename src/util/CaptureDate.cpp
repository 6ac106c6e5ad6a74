// The shared reading of a photo's capture date, and the rule for photos without one.
#include "util/CaptureDate.hpp"

#include <string>
#include <string_view>

#include "platform/imageio/PropertyKeys.hpp"

namespace lv {

namespace {

namespace prop = lvp::prop;

// Two-level lookup: the named sub-dictionary, then the key inside it. Null when either level is
// missing, the first is not a dictionary, or the value is not a string.
const std::string* text(const lvp::Dictionary& properties, std::string_view dictionary,
                        std::string_view key) {
    const lvp::Value* sub = properties.find(dictionary);
    const lvp::Dictionary* d = sub ? sub->dictionary() : nullptr;
    const lvp::Value* v = d ? d->find(key) : nullptr;
    return v ? v->string() : nullptr;
}

// An EXIF date with the offset its OffsetTime… tag gives.
std::optional<WrittenDate> exifDate(const lvp::Dictionary& p, std::string_view dictionary,
                                    std::string_view key, std::string_view offsetKey) {
    const std::string* date = text(p, dictionary, key);
    const std::optional<lvp::Date> read = date ? dateFromExifString(*date) : std::nullopt;
    if (!read) return std::nullopt;
    // The offset is always looked up in the EXIF dictionary, even for the TIFF date; an offset
    // that does not read leaves the zone empty but keeps the date.
    const std::string* offset = text(p, prop::kExifDictionary, offsetKey);
    return WrittenDate{*read, offset ? zoneOffsetFromText(*offset) : std::nullopt};
}

std::optional<WrittenDate> isoDate(const std::string* text) {
    return text ? writtenDateFromIsoText(*text) : std::nullopt;
}

}  // namespace

// Sources are tried in a fixed order and the first that reads wins: EXIF original date, XMP
// DateCreated, IPTC day with time, IPTC day alone, XMP CreateDate, EXIF digitised date, TIFF
// DateTime.
std::optional<WrittenDate> writtenCaptureDate(const lvp::Dictionary& p) {
    if (auto date = exifDate(p, prop::kExifDictionary, prop::exif::kDateTimeOriginal,
                             prop::exif::kOffsetTimeOriginal))
        return date;
    if (auto date = isoDate(text(p, prop::kXMPDictionary, prop::xmp::kDateCreated))) return date;
    if (const std::string* day = text(p, prop::kIPTCDictionary, prop::iptc::kDateCreated)) {
        // A time that does not read leaves the day.
        if (const std::string* time = text(p, prop::kIPTCDictionary, prop::iptc::kTimeCreated))
            if (auto date = writtenDateFromIsoText(*day + "T" + *time)) return date;
        if (auto date = writtenDateFromIsoText(*day)) return date;
    }
    if (auto date = isoDate(text(p, prop::kXMPDictionary, prop::xmp::kCreateDate))) return date;
    if (auto date = exifDate(p, prop::kExifDictionary, prop::exif::kDateTimeDigitized,
                             prop::exif::kOffsetTimeDigitized))
        return date;
    return exifDate(p, prop::kTIFFDictionary, prop::tiff::kDateTime, prop::exif::kOffsetTime);
}

std::optional<lvp::Date> captureDate(const lvp::Dictionary& properties) {
    // The zone offset is dropped; only the date is returned.
    if (auto written = writtenCaptureDate(properties)) return written->date;
    return std::nullopt;
}

std::optional<PhotoDate> photoDate(const std::optional<lvp::Date>& capture,
                                   const std::optional<lvp::Date>& fileCreated,
                                   const std::optional<lvp::Date>& fileModified) {
    // Capture date beats file creation, which beats modification; the source records which was
    // used, and none of the three gives nullopt.
    if (capture) return PhotoDate{*capture, PhotoDateSource::Capture};
    if (fileCreated) return PhotoDate{*fileCreated, PhotoDateSource::FileCreation};
    if (fileModified) return PhotoDate{*fileModified, PhotoDateSource::FileModification};
    return std::nullopt;
}

}  // namespace lv
