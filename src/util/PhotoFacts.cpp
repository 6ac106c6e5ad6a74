// The rules that read a photo's facts out of its image properties.
#include "util/PhotoFacts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/imageio/PropertyKeys.hpp"
#include "util/CaptureDate.hpp"

namespace lv {

namespace {

namespace prop = lvp::prop;

// Looks up `key` inside the sub-dictionary named `dictionary`. A missing sub-dictionary, a value
// that is not a dictionary, or a missing key all give null, so callers can chain it straight into
// text() or integer().
const lvp::Value* entry(const lvp::Dictionary& p, std::string_view dictionary,
                        std::string_view key) {
    const lvp::Value* sub = p.find(dictionary);
    const lvp::Dictionary* d = sub ? sub->dictionary() : nullptr;
    return d ? d->find(key) : nullptr;
}

// Only a non-empty string value counts; numbers, arrays and "" all read as absent.
std::optional<std::string> text(const lvp::Value* v) {
    if (!v || !v->string() || v->string()->empty()) return std::nullopt;
    return *v->string();
}

// The first place that holds a non-empty text.
std::optional<std::string> firstText(
    const lvp::Dictionary& p,
    std::initializer_list<std::pair<std::string_view, std::string_view>> at) {
    for (const auto& [dictionary, key] : at)
        if (auto s = text(entry(p, dictionary, key))) return s;
    return std::nullopt;
}

// Takes either one string or an array of them. Array elements that are not strings, or are empty,
// are skipped. A result with nothing left is nullopt rather than an empty list.
std::optional<std::vector<std::string>> texts(const lvp::Value* v) {
    std::vector<std::string> out;
    if (!v) return std::nullopt;
    if (const std::string* s = v->string()) {
        if (!s->empty()) out.push_back(*s);
    } else if (const lvp::Array* a = v->array()) {
        for (const lvp::Value& e : *a)
            if (const std::string* s = e.string(); s && !s->empty()) out.push_back(*s);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// Reals are rounded to the nearest integer, halves away from zero (4.5 → 5). Non-finite reals, and
// reals of magnitude 1e9 or more, give nullopt instead of an out-of-range conversion.
std::optional<std::int64_t> integer(const lvp::Value* v) {
    if (!v) return std::nullopt;
    if (v->isInteger()) return v->toInteger();
    if (v->isReal()) {
        const double d = *v->toReal();
        if (std::isfinite(d) && std::fabs(d) < 1e9)
            return static_cast<std::int64_t>(std::lround(d));
    }
    return std::nullopt;
}

// Lowers ASCII only; every other byte passes unchanged. Matching against kCompanyWords and the
// label names is therefore case-insensitive only for ASCII letters.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

// Trailing NUL bytes are removed along with spaces and tabs, so a text padded with NULs still
// matches; leading NULs are kept.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

// The words of a name, lower case, split at anything that is neither a letter nor a digit.
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::string word;
    for (char c : s) {
        // Bytes from 0x80 up count as word characters, so a multi-byte UTF-8 letter stays inside
        // its word. Such letters are kept as they are, not lowered.
        const bool part = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                          (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
        if (part) {
            word += lower(c);
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// The maker as people name it: company words at its end go ("NIKON CORPORATION" → "NIKON",
// "OLYMPUS OPTICAL CO.,LTD" → "OLYMPUS", "Leica Camera AG" → "Leica").
std::string_view makerName(std::string_view maker) {
    static constexpr std::string_view kCompanyWords[] = {
        "ag",   "co", "company", "corp",        "corporation", "gmbh",   "imaging",
        "inc",  "kk", "limited", "ltd",         "optical",     "camera", "photo",
        "film", "sa", "digital", "electronics", "technology"};
    // Each pass strips one trailing company word and starts again. "OLYMPUS OPTICAL CO.,LTD" loses
    // "LTD"; trimming ',' and '.' leaves "OLYMPUS OPTICAL CO", which loses "CO"; then "OPTICAL"
    // goes, leaving "OLYMPUS".
    for (;;) {
        maker = trimmed(maker);
        while (!maker.empty() && (maker.back() == '.' || maker.back() == ',')) {
            maker.remove_suffix(1);
            maker = trimmed(maker);
        }
        std::size_t start = maker.size();
        while (start > 0 && maker[start - 1] != ' ' && maker[start - 1] != ',' &&
               maker[start - 1] != '.')
            --start;
        // Because of this check, a one-word maker such as "Corporation" is returned whole and
        // never emptied.
        if (start == 0) return maker;  // the last word is the name itself
        const std::string last = lowered(maker.substr(start));
        bool company = false;
        for (std::string_view w : kCompanyWords) company = company || last == w;
        if (!company) return maker;
        maker = maker.substr(0, start);
    }
}

std::string formatNumber(double v) {
    char buf[32];
    // %.10g drops trailing zeros and a bare decimal point: 2.8 → "2.8", and 50.0 → "50".
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// XMP's aux:LensInfo writes the four numbers as rationals in one text: "17/1 35/1 28/10 28/10";
// exifEX:LensSpecification as a list ("17/1, 35/1, 28/10, 28/10").
bool numbersFromText(std::string_view text, double (&v)[4]) {
    // Items may be separated by spaces, commas or both. Each item is a number or a rational:
    // "28/10" reads 28, stops at '/', then divides by 10 to give 2.8.
    std::size_t n = 0;
    while (!text.empty()) {
        text = trimmed(text);
        while (!text.empty() && text.front() == ',') text = trimmed(text.substr(1));
        if (text.empty()) break;
        const std::size_t end = std::min(text.find_first_of(" ,"), text.size());
        const std::string item(text.substr(0, end));
        text.remove_prefix(end);
        // A fifth item makes the whole text invalid; it is not ignored.
        if (n == 4) return false;
        char* stop = nullptr;
        double x = std::strtod(item.c_str(), &stop);
        if (stop == item.c_str()) return false;
        if (*stop == '/') {
            const char* den = stop + 1;
            const double q = std::strtod(den, &stop);
            if (stop == den) return false;
            // Any zero denominator gives 0, not only 0/0.
            x = q != 0 ? x / q : 0;  // 0/0: unknown
        }
        // The item must end right after the number or its denominator, so "2.8mm" and "1/2/3"
        // fail.
        if (*stop != '\0') return false;
        v[n++] = x;
    }
    return n == 4;
}

}  // namespace

std::optional<std::string> cameraName(std::string_view maker, std::string_view model) {
    maker = trimmed(maker);
    model = trimmed(model);
    if (maker.empty() && model.empty()) return std::nullopt;
    // With no model, the maker's short name stands alone: "NIKON CORPORATION" → "NIKON".
    if (model.empty()) return std::string(makerName(maker));
    if (maker.empty()) return std::string(model);
    // The model names the maker already when its first word is one of the maker's words.
    const std::vector<std::string> modelWords = words(model);
    // Words are lowered and split at punctuation. Maker "EASTMAN KODAK COMPANY" with model "KODAK
    // EASYSHARE C330" matches on "kodak", so the model is used alone.
    if (!modelWords.empty())
        for (const std::string& w : words(maker))
            if (w == modelWords.front()) return std::string(model);
    const std::string_view name = makerName(maker);
    // This also catches a model that begins with the short maker name with no break, such as
    // "NIKOND70" after "NIKON".
    if (lowered(model).starts_with(lowered(name))) return std::string(model);
    // Otherwise the short maker name, a space, then the model: "NIKON CORPORATION" + "D70" →
    // "NIKON D70".
    std::string out(name);
    out += ' ';
    out += model;
    return out;
}

std::optional<std::string> lensSpecificationText(const lvp::Value& specification) {
    double v[4];
    // A string is parsed as rational text. Any other value must be an array of exactly four
    // numbers, or the result is nullopt.
    if (const std::string* s = specification.string()) {
        if (!numbersFromText(*s, v)) return std::nullopt;
    } else {
        const lvp::Array* a = specification.array();
        if (!a || a->size() != 4) return std::nullopt;
        for (std::size_t i = 0; i < 4; ++i) {
            if (!(*a)[i].isNumber()) return std::nullopt;
            v[i] = *(*a)[i].toReal();
        }
    }
    // A negative or non-finite number rejects the whole specification. A zero shortest focal
    // length rejects it too, while zero apertures are allowed.
    for (double x : v)
        if (!std::isfinite(x) || x < 0) return std::nullopt;
    if (v[0] <= 0) return std::nullopt;
    // Unknown apertures are written as 0 (0/0 reads as no value at all).
    std::string out = formatNumber(v[0]);
    // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "-" + std::string.
    if (v[1] > 0 && v[1] != v[0]) (out += '-') += formatNumber(v[1]);
    out += "mm f/";
    // {17, 35, 2.8, 2.8} → "17-35mm f/2.8". {50, 50, 1.8, 0} → "50mm f/1.8". {50, 0, 0, 0} → "50mm
    // f/?".
    out += v[2] > 0 ? formatNumber(v[2]) : "?";
    if (v[3] > 0 && v[3] != v[2]) (out += '-') += formatNumber(v[3]);
    return out;
}

const std::array<std::string_view, 8>& colorLabelNames() {
    static constexpr std::array<std::string_view, 8> kNames = {"none",  "red",  "orange", "yellow",
                                                               "green", "blue", "purple", "gray"};
    return kNames;
}

std::optional<std::int64_t> colorLabelFromName(std::string_view word) {
    // The word is trimmed and ASCII-lowered first, so " Red " matches "red".
    const std::string w = lowered(trimmed(word));
    // "grey" gives 7, the index of "gray" in colorLabelNames().
    if (w == "grey") return 7;
    // The position in colorLabelNames() is the label number.
    for (std::size_t i = 0; i < colorLabelNames().size(); ++i)
        if (w == colorLabelNames()[i]) return static_cast<std::int64_t>(i);
    return std::nullopt;
}

PhotoFacts photoFacts(const lvp::Dictionary& p) {
    PhotoFacts f;
    f.cameraMaker = text(entry(p, prop::kTIFFDictionary, prop::tiff::kMake));
    f.cameraModel = text(entry(p, prop::kTIFFDictionary, prop::tiff::kModel));
    // An absent maker or model becomes "", so cameraName decides from whichever is present; when
    // both are absent, camera stays absent.
    f.camera = cameraName(f.cameraMaker.value_or(""), f.cameraModel.value_or(""));
    f.lens = firstText(p, {{prop::kExifAuxDictionary, prop::exifAux::kLensModel},
                           {prop::kExifDictionary, prop::exif::kLensModel}});
    // The lens specification is read only when neither lens-model text was found.
    if (!f.lens)
        if (const lvp::Value* info = entry(p, prop::kExifAuxDictionary, prop::exifAux::kLensInfo))
            f.lens = lensSpecificationText(*info);
    f.owner = firstText(p, {{prop::kExifAuxDictionary, prop::exifAux::kOwnerName},
                            {prop::kTIFFDictionary, prop::tiff::kArtist},
                            {prop::kPNGDictionary, prop::png::kAuthor}});
    f.copyright = firstText(p, {{prop::kIPTCDictionary, prop::iptc::kCopyrightNotice},
                                {prop::kTIFFDictionary, prop::tiff::kCopyright},
                                {prop::kPNGDictionary, prop::png::kCopyright}});
    f.title = text(entry(p, prop::kIPTCDictionary, prop::iptc::kObjectName));
    f.keywords = texts(entry(p, prop::kIPTCDictionary, prop::iptc::kKeywords));
    f.captureDate = writtenCaptureDate(p);
    // integer() rounds a real rating; this line does not check the range.
    f.rating = integer(entry(p, prop::kIPTCDictionary, prop::iptc::kStarRating));
    // A non-empty label that names no colour still sets label 0. An absent or empty label leaves
    // the label absent.
    if (auto label = text(entry(p, prop::kXMPDictionary, prop::xmp::kLabel)))
        f.label = colorLabelFromName(*label).value_or(0);
    return f;
}

}  // namespace lv
