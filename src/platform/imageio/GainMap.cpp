// Finding and decoding the gain map behind a JPEG (the MPF index and the hdrgm and ISO 21496-1
// blocks), and the XMP edits that take a gain map's claims out of a photo's packet.
#include "platform/imageio/GainMap.hpp"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/MetadataReader.hpp"

namespace lvp {

namespace {

using Span = std::span<const std::uint8_t>;

// The signatures include their terminating NUL in the view, so startsWith and the subspans after
// them skip the identifier and its NUL together; the namespaces are compared without one.
constexpr std::string_view kXmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kIsoSignature{"urn:iso:std:iso:ts:21496:-1\0", 28};
constexpr std::string_view kMpfSignature{"MPF\0", 4};
constexpr std::string_view kHdrgmNamespace = "http://ns.adobe.com/hdr-gain-map/1.0/";
constexpr std::string_view kContainerNamespace = "http://ns.google.com/photos/1.0/container/";
constexpr std::string_view kItemNamespace = "http://ns.google.com/photos/1.0/container/item/";

bool startsWith(Span data, std::string_view prefix) {
    return data.size() >= prefix.size() &&
           std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

// The APPn segments of a JPEG up to its first frame or scan marker: marker and payload.
struct Segment {
    std::uint8_t marker;
    Span payload;
};
// Walks the head marker by marker from just after SOI. It stops without error at a byte that is
// not a marker, at a frame, scan or EOI marker, or at a length that runs past the end, so a
// truncated head yields the segments read so far.
std::vector<Segment> headSegments(Span jpeg) {
    std::vector<Segment> out;
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return out;
    std::size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        if (jpeg[i] != 0xFF) break;
        const std::uint8_t marker = jpeg[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // SOS, EOI and the SOFn markers end the head. C4, C8 and CC share the SOF range but are
        // not frames, so the walk goes on past them.
        if (marker == 0xDA || marker == 0xD9 ||
            (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
             marker != 0xCC))
            break;
        // The big-endian length counts its own two bytes, so the payload is length − 2 bytes
        // starting 4 past the marker; e.g. FF E2 00 10 gives a 14-byte payload and the next marker
        // at i + 18.
        const std::size_t length = std::size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (length < 2 || i + 2 + length > jpeg.size()) break;
        out.push_back({marker, jpeg.subspan(i + 4, length - 2)});
        i += 2 + length;
    }
    return out;
}

// The byte order comes from the TIFF block's II or MM mark.
std::uint32_t read32(const std::uint8_t* p, bool little) {
    return little ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24
                  : std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 |
                        std::uint32_t(p[0]) << 24;
}
std::uint16_t read16(const std::uint8_t* p, bool little) {
    return little ? std::uint16_t(p[0] | p[1] << 8) : std::uint16_t(p[1] | p[0] << 8);
}

// The (offset, size) of the second image an MPF segment indexes; offsets as stored (from the
// TIFF header, which starts `header` bytes into the file).
std::optional<std::pair<std::uint64_t, std::uint64_t>> secondImage(Span tiff) {
    // The 8-byte TIFF header gives the byte order and, at offset 4, the first IFD's offset counted
    // from the header.
    if (tiff.size() < 8) return std::nullopt;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return std::nullopt;
    const std::uint32_t ifd = read32(tiff.data() + 4, little);
    // The IFD's 2-byte entry count must lie inside the block; each 12-byte entry is then
    // bounds-checked as it is read.
    if (ifd + 2ull > tiff.size()) return std::nullopt;
    const std::uint16_t count = read16(tiff.data() + ifd, little);
    for (std::uint16_t k = 0; k < count; ++k) {
        const std::uint64_t entry = ifd + 2ull + 12ull * k;
        if (entry + 12 > tiff.size()) return std::nullopt;
        const std::uint8_t* e = tiff.data() + entry;
        if (read16(e, little) != 0xB002) continue;  // MPEntry
        const std::uint32_t bytes = read32(e + 4, little);
        const std::uint32_t at = read32(e + 8, little);
        // The MPEntry value is an array of 16-byte image entries, so at least 32 bytes means two.
        // The second entry's size and offset are its words at +4 and +8. Any bounds failure gives
        // nullopt rather than moving on to the next entry.
        if (bytes < 32 || at + std::uint64_t(bytes) > tiff.size()) return std::nullopt;
        const std::uint8_t* second = tiff.data() + at + 16;
        return std::pair<std::uint64_t, std::uint64_t>(read32(second + 8, little),
                                                       read32(second + 4, little));
    }
    return std::nullopt;
}

std::string text(Span s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// A number attribute or element of an XMP packet ("hdrgm:GainMapMax="2.3"" or
// "<hdrgm:GainMapMax>2.3<"; a sequence gives its first item).
std::optional<double> xmpNumber(std::string_view xmp, std::string_view name) {
    std::size_t at = xmp.find(name);
    while (at != std::string_view::npos) {
        std::size_t v = at + name.size();
        // Skips the separators after the name, so both the attribute and the element form land on
        // the value's first character.
        while (v < xmp.size() && (xmp[v] == ' ' || xmp[v] == '=' || xmp[v] == '"' ||
                                  xmp[v] == '\'' || xmp[v] == '>' || xmp[v] == '\n'))
            ++v;
        // <hdrgm:GainMapMax><rdf:Seq><rdf:li>2.3</rdf:li>…
        if (xmp.substr(v, 1) == "<") {
            const std::size_t li = xmp.find("<rdf:li>", v);
            // Only an rdf:li within 80 characters is taken as this property's first item, so a
            // list further on in the packet is not read in its place.
            if (li != std::string_view::npos && li < v + 80) v = li + 8;
        }
        char* end = nullptr;
        // strtod parses a NUL-terminated copy of at most 32 characters, so it cannot run past the
        // view.
        const std::string tail(xmp.substr(v, 32));
        const double d = std::strtod(tail.c_str(), &end);
        if (end != tail.c_str() && std::isfinite(d)) return d;
        // An occurrence with no number after it moves the search one character on.
        at = xmp.find(name, at + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<GainMap> findJpegGainMap(std::span<const std::uint8_t> file) {
    GainMap map;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> second;
    std::uint64_t header = 0;
    for (const Segment& s : headSegments(file)) {
        // The MPF index and the primary's ISO block both live in APP2 segments.
        if (s.marker != 0xE2) continue;
        if (startsWith(s.payload, kMpfSignature) && !second) {
            // Only the first MPF segment is used; its payload after the 4-byte signature is the
            // TIFF block.
            second = secondImage(s.payload.subspan(4));
            // The TIFF header's offset in the file; e.g. a payload starting at byte 100 gives 104,
            // and a stored offset of 5000 puts the gain map at byte 5104.
            header = std::uint64_t(s.payload.data() - file.data()) + 4;
        } else if (startsWith(s.payload, kIsoSignature)) {
            const Span block = s.payload.subspan(kIsoSignature.size());
            map.primaryIso.assign(block.begin(), block.end());
        }
    }
    // A size of at least 4 also guarantees that the two bytes checked for SOI below exist.
    if (!second || second->second < 4) return std::nullopt;
    const std::uint64_t at = header + second->first;
    if (at + second->second > file.size()) return std::nullopt;
    const Span image = file.subspan(at, second->second);
    if (image[0] != 0xFF || image[1] != 0xD8) return std::nullopt;
    for (const Segment& s : headSegments(image)) {
        // The first packet with the parameters (an editor may have added another after it).
        if (s.marker == 0xE1 && startsWith(s.payload, kXmpSignature) &&
            map.xmp.find(kHdrgmNamespace) == std::string::npos)
            map.xmp = text(s.payload.subspan(kXmpSignature.size()));
        else if (s.marker == 0xE2 && startsWith(s.payload, kIsoSignature))
            map.iso.assign(s.payload.begin() + kIsoSignature.size(), s.payload.end());
    }
    // A second image without gain-map parameters is something else (a depth map, a preview).
    if (map.xmp.find(kHdrgmNamespace) == std::string::npos && map.iso.empty()) return std::nullopt;
    // The bytes are copied, so the GainMap does not depend on the file's buffer.
    map.jpeg.assign(image.begin(), image.end());
    return map;
}

bool decodeGainMap(const GainMap& map, DecodedImage& out, std::string* why) {
    std::unique_ptr<ImageSource> source = ImageSource::createWithData(map.jpeg, "gainmap.jpg");
    LVError error;
    if (!source || source->status() != ImageSource::Status::Complete ||
        !source->createImage(0, out, &error)) {
        // Uses the source's status message when it did not load completely; otherwise the error's
        // failureReason, falling back to its description.
        if (why)
            *why = source && source->status() != ImageSource::Status::Complete
                       ? source->statusMessage()
                   : error.failureReason.empty() ? error.description
                                                 : error.failureReason;
        return false;
    }
    return true;
}

int neutralGainMapLevel(const GainMap& map) {
    const double lo = xmpNumber(map.xmp, "hdrgm:GainMapMin").value_or(0);
    const double hi = xmpNumber(map.xmp, "hdrgm:GainMapMax").value_or(1);
    const double gamma = xmpNumber(map.xmp, "hdrgm:Gamma").value_or(1);
    // An empty or inverted range, or a gamma that is not positive, returns 0 without dividing.
    if (!(hi > lo) || !(gamma > 0)) return 0;
    // Places log boost 0 within [lo, hi], applies the inverse gamma and scales the result to
    // 0..255. For example, lo −1, hi 3 and gamma 1 give 0.25, which rounds to 64; with lo 0 the
    // level is 0.
    const double v = std::pow(std::clamp((0 - lo) / (hi - lo), 0.0, 1.0), 1 / gamma);
    return int(std::lround(v * 255));
}

bool xmpClaimsGainMap(std::string_view xmp) {
    return xmp.find(kHdrgmNamespace) != std::string_view::npos ||
           xmp.find(kContainerNamespace) != std::string_view::npos;
}

std::string xmpWithoutGainMap(const std::string& xmp) {
    // A packet with neither namespace is returned untouched without starting Exiv2.
    if (!xmpClaimsGainMap(xmp)) return xmp;
    imageio::initializeExiv2();
    try {
        // The lock is held across decoding, erasing and encoding.
        const auto lock = imageio::lockXmpToolkit();
        Exiv2::XmpData data;
        if (Exiv2::XmpParser::decode(data, xmp) != 0) return xmp;
        for (auto it = data.begin(); it != data.end();) {
            std::string ns;
            try {
                // A group whose prefix is not registered throws; ns then stays empty and the
                // property is kept.
                ns = Exiv2::XmpProperties::ns(it->groupName());
            } catch (...) {
            }
            // erase returns the following element, so the iterator advances only when a property
            // is kept.
            if (ns == kHdrgmNamespace || ns == kContainerNamespace || ns == kItemNamespace)
                it = data.erase(it);
            else
                ++it;
        }
        // When the packet held nothing but gain-map claims, the result is an empty string rather
        // than an empty packet.
        if (data.empty()) return {};
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, data, Exiv2::XmpParser::useCompactFormat) != 0)
            return xmp;
        return packet;
    } catch (...) {
        return xmp;
    }
}

}  // namespace lvp
