// The shared reading of a photo's capture date.
#include "util/CaptureDate.hpp"

#include <string>
#include <string_view>

#include "platform/imageio/PropertyKeys.hpp"
#include "util/Dates.hpp"

namespace lv {

namespace {

namespace prop = lvp::prop;

const std::string* text(const lvp::Dictionary& properties, std::string_view dictionary,
                        std::string_view key) {
    const lvp::Value* sub = properties.find(dictionary);
    const lvp::Dictionary* d = sub ? sub->dictionary() : nullptr;
    const lvp::Value* v = d ? d->find(key) : nullptr;
    return v ? v->string() : nullptr;
}

std::optional<lvp::Date> exifDate(const std::string* text) {
    return text ? dateFromExifString(*text) : std::nullopt;
}

std::optional<lvp::Date> isoDate(const std::string* text) {
    return text ? dateFromIsoText(*text) : std::nullopt;
}

}  // namespace

std::optional<lvp::Date> captureDate(const lvp::Dictionary& p) {
    if (auto date = exifDate(text(p, prop::kExifDictionary, prop::exif::kDateTimeOriginal)))
        return date;
    if (auto date = isoDate(text(p, prop::kXMPDictionary, prop::xmp::kDateCreated))) return date;
    if (const std::string* day = text(p, prop::kIPTCDictionary, prop::iptc::kDateCreated)) {
        // A time that does not read leaves the day.
        if (const std::string* time = text(p, prop::kIPTCDictionary, prop::iptc::kTimeCreated))
            if (auto date = dateFromIsoText(*day + "T" + *time)) return date;
        if (auto date = dateFromIsoText(*day)) return date;
    }
    if (auto date = isoDate(text(p, prop::kXMPDictionary, prop::xmp::kCreateDate))) return date;
    if (auto date = exifDate(text(p, prop::kExifDictionary, prop::exif::kDateTimeDigitized)))
        return date;
    return exifDate(text(p, prop::kTIFFDictionary, prop::tiff::kDateTime));
}

}  // namespace lv
