// The metadata snapshot's byte form: one table of fields drives writing and reading.
#include "library/LVRecordCoding.hpp"

#include <cstring>
#include <string>
#include <type_traits>
#include <variant>

namespace LVRecordCoding {

namespace {

using V = LVFileInfo::Values;
using Integer = std::optional<std::int64_t> V::*;
using Real = std::optional<double> V::*;
using Text = std::optional<std::string> V::*;
using Flag = std::optional<bool> V::*;
using Date = std::optional<lvp::Date> V::*;
using Texts = std::optional<std::vector<std::string>> V::*;
using Field = std::variant<Integer, Real, Text, Flag, Date, Texts>;

// A field's tag is its index here: append new fields, never reorder or reuse a row.
const Field kFields[] = {
    &V::width,
    &V::height,
    &V::resolutionX,
    &V::resolutionY,
    &V::colorModel,
    &V::depth,
    &V::hasAlpha,
    &V::isFloat,
    &V::isIndexed,
    &V::orientation,
    &V::profileName,
    &V::colorSpace,
    &V::dateTimeOriginal,
    &V::dateTimeDigitized,
    &V::rating,
    &V::keywords,
    &V::cameraLensModel,
    &V::cameraMaker,
    &V::cameraModel,
    &V::cameraFirmware,
    &V::digitalZoomRatio,
    &V::editingSoftware,
    &V::exposureBias,
    &V::exposureIndex,
    &V::exposureMode,
    &V::exposureProgram,
    &V::exposureTime,
    &V::flash,
    &V::FNumber,
    &V::focalLength,
    &V::ISOSpeedRating,
    &V::lightSource,
    &V::meteringMode,
    &V::sceneCaptureType,
    &V::sensingMethod,
    &V::copyright,
    &V::owner,
    &V::GPSAltitude,
    &V::GPSAltitudeRef,
    &V::GPSLatitude,
    &V::GPSLongitude,
    &V::GPSLatitudeRef,
    &V::GPSLongitudeRef,
    &V::focalLength35mm,
    &V::whiteBalance,
    &V::makerExposureProgram,
    &V::makerMeteringMode,
    &V::makerWhiteBalance,
    &V::captureDateOffset,
    &V::label,
};
static_assert(std::size(kFields) < 128, "tags are one byte");
// A field added to the snapshot must be added to the table above (and kVersion raised), or the
// cache would hand out records without it.
static_assert(sizeof(V) == 1112, "LVFileInfo::Values changed: update kFields and kVersion");

// Appends to one growing byte vector; no step can fail, so encode needs no error path.
class Writer {
  public:
    void byte(std::uint8_t b) { out.push_back(b); }
    // Seven bits per byte, lowest first, with the high bit set on every byte but the last: 300
    // becomes 0xAC 0x02, and values below 128 take one byte.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(v));
    }
    // Zig-zag maps signed to unsigned so small negatives stay short: 0→0, −1→1, 1→2, −2→3. The
    // arithmetic right shift by 63 is all ones for a negative value, which flips every bit.
    void integer(std::int64_t v) {
        varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
    // The double's 8 bytes are copied in the host's memory order, not converted to a fixed byte
    // order.
    void real(double d) {
        std::uint8_t b[8];
        std::memcpy(b, &d, 8);
        out.insert(out.end(), b, b + 8);
    }
    // Length first, then the raw bytes with no terminator.
    void text(const std::string& s) {
        varint(s.size());
        out.insert(out.end(), s.begin(), s.end());
    }
    std::vector<std::uint8_t> out;
};

// Reads forward over a borrowed span that must outlive the reader. pos_ never passes in_.size(),
// and every method returns false rather than read past the end, sometimes after consuming a few
// bytes; decode then drops the whole record.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
    bool atEnd() const { return pos_ == in_.size(); }
    bool byte(std::uint8_t& b) {
        if (pos_ >= in_.size()) return false;
        b = in_[pos_++];
        return true;
    }
    bool varint(std::uint64_t& v) {
        v = 0;
        // At most ten bytes (shifts 0 to 63); a continuation bit on the tenth byte makes the
        // varint invalid.
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b;
            if (!byte(b)) return false;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool integer(std::int64_t& v) {
        std::uint64_t u;
        if (!varint(u)) return false;
        // Undoes zig-zag: u = 3 gives 1 XOR −1 = −2.
        v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
        return true;
    }
    bool real(double& d) {
        // pos_ is never above the size, so the difference is the count of unread bytes.
        if (in_.size() - pos_ < 8) return false;
        std::memcpy(&d, in_.data() + pos_, 8);
        pos_ += 8;
        return true;
    }
    bool text(std::string& s) {
        std::uint64_t n;
        // The length is checked against the unread bytes before any copy, so a damaged length
        // fails instead of reading beyond the span.
        if (!varint(n) || n > in_.size() - pos_) return false;
        s.assign(reinterpret_cast<const char*>(in_.data() + pos_), static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return true;
    }

  private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
};

}  // namespace

// An empty Values encodes to an empty vector, which decodes back to an empty Values.
std::vector<std::uint8_t> encode(const LVFileInfo::Values& values) {
    Writer w;
    w.out.reserve(256);
    // Walking the table by index writes tags in ascending order, which decode insists on.
    for (std::size_t tag = 0; tag < std::size(kFields); ++tag) {
        std::visit(
            [&](auto member) {
                const auto& field = values.*member;
                if (!field) return;
                w.byte(static_cast<std::uint8_t>(tag));
                using T = std::decay_t<decltype(*field)>;
                if constexpr (std::is_same_v<T, std::int64_t>) {
                    w.integer(*field);
                } else if constexpr (std::is_same_v<T, double>) {
                    w.real(*field);
                } else if constexpr (std::is_same_v<T, bool>) {
                    w.byte(*field ? 1 : 0);
                } else if constexpr (std::is_same_v<T, lvp::Date>) {
                    // A date is stored only as its secondsSinceReference double.
                    w.real(field->secondsSinceReference);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    w.text(*field);
                } else {
                    // Only the list of texts remains here: count, then each text.
                    w.varint(field->size());
                    for (const std::string& s : *field) w.text(s);
                }
            },
            kFields[tag]);
    }
    return std::move(w.out);
}

std::optional<LVFileInfo::Values> decode(std::span<const std::uint8_t> bytes) {
    LVFileInfo::Values values;
    Reader r(bytes);
    // Starts below 0 so that tag 0 is accepted first.
    int lastTag = -1;
    while (!r.atEnd()) {
        std::uint8_t tag;
        // Tags ascend: a repeated or unknown one is damage.
        if (!r.byte(tag) || tag >= std::size(kFields) || tag <= lastTag) return std::nullopt;
        lastTag = tag;
        const bool ok = std::visit(
            [&](auto member) {
                auto& field = values.*member;
                using T = typename std::decay_t<decltype(field)>::value_type;
                if constexpr (std::is_same_v<T, std::int64_t>) {
                    std::int64_t v;
                    if (!r.integer(v)) return false;
                    field = v;
                } else if constexpr (std::is_same_v<T, double>) {
                    double v;
                    if (!r.real(v)) return false;
                    field = v;
                } else if constexpr (std::is_same_v<T, bool>) {
                    std::uint8_t v;
                    // Only 0 and 1 are accepted, so each flag has exactly one byte form.
                    if (!r.byte(v) || v > 1) return false;
                    field = v == 1;
                } else if constexpr (std::is_same_v<T, lvp::Date>) {
                    double v;
                    if (!r.real(v)) return false;
                    field = lvp::Date{v};
                } else if constexpr (std::is_same_v<T, std::string>) {
                    std::string v;
                    if (!r.text(v)) return false;
                    field = std::move(v);
                } else {
                    std::uint64_t n;
                    // Each text takes at least its length byte.
                    if (!r.varint(n) || n > bytes.size()) return false;
                    // n empty strings, each filled in place; a short read fails the whole record.
                    std::vector<std::string> list(static_cast<std::size_t>(n));
                    for (std::string& s : list)
                        if (!r.text(s)) return false;
                    field = std::move(list);
                }
                return true;
            },
            kFields[tag]);
        if (!ok) return std::nullopt;
    }
    // Fields absent from the bytes stay nullopt.
    return values;
}

}  // namespace LVRecordCoding
