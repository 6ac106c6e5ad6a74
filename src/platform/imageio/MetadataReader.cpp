// EXIF, IPTC and XMP through exiv2, converted entry by entry as the mapping table says.
#include "platform/imageio/MetadataReader.hpp"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/UnicodeText.hpp"
#include "platform/imageio/MetadataIptc.hpp"
#include "platform/imageio/MetadataMakerNotes.hpp"
#include "platform/imageio/MetadataMapping.hpp"
#include "platform/imageio/MetadataXmp.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp::imageio {

namespace {

using metadata::MappingEntry;
using metadata::ValueKind;

// exiv2 0.27's XMP toolkit keeps process-wide state: its wrappers hand results out through
// shared buffers after releasing their own lock, and exiv2 takes the lock it is given only when it
// registers a namespace. Two threads parsing or serialising packets at once lose or mix
// properties, so every use of the toolkit (parse, serialise, a file's readMetadata and
// writeMetadata, which do both) holds this one lock. Recursive: a namespace registration inside a
// parse takes it again.
std::recursive_mutex& toolkitMutex() {
    static std::recursive_mutex m;
    return m;
}

void xmpLock(void* data, bool lock) {
    auto* m = static_cast<std::recursive_mutex*>(data);
    if (lock)
        m->lock();
    else
        m->unlock();
}

void initExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The XMP toolkit must be initialised once before threads use it.
        const std::lock_guard lock(toolkitMutex());
        Exiv2::XmpParser::initialize(xmpLock, &toolkitMutex());
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

// Windows-1252 in 0x80..0x9F (elsewhere it is Latin-1); the five unassigned bytes stay C1 codes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ' || s.back() == '\n' ||
                          s.back() == '\r' || s.back() == '\t'))
        s.pop_back();
    // Values cut at an embedded NUL are what the writer meant.
    if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
    return metadataTextAsUtf8(s);
}

bool isRational(const Exiv2::Value& v) {
    return v.typeId() == Exiv2::unsignedRational || v.typeId() == Exiv2::signedRational;
}

bool isText(const Exiv2::Value& v) {
    switch (v.typeId()) {
        case Exiv2::asciiString:
        case Exiv2::string:
        case Exiv2::xmpText:
        case Exiv2::date:
        case Exiv2::time:
        case Exiv2::comment:
            return true;
        default:
            return false;
    }
}

// Component i as its TIFF type stores it: BYTE, SHORT, LONG and RATIONAL unsigned, SBYTE,
// SSHORT, SLONG and SRATIONAL signed (exiv2's generic accessors read unsigned rationals as signed
// and signed bytes as unsigned). A zero denominator has no value.
std::optional<double> realAt(const Exiv2::Value& v, long i) {
    if (i < 0 || i >= v.count()) return std::nullopt;
    switch (v.typeId()) {
        case Exiv2::unsignedRational:
            if (const auto* u = dynamic_cast<const Exiv2::URationalValue*>(&v)) {
                const Exiv2::URational r = u->value_.at(static_cast<std::size_t>(i));
                if (r.second == 0) return std::nullopt;
                return static_cast<double>(r.first) / static_cast<double>(r.second);
            }
            return std::nullopt;
        case Exiv2::signedRational: {
            const Exiv2::Rational r = v.toRational(i);
            if (r.second == 0) return std::nullopt;
            return static_cast<double>(r.first) / static_cast<double>(r.second);
        }
        case Exiv2::tiffDouble:
            if (const auto* d = dynamic_cast<const Exiv2::DoubleValue*>(&v)) {
                const double x = d->value_.at(static_cast<std::size_t>(i));
                return std::isfinite(x) ? std::optional(x) : std::nullopt;
            }
            return std::nullopt;
        case Exiv2::tiffFloat: {
            const float f = v.toFloat(i);
            return std::isfinite(f) ? std::optional(static_cast<double>(f)) : std::nullopt;
        }
        case Exiv2::signedByte:
            return static_cast<double>(static_cast<std::int8_t>(v.toLong(i) & 0xFF));
        default:
            break;
    }
    if (isText(v)) {
        // Text that holds a number ("5" in an IPTC digits field), never its character codes.
        if (i > 0) return std::nullopt;
        const std::string t = trimmed(v.toString());
        char* end = nullptr;
        double d = std::strtod(t.c_str(), &end);
        if (end != t.c_str() && *end == '/') {  // XMP rationals: "-1/3"
            const char* den = end + 1;
            const double q = std::strtod(den, &end);
            if (end == den || q == 0) return std::nullopt;
            d /= q;
        }
        if (t.empty() || *end != '\0' || !std::isfinite(d)) return std::nullopt;
        return d;
    }
    const long x = v.toLong(i);
    if (!v.ok()) return std::nullopt;
    return static_cast<double>(x);
}

std::optional<std::int64_t> integerAt(const Exiv2::Value& v, long i) {
    if (i < 0 || i >= v.count()) return std::nullopt;
    switch (v.typeId()) {
        case Exiv2::unsignedByte:
        case Exiv2::undefined:
        case Exiv2::unsignedShort:
        case Exiv2::unsignedLong:
        case Exiv2::tiffIfd:
        case Exiv2::signedShort:
        case Exiv2::signedLong: {
            const long x = v.toLong(i);
            if (!v.ok()) return std::nullopt;
            return static_cast<std::int64_t>(x);
        }
        default:
            break;
    }
    const auto r = realAt(v, i);
    if (!r || std::fabs(*r) > 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(*r));
}

std::optional<Value> convert(const Exiv2::Value& v, ValueKind kind) {
    const long n = v.count();
    switch (kind) {
        case ValueKind::String: {
            std::string s = trimmed(v.toString());
            if (s.empty()) return std::nullopt;
            return Value(std::move(s));
        }
        case ValueKind::Integer: {
            auto x = integerAt(v, 0);
            if (!x) return std::nullopt;
            return Value(*x);
        }
        case ValueKind::Real: {
            if (n < 1) return std::nullopt;
            auto r = realAt(v, 0);
            if (!r) return std::nullopt;
            return Value(*r);
        }
        case ValueKind::IntegerArray: {
            Array a;
            for (long i = 0; i < n && i < 4096; ++i) a.emplace_back(integerAt(v, i).value_or(0));
            if (a.empty()) return std::nullopt;
            return Value(std::move(a));
        }
        case ValueKind::RealArray: {
            Array a;
            for (long i = 0; i < n && i < 4096; ++i) {
                auto r = realAt(v, i);
                a.emplace_back(r.value_or(0.0));
            }
            if (a.empty()) return std::nullopt;
            return Value(std::move(a));
        }
        case ValueKind::StringArray: {
            Array a;
            // Only XMP arrays have items; a text's count() is its length in bytes.
            if (dynamic_cast<const Exiv2::XmpArrayValue*>(&v)) {
                for (long i = 0; i < n; ++i) {
                    std::string s = trimmed(v.toString(i));
                    if (!s.empty()) a.emplace_back(std::move(s));
                }
            } else {
                std::string s = trimmed(v.toString());
                if (!s.empty()) a.emplace_back(std::move(s));
            }
            if (a.empty()) return std::nullopt;
            return Value(std::move(a));
        }
        case ValueKind::LangAlt: {
            if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&v)) {
                auto it = alt->value_.find("x-default");
                if (it == alt->value_.end()) it = alt->value_.begin();
                if (it == alt->value_.end()) return std::nullopt;
                std::string s = trimmed(it->second);
                if (s.empty()) return std::nullopt;
                return Value(std::move(s));
            }
            std::string s = trimmed(v.toString());
            if (s.empty()) return std::nullopt;
            return Value(std::move(s));
        }
        case ValueKind::GpsCoordinate: {
            if (n < 1 || !isRational(v)) return std::nullopt;
            double degrees = 0, scale = 1;
            for (long i = 0; i < n && i < 3; ++i, scale *= 60) {
                auto r = realAt(v, i);
                if (!r) return std::nullopt;
                degrees += *r / scale;
            }
            return Value(degrees);
        }
        case ValueKind::GpsTime: {
            if (n < 3) return std::nullopt;
            auto h = realAt(v, 0), m = realAt(v, 1), s = realAt(v, 2);
            if (!h || !m || !s) return std::nullopt;
            char buf[48];
            if (*s == std::floor(*s))
                std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(*h), int(*m), int(*s));
            else
                std::snprintf(buf, sizeof buf, "%02d:%02d:%05.2f", int(*h), int(*m), *s);
            return Value(std::string(buf));
        }
        case ValueKind::Comment: {
            std::string s;
            if (const auto* c = dynamic_cast<const Exiv2::CommentValue*>(&v))
                s = c->comment();
            else
                s = v.toString();
            s = trimmed(s);
            if (s.empty()) return std::nullopt;
            return Value(std::move(s));
        }
        case ValueKind::Interpreted:
            return std::nullopt;  // needs the datum (convertRow)
        case ValueKind::Version: {
            if (n < 4) return std::nullopt;
            int d[4];
            for (int i = 0; i < 4; ++i) {
                d[i] = static_cast<int>(v.toLong(i) & 0xFF) - '0';
                if (d[i] < 0 || d[i] > 9) return std::nullopt;
            }
            return Value(Array{Value(d[0] * 10 + d[1]), Value(d[2]), Value(d[3])});
        }
    }
    return std::nullopt;
}

Dictionary& subDictionary(Dictionary& props, std::string_view key) {
    Value& v = props[key];
    if (!v.isDictionary()) v = Value(Dictionary());
    return *v.dictionary();
}

bool hasEntry(const Dictionary& props, std::string_view dict, std::string_view entry) {
    const Value* d = props.find(dict);
    return d && d->find(entry);
}

// ---- Maker notes through exiv2's easy access ----

// What a "Maker.*" row's interpreted text must look like to be taken.
enum class MakerText { Number, Words, Identifier };

struct MakerFact {
    std::string_view key;  // the mapping's "Maker.*" key
    Exiv2::ExifData::const_iterator (*find)(const Exiv2::ExifData&);
    MakerText text;
    std::string_view standsFor;  // the "{Exif}" entry it replaces; empty when the row's own
};

// exiv2 names its look-up of the exposure program "exposureMode".
constexpr MakerFact kMakerFacts[] = {
    {"Maker.ISOSpeed", Exiv2::isoSpeed, MakerText::Number, {}},
    {"Maker.LensName", Exiv2::lensName, MakerText::Words, {}},
    {"Maker.SerialNumber", Exiv2::serialNumber, MakerText::Identifier, {}},
    {"Maker.ExposureProgram", Exiv2::exposureMode, MakerText::Words, prop::exif::kExposureProgram},
    {"Maker.MeteringMode", Exiv2::meteringMode, MakerText::Words, prop::exif::kMeteringMode},
    {"Maker.WhiteBalance", Exiv2::whiteBalance, MakerText::Words, prop::exif::kWhiteBalance},
};

const MakerFact* makerFact(std::string_view key) {
    for (const MakerFact& f : kMakerFacts)
        if (f.key == key) return &f;
    return nullptr;
}

bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// exiv2's interpreted text of a datum, or nullopt when it says nothing: empty, "n/a", "Unknown",
// or a code it has no word for, which it prints in parentheses ("(7)").
std::optional<std::string> interpretedText(const Exiv2::Metadatum& datum,
                                           const Exiv2::ExifData* exif) {
    std::string t = trimmed(datum.print(exif));
    if (t.empty() || t == "n/a" || t == "Unknown" || t.starts_with("Unknown (") ||
        (t.front() == '(' && t.back() == ')'))
        return std::nullopt;
    return t;
}

std::optional<Value> makerValue(const MappingEntry& row, const MakerFact& fact,
                                const Exiv2::ExifData& exif) {
    // ISO and lens as exiftool works them out (exiv2's look-ups give a Canon's base ISO for an
    // auto-ISO shot and name lenses from codes that stand for none or for another lens).
    if (fact.key == "Maker.ISOSpeed") {
        const std::optional<std::int64_t> iso = makerNoteIso(exif);
        if (!iso) return std::nullopt;
        if (row.kind == ValueKind::IntegerArray) return Value(Array{Value(*iso)});
        return Value(*iso);
    }
    if (fact.key == "Maker.LensName") {
        std::optional<std::string> lens = makerNoteLens(exif);
        if (!lens) return std::nullopt;
        return Value(std::move(*lens));
    }
    const auto it = fact.find(exif);
    if (it == exif.end()) return std::nullopt;
    const auto text = interpretedText(*it, &exif);
    if (!text) return std::nullopt;
    switch (fact.text) {
        case MakerText::Number: {
            // "200", or a rational as some makers store it ("100/1").
            const std::size_t slash = text->find('/');
            const std::string a = text->substr(0, slash);
            const std::string b = slash == std::string::npos ? "1" : text->substr(slash + 1);
            if (!allDigits(a) || !allDigits(b) || a.size() > 9 || b.size() > 9) return std::nullopt;
            const double q = std::stod(b);
            const auto n = q > 0 ? std::llround(std::stod(a) / q) : 0;
            if (n <= 0) return std::nullopt;
            if (row.kind == ValueKind::IntegerArray) return Value(Array{Value(std::int64_t{n})});
            return Value(std::int64_t{n});
        }
        case MakerText::Words:
            // A bare number is a code exiv2 could not name (an unknown lens), not a word.
            if (allDigits(*text)) return std::nullopt;
            return Value(*text);
        case MakerText::Identifier:
            return Value(*text);
    }
    return std::nullopt;
}

// One row's value from its datum (null when the block lacks it); a repeatable IPTC dataset
// gathers every dataset of its key instead.
std::optional<Value> convertRow(const MappingEntry& row, const Exiv2::Metadatum* datum,
                                const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc) {
    if (row.kind == ValueKind::StringArray && row.exiv2Key.starts_with("Iptc.")) {
        Array all;
        for (const auto& d : iptc)
            if (d.key() == row.exiv2Key) {
                std::string s = trimmed(d.toString());
                if (!s.empty()) all.emplace_back(std::move(s));
            }
        if (all.empty()) return std::nullopt;
        return Value(std::move(all));
    }
    if (!datum) return std::nullopt;
    if (row.kind == ValueKind::Interpreted) {
        auto text = interpretedText(*datum, &exif);
        if (!text) return std::nullopt;
        return Value(std::move(*text));
    }
    return convert(datum->value(), row.kind);
}

std::optional<Value> lookup(const MappingEntry& row, const Exiv2::ExifData& exif,
                            const Exiv2::IptcData& iptc, const Exiv2::XmpData& xmp) {
    if (const MakerFact* fact = makerFact(row.exiv2Key)) return makerValue(row, *fact, exif);
    const std::string key(row.exiv2Key);
    const Exiv2::Metadatum* datum = nullptr;
    if (key.starts_with("Exif.")) {
        if (auto it = exif.findKey(Exiv2::ExifKey(key)); it != exif.end()) datum = &*it;
    } else if (key.starts_with("Iptc.")) {
        if (auto it = iptc.findKey(Exiv2::IptcKey(key)); it != iptc.end()) datum = &*it;
    } else if (auto it = xmp.findKey(Exiv2::XmpKey(key)); it != xmp.end()) {
        datum = &*it;
    }
    return convertRow(row, datum, exif, iptc);
}

bool isAllZero(const Value& v) {
    if (const Array* a = v.array()) {
        for (const Value& e : *a)
            if (e.realOr(0) != 0) return false;
        return true;
    }
    return v.realOr(1) == 0;
}

// True when `longer` is `shorter` with more at its end (strings, or arrays item by item): an
// IPTC value cut at its dataset's length beside its complete XMP twin.
bool extends(const Value& longer, const Value& shorter) {
    const std::string *l = longer.string(), *s = shorter.string();
    if (l && s) return l->size() > s->size() && l->starts_with(*s);
    const Array *la = longer.array(), *sa = shorter.array();
    if (!la || !sa || la->size() != sa->size()) return false;
    bool anyLonger = false;
    for (std::size_t i = 0; i < la->size(); ++i) {
        if ((*la)[i] == (*sa)[i]) continue;
        if (!extends((*la)[i], (*sa)[i])) return false;
        anyLonger = true;
    }
    return anyLonger;
}

std::optional<Value> lookupQuietly(const MappingEntry& row, const Exiv2::ExifData& exif,
                                   const Exiv2::IptcData& iptc, const Exiv2::XmpData& xmp) {
    try {
        return lookup(row, exif, iptc, xmp);
    } catch (const std::exception&) {
        return std::nullopt;  // one unreadable entry does not spoil the others
    }
}

// The mapping's exiv2 keys in exiv2's own spelling (as Exifdatum::key() and the others give
// them), worked out once: making a key object parses the text and searches the tag tables.
const std::vector<std::string>& canonicalKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const MappingEntry& row : metadata::metadataMapping()) {
            const std::string key(row.exiv2Key);
            try {
                if (makerFact(key))
                    out.push_back(key);
                else if (key.starts_with("Exif."))
                    out.push_back(Exiv2::ExifKey(key).key());
                else if (key.starts_with("Iptc."))
                    out.push_back(Exiv2::IptcKey(key).key());
                else
                    out.push_back(Exiv2::XmpKey(key).key());
            } catch (const std::exception&) {
                out.push_back(key);  // no datum has an unknown key: the row finds nothing
            }
        }
        return out;
    }();
    return keys;
}

// "Exif.Canon.OwnerName", "Exif.NikonLd1.LensIDNumber": a field of a decoded maker note, in a
// group of exiv2's other than the standard IFDs.
bool isMakerField(std::string_view key) {
    constexpr std::string_view kStandard[] = {"Exif.Image.",     "Exif.Photo.",     "Exif.GPSInfo.",
                                              "Exif.Iop.",       "Exif.Thumbnail.", "Exif.Image2.",
                                              "Exif.Image3.",    "Exif.SubImage",   "Exif.SubThumb",
                                              "Exif.MakerNote.", "Exif.MpfInfo."};
    return std::none_of(std::begin(kStandard), std::end(kStandard),
                        [&](std::string_view p) { return key.starts_with(p); });
}

// The first datum of each key in the three blocks (what findKey would find), so that each
// mapping row costs one hash look-up instead of a walk through the block.
struct KeyIndex {
    std::unordered_map<std::string, const Exiv2::Exifdatum*> exif;
    std::unordered_map<std::string, const Exiv2::Iptcdatum*> iptc;
    std::unordered_map<std::string, const Exiv2::Xmpdatum*> xmp;
    bool makerNote = false;  // the EXIF holds a maker note

    KeyIndex(const Exiv2::ExifData& e, const Exiv2::IptcData& i, const Exiv2::XmpData& x) {
        for (const auto& d : e) {
            const auto [at, added] = exif.emplace(d.key(), &d);
            // A decoded note's fields, or a note exiv2 keeps whole (Kodak's, read here).
            if (added && !makerNote)
                makerNote = isMakerField(at->first) || at->first == "Exif.Photo.MakerNote";
        }
        for (const auto& d : i) iptc.emplace(d.key(), &d);
        for (const auto& d : x) xmp.emplace(d.key(), &d);
    }
    // The first datum of `key` (in exiv2's spelling), null when its block does not hold it.
    const Exiv2::Metadatum* find(const std::string& key) const {
        if (key.starts_with("Exif.")) return found(exif, key);
        if (key.starts_with("Iptc.")) return found(iptc, key);
        return found(xmp, key);
    }

  private:
    template <class Map>
    static const Exiv2::Metadatum* found(const Map& map, const std::string& key) {
        const auto it = map.find(key);
        return it == map.end() ? nullptr : it->second;
    }
};

// As lookupQuietly, through the index: no key parsing and no walk through the block per row.
std::optional<Value> indexedLookup(const MappingEntry& row, const Exiv2::Metadatum* datum,
                                   const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc) {
    try {
        return convertRow(row, datum, exif, iptc);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void apply(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc, const Exiv2::XmpData& xmp,
           bool crw, Dictionary& props) {
    const auto rows = metadata::metadataMapping();
    const std::vector<std::string>& keys = canonicalKeys();
    const KeyIndex index(exif, iptc, xmp);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const MappingEntry& row = rows[r];
        if (!(row.use & metadata::kRead)) continue;
        if (row.dictionary == prop::kCIFFDictionary && !crw) continue;
        if (const MakerFact* fact = makerFact(row.exiv2Key)) {
            // Only for what the file does not say elsewhere, and only when there is a maker note
            // to search (each look-up walks the EXIF once per key it tries).
            if (!index.makerNote || hasEntry(props, row.dictionary, row.entry) ||
                (!fact->standsFor.empty() &&
                 hasEntry(props, prop::kExifDictionary, fact->standsFor)))
                continue;
            try {
                if (auto value = makerValue(row, *fact, exif))
                    subDictionary(props, row.dictionary).set(row.entry, std::move(*value));
            } catch (const std::exception&) {
            }
            continue;
        }
        const Exiv2::Metadatum* datum = index.find(keys[r]);
        if (!datum) continue;
        if (hasEntry(props, row.dictionary, row.entry)) continue;
        std::optional<Value> value = indexedLookup(row, datum, exif, iptc);
        if (!value) continue;
        // An ISO of 0 is none (cameras write it when they do not know): the maker note may.
        if (row.entry == prop::exif::kISOSpeedRatings && isAllZero(*value)) continue;
        // The XMP twin of an IPTC dataset wins when it holds the same text uncut.
        if (row.exiv2Key.starts_with("Iptc."))
            for (std::size_t t = r + 1; t < rows.size() && rows[t].entry == row.entry &&
                                        rows[t].dictionary == row.dictionary;
                 ++t)
                if (rows[t].exiv2Key.starts_with("Xmp."))
                    if (auto twin = indexedLookup(rows[t], index.find(keys[t]), exif, iptc);
                        twin && extends(*twin, *value))
                        value = std::move(twin);
        subDictionary(props, row.dictionary).set(row.entry, std::move(*value));
    }
}

// The IIM block as the file stores it: a JPEG's APP13 resources, a TIFF's IPTC tag; empty for
// other containers (their IPTC is encoded again from exiv2's reading).
Data storedIptcBlock(Bytes file, const Exiv2::Image& image) {
    if (file.size() > 2 && file[0] == 0xFF && file[1] == 0xD8) return jpegIptcBlock(file);
    const Exiv2::ExifData& exif = image.exifData();
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.IPTCNAA"));
    if (it == exif.end() || it->size() == 0) return {};
    Data bytes(static_cast<std::size_t>(it->size()));
    it->copy(bytes.data(), image.byteOrder() == Exiv2::invalidByteOrder ? Exiv2::littleEndian
                                                                        : image.byteOrder());
    return bytes;
}

// A time stored without its zone ("070809") reads as stored, not with the "+00:00" exiv2 gives
// every time it decodes.
void keepZonelessTimes(const Data& iim, Dictionary& props) {
    for (const IimDataset& d : iimDatasets(iim)) {
        if (d.bytes.size() != 6 ||
            Exiv2::IptcDataSets::dataSetType(d.number, d.record) != Exiv2::time)
            continue;
        const std::string key = Exiv2::IptcKey(d.number, d.record).key();
        for (const MappingEntry& row : metadata::metadataMapping()) {
            if (row.exiv2Key != key) continue;
            Value* sub = props.find(row.dictionary);
            Value* v = sub && sub->dictionary() ? sub->dictionary()->find(row.entry) : nullptr;
            const std::string* text = v ? v->string() : nullptr;
            if (text && text->ends_with("+00:00")) *v = Value(text->substr(0, text->size() - 6));
        }
    }
}

// Keeps the blocks themselves, so that a converted file can start from all of them. The IPTC
// block is kept as stored when the file gave it (`storedIptc`), else encoded again.
void keepSourceBlocks(const Exiv2::ExifData& exif, Exiv2::ByteOrder order,
                      const Exiv2::IptcData& iptc, const Data& storedIptc, std::string xmpPacket,
                      const Exiv2::XmpData& xmp, Dictionary& props) {
    Dictionary& blocks = subDictionary(props, prop::kSourceMetadataDictionary);
    // A block exiv2 cannot encode again is left out and named, so that a converted file says it
    // lacks it; the entries read from it stay.
    Array unkept;
    try {
        if (!exif.empty() && !blocks.find(prop::sourceMetadata::kExif)) {
            Exiv2::Blob blob;
            // Encoded as for a JPEG: IFD0 image-structure tags and foreign IFDs are left out.
            Exiv2::ExifParser::encode(
                blob, order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order, exif);
            if (!blob.empty())
                blocks.set(prop::sourceMetadata::kExif, Data(blob.begin(), blob.end()));
        }
    } catch (...) {
        unkept.emplace_back("EXIF");
    }
    try {
        if (!iptc.empty() && !storedIptc.empty() && !blocks.find(prop::sourceMetadata::kIPTC) &&
            !iimDatasets(storedIptc).empty())
            blocks.set(prop::sourceMetadata::kIPTC, storedIptc);
        if (!iptc.empty() && !blocks.find(prop::sourceMetadata::kIPTC)) {
            Exiv2::DataBuf buf = Exiv2::IptcParser::encode(iptc);
            if (buf.size_ > 0)
                blocks.set(prop::sourceMetadata::kIPTC, Data(buf.pData_, buf.pData_ + buf.size_));
        }
    } catch (...) {
        unkept.emplace_back("IPTC");
    }
    try {
        // The packet as the file holds it: the writer parses it again (repairing it as the
        // reader did), so nothing is lost to a serialisation here.
        if (xmpPacket.empty() && !xmp.empty()) {
            const auto lock = lockXmpToolkit();
            Exiv2::XmpParser::encode(xmpPacket, xmp);
        }
        if (!xmpPacket.empty() && !blocks.find(prop::sourceMetadata::kXMP))
            blocks.set(prop::sourceMetadata::kXMP, std::move(xmpPacket));
    } catch (...) {
        unkept.emplace_back("XMP");
    }
    if (!unkept.empty()) blocks.set(prop::sourceMetadata::kUnkept, std::move(unkept));
    if (blocks.empty()) props.erase(prop::kSourceMetadataDictionary);
}

}  // namespace

void initializeExiv2() {
    initExiv2();
}

std::unique_lock<std::recursive_mutex> lockXmpToolkit() {
    initExiv2();
    return std::unique_lock(toolkitMutex());
}

bool isMakerNoteLookup(std::string_view key) {
    return makerFact(key) != nullptr;
}

std::optional<std::string> makerNoteLookupTag(std::string_view key, const Exiv2::ExifData& exif) {
    const MakerFact* fact = makerFact(key);
    if (!fact) return std::nullopt;
    std::string tag;
    if (fact->key == "Maker.ISOSpeed")
        return makerNoteIso(exif, &tag) ? std::optional(tag) : std::nullopt;
    if (fact->key == "Maker.LensName")
        return makerNoteLens(exif, &tag) ? std::optional(tag) : std::nullopt;
    try {
        const auto it = fact->find(exif);
        if (it != exif.end()) return it->key();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::string metadataTextAsUtf8(std::string_view raw) {
    if (isValidUtf8(raw)) return std::string(raw);
    std::string out;
    out.reserve(raw.size() + raw.size() / 2);
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        const char32_t u = c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c;
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | u >> 6);
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | u >> 12);
            out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

void readMappedEntries(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc,
                       const Exiv2::XmpData& xmp, Dictionary& properties, const Data& storedIptc) {
    apply(exif, iptc, xmp, false, properties);
    keepZonelessTimes(storedIptc, properties);
}

std::optional<Value> readMappedRow(const metadata::MappingEntry& row, const Exiv2::ExifData& exif,
                                   const Exiv2::IptcData& iptc, const Exiv2::XmpData& xmp) {
    return lookupQuietly(row, exif, iptc, xmp);
}

bool readFileMetadata(Bytes file, bool crw, bool keepBlocks, Dictionary& properties,
                      std::string& error) {
    initExiv2();
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
        if (!image.get()) {
            error = "The metadata cannot be read.";
            return false;
        }
        {
            const auto lock = lockXmpToolkit();  // reading parses the file's XMP packet
            image->readMetadata();
            // A packet the toolkit refused (a property written twice) is read again, repaired.
            if (image->xmpData().empty() && !image->xmpPacket().empty())
                decodeXmpPacket(image->xmpPacket(), image->xmpData());
        }
        apply(image->exifData(), image->iptcData(), image->xmpData(), crw, properties);
        const Data storedIptc = image->iptcData().empty() ? Data() : storedIptcBlock(file, *image);
        keepZonelessTimes(storedIptc, properties);
        if (keepBlocks) {
            keepSourceBlocks(image->exifData(), image->byteOrder(), image->iptcData(), storedIptc,
                             image->xmpPacket(), image->xmpData(), properties);
            // XMP beyond a JPEG segment's 64 KiB (depth maps, the original of an edited photo)
            // continues in extension segments exiv2 does not read: a conversion says it lacks it.
            if (jpegHasXmpExtension(file)) {
                Dictionary& blocks = subDictionary(properties, prop::kSourceMetadataDictionary);
                Value& unkept = blocks[prop::sourceMetadata::kUnkept];
                if (!unkept.isArray()) unkept = Value(Array{});
                unkept.array()->emplace_back("XMP extension");
            }
        }
        return true;
    } catch (const std::exception& e) {
        error = std::string("The metadata cannot be read: ") + e.what();
    } catch (...) {
        error = "The metadata cannot be read.";
    }
    return false;
}

bool readMetadataBlocks(Bytes exif, std::string_view xmp, bool keepBlocks, Dictionary& properties,
                        std::string& error) {
    initExiv2();
    // Phones end the XMP item of a HEIF file with a NUL: not part of the packet (the XMP parser
    // refuses it, and no text may hold it).
    while (!xmp.empty() && xmp.back() == '\0') xmp.remove_suffix(1);
    try {
        Exiv2::ExifData exifData;
        Exiv2::IptcData iptcData;
        Exiv2::XmpData xmpData;
        if (!exif.empty())
            Exiv2::ExifParser::decode(exifData, exif.data(),
                                      static_cast<std::uint32_t>(exif.size()));
        if (!xmp.empty()) decodeXmpPacket(xmp, xmpData);
        apply(exifData, iptcData, xmpData, false, properties);
        if (keepBlocks)
            keepSourceBlocks(exifData, Exiv2::invalidByteOrder, iptcData, Data(), std::string(xmp),
                             xmpData, properties);
        return true;
    } catch (const std::exception& e) {
        error = std::string("The metadata cannot be read: ") + e.what();
    } catch (...) {
        error = "The metadata cannot be read.";
    }
    return false;
}

}  // namespace lvp::imageio
