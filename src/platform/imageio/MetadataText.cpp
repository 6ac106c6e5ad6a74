// exiv2's interpreted texts of coded values, and XMP packets as lists of properties.
#include "platform/imageio/MetadataText.hpp"

#include <exiv2/exiv2.hpp>

#include "platform/imageio/MetadataMapping.hpp"
#include "platform/imageio/MetadataReader.hpp"
#include "platform/imageio/MetadataXmp.hpp"

namespace lvp {

std::optional<std::string> interpretedMetadataValue(std::string_view dictionary,
                                                    std::string_view entry, const Value& value) {
    const std::optional<std::int64_t> n = value.isInteger() ? value.toInteger() : std::nullopt;
    if (!n || *n < 0 || *n > 0xFFFFFFFF) return std::nullopt;
    imageio::initializeExiv2();
    for (const metadata::MappingEntry& row : metadata::metadataMapping()) {
        if (row.dictionary != dictionary || row.entry != entry ||
            row.kind != metadata::ValueKind::Integer || !row.exiv2Key.starts_with("Exif."))
            continue;
        try {
            const Exiv2::ExifKey key{std::string(row.exiv2Key)};
            Exiv2::Value::AutoPtr v = Exiv2::Value::create(key.defaultTypeId());
            if (v->read(std::to_string(*n)) != 0) return std::nullopt;
            const Exiv2::Exifdatum datum(key, v.get());
            std::string text = datum.print();
            // A number back (or "(7)") means exiv2 has no word for it.
            if (text.empty() || text == std::to_string(*n) || text.front() == '(')
                return std::nullopt;
            return text;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> xmpPropertyTexts(std::string_view packet) {
    std::vector<std::pair<std::string, std::string>> out;
    if (packet.empty()) return out;
    imageio::initializeExiv2();
    try {
        Exiv2::XmpData xmp;
        if (!imageio::decodeXmpPacket(packet, xmp)) return out;
        for (const Exiv2::Xmpdatum& d : xmp) {
            // "Xmp.dc.title" → "dc:title"; struct paths keep their own prefixes.
            const std::string key = d.key();
            const std::string prefix = d.groupName();
            std::string name = prefix + ":" + key.substr(5 + prefix.size());
            std::string text;
            if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&d.value())) {
                auto it = alt->value_.find("x-default");
                if (it == alt->value_.end()) it = alt->value_.begin();
                if (it != alt->value_.end()) text = it->second;
            } else if (dynamic_cast<const Exiv2::XmpArrayValue*>(&d.value())) {
                // Only arrays have items: a simple text's count() is its length in bytes, so
                // asking every text for its items printed "Red" as "Red, Red, Red".
                for (long i = 0; i < d.value().count(); ++i) {
                    if (i) text += ", ";
                    text += d.value().toString(i);
                }
            } else {
                text = d.value().toString();
            }
            // Struct and array containers carry no text of their own: their fields follow.
            if (text.empty() && (d.typeId() == Exiv2::xmpText) &&
                dynamic_cast<const Exiv2::XmpTextValue&>(d.value()).xmpStruct() !=
                    Exiv2::XmpValue::xsNone)
                continue;
            out.emplace_back(std::move(name), imageio::metadataTextAsUtf8(text));
        }
    } catch (const std::exception&) {
        out.clear();
    }
    return out;
}

}  // namespace lvp
