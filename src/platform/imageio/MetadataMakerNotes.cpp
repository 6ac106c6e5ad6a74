// ISO speeds and lenses of maker notes, computed as exiftool computes them.
#include "platform/imageio/MetadataMakerNotes.hpp"

#include <exiv2/exiv2.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace lvp::imageio {

namespace {

// Finds one tag by its exiv2 key. Null comes back both when the photo lacks the tag and when
// ExifKey rejects the key text by throwing, so callers can name tags that exiv2 may not know.
const Exiv2::Exifdatum* datum(const Exiv2::ExifData& exif, const char* key) {
    try {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? nullptr : &*it;
    } catch (const std::exception&) {
        return nullptr;  // a key this exiv2 does not know
    }
}

// Returns component i as an integer, or nullopt when the tag is absent or has at most i
// components. canonRange relies on this to read components 0, 1 and 2 of one tag.
std::optional<long> integerOf(const Exiv2::Exifdatum* d, long i = 0) {
    if (!d || i >= d->count()) return std::nullopt;
    return d->toLong(i);
}

// Returns the first component as a number: rationals are divided out, and other types go through
// toFloat. A rational with denominator 0 gives nullopt rather than infinity.
std::optional<double> realOf(const Exiv2::Exifdatum* d) {
    if (!d || d->count() < 1) return std::nullopt;
    const Exiv2::Rational r = d->toRational(0);
    if (d->typeId() == Exiv2::unsignedRational || d->typeId() == Exiv2::signedRational) {
        if (r.second == 0) return std::nullopt;
        // Both parts are read as unsigned 32-bit values, so an FNumber stored as 28/10 gives 2.8.
        return static_cast<double>(static_cast<std::uint32_t>(r.first)) /
               static_cast<double>(static_cast<std::uint32_t>(r.second));
    }
    return static_cast<double>(d->toFloat(0));
}

// Returns the tag's text with trailing NULs and spaces removed, so a fixed-width Make such as
// "EASTMAN KODAK COMPANY\0\0" compares by its visible text. An absent tag gives "".
std::string textOf(const Exiv2::Exifdatum* d) {
    if (!d) return {};
    std::string s = d->toString();
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
    return s;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// Case-insensitive substring test over single bytes. An empty `what` matches any string, because
// the inner loop never runs at i = 0.
bool containsNoCase(std::string_view s, std::string_view what) {
    if (what.size() > s.size()) return false;
    for (std::size_t i = 0; i + what.size() <= s.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < what.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(s[i + k])) ==
                   std::tolower(static_cast<unsigned char>(what[k]));
        if (same) return true;
    }
    return false;
}

// ---- ISO ----

bool isCanonNote(const Exiv2::ExifData& exif) {
    // Either Canon ISO tag marks a Canon note. When one is present, makerNoteIso uses canonIso
    // alone and never falls through to the other makers.
    return datum(exif, "Exif.CanonCs.ISOSpeed") || datum(exif, "Exif.CanonSi.ISOSpeed");
}

// exiftool's Composite:ISO of Canon: CameraISO when it is a number, else BaseISO × AutoISO / 100.
std::optional<std::int64_t> canonIso(const Exiv2::ExifData& exif, std::string* tag) {
    if (const auto camera = integerOf(datum(exif, "Exif.CanonCs.ISOSpeed"))) {
        // Only the low 16 bits are used. A value with bit 0x4000 set carries the ISO in its low 14
        // bits: 0x4064 gives 100. 0x7FFF is excluded even though it has that bit.
        const long v = *camera & 0xFFFF;
        std::optional<std::int64_t> iso;
        if (v != 0x7FFF && (v & 0x4000)) iso = v & 0x3FFF;
        // The older cameras' codes; 14 and 15 say "auto", 0 says nothing.
        constexpr std::pair<long, std::int64_t> kCodes[] = {
            {16, 50}, {17, 100}, {18, 200}, {19, 400}, {20, 800}};
        // The older cameras' small codes map through the table, for example code 18 to ISO 200.
        // Codes 0, 14 and 15 match nothing and leave iso empty.
        for (const auto& [code, value] : kCodes)
            if (v == code) iso = value;
        // A number of 0, such as 0x4000 or an unmatched code, falls through to the BaseISO ×
        // AutoISO path below.
        if (iso && *iso > 0) {
            if (tag) *tag = "Exif.CanonCs.ISOSpeed";
            return iso;
        }
    }
    const auto base = integerOf(datum(exif, "Exif.CanonSi.ISOSpeed"));
    const auto automatic = integerOf(datum(exif, "Exif.CanonSi.AutoISO"));
    if (!base || !automatic) return std::nullopt;
    // The stored 16 bits are read as a signed short, so 0xFFE0 becomes -32. Dividing the result by
    // 32 is then floating-point division.
    const auto signedShort = [](long v) {
        return static_cast<double>(static_cast<std::int16_t>(v));
    };
    if (signedShort(*base) == 0) return std::nullopt;
    // BaseISO = 2^(n/32) × 100/32. For n = 160 that is 2^5 × 100/32 = 100. AutoISO gives a
    // percentage: 0 gives 100, 32 gives 200.
    const double baseIso = std::exp2(signedShort(*base) / 32) * 100 / 32;
    const double autoFactor = std::exp2(signedShort(*automatic) / 32) * 100;
    const double iso = std::nearbyint(baseIso * autoFactor / 100);
    // Catches results that are out of range. A base of -32768 gives 2^-1024, which is almost 0 and
    // so rejected, and huge exponents are rejected too.
    if (!(iso >= 1 && iso < 1e7)) return std::nullopt;
    if (tag) *tag = "Exif.CanonSi.ISOSpeed";
    return static_cast<std::int64_t>(iso);
}

// The ISO field of Kodak's binary maker notes, which exiv2 does not decode, by the layouts
// exiftool tells apart by the note's first bytes and the camera.
std::optional<std::int64_t> kodakIso(const Exiv2::ExifData& exif, std::string* tag) {
    // At least 16 bytes are required because the layout tests below index b[0] to b[12] without a
    // bound check.
    const Exiv2::Exifdatum* note = datum(exif, "Exif.Photo.MakerNote");
    if (!note || note->size() < 16) return std::nullopt;
    const std::string make = textOf(datum(exif, "Exif.Image.Make"));
    const std::string model = textOf(datum(exif, "Exif.Image.Model"));
    // The Kodak test ignores case, but the layout tests compare Make exactly: "EASTMAN KODAK" in
    // capitals, and "Eastman Kodak" separately.
    if (!containsNoCase(make, "kodak")) return std::nullopt;
    std::vector<Exiv2::byte> bytes(static_cast<std::size_t>(note->size()));
    note->copy(bytes.data(), Exiv2::bigEndian);
    const std::string_view b(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const bool eastman = startsWith(make, "EASTMAN KODAK");
    // `at` is the byte offset of the 16-bit ISO within the note, and `big` gives its byte order.
    // When no branch sets `at`, the function returns nullopt.
    std::optional<std::size_t> at;
    bool big = true;
    // "KDK INFO" must be tested before plain "KDK", which it also starts with. Both layouts keep
    // the ISO at 8 + 0x60 = 104; only the plain one is little-endian.
    if (eastman && startsWith(b, "KDK INFO")) {
        at = 8 + 0x60;
    } else if (eastman && startsWith(b, "KDK")) {
        at = 8 + 0x60, big = false;
    } else if (b.substr(8, 13) == "Eastman Kodak" ||
               (b[0] == 1 && b[1] == 0 && (b[2] == 0 || b[2] == 1) && b[3] == 0 && b[4] == 0 &&
                b[5] == 0 && b[6] == 4 && b[7] == 0 &&
                std::isalpha(static_cast<unsigned char>(b[8])))) {
        return std::nullopt;  // a layout without an ISO field
    } else if (eastman && !startsWith(b, "MM") && !startsWith(b, "II") && !startsWith(b, "AOC") &&
               b[12] == 0x07) {
        // This layout keeps the ISO big-endian at offset 0x4E (78).
        at = 0x4E;
    } else if (startsWith(make, "Eastman Kodak") && b.size() > 44 && b.substr(41, 3) == "JPG") {
        // An "Eastman Kodak" make with "JPG" at bytes 41 to 43 is a layout that this function
        // gives no ISO.
        return std::nullopt;
    } else if (eastman && (model.find("CX4200") != std::string::npos ||
                           model.find("CX4230") != std::string::npos ||
                           model.find("CX4300") != std::string::npos ||
                           model.find("CX4310") != std::string::npos ||
                           model.find("CX6200") != std::string::npos ||
                           model.find("CX6230") != std::string::npos ||
                           (b[0] == 0 && b[3] == 0 &&
                            ((b[1] == 0x1a && b[2] == 0x18) || (b[1] == 0x3a && b[2] == 0x08) ||
                             (b[1] == 0x59 && static_cast<unsigned char>(b[2]) == 0xf8) ||
                             (b[1] == 0x14 && static_cast<unsigned char>(b[2]) == 0x80))))) {
        // The CX models named here, or notes with these opening bytes, keep the ISO big-endian at
        // offset 0x1E (30).
        at = 0x1E;
    } else if (eastman && model.find("DX3215") != std::string::npos) {
        at = 0x1A;
    } else if (eastman && model.find("DX3700") != std::string::npos) {
        // The DX3215 and DX3700 both use offset 0x1A (26); only the DX3700 is little-endian.
        at = 0x1A, big = false;
    } else if (startsWith(b, "IIII") && (b[4] == 2 || b[4] == 3) && b[5] == 0 && b.size() > 0x36 &&
               b[24] == '/' && b[27] == '/') {
        // The size test comes before b[24] and b[27] are read. The ISO is little-endian at 0x34
        // (52).
        at = 0x34, big = false;
    }
    // The ISO field must fit wholly inside the note.
    if (!at || *at + 2 > bytes.size()) return std::nullopt;
    // For example, bytes 00 64 read big-endian give 100, and bytes 64 00 read little-endian also
    // give 100.
    const unsigned hi = bytes[*at + (big ? 0 : 1)], lo = bytes[*at + (big ? 1 : 0)];
    const std::int64_t iso = static_cast<std::int64_t>(hi << 8 | lo);
    // A zero field means the note holds no ISO.
    if (iso <= 0) return std::nullopt;
    if (tag) *tag = "Exif.Photo.MakerNote";
    return iso;
}

// The other makers' ISO tags as exiv2 decodes them: those that hold the ISO the photo was taken
// at, as exiftool reads them. Left out: ISO settings (Minolta's, Sony's: "auto" is a setting too)
// and Olympus's 0x1001, an APEX value exiv2 prints as if it were the speed.
constexpr const char* kIsoTags[] = {
    "Exif.Nikon1.ISOSpeed", "Exif.Nikon2.ISOSpeed", "Exif.Nikon3.ISOSpeed", "Exif.NikonIi.ISO",
    "Exif.Pentax.ISO",      "Exif.PentaxDng.ISO",   "Exif.Samsung2.ISO",    "Exif.Casio.ISO",
    "Exif.Casio2.ISO",      "Exif.Casio2.ISOSpeed",
};

// "200", "100/1": a whole positive number; anything else (words, "Auto") is none.
std::optional<std::int64_t> isoFromText(const std::string& text) {
    // "100/1" splits into "100" and "1", giving 100. "400/3" gives llround(133.3) = 133. A text
    // without '/' is read over a denominator of 1.
    const std::size_t slash = text.find('/');
    const std::string a = text.substr(0, slash);
    const std::string b = slash == std::string::npos ? "1" : text.substr(slash + 1);
    const auto digits = [](const std::string& s) {
        // At most nine digits, so both numbers stay below 10^9 and stod converts them exactly.
        if (s.empty() || s.size() > 9) return false;
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if (!digits(a) || !digits(b)) return std::nullopt;
    const double q = std::stod(b);
    // A zero denominator yields 0, and a zero numerator rounds to 0; both are then refused.
    const auto n = q > 0 ? std::llround(std::stod(a) / q) : 0;
    if (n <= 0) return std::nullopt;
    return n;
}

// ---- Lens ----

struct Range {
    // Focal lengths in mm, with low ≤ high in every Range that focalRange and canonRange build. A
    // single focal length has low equal to high.
    double low = 0, high = 0;
};

// Reads the run of digits and dots that ends at `end` and moves `end` back to its start. In
// "EF100mm" with end = 5 it reads "100", returns 100 and sets end to 2. Without a digit it returns
// 0 and leaves `end` unchanged.
double numberBackwards(std::string_view s, std::size_t& end) {
    std::size_t start = end;
    while (start > 0 &&
           (std::isdigit(static_cast<unsigned char>(s[start - 1])) || s[start - 1] == '.'))
        --start;
    if (start == end) return 0;
    const double v = std::atof(std::string(s.substr(start, end - start)).c_str());
    end = start;
    return v;
}

// "24-70mm", "18.0 - 55.0 mm", "EF100mm": the focal lengths before the first "mm".
std::optional<Range> focalRange(std::string_view name) {
    // Tries each "mm" in turn. One not preceded by a number, as in "Summilux", is skipped, and the
    // search goes on to the next.
    for (std::size_t mm = name.find("mm"); mm != std::string_view::npos;
         mm = name.find("mm", mm + 2)) {
        std::size_t end = mm;
        while (end > 0 && name[end - 1] == ' ') --end;
        const double high = numberBackwards(name, end);
        if (high <= 0) continue;
        std::size_t dash = end;
        while (dash > 0 && name[dash - 1] == ' ') --dash;
        // In "18.0 - 55.0 mm" the spaces around the dash are skipped, giving {18, 55}.
        if (dash > 0 && name[dash - 1] == '-') {
            std::size_t lowEnd = dash - 1;
            while (lowEnd > 0 && name[lowEnd - 1] == ' ') --lowEnd;
            const double low = numberBackwards(name, lowEnd);
            // A low end above the high end is ignored, and the name counts as a single focal
            // length.
            if (low > 0 && low <= high) return Range{low, high};
        }
        return Range{high, high};
    }
    return std::nullopt;
}

// "F3.5-5.6", "f/2.8", "F/4": the widest aperture the name states (0 when it states none).
double widestAperture(std::string_view name) {
    // Takes the first 'F' or 'f' not preceded by a letter, so the F of "EF100mm" is skipped.
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] != 'F' && name[i] != 'f') continue;
        if (i > 0 && std::isalpha(static_cast<unsigned char>(name[i - 1]))) continue;
        std::size_t k = i + 1;
        if (name[k] == '/') ++k;
        if (k < name.size() && std::isdigit(static_cast<unsigned char>(name[k]))) {
            // atof stops at the first character that cannot continue a number, so "3.5-5.6" gives
            // 3.5, the widest aperture.
            return std::atof(std::string(name.substr(k, 8)).c_str());
        }
    }
    return 0;
}

bool near(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

// Returns exiv2's printed form of the tag, given the whole EXIF as context. Placeholder texts give
// nullopt: "n/a", "Unknown", "Unknown (…)" and any text wholly in parentheses.
std::optional<std::string> interpreted(const Exiv2::Exifdatum& d, const Exiv2::ExifData& exif) {
    std::string t = d.print(&exif);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
    if (t.empty() || t == "n/a" || t == "Unknown" || startsWith(t, "Unknown (") ||
        (t.front() == '(' && t.back() == ')'))
        return std::nullopt;
    return t;
}

// A lens code that names no one lens: nothing attached, not known, another mount; and Pentax's
// codes that several lenses share (exiv2 guesses among them from the camera and the size of a
// lens block; exiftool names them all).
bool isNoLensCode(const Exiv2::Exifdatum& d) {
    // Only the lens-code tags, judged by their key suffix, can be a no-lens code.
    const std::string key = d.key();
    if (!(key.ends_with("LensType") || key.ends_with("LensID") || key.ends_with("LensIDNumber")))
        return false;
    const long v = d.toLong(0);
    // 65535 and -1 are the same all-ones code, read as a 16-bit unsigned or a signed value.
    if (v == 65535 || v == -1) return true;
    if (startsWith(key, "Exif.CanonCs.") && v == 0) return true;
    if (startsWith(key, "Exif.Pentax") && d.count() >= 2) {
        // The Pentax code joins two bytes: components 3 and 0x17 form 0x0317, which is in the
        // shared list.
        const long code = (v & 0xFF) << 8 | (d.toLong(1) & 0xFF);
        constexpr long kShared[] = {0x0000, 0x0317, 0x0319, 0x031b, 0x031c, 0x031d, 0x031f, 0x0329,
                                    0x032c, 0x032e, 0x0334, 0x03ff, 0x041a, 0x042d, 0x08ff};
        for (long shared : kShared)
            if (code == shared) return true;
    }
    return false;
}

// A Canon's lens range from the maker note, as exiftool prints it ("7.1 - 21.3 mm").
std::optional<Range> canonRange(const Exiv2::ExifData& exif) {
    // The Canon Lens tag stores [long end, short end, units]. For example, 213, 71 and 10 give 7.1
    // to 21.3 mm.
    const Exiv2::Exifdatum* lens = datum(exif, "Exif.CanonCs.Lens");
    const auto high = integerOf(lens, 0), low = integerOf(lens, 1), units = integerOf(lens, 2);
    if (!high || !low || !units || *units <= 0 || *low <= 0 || *high < *low) return std::nullopt;
    return Range{double(*low) / double(*units), double(*high) / double(*units)};
}

}  // namespace

bool lensNameFitsPhoto(std::string_view name, double focalLength, double fNumber, double rangeMin,
                       double rangeMax) {
    // A name without a focal length never fits, so a bare "Art" or a word-only name is refused.
    const std::optional<Range> range = focalRange(name);
    if (!range) return false;
    // A lens with a converter ("+ 1.4x") reaches beyond its own range.
    const bool converter = name.find('+') != std::string_view::npos;
    // For a 24–70 name, the accepted focal lengths run from 24 × 0.97 − 0.6 = 22.68 to 70 × 1.03 +
    // 0.6 = 72.7 mm.
    if (focalLength > 0 && !converter &&
        (focalLength < range->low * 0.97 - 0.6 || focalLength > range->high * 1.03 + 0.6))
        return false;
    // Each end must match within 5 % or 1 mm, whichever is larger. For a name starting at 24 mm
    // the tolerance is 1.2 mm.
    if (rangeMin > 0 && rangeMax > 0 &&
        (!near(rangeMin, range->low, std::max(1.0, 0.05 * range->low)) ||
         !near(rangeMax, range->high, std::max(1.0, 0.05 * range->high))))
        return false;
    const double widest = widestAperture(name);
    // For F3.5, any f-number below 3.5 × 0.95 − 0.05 = 3.275 is refused, so a shot at f/2.8 rules
    // the name out.
    if (fNumber > 0 && widest > 0 && fNumber < widest * 0.95 - 0.05) return false;
    return true;
}

// Canon first, then Kodak, then each tag of kIsoTags in order. The first value that reads as a
// positive number wins. An exiv2 exception ends the search with nullopt.
std::optional<std::int64_t> makerNoteIso(const Exiv2::ExifData& exif, std::string* tag) {
    try {
        if (isCanonNote(exif)) return canonIso(exif, tag);
        if (auto iso = kodakIso(exif, tag)) return iso;
        for (const char* key : kIsoTags)
            if (const Exiv2::Exifdatum* d = datum(exif, key))
                if (const auto text = interpreted(*d, exif))
                    if (const auto iso = isoFromText(*text)) {
                        if (tag) *tag = key;
                        return iso;
                    }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<std::string> makerNoteLens(const Exiv2::ExifData& exif, std::string* tag) {
    try {
        // FocalLength and FNumber default to 0, which lensNameFitsPhoto treats as unknown.
        const double focal = realOf(datum(exif, "Exif.Photo.FocalLength")).value_or(0);
        double fNumber = realOf(datum(exif, "Exif.Photo.FNumber")).value_or(0);
        // Without FNumber, the f-number is derived from the APEX ApertureValue as 2^(Av/2): Av 5
        // gives about 5.66. Values of 100 or more are not used.
        if (fNumber <= 0)
            if (const auto apex = realOf(datum(exif, "Exif.Photo.ApertureValue")))
                if (*apex > 0 && *apex < 100) fNumber = std::exp2(*apex / 2);
        const std::optional<Range> canon = canonRange(exif);
        // exiv2's easy-access lookup returns the tag it chose to name the lens, or end() when
        // there is none.
        const auto it = Exiv2::lensName(exif);
        if (it != exif.end()) {
            const std::string key = it->key();
            // Texts the camera wrote are rows of their own; so is the lens information.
            const bool own = key == "Exif.Photo.LensModel" || key == "Exif.Canon.LensModel" ||
                             key == "Exif.Photo.LensSpecification" || key == "Exif.Nikon3.Lens";
            // A lens named in text by the camera (Panasonic's LensType) is taken as written,
            // its "14-45/F3.5-5.6" spelt as lens names are ("14-45mm F3.5-5.6").
            if (!own && it->typeId() == Exiv2::asciiString)
                if (std::optional<std::string> text = interpreted(*it, exif)) {
                    // Each "/F" directly after a digit becomes "mm F", so "14-45/F3.5-5.6" becomes
                    // "14-45mm F3.5-5.6". A text lens name is returned without the fit check.
                    for (std::size_t at = text->find("/F"); at != std::string::npos;
                         at = text->find("/F", at + 1))
                        if (at > 0 && std::isdigit(static_cast<unsigned char>((*text)[at - 1])))
                            text->replace(at, 2, "mm F");
                    if (tag) *tag = key;
                    return text;
                }
            // A numeric lens code is used only when it names a lens and exiv2 prints it as real
            // text.
            if (!own && it->typeId() != Exiv2::asciiString && !isNoLensCode(*it))
                if (const auto text = interpreted(*it, exif)) {
                    // exiv2 names the lenses a code may stand for "A | B"; a Sigma "| A" (Art) is
                    // one lens, so only parts that each name a focal length are alternatives.
                    std::vector<std::string> parts;
                    // Splits on " | ": "A | B" gives the parts "A" and "B". A text without a bar
                    // gives one part, the whole text.
                    for (std::size_t start = 0;;) {
                        const std::size_t bar = text->find(" | ", start);
                        parts.push_back(text->substr(start, bar - start));
                        if (bar == std::string::npos) break;
                        start = bar + 3;
                    }
                    for (const std::string& p : parts)
                        if (!focalRange(p)) parts = {*text};
                    // Of several lenses that fit the photo, the code names none.
                    std::vector<std::string> fitting;
                    for (const std::string& p : parts)
                        if (lensNameFitsPhoto(p, focal, fNumber, canon ? canon->low : 0,
                                              canon ? canon->high : 0))
                            fitting.push_back(p);
                    // Zero fits, or two or more, give no name from the code, and the Canon range
                    // below is tried instead.
                    if (fitting.size() == 1) {
                        if (tag) *tag = key;
                        return fitting.front();
                    }
                }
        }
        // The fallback uses one decimal place: 7.1 and 21.3 print as "7.1 - 21.3 mm", and equal
        // ends print as "7.1 mm".
        if (canon) {
            char buf[64];
            if (canon->low == canon->high)
                std::snprintf(buf, sizeof buf, "%.1f mm", canon->low);
            else
                std::snprintf(buf, sizeof buf, "%.1f - %.1f mm", canon->low, canon->high);
            if (tag) *tag = "Exif.CanonCs.Lens";
            return std::string(buf);
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace lvp::imageio
