// Writing a gain map after its photo: the gain-map image coded with its own hdrgm and ISO blocks,
// and the photo's XMP directory, ISO version block and MPF index that point at it.
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/imageio/GainMap.hpp"

namespace lvp {

namespace {

using Span = std::span<const std::uint8_t>;

constexpr std::string_view kXmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kIsoSignature{"urn:iso:std:iso:ts:21496:-1\0", 28};

void put16(Data& d, std::size_t v) {
    d.push_back(std::uint8_t(v >> 8));
    d.push_back(std::uint8_t(v));
}
void put32(Data& d, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) d.push_back(std::uint8_t(v >> s));
}

// An APPn segment with `signature` then `payload`; false when it would be too long.
bool appendSegment(Data& out, std::uint8_t marker, std::string_view signature, Span payload) {
    const std::size_t length = 2 + signature.size() + payload.size();
    if (length > 0xFFFF) return false;
    out.push_back(0xFF);
    out.push_back(marker);
    put16(out, length);
    out.insert(out.end(), signature.begin(), signature.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return true;
}

Span bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Where the APPn segments after SOI end, and where the XMP segment lies (start, end; 0 when none).
struct Head {
    std::size_t appEnd = 0, xmpStart = 0, xmpEnd = 0;
};
std::optional<Head> headOf(Span jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
    Head h;
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] >= 0xE0 && jpeg[i + 1] <= 0xEF) {
        const std::size_t length = std::size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (length < 2 || i + 2 + length > jpeg.size()) return std::nullopt;
        const Span payload = jpeg.subspan(i + 4, length - 2);
        if (jpeg[i + 1] == 0xE1 && payload.size() >= kXmpSignature.size() &&
            std::memcmp(payload.data(), kXmpSignature.data(), kXmpSignature.size()) == 0 &&
            h.xmpEnd == 0) {
            h.xmpStart = i;
            h.xmpEnd = i + 2 + length;
        }
        i += 2 + length;
    }
    h.appEnd = i;
    return h;
}

// The XMP description that says "this photo has a gain map of `length` bytes after it".
std::string gainMapDescription(std::size_t length) {
    return "<rdf:Description rdf:about=\"\"\n"
           "    xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\"\n"
           "    xmlns:Container=\"http://ns.google.com/photos/1.0/container/\"\n"
           "    xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\"\n"
           "    hdrgm:Version=\"1.0\">\n"
           "   <Container:Directory>\n"
           "    <rdf:Seq>\n"
           "     <rdf:li rdf:parseType=\"Resource\">\n"
           "      <Container:Item Item:Semantic=\"Primary\" Item:Mime=\"image/jpeg\"/>\n"
           "     </rdf:li>\n"
           "     <rdf:li rdf:parseType=\"Resource\">\n"
           "      <Container:Item Item:Semantic=\"GainMap\" Item:Mime=\"image/jpeg\" "
           "Item:Length=\"" +
           std::to_string(length) +
           "\"/>\n"
           "     </rdf:li>\n"
           "    </rdf:Seq>\n"
           "   </Container:Directory>\n"
           "  </rdf:Description>\n";
}

// The photo's XMP packet with the gain map's description added to its rdf:RDF (a packet of its
// own when the photo has none).
std::optional<std::string> packetWithGainMap(std::string packet, std::size_t length) {
    const std::string description = gainMapDescription(length);
    if (packet.empty())
        return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n  " +
               description + " </rdf:RDF>\n</x:xmpmeta>";
    const std::size_t end = packet.rfind("</rdf:RDF>");
    if (end == std::string::npos) return std::nullopt;
    packet.insert(end, description);
    return packet;
}

}  // namespace

std::optional<Value> gainMapProperty(const GainMap& map, const PixelView& pixels,
                                     const ImageFormat& format, double quality, std::string* why) {
    const std::uint32_t samples =
        format.bitsPerComponent ? format.bitsPerPixel / format.bitsPerComponent : 0;
    if (format.bitsPerComponent != 8 || (samples != 1 && samples != 3 && samples != 4)) {
        if (why) *why = "The gain map's pixels are not 8-bit grey or colour.";
        return std::nullopt;
    }
    const int pixelFormat = samples == 1 ? TJPF_GRAY : samples == 3 ? TJPF_RGB : TJPF_RGBX;
    tjhandle handle = tjInitCompress();
    if (!handle) return std::nullopt;
    unsigned char* coded = nullptr;
    unsigned long codedSize = 0;
    const int q = std::clamp(int(std::lround(quality * 100)), 1, 100);
    const int status =
        tjCompress2(handle, static_cast<const unsigned char*>(pixels.data), int(pixels.width),
                    int(pixels.rowBytes), int(pixels.height), pixelFormat, &coded, &codedSize,
                    samples == 1 ? TJSAMP_GRAY : TJSAMP_420, q, 0);
    if (status != 0 || !coded || codedSize < 4) {
        if (why) *why = tjGetErrorStr2(handle);
        if (coded) tjFree(coded);
        tjDestroy(handle);
        return std::nullopt;
    }
    // SOI, the map's own blocks, then the rest as coded (JFIF included).
    Data jpeg{0xFF, 0xD8};
    bool fits = map.xmp.empty() || appendSegment(jpeg, 0xE1, kXmpSignature, bytesOf(map.xmp));
    if (!map.iso.empty()) fits = fits && appendSegment(jpeg, 0xE2, kIsoSignature, map.iso);
    jpeg.insert(jpeg.end(), coded + 2, coded + codedSize);
    tjFree(coded);
    tjDestroy(handle);
    if (!fits) {
        if (why) *why = "The gain map's parameters do not fit a JPEG segment.";
        return std::nullopt;
    }
    Dictionary entry{{"JPEG", Value(std::move(jpeg))}};
    if (!map.primaryIso.empty()) entry.set("PrimaryISO", Value(map.primaryIso));
    return Value(std::move(entry));
}

bool appendGainMap(const std::filesystem::path& path, const Value& property, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    const Value* jpegValue = property.find("JPEG");
    const Data* gainMap = jpegValue ? jpegValue->data() : nullptr;
    if (!gainMap || gainMap->size() < 4) return fail("The gain map is missing.");
    Data primary;
    {
        std::ifstream in(path, std::ios::binary);
        primary.assign(std::istreambuf_iterator<char>(in), {});
        if (!in.good() && !in.eof()) return fail("The photo could not be read back.");
    }
    const std::optional<Head> head = headOf(primary);
    if (!head) return fail("The photo is not a JPEG.");

    // The photo's XMP with the directory; the segment is rebuilt in place of the old one.
    std::string packet;
    if (head->xmpEnd)
        packet.assign(reinterpret_cast<const char*>(primary.data()) + head->xmpStart + 4 +
                          kXmpSignature.size(),
                      head->xmpEnd - head->xmpStart - 4 - kXmpSignature.size());
    const std::optional<std::string> withMap = packetWithGainMap(packet, gainMap->size());
    if (!withMap) return fail("The photo's XMP cannot hold the gain map's directory.");

    Data out(primary.begin(), primary.begin() + 2);  // SOI
    std::size_t from = 2;
    if (head->xmpEnd) {
        out.insert(out.end(), primary.begin() + 2,
                   primary.begin() + std::ptrdiff_t(head->xmpStart));
        from = head->xmpEnd;
    }
    if (!appendSegment(out, 0xE1, kXmpSignature, bytesOf(*withMap)))
        return fail("The photo's XMP is too large to hold the gain map's directory.");
    out.insert(out.end(), primary.begin() + std::ptrdiff_t(from),
               primary.begin() + std::ptrdiff_t(head->appEnd));
    if (const Value* iso = property.find("PrimaryISO"); iso && iso->data())
        appendSegment(out, 0xE2, kIsoSignature, *iso->data());

    // The MPF index: two entries, the photo at 0 and the map after it, offsets counted from the
    // index's TIFF header (big-endian, as libultrahdr writes it).
    const std::size_t mpfAt = out.size();
    const std::size_t headerAt = mpfAt + 8;
    constexpr std::size_t kMpfLength = 2 + 4 + 8 + 2 + 3 * 12 + 4 + 2 * 16;
    const std::size_t primarySize = primary.size() - head->appEnd + mpfAt + 2 + kMpfLength;
    out.push_back(0xFF);
    out.push_back(0xE2);
    put16(out, kMpfLength);
    out.insert(out.end(), {'M', 'P', 'F', 0, 'M', 'M', 0, 42});
    put32(out, 8);  // the index IFD
    put16(out, 3);
    put16(out, 0xB000);  // MPFVersion, "0100"
    put16(out, 7);
    put32(out, 4);
    out.insert(out.end(), {'0', '1', '0', '0'});
    put16(out, 0xB001);  // NumberOfImages
    put16(out, 4);
    put32(out, 1);
    put32(out, 2);
    put16(out, 0xB002);  // MPEntry: 2 × 16 bytes after the IFD
    put16(out, 7);
    put32(out, 32);
    put32(out, 8 + 2 + 3 * 12 + 4);
    put32(out, 0);         // no attribute IFD
    put32(out, 0x030000);  // baseline primary image, JPEG
    put32(out, std::uint32_t(primarySize));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);  // a dependent image, JPEG
    put32(out, std::uint32_t(gainMap->size()));
    put32(out, std::uint32_t(primarySize - (headerAt - 0)));
    put32(out, 0);
    out.insert(out.end(), primary.begin() + std::ptrdiff_t(head->appEnd), primary.end());
    if (out.size() != primarySize) return fail("The photo's index came out wrong.");
    out.insert(out.end(), gainMap->begin(), gainMap->end());

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    file.flush();
    if (!file) return fail("The photo could not be written with its gain map.");
    return true;
}

}  // namespace lvp
