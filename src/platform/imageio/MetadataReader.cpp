// EXIF, IPTC and XMP through exiv2, converted entry by entry as the mapping table says.
#include "platform/imageio/MetadataReader.hpp"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/imageio/MetadataMapping.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp::imageio {

namespace {

using metadata::MappingEntry;
using metadata::ValueKind;

// The XMP toolkit keeps global state; exiv2 brackets every use of it with this lock.
std::mutex xmpMutex;
void xmpLock(void* data, bool lock) {
    auto* m = static_cast<std::mutex*>(data);
    if (lock)
        m->lock();
    else
        m->unlock();
}

void initExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The XMP toolkit must be initialised once before threads use it.
        Exiv2::XmpParser::initialize(xmpLock, &xmpMutex);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

// Metadata text is often Latin-1 or junk; dictionaries hold valid UTF-8 only, so stray bytes are
// read as Latin-1.
std::string validUtf8(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return out;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ' || s.back() == '\n' ||
                          s.back() == '\r' || s.back() == '\t'))
        s.pop_back();
    // Values cut at an embedded NUL are what the writer meant.
    if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
    return validUtf8(s);
}

bool isRational(const Exiv2::Value& v) {
    return v.typeId() == Exiv2::unsignedRational || v.typeId() == Exiv2::signedRational;
}

std::optional<double> realAt(const Exiv2::Value& v, long i) {
    if (isRational(v)) {
        Exiv2::Rational r = v.toRational(i);
        if (r.second == 0) return std::nullopt;
        return static_cast<double>(r.first) / r.second;
    }
    float f = v.toFloat(i);
    if (!v.ok() || !std::isfinite(f)) return std::nullopt;
    return static_cast<double>(f);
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
            if (n < 1) return std::nullopt;
            long x = v.toLong(0);
            if (!v.ok()) return std::nullopt;
            return Value(static_cast<std::int64_t>(x));
        }
        case ValueKind::Real: {
            if (n < 1) return std::nullopt;
            auto r = realAt(v, 0);
            if (!r) return std::nullopt;
            return Value(*r);
        }
        case ValueKind::IntegerArray: {
            Array a;
            for (long i = 0; i < n && i < 4096; ++i) a.emplace_back(std::int64_t{v.toLong(i)});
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
            if (n > 1 || v.typeId() == Exiv2::xmpBag || v.typeId() == Exiv2::xmpSeq ||
                v.typeId() == Exiv2::xmpAlt) {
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
        case ValueKind::Version: {
            if (n < 4) return std::nullopt;
            int d[4];
            for (int i = 0; i < 4; ++i) {
                d[i] = static_cast<int>(v.toLong(i)) - '0';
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

std::optional<Value> lookup(const MappingEntry& row, const Exiv2::ExifData& exif,
                            const Exiv2::IptcData& iptc, const Exiv2::XmpData& xmp) {
    const std::string key(row.exiv2Key);
    if (key.starts_with("Exif.")) {
        auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it == exif.end()) return std::nullopt;
        return convert(it->value(), row.kind);
    }
    if (key.starts_with("Iptc.")) {
        if (row.kind == ValueKind::StringArray) {
            Array all;
            for (const auto& d : iptc)
                if (d.key() == key) {
                    std::string s = trimmed(d.toString());
                    if (!s.empty()) all.emplace_back(std::move(s));
                }
            if (all.empty()) return std::nullopt;
            return Value(std::move(all));
        }
        auto it = iptc.findKey(Exiv2::IptcKey(key));
        if (it == iptc.end()) return std::nullopt;
        return convert(it->value(), row.kind);
    }
    auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end()) return std::nullopt;
    return convert(it->value(), row.kind);
}

void apply(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc, const Exiv2::XmpData& xmp,
           bool crw, Dictionary& props) {
    for (const MappingEntry& row : metadata::metadataMapping()) {
        if (!(row.use & metadata::kRead)) continue;
        if (row.dictionary == prop::kCIFFDictionary && !crw) continue;
        if (hasEntry(props, row.dictionary, row.entry)) continue;
        std::optional<Value> value;
        try {
            value = lookup(row, exif, iptc, xmp);
        } catch (const std::exception&) {
            continue;  // one unreadable entry does not spoil the others
        }
        if (value) subDictionary(props, row.dictionary).set(row.entry, std::move(*value));
    }
}

}  // namespace

void initializeExiv2() {
    initExiv2();
}

bool readFileMetadata(Bytes file, bool crw, Dictionary& properties, std::string& error) {
    initExiv2();
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
        if (!image.get()) {
            error = "The metadata cannot be read.";
            return false;
        }
        image->readMetadata();
        apply(image->exifData(), image->iptcData(), image->xmpData(), crw, properties);
        return true;
    } catch (const std::exception& e) {
        error = std::string("The metadata cannot be read: ") + e.what();
    } catch (...) {
        error = "The metadata cannot be read.";
    }
    return false;
}

bool readMetadataBlocks(Bytes exif, std::string_view xmp, Dictionary& properties,
                        std::string& error) {
    initExiv2();
    try {
        Exiv2::ExifData exifData;
        Exiv2::IptcData iptcData;
        Exiv2::XmpData xmpData;
        if (!exif.empty())
            Exiv2::ExifParser::decode(exifData, exif.data(),
                                      static_cast<std::uint32_t>(exif.size()));
        if (!xmp.empty() && Exiv2::XmpParser::decode(xmpData, std::string(xmp)) != 0)
            xmpData.clear();
        apply(exifData, iptcData, xmpData, false, properties);
        return true;
    } catch (const std::exception& e) {
        error = std::string("The metadata cannot be read: ") + e.what();
    } catch (...) {
        error = "The metadata cannot be read.";
    }
    return false;
}

}  // namespace lvp::imageio
