// EXIF, IPTC and XMP written from a properties dictionary through exiv2, by the shared mapping
// table.
#include "platform/imageio/MetadataWriter.hpp"

#include <exiv2/exiv2.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/graphics/Orientation.hpp"
#include "platform/imageio/ImageEncoder.hpp"
#include "platform/imageio/MetadataIptc.hpp"
#include "platform/imageio/MetadataMapping.hpp"
#include "platform/imageio/MetadataReader.hpp"
#include "platform/imageio/MetadataXmp.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp::imageio {

namespace {

using metadata::MappingEntry;
using metadata::ValueKind;

// Stated by the writer itself: they describe the new pixels or come from the options.
constexpr std::string_view kOwnKeys[] = {
    "Exif.Image.Orientation",    "Exif.Image.XResolution",     "Exif.Image.YResolution",
    "Exif.Image.ResolutionUnit", "Exif.Image.WhitePoint",      "Exif.Image.PrimaryChromaticities",
    "Exif.Photo.ColorSpace",     "Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension",
};

bool isOwnKey(std::string_view key) {
    return std::find(std::begin(kOwnKeys), std::end(kOwnKeys), key) != std::end(kOwnKeys);
}

bool isWritable(const MappingEntry& row) {
    return (row.use & metadata::kWrite) && !isOwnKey(row.exiv2Key);
}

enum class Family { Exif, Iptc, Xmp, Other };

Family familyOf(std::string_view key) {
    // Maker-note look-ups ("Maker.ISOSpeed") find their tags in the EXIF maker note.
    if (key.starts_with("Exif.") || key.starts_with("Maker.")) return Family::Exif;
    if (key.starts_with("Iptc.")) return Family::Iptc;
    if (key.starts_with("Xmp.")) return Family::Xmp;
    return Family::Other;
}

bool carries(unsigned blocks, Family f) {
    return (f == Family::Exif && (blocks & kExif)) || (f == Family::Iptc && (blocks & kIptc)) ||
           (f == Family::Xmp && (blocks & kXmp));
}

const Value* entryOf(const Dictionary& props, const MappingEntry& row) {
    return findEntry(props, row.dictionary, row.entry);
}

// The best fraction for v with a denominator up to maxDen (continued fractions): 0.004 → 1/250.
std::pair<std::int64_t, std::int64_t> rational(double v, std::int64_t maxNum, std::int64_t maxDen) {
    if (!std::isfinite(v)) return {0, 1};
    const bool negative = v < 0;
    double x = std::fabs(v);
    if (x > static_cast<double>(maxNum)) return {negative ? -maxNum : maxNum, 1};
    std::int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    double f = x;
    for (int i = 0; i < 40; ++i) {
        const double a = std::floor(f);
        if (a > static_cast<double>(maxNum)) break;
        const auto ai = static_cast<std::int64_t>(a);
        const std::int64_t h2 = ai * h1 + h0, k2 = ai * k1 + k0;
        if (k2 > maxDen || h2 > maxNum) break;
        h0 = h1, h1 = h2, k0 = k1, k1 = k2;
        if (std::fabs(static_cast<double>(h1) / static_cast<double>(k1) - x) <
            1e-12 * std::max(1.0, x))
            break;
        const double frac = f - a;
        if (frac < 1e-15) break;
        f = 1.0 / frac;
    }
    if (k1 == 0) return {0, 1};
    return {negative ? -h1 : h1, k1};
}

std::string rationalText(double v, bool isSigned) {
    const std::int64_t limit = isSigned ? 0x7FFFFFFF : 0xFFFFFFFF;
    auto [n, d] = rational(isSigned ? v : std::fabs(v), limit, limit);
    return std::to_string(n) + "/" + std::to_string(d);
}

std::vector<const Value*> itemsOf(const Value& v) {
    std::vector<const Value*> out;
    if (const Array* a = v.array())
        for (const Value& item : *a) out.push_back(&item);
    else
        out.push_back(&v);
    return out;
}

std::optional<std::string> plainText(const Value& v) {
    if (const std::string* s = v.string()) return *s;
    if (v.isInteger()) return std::to_string(*v.toInteger());
    if (v.isReal()) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.10g", *v.toReal());
        return std::string(buf);
    }
    return std::nullopt;
}

std::optional<double> number(const Value& v) {
    if (auto r = v.toReal()) return r;
    if (const std::string* s = v.string()) {
        char* end = nullptr;
        const double d = std::strtod(s->c_str(), &end);
        if (end != s->c_str()) return d;
    }
    return std::nullopt;
}

bool isRationalType(Exiv2::TypeId t) {
    return t == Exiv2::unsignedRational || t == Exiv2::signedRational;
}

// One number in the text form exiv2 reads for `type`.
std::optional<std::string> numberText(const Value& v, Exiv2::TypeId type) {
    auto n = number(v);
    if (!n) return std::nullopt;
    if (isRationalType(type)) return rationalText(*n, type == Exiv2::signedRational);
    if (type == Exiv2::tiffFloat || type == Exiv2::tiffDouble) return plainText(Value(*n));
    return std::to_string(std::llround(*n));
}

// "0232" for (2, 3, 2); "0100" for (1, 0).
std::optional<std::string> versionDigits(const Value& v) {
    if (const std::string* s = v.string()) return s->size() == 4 ? std::optional(*s) : std::nullopt;
    const Array* a = v.array();
    if (!a || a->empty()) return std::nullopt;
    std::string digits;
    char first[8];
    std::snprintf(first, sizeof first, "%02lld",
                  static_cast<long long>((*a)[0].integerOr(0) % 100));
    digits = first;
    for (std::size_t i = 1; i < a->size() && digits.size() < 4; ++i)
        digits += static_cast<char>('0' + (*a)[i].integerOr(0) % 10);
    while (digits.size() < 4) digits += '0';
    return digits;
}

// The EXIF value text for a dictionary value; nullopt skips the entry.
std::optional<std::string> exifText(const Value& v, ValueKind kind, Exiv2::TypeId type) {
    switch (kind) {
        case ValueKind::String:
            if (type == Exiv2::asciiString || type == Exiv2::undefined) return plainText(v);
            return numberText(v, type);
        case ValueKind::Integer:
        case ValueKind::Real:
            return numberText(v, type);
        case ValueKind::IntegerArray:
        case ValueKind::RealArray: {
            std::string out;
            for (const Value* item : itemsOf(v)) {
                auto t = numberText(*item, type);
                if (!t) return std::nullopt;
                if (!out.empty()) out += ' ';
                out += *t;
            }
            return out.empty() ? std::nullopt : std::optional(out);
        }
        case ValueKind::GpsCoordinate: {
            auto d = number(v);
            if (!d) return std::nullopt;
            const double deg = std::fabs(*d);
            const double whole = std::floor(deg);
            const double minutes = std::floor((deg - whole) * 60.0);
            double seconds = ((deg - whole) * 60.0 - minutes) * 60.0;
            seconds = std::max(0.0, seconds);
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.0f/1 %.0f/1 %lld/10000", whole, minutes,
                          static_cast<long long>(std::llround(seconds * 10000.0)));
            return std::string(buf);
        }
        case ValueKind::GpsTime: {
            const std::string* s = v.string();
            int hh = 0, mm = 0;
            double ss = 0;
            if (!s || std::sscanf(s->c_str(), "%d:%d:%lf", &hh, &mm, &ss) != 3) return std::nullopt;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%d/1 %d/1 %lld/100", hh, mm,
                          static_cast<long long>(std::llround(ss * 100.0)));
            return std::string(buf);
        }
        case ValueKind::Comment: {
            auto t = plainText(v);
            if (!t) return std::nullopt;
            const bool ascii = std::all_of(
                t->begin(), t->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            return (ascii ? "charset=Ascii " : "charset=Unicode ") + *t;
        }
        case ValueKind::Version: {
            auto digits = versionDigits(v);
            if (!digits) return std::nullopt;
            std::string out;
            for (char c : *digits) {
                if (!out.empty()) out += ' ';
                out += std::to_string(static_cast<int>(static_cast<unsigned char>(c)));
            }
            return out;
        }
        default:
            return plainText(v);
    }
}

// False when exiv2 cannot read `text` as a value of the tag's type (the tag is left as it was).
bool setExif(Exiv2::ExifData& exif, const std::string& key, const std::string& text) {
    Exiv2::ExifKey k(key);
    Exiv2::Value::AutoPtr value = Exiv2::Value::create(k.defaultTypeId());
    if (value->read(text) != 0) return false;
    auto it = exif.findKey(k);
    if (it != exif.end()) exif.erase(it);
    exif.add(k, value.get());
    return true;
}

// The row writers return false when the value cannot become the row's tag (wrong kind of value,
// text the tag's type cannot hold); the file then keeps what it had under that tag.
bool writeExifRow(Exiv2::ExifData& exif, const MappingEntry& row, const Value& v) {
    Exiv2::ExifKey key{std::string(row.exiv2Key)};
    const auto text = exifText(v, row.kind, key.defaultTypeId());
    return text && setExif(exif, std::string(row.exiv2Key), *text);
}

bool writeIptcRow(Exiv2::IptcData& iptc, const MappingEntry& row, const Value& v) {
    Exiv2::IptcKey key{std::string(row.exiv2Key)};
    const Exiv2::TypeId type = Exiv2::IptcDataSets::dataSetType(key.tag(), key.record());
    std::vector<Exiv2::Value::AutoPtr> values;
    for (const Value* item : itemsOf(v)) {
        const auto t = plainText(*item);
        if (!t) return false;
        // A digits dataset (Urgency) holds a number, not a word.
        if (row.kind == ValueKind::Integer && !item->isInteger() &&
            (t->empty() || t->find_first_not_of("0123456789") != std::string::npos))
            return false;
        if (!t->empty()) {
            Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
            if (value->read(*t) != 0) return false;
            values.push_back(std::move(value));
        }
        if (row.kind != ValueKind::StringArray) break;
    }
    // Later rows replace earlier ones, repeated datasets included.
    for (auto it = iptc.findKey(key); it != iptc.end(); it = iptc.findKey(key)) iptc.erase(it);
    for (const auto& value : values) iptc.add(key, value.get());
    return true;
}

bool writeXmpRow(Exiv2::XmpData& xmp, const MappingEntry& row, const Value& v) {
    Exiv2::XmpKey key{std::string(row.exiv2Key)};
    const Exiv2::TypeId type = Exiv2::XmpProperties::propertyType(key);
    std::vector<std::string> texts;
    for (const Value* item : itemsOf(v)) {
        const auto t = plainText(*item);
        if (!t) return false;
        if (!t->empty()) texts.push_back(*t);
    }
    auto it = xmp.findKey(key);
    if (it != xmp.end()) xmp.erase(it);
    if (texts.empty()) return true;
    if (type == Exiv2::xmpBag || type == Exiv2::xmpSeq || type == Exiv2::xmpAlt) {
        Exiv2::XmpArrayValue value(type);
        for (const std::string& t : texts) value.read(t);
        xmp.add(key, &value);
    } else if (type == Exiv2::langAlt || row.kind == ValueKind::LangAlt) {
        Exiv2::LangAltValue value;
        value.read("lang=x-default " + texts.front());
        xmp.add(key, &value);
    } else {
        Exiv2::XmpTextValue value(texts.front());
        xmp.add(key, &value);
    }
    return true;
}

bool hasPhotoIfd(const Exiv2::ExifData& exif) {
    for (const Exiv2::Exifdatum& d : exif)
        if (d.groupName() == "Photo") return true;
    return false;
}

// ---- Starting from the source's blocks ----

struct SourceBlocks {
    Exiv2::ByteOrder order = Exiv2::invalidByteOrder;
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Data storedIptc;  // the IIM block `iptc` was decoded from
    Exiv2::XmpData xmp;
    // The source's blocks that could not be read or kept ("EXIF", "IPTC", "XMP"): said, not lost
    // in silence.
    std::vector<std::string> lost;
};

// The blocks ImageSource kept in "{SourceMetadata}"; an undecodable block is left empty.
SourceBlocks decodeSource(const Dictionary& properties) {
    SourceBlocks src;
    const Value* blocks = properties.find(prop::kSourceMetadataDictionary);
    if (!blocks) return src;
    // The blocks come from files we do not trust: anything exiv2 throws loses that block only.
    if (const Value* v = blocks->find(prop::sourceMetadata::kExif); v && v->data()) {
        const Data& d = *v->data();
        try {
            src.order =
                Exiv2::ExifParser::decode(src.exif, d.data(), static_cast<std::uint32_t>(d.size()));
        } catch (...) {
            src.exif.clear();
            src.order = Exiv2::invalidByteOrder;
            src.lost.emplace_back("EXIF");
        }
    }
    if (const Value* v = blocks->find(prop::sourceMetadata::kIPTC); v && v->data()) {
        const Data& d = *v->data();
        try {
            if (Exiv2::IptcParser::decode(src.iptc, d.data(),
                                          static_cast<std::uint32_t>(d.size())) != 0) {
                src.iptc.clear();
                src.lost.emplace_back("IPTC");
            }
        } catch (...) {
            src.iptc.clear();
            src.lost.emplace_back("IPTC");
        }
        if (!src.iptc.empty()) src.storedIptc = d;
    }
    // A packet the toolkit refuses as it is (a property written twice) is repaired as reading
    // repaired it.
    if (const Value* v = blocks->find(prop::sourceMetadata::kXMP); v && v->string())
        if (!decodeXmpPacket(*v->string(), src.xmp)) src.lost.emplace_back("XMP");
    if (const Value* v = blocks->find(prop::sourceMetadata::kUnkept); v && v->array())
        for (const Value& name : *v->array())
            if (const std::string* s = name.string()) src.lost.push_back(*s);
    return src;
}

// IFD0 tags that describe how the source's pixels were stored (or its colour, profile and
// embedded blocks); the new file states its own. Sorted by tag.
constexpr std::uint16_t kStorageTags[] = {
    0x00fe,  // NewSubfileType
    0x00ff,  // SubfileType
    0x0100,  // ImageWidth
    0x0101,  // ImageLength
    0x0102,  // BitsPerSample
    0x0103,  // Compression
    0x0106,  // PhotometricInterpretation
    0x0107,  // Thresholding
    0x0108,  // CellWidth
    0x0109,  // CellLength
    0x010a,  // FillOrder
    0x0111,  // StripOffsets
    0x0115,  // SamplesPerPixel
    0x0116,  // RowsPerStrip
    0x0117,  // StripByteCounts
    0x0118,  // MinSampleValue
    0x0119,  // MaxSampleValue
    0x011c,  // PlanarConfiguration
    0x0122,  // GrayResponseUnit
    0x0123,  // GrayResponseCurve
    0x0124,  // T4Options
    0x0125,  // T6Options
    0x012d,  // TransferFunction
    0x013d,  // Predictor
    0x013e,  // WhitePoint
    0x013f,  // PrimaryChromaticities
    0x0140,  // ColorMap
    0x0142,  // TileWidth
    0x0143,  // TileLength
    0x0144,  // TileOffsets
    0x0145,  // TileByteCounts
    0x014a,  // SubIFDs
    0x014c,  // InkSet
    0x0152,  // ExtraSamples
    0x0153,  // SampleFormat
    0x0154,  // SMinSampleValue
    0x0155,  // SMaxSampleValue
    0x015b,  // JPEGTables
    0x0200,  // JPEGProc
    0x0201,  // JPEGInterchangeFormat
    0x0202,  // JPEGInterchangeFormatLength
    0x0203,  // JPEGRestartInterval
    0x0205,  // JPEGLosslessPredictors
    0x0206,  // JPEGPointTransforms
    0x0207,  // JPEGQTables
    0x0208,  // JPEGDCTables
    0x0209,  // JPEGACTables
    0x0211,  // YCbCrCoefficients
    0x0212,  // YCbCrSubSampling
    0x0214,  // ReferenceBlackWhite
    0x02bc,  // XMLPacket (XMP)
    0x83bb,  // IPTC-NAA
    0x8649,  // ImageResources (Photoshop)
    0x8773,  // InterColorProfile (ICC)
};
static_assert(std::is_sorted(std::begin(kStorageTags), std::end(kStorageTags)));

// DNG's own tags: the output is no raw file.
constexpr std::pair<std::uint16_t, std::uint16_t> kDngTagRanges[] = {{0xc612, 0xc7ff},
                                                                     {0xcd2d, 0xcd3b}};

bool isStorageTag(std::uint16_t tag) {
    if (std::binary_search(std::begin(kStorageTags), std::end(kStorageTags), tag)) return true;
    return std::any_of(std::begin(kDngTagRanges), std::end(kDngTagRanges),
                       [&](const auto& r) { return tag >= r.first && tag <= r.second; });
}

bool isMakerNote(const Exiv2::Exifdatum& d) {
    const std::string group = d.groupName();
    return group == "MakerNote" || Exiv2::ExifTags::isMakerGroup(group) ||
           d.key() == "Exif.Photo.MakerNote";
}

// What of the source's EXIF a new file carries: IFD0 without the storage tags, the EXIF, GPS and
// interoperability IFDs and the maker note. The thumbnail IFD and the IFDs of other images go.
bool carriesOver(const Exiv2::Exifdatum& d) {
    const std::string group = d.groupName();
    if (group == "Image") return !isStorageTag(d.tag());
    return group == "Photo" || group == "GPSInfo" || group == "Iop" || isMakerNote(d);
}

bool isTextDataset(const Exiv2::Iptcdatum& d) {
    return Exiv2::IptcDataSets::dataSetType(d.tag(), d.record()) == Exiv2::string;
}

bool isAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Appends a dataset even where exiv2 would refuse it: a second copy of a dataset meant to occur
// once (files have them; the second Credit of a merged record) is kept in its place.
void appendDataset(Exiv2::IptcData& out, const Exiv2::Iptcdatum& d) {
    if (out.add(d) == 0) return;
    // exiv2 refuses a second copy of a non-repeatable dataset; take a repeatable one's place,
    // then put the dataset there.
    Exiv2::StringValue placeholder;
    if (out.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &placeholder) == 0)
        *(out.end() - 1) = d;
}

// The source's IPTC, dataset by dataset as stored (order, repeats and values untouched: a time
// without a zone keeps none), with its text as UTF-8 (legacy encodings read as Latin-1); the
// character set is declared once the file is assembled. Without the stored block, exiv2's reading
// is carried.
void carryIptc(const SourceBlocks& src, Exiv2::IptcData& out) {
    const std::vector<IimDataset> stored = iimDatasets(src.storedIptc);
    if (stored.empty()) {
        for (const Exiv2::Iptcdatum& d : src.iptc) {
            if (d.key() == "Iptc.Envelope.CharacterSet") continue;
            if (isTextDataset(d)) {
                Exiv2::StringValue text(metadataTextAsUtf8(d.toString()));
                out.add(Exiv2::IptcKey(d.tag(), d.record()), &text);
            } else {
                out.add(d);
            }
        }
        return;
    }
    for (const IimDataset& raw : stored) {
        const Exiv2::IptcKey key(raw.number, raw.record);
        if (key.key() == "Iptc.Envelope.CharacterSet") continue;
        const std::string bytes(raw.bytes.begin(), raw.bytes.end());
        const bool text = Exiv2::IptcDataSets::dataSetType(raw.number, raw.record) == Exiv2::string;
        Exiv2::StringValue value(text ? metadataTextAsUtf8(bytes) : bytes);
        appendDataset(out, Exiv2::Iptcdatum(key, &value));
    }
}

void eraseExif(Exiv2::ExifData& exif, const std::function<bool(const Exiv2::Exifdatum&)>& what) {
    for (auto it = exif.begin(); it != exif.end();) it = what(*it) ? exif.erase(it) : std::next(it);
}

void eraseXmpPrefix(Exiv2::XmpData& xmp, std::string_view prefix) {
    for (auto it = xmp.begin(); it != xmp.end();)
        it = std::string_view(it->key()).starts_with(prefix) ? xmp.erase(it) : std::next(it);
}

// Removes every value stored under `key` (repeated IPTC datasets, XMP struct members too).
void eraseKey(Exiv2::ExifData& exif, Exiv2::IptcData& iptc, Exiv2::XmpData& xmp,
              std::string_view key) {
    switch (familyOf(key)) {
        case Family::Exif:
            eraseExif(exif, [&](const Exiv2::Exifdatum& d) { return d.key() == key; });
            break;
        case Family::Iptc:
            for (auto it = iptc.begin(); it != iptc.end();)
                it = it->key() == key ? iptc.erase(it) : std::next(it);
            break;
        case Family::Xmp:
            for (auto it = xmp.begin(); it != xmp.end();) {
                const std::string k = it->key();
                const bool hit = k == key || (k.size() > key.size() && k.starts_with(key) &&
                                              (k[key.size()] == '/' || k[key.size()] == '['));
                it = hit ? xmp.erase(it) : std::next(it);
            }
            break;
        case Family::Other:
            break;
    }
}

bool hadDictionary(const Dictionary& before, const Dictionary& now, std::string_view key) {
    return before.find(key) && !now.find(key);
}

// A whole sub-dictionary taken away (Remove Private Tags) takes its block with it, unmapped tags
// included.
void removeDroppedDictionaries(const Dictionary& baseline, const Dictionary& props,
                               Exiv2::ExifData& exif, Exiv2::IptcData& iptc, Exiv2::XmpData& xmp) {
    if (hadDictionary(baseline, props, prop::kGPSDictionary)) {
        eraseExif(exif, [](const Exiv2::Exifdatum& d) { return d.groupName() == "GPSInfo"; });
        eraseXmpPrefix(xmp, "Xmp.exif.GPS");
    }
    if (hadDictionary(baseline, props, prop::kExifDictionary))
        eraseExif(exif, [](const Exiv2::Exifdatum& d) {
            return d.groupName() == "Photo" || d.groupName() == "Iop" || isMakerNote(d);
        });
    bool makerGone = false;
    for (std::string_view key :
         {prop::kMakerCanonDictionary, prop::kMakerNikonDictionary, prop::kMakerMinoltaDictionary,
          prop::kMakerFujiDictionary, prop::kMakerOlympusDictionary, prop::kMakerPentaxDictionary})
        makerGone = makerGone || hadDictionary(baseline, props, key);
    if (makerGone) eraseExif(exif, isMakerNote);
    for (std::string_view dictionary : {prop::kIPTCDictionary, prop::kExifAuxDictionary}) {
        if (!hadDictionary(baseline, props, dictionary)) continue;
        for (const MappingEntry& row : metadata::metadataMapping())
            if (row.dictionary == dictionary && !isOwnKey(row.exiv2Key))
                eraseKey(exif, iptc, xmp, row.exiv2Key);
    }
    if (hadDictionary(baseline, props, prop::kIPTCDictionary)) {
        iptc.clear();
        for (std::string_view prefix : {"Xmp.iptc.", "Xmp.iptcExt.", "Xmp.photoshop."})
            eraseXmpPrefix(xmp, prefix);
    }
    if (hadDictionary(baseline, props, prop::kExifAuxDictionary)) eraseXmpPrefix(xmp, "Xmp.aux.");
}

bool isArrayKind(ValueKind k) {
    return k == ValueKind::StringArray || k == ValueKind::IntegerArray || k == ValueKind::RealArray;
}

// An edit of a list (keywords added or removed) carried into a twin that held a different list:
// the twin keeps its own items, less the removed ones, plus the added ones.
Value editedTwin(const Value& own, const Value& before, const Value& after) {
    const auto contains = [](const Value& list, const Value& item) {
        for (const Value* v : itemsOf(list))
            if (*v == item) return true;
        return false;
    };
    Array out;
    for (const Value* v : itemsOf(own))
        if (!contains(before, *v) || contains(after, *v)) out.push_back(*v);
    for (const Value* v : itemsOf(after))
        if (!contains(before, *v) && !contains(out, *v)) out.push_back(*v);
    return Value(std::move(out));
}

// ---- The rest of the file as the conversion changed it ----

bool writeRow(Exiv2::ExifData& exif, Exiv2::IptcData& iptc, Exiv2::XmpData& xmp,
              const MappingEntry& row, const Value& v) {
    switch (familyOf(row.exiv2Key)) {
        case Family::Exif:
            return writeExifRow(exif, row, v);
        case Family::Iptc:
            return writeIptcRow(iptc, row, v);
        case Family::Xmp:
            return writeXmpRow(xmp, row, v);
        case Family::Other:
            break;
    }
    return true;
}

// "{IPTC} Urgency" for the warnings.
std::string entryName(const MappingEntry& row) {
    std::string name(row.dictionary);
    name += ' ';
    name += row.entry;
    return name;
}

// Applies the difference between what the source said (`baseline`) and the dictionary now: an
// entry that is unchanged leaves the source's tags exactly as they were; a changed or new entry
// is written to every tag of its rows; an entry taken away removes them. A changed entry that one
// of its tags cannot hold is named in `unplaced` (once).
void applyEdits(const Dictionary& props, const Dictionary& baseline, const SourceBlocks& src,
                unsigned blocks, Exiv2::ExifData& exif, Exiv2::IptcData& iptc, Exiv2::XmpData& xmp,
                std::vector<std::string>& unplaced) {
    const auto notPlaced = [&](const MappingEntry& row) {
        const std::string name = entryName(row);
        if (std::find(unplaced.begin(), unplaced.end(), name) == unplaced.end())
            unplaced.push_back(name);
    };
    removeDroppedDictionaries(baseline, props, exif, iptc, xmp);
    for (const MappingEntry& row : metadata::metadataMapping()) {
        if (isOwnKey(row.exiv2Key) || !carries(blocks, familyOf(row.exiv2Key))) continue;
        const Value* now = entryOf(props, row);
        if (now && now->isNull()) now = nullptr;
        const Value* before = entryOf(baseline, row);
        if (!now && !before) continue;
        try {
            if (now && before && *now == *before) {
                // Unchanged: the source's tags stand. An XMP twin the source lacks is added, so
                // that readers that look at XMP first see the entry too.
                if ((row.use & metadata::kWrite) && familyOf(row.exiv2Key) == Family::Xmp &&
                    !readMappedRow(row, src.exif, src.iptc, src.xmp))
                    writeXmpRow(xmp, row, *now);
                continue;
            }
            if (now && (row.use & metadata::kWrite)) {
                std::optional<Value> own;
                if (before && isArrayKind(row.kind))
                    own = readMappedRow(row, src.exif, src.iptc, src.xmp);
                if (!writeRow(exif, iptc, xmp, row,
                              own && *own != *before ? editedTwin(*own, *before, *now) : *now))
                    notPlaced(row);
            } else if (isMakerNoteLookup(row.exiv2Key)) {
                // Taken away (a lens removed with the camera facts) while the maker note holds
                // it too: the note goes, as with a maker's dictionary, or reading the output
                // would find the fact again. Its fields often sit in packed arrays that cannot
                // lose one element.
                if (!now && makerNoteLookupTag(row.exiv2Key, exif)) eraseExif(exif, isMakerNote);
            } else if (row.use & metadata::kWrite || row.dictionary != prop::kTIFFDictionary) {
                // Taken away, or a read-only twin that would contradict the edit. Storage tags
                // ("{TIFF}" Compression and the like) belong to the new file and stay.
                eraseKey(exif, iptc, xmp, row.exiv2Key);
            }
        } catch (const Exiv2::AnyError&) {
            // One unusable entry (unknown key, malformed value) must not lose the others.
            if (now) notPlaced(row);
        }
    }
}

void setXmpIfPresent(Exiv2::XmpData& xmp, const char* key, const std::string& text) {
    auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end()) return;
    xmp.erase(it);
    if (text.empty()) return;
    Exiv2::XmpTextValue value(text);
    xmp.add(Exiv2::XmpKey(key), &value);
}

// XMP copies of what describes the pixels follow the new file.
void updateXmpFacts(Exiv2::XmpData& xmp, const MetadataFacts& facts) {
    const bool orientation = Orientation::isValid(facts.orientation);
    setXmpIfPresent(xmp, "Xmp.tiff.Orientation",
                    orientation ? std::to_string(facts.orientation) : std::string());
    for (const char* k : {"Xmp.tiff.ImageWidth", "Xmp.exif.PixelXDimension"})
        setXmpIfPresent(xmp, k, std::to_string(facts.width));
    for (const char* k : {"Xmp.tiff.ImageLength", "Xmp.exif.PixelYDimension"})
        setXmpIfPresent(xmp, k, std::to_string(facts.height));
    setXmpIfPresent(xmp, "Xmp.tiff.XResolution", rationalText(facts.dpiX, false));
    setXmpIfPresent(xmp, "Xmp.tiff.YResolution", rationalText(facts.dpiY, false));
    setXmpIfPresent(xmp, "Xmp.tiff.ResolutionUnit", "2");
    setXmpIfPresent(xmp, "Xmp.exif.ColorSpace", facts.sRGB ? "1" : "65535");
    setXmpIfPresent(xmp, "Xmp.photoshop.ICCProfile", facts.profileName);
    for (const char* k :
         {"Xmp.tiff.BitsPerSample", "Xmp.tiff.Compression", "Xmp.tiff.PhotometricInterpretation",
          "Xmp.tiff.SamplesPerPixel", "Xmp.tiff.PlanarConfiguration", "Xmp.tiff.YCbCrSubSampling",
          "Xmp.tiff.WhitePoint", "Xmp.tiff.PrimaryChromaticities", "Xmp.tiff.TransferFunction",
          "Xmp.tiff.ReferenceBlackWhite"})
        setXmpIfPresent(xmp, k, std::string());
}

// The policy's groups out of the assembled blocks. What describes the new file's pixels (IFD0
// storage tags, orientation, resolution) stays: the writer states it below.
void applyPolicy(const MetadataPolicy& policy, Exiv2::ExifData& exif, Exiv2::IptcData& iptc,
                 Exiv2::XmpData& xmp) {
    if (policy.keepsAll()) return;
    const auto removed = [&](const std::string& key) {
        return policy.removes(metadataGroupOfKey(key));
    };
    eraseExif(exif, [&](const Exiv2::Exifdatum& d) {
        if (d.groupName() == "Image" && (isStorageTag(d.tag()) || isOwnKey(d.key()))) return false;
        return isMakerNote(d) ? policy.removes(MetadataGroup::MakerNotes) : removed(d.key());
    });
    for (auto it = iptc.begin(); it != iptc.end();)
        it = removed(it->key()) ? iptc.erase(it) : std::next(it);
    for (auto it = xmp.begin(); it != xmp.end();)
        it = removed(it->key()) ? xmp.erase(it) : std::next(it);
}

bool hasSourceBlocks(const Dictionary& properties, unsigned blocks) {
    const Value* src = properties.find(prop::kSourceMetadataDictionary);
    if (!src) return false;
    return ((blocks & kExif) && src->find(prop::sourceMetadata::kExif)) ||
           ((blocks & kIptc) && src->find(prop::sourceMetadata::kIPTC)) ||
           ((blocks & kXmp) && src->find(prop::sourceMetadata::kXMP));
}

}  // namespace

void removeStrippedEntries(Dictionary& properties, const MetadataPolicy& policy) {
    if (policy.keepsAll()) return;
    const auto entryRemoved = [&](std::string_view dictionary, std::string_view entry) {
        bool any = false;
        for (const MappingEntry& row : metadata::metadataMapping()) {
            if (row.dictionary != dictionary || row.entry != entry) continue;
            if (!policy.removes(metadataGroupOfKey(row.exiv2Key))) return false;
            any = true;
        }
        return any;
    };
    for (const MappingEntry& row : metadata::metadataMapping()) {
        Value* sub = properties.find(row.dictionary);
        if (!sub || !sub->dictionary() || !sub->find(row.entry)) continue;
        if (entryRemoved(row.dictionary, row.entry)) sub->dictionary()->erase(row.entry);
    }
    if (Value* png = properties.find(prop::kPNGDictionary); png && png->dictionary())
        for (const metadata::PngTextEntry& e : metadata::pngTextMapping())
            if (policy.removes(metadataGroupOfKey("Png." + std::string(e.keyword))))
                png->dictionary()->erase(e.entry);
}

bool hasMetadataToWrite(const Dictionary& properties, const MetadataFacts& facts) {
    if (facts.profile && !facts.profile->empty()) return true;
    if (facts.blocks == kNoMetadata) return false;
    if (hasSourceBlocks(properties, facts.blocks)) return true;
    if ((facts.blocks & kExif) && Orientation::isValid(facts.orientation)) return true;
    if ((facts.blocks & kIptc) &&
        findEntry(properties, prop::kIPTCDictionary, prop::iptc::kImageOrientation))
        return true;
    for (const MappingEntry& row : metadata::metadataMapping())
        if (isWritable(row) && carries(facts.blocks, familyOf(row.exiv2Key)) &&
            entryOf(properties, row))
            return true;
    return false;
}

// Replaces the contents of `file` by the bytes of `io`, every write checked.
static bool writeEditedFile(const std::filesystem::path& file, Exiv2::BasicIo& io,
                            std::string* failure) {
    if (io.open() != 0) {
        *failure = "The metadata could not be written.";
        return false;
    }
    Exiv2::DataBuf bytes = io.read(static_cast<long>(io.size()));
    io.close();
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    for (long done = 0; err == 0 && done < bytes.size_;) {
        const ssize_t w =
            ::write(fd, bytes.pData_ + done, static_cast<std::size_t>(bytes.size_ - done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0)
            err = errno;
        else
            done += w;
    }
    if (fd >= 0 && ::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        *failure = std::string("The metadata could not be written: ") + std::strerror(err);
        return false;
    }
    return true;
}

namespace {

// Step 1: the file starts from the source's blocks, as far as the format carries them.
void startFromSource(const SourceBlocks& src, unsigned blocks, Exiv2::ExifData& exif,
                     Exiv2::IptcData& iptc, Exiv2::XmpData& xmp) {
    if (blocks & kExif)
        for (const Exiv2::Exifdatum& d : src.exif) {
            if (!carriesOver(d)) continue;
            eraseExif(exif, [&](const Exiv2::Exifdatum& e) { return e.key() == d.key(); });
            exif.add(d);
        }
    if (blocks & kIptc) carryIptc(src, iptc);
    if ((blocks & kXmp) && !src.xmp.empty()) xmp = src.xmp;
}

// Step 3: what describes the new pixels, in EXIF (only where the file has EXIF or an orientation
// to state) and in the XMP copies the source had.
void stateExifFacts(const MetadataFacts& facts, Exiv2::ExifData& exif, Exiv2::IptcData& iptc,
                    Exiv2::XmpData& xmp) {
    const bool orientation = Orientation::isValid(facts.orientation);
    if ((facts.blocks & kExif) && (!exif.empty() || orientation)) {
        if (orientation) setExif(exif, "Exif.Image.Orientation", std::to_string(facts.orientation));
        setExif(exif, "Exif.Image.XResolution", rationalText(facts.dpiX, false));
        setExif(exif, "Exif.Image.YResolution", rationalText(facts.dpiY, false));
        setExif(exif, "Exif.Image.ResolutionUnit", "2");
        for (const char* key : {"Exif.Image.WhitePoint", "Exif.Image.PrimaryChromaticities"})
            eraseKey(exif, iptc, xmp, key);
        if (hasPhotoIfd(exif)) {
            setExif(exif, "Exif.Photo.PixelXDimension", std::to_string(facts.width));
            setExif(exif, "Exif.Photo.PixelYDimension", std::to_string(facts.height));
            setExif(exif, "Exif.Photo.ColorSpace", facts.sRGB ? "1" : "65535");
            if (exif.findKey(Exiv2::ExifKey("Exif.Photo.ExifVersion")) == exif.end())
                setExif(exif, "Exif.Photo.ExifVersion", "48 50 51 50");
        }
    }
    if (facts.blocks & kXmp) updateXmpFacts(xmp, facts);
}

// IPTC's image orientation says portrait, landscape or square: stated for the pixels as they are
// shown now, not as the source was (only where the source stated it).
void stateIptcShape(const Dictionary& properties, const SourceBlocks& src,
                    const MetadataFacts& facts, Exiv2::IptcData& iptc) {
    Exiv2::IptcKey key("Iptc.Application2.ImageOrientation");
    const bool sourceStatedShape = !properties.find(prop::kSourceMetadataDictionary) ||
                                   src.iptc.findKey(key) != src.iptc.end();
    if (!(facts.blocks & kIptc) || !sourceStatedShape ||
        !findEntry(properties, prop::kIPTCDictionary, prop::iptc::kImageOrientation))
        return;
    const bool turned = Orientation::fromExif(facts.orientation).swapsSides();
    const std::uint64_t w = turned ? facts.height : facts.width;
    const std::uint64_t h = turned ? facts.width : facts.height;
    for (auto it = iptc.findKey(key); it != iptc.end(); it = iptc.findKey(key)) iptc.erase(it);
    Exiv2::StringValue value(w > h ? "L" : w < h ? "P" : "S");
    iptc.add(key, &value);
}

// IPTC text is UTF-8 from here on: declared where any text needs it, else the source's
// declaration is kept.
void declareIptcCharset(const SourceBlocks& src, Exiv2::IptcData& iptc) {
    Exiv2::IptcKey charset("Iptc.Envelope.CharacterSet");
    for (auto it = iptc.findKey(charset); it != iptc.end(); it = iptc.findKey(charset))
        iptc.erase(it);
    bool anyText = false, nonAscii = false;
    for (const Exiv2::Iptcdatum& d : iptc)
        if (isTextDataset(d)) anyText = true, nonAscii = nonAscii || !isAscii(d.toString());
    auto sourceCharset = src.iptc.findKey(charset);
    if (anyText && nonAscii) {
        Exiv2::StringValue utf8("\x1b%G");
        iptc.add(charset, &utf8);
    } else if (!iptc.empty() && sourceCharset != src.iptc.end()) {
        iptc.add(*sourceCharset);
    }
}

// What the format keeps outside the three blocks: a PNG's "Description" text (exiv2 keeps it as
// the image comment and rewrites it from there; without this the chunk the encoder wrote would be
// dropped) and an ICC profile the encoder could not embed itself.
void stateFileExtras(const Dictionary& properties, const MetadataFacts& facts,
                     Exiv2::Image& image) {
    if (image.mimeType() == "image/png") {
        const std::string description =
            textEntry(properties, prop::kPNGDictionary, prop::png::kDescription);
        if (!description.empty()) image.setComment(description);
    }
    if (facts.profile && !facts.profile->empty()) {
        Exiv2::DataBuf icc(facts.profile->data(), static_cast<long>(facts.profile->size()));
        image.setIccProfile(icc, true);
    }
}

// JPEG 2000: the resolution box exiv2 drops when it rewrites the header.
bool addResolutionBox(const std::filesystem::path& file, const MetadataFacts& facts,
                      std::string* failure) {
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    const bool ok = f && addJpeg2000ResolutionBox(f, facts.dpiX, facts.dpiY);
    if ((f && std::fclose(f) != 0) || !ok) {
        *failure = "The resolution could not be written.";
        return false;
    }
    return true;
}

// Steps 1 to 3 for the blocks `exif`, `iptc` and `xmp` (the encoded file's own, or empty).
// `order` is the EXIF byte order: in, the file's own (invalid when it has none); out, the one to
// write. The entries no block could hold go to `notPlaced`.
void assembleBlocks(const Dictionary& properties, const MetadataFacts& facts, Exiv2::ExifData& exif,
                    Exiv2::IptcData& iptc, Exiv2::XmpData& xmp, Exiv2::ByteOrder& order,
                    std::vector<std::string>& notPlaced) {
    const SourceBlocks src = decodeSource(properties);
    startFromSource(src, facts.blocks, exif, iptc, xmp);
    // A block of the source the format would carry but that could not be read: named.
    for (const std::string& block : src.lost) {
        const Family family = block == "EXIF"   ? Family::Exif
                              : block == "IPTC" ? Family::Iptc
                                                : Family::Xmp;
        const std::string name = block + " block of the original";
        if (carries(facts.blocks, family) &&
            std::find(notPlaced.begin(), notPlaced.end(), name) == notPlaced.end())
            notPlaced.push_back(name);
    }

    // Step 2: what the conversion and the metadata actions changed, then the policy.
    Dictionary baseline;
    readMappedEntries(src.exif, src.iptc, src.xmp, baseline, src.storedIptc);
    applyEdits(properties, baseline, src, facts.blocks, exif, iptc, xmp, notPlaced);
    applyPolicy(facts.policy, exif, iptc, xmp);

    // The source's byte order, for a file whose EXIF we start (a TIFF keeps its own).
    if (src.order != Exiv2::invalidByteOrder && order == Exiv2::invalidByteOrder) order = src.order;
    stateExifFacts(facts, exif, iptc, xmp);
    stateIptcShape(properties, src, facts, iptc);
    declareIptcCharset(src, iptc);
}

}  // namespace

bool writeMetadata(const std::filesystem::path& file, const Dictionary& properties,
                   const MetadataFacts& facts, std::string* failure,
                   std::vector<std::string>* unplaced) {
    initializeExiv2();  // shared with the reader: one XMP toolkit set-up per process
    try {
        // exiv2 rewrites a file in place without checking its writes (a full disk leaves an
        // empty or cut file and no error), so it edits a copy in memory and we write the result.
        Exiv2::DataBuf original = Exiv2::readFile(file.string());
        // The file's XMP is parsed by readMetadata and serialised by writeMetadata; the lock
        // spans both, with the blocks edited in between, and is let go before the file is written.
        auto lock = lockXmpToolkit();
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(original.pData_, original.size_);
        if (!image.get()) {
            *failure = "The metadata could not be written (the file type is not supported).";
            return false;
        }
        // What the encoder put there (TIFF structure, ICC profile) must survive the rewrite.
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        Exiv2::IptcData& iptc = image->iptcData();
        Exiv2::XmpData& xmp = image->xmpData();
        if (facts.replaceFileMetadata) {
            exif.clear();
            iptc.clear();
            xmp.clear();
            image->clearComment();
        }

        std::vector<std::string> notPlaced;
        Exiv2::ByteOrder order = image->byteOrder();
        assembleBlocks(properties, facts, exif, iptc, xmp, order, notPlaced);
        if (order != image->byteOrder()) image->setByteOrder(order);
        stateFileExtras(properties, facts, *image);

        image->writeMetadata();
        lock.unlock();
        if (!writeEditedFile(file, image->io(), failure)) return false;
        if (image->mimeType() == "image/jp2") {
            image.reset();
            if (!addResolutionBox(file, facts, failure)) return false;
        }
        if (unplaced) *unplaced = std::move(notPlaced);
        return true;
    } catch (const Exiv2::AnyError& e) {
        *failure = std::string("The metadata could not be written: ") + e.what();
    } catch (const std::exception& e) {
        *failure = std::string("The metadata could not be written: ") + e.what();
    } catch (...) {
        *failure = "The metadata could not be written.";
    }
    return false;
}

bool encodeMetadataBlocks(const Dictionary& properties, const MetadataFacts& facts,
                          EncodedMetadata* out, std::string* failure) {
    initializeExiv2();
    *out = EncodedMetadata{};
    try {
        Exiv2::ExifData exif;
        Exiv2::IptcData iptc;
        Exiv2::XmpData xmp;
        Exiv2::ByteOrder order = Exiv2::invalidByteOrder;
        assembleBlocks(properties, facts, exif, iptc, xmp, order, out->unplaced);
        if ((facts.blocks & kExif) && !exif.empty()) {
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(
                blob, order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order, exif);
            out->exif.assign(blob.begin(), blob.end());
        }
        if ((facts.blocks & kXmp) && !xmp.empty()) {
            const auto lock = lockXmpToolkit();
            if (Exiv2::XmpParser::encode(out->xmp, xmp, Exiv2::XmpParser::useCompactFormat) != 0) {
                *failure = "The XMP metadata could not be written.";
                return false;
            }
        }
        return true;
    } catch (const Exiv2::AnyError& e) {
        *failure = std::string("The metadata could not be written: ") + e.what();
    } catch (const std::exception& e) {
        *failure = std::string("The metadata could not be written: ") + e.what();
    } catch (...) {
        *failure = "The metadata could not be written.";
    }
    return false;
}

}  // namespace lvp::imageio
