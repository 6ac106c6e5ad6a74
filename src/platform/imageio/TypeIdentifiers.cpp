// The type-identifier table of the image types we decode, conformance, and content sniffing.
#include "platform/imageio/TypeIdentifiers.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace lvp {

namespace {

using SV = std::string_view;
namespace T = UTType;

// Lets each extension and parent array keep its exact length while TypeInfo stores it as a span.
template <std::size_t N>
using Strs = std::array<SV, N>;

// Extension and parent lists live in static arrays so that TypeInfo can point at them.
constexpr Strs<4> kJpegExt{"jpg", "jpeg", "jpe", "jfif"};
constexpr Strs<1> kPngExt{"png"};
constexpr Strs<2> kTiffExt{"tif", "tiff"};
constexpr Strs<1> kGifExt{"gif"};
constexpr Strs<5> kJp2Ext{"jp2", "j2k", "jpf", "jpx", "j2c"};
constexpr Strs<3> kBmpExt{"bmp", "dib", "bmpf"};
constexpr Strs<1> kWebpExt{"webp"};
constexpr Strs<2> kHeicExt{"heic", "hif"};
constexpr Strs<1> kHeifExt{"heif"};
constexpr Strs<1> kAvifExt{"avif"};
constexpr Strs<1> kJxlExt{"jxl"};
constexpr Strs<2> kPsdExt{"psd", "psb"};
constexpr Strs<1> kDngExt{"dng"};
constexpr Strs<1> kCr2Ext{"cr2"};
constexpr Strs<1> kCr3Ext{"cr3"};
constexpr Strs<1> kCrwExt{"crw"};
constexpr Strs<1> kNefExt{"nef"};
constexpr Strs<1> kNrwExt{"nrw"};
constexpr Strs<1> kArwExt{"arw"};
constexpr Strs<2> kSr2Ext{"sr2", "srf"};
constexpr Strs<1> kOrfExt{"orf"};
constexpr Strs<1> kRafExt{"raf"};
constexpr Strs<2> kRw2Ext{"rw2", "raw"};
constexpr Strs<1> kPefExt{"pef"};
constexpr Strs<1> kSrwExt{"srw"};
constexpr Strs<1> kRwlExt{"rwl"};
constexpr Strs<1> kX3fExt{"x3f"};
constexpr Strs<1> kMrwExt{"mrw"};
constexpr Strs<1> k3frExt{"3fr"};
constexpr Strs<1> kIiqExt{"iiq"};
// An empty span serves as both "no extensions" (abstract types) and "no parents" (the root item
// type).
constexpr std::span<const SV> kNoExt{};

// Single-parent lists; every concrete type points at one of these, and the abstract types chain
// image → data → item, which has none, so conformance walks always end.
constexpr Strs<1> kIsImage{T::kImage};
constexpr Strs<1> kIsRaw{T::kCameraRawImage};
constexpr Strs<1> kIsHeif{T::kHEIF};
constexpr Strs<1> kIsData{T::kData};
constexpr Strs<1> kIsItem{T::kItem};

// Table order matters: typeForExtension returns the first entry with a matching extension and
// decodableTypeIdentifiers lists types in this order. Only entries with a non-empty codec count as
// decodable.
constexpr TypeInfo kTypes[] = {
    {T::kJPEG, "JPEG image", kJpegExt, kIsImage, "jpeg", "image/jpeg;image/pjpeg;"},
    {T::kPNG, "PNG image", kPngExt, kIsImage, "png", "image/png;"},
    {T::kHEIC, "HEIC image", kHeicExt, kIsHeif, "heif", "image/heic;image/heic-sequence;"},
    {T::kTIFF, "TIFF image", kTiffExt, kIsImage, "tiff", "image/tiff;"},
    {T::kGIF, "GIF image", kGifExt, kIsImage, "gif", "image/gif;"},
    {T::kWebP, "WebP image", kWebpExt, kIsImage, "webp", "image/webp;"},
    {T::kHEIF, "HEIF image", kHeifExt, kIsImage, "heif", "image/heif;image/heif-sequence;"},
    {T::kAVIF, "AVIF image", kAvifExt, kIsImage, "heif", "image/avif;"},
    {T::kJPEGXL, "JPEG XL image", kJxlExt, kIsImage, "jxl", "image/jxl;"},
    {T::kJPEG2000, "JPEG 2000 image", kJp2Ext, kIsImage, "jpeg2000",
     "image/jp2;image/jpx;image/jpm;"},
    {T::kBMP, "Windows bitmap image", kBmpExt, kIsImage, "bmp", "image/bmp;image/x-bmp;"},
    {T::kPSD, "Photoshop image", kPsdExt, kIsImage, "psd",
     "image/vnd.adobe.photoshop;image/x-photoshop;application/x-photoshop;"},
    {T::kDNG, "Digital negative (DNG) raw image", kDngExt, kIsRaw, "raw", "image/x-adobe-dng;"},
    {T::kCR2, "Canon CR2 raw image", kCr2Ext, kIsRaw, "raw", "image/x-canon-cr2;"},
    {T::kCR3, "Canon CR3 raw image", kCr3Ext, kIsRaw, "raw", "image/x-canon-cr3;"},
    {T::kCRW, "Canon CRW raw image", kCrwExt, kIsRaw, "raw", "image/x-canon-crw;"},
    {T::kNEF, "Nikon raw image", kNefExt, kIsRaw, "raw", "image/x-nikon-nef;"},
    {T::kNRW, "Nikon NRW raw image", kNrwExt, kIsRaw, "raw", "image/x-nikon-nrw;"},
    {T::kARW, "Sony ARW raw image", kArwExt, kIsRaw, "raw", "image/x-sony-arw;"},
    {T::kSR2, "Sony SR2 raw image", kSr2Ext, kIsRaw, "raw", "image/x-sony-sr2;"},
    {T::kORF, "Olympus raw image", kOrfExt, kIsRaw, "raw", "image/x-olympus-orf;"},
    {T::kRAF, "Fujifilm raw image", kRafExt, kIsRaw, "raw", "image/x-fuji-raf;"},
    {T::kRW2, "Panasonic raw image", kRw2Ext, kIsRaw, "raw", "image/x-panasonic-rw2;"},
    {T::kPEF, "Pentax raw image", kPefExt, kIsRaw, "raw", "image/x-pentax-pef;"},
    {T::kSRW, "Samsung raw image", kSrwExt, kIsRaw, "raw", "image/x-samsung-srw;"},
    {T::kRWL, "Leica raw image", kRwlExt, kIsRaw, "raw", "image/x-leica-rwl;"},
    {T::kX3F, "Sigma raw image", kX3fExt, kIsRaw, "raw", "image/x-sigma-x3f;"},
    {T::kMRW, "Minolta raw image", kMrwExt, kIsRaw, "raw", "image/x-minolta-mrw;"},
    {T::k3FR, "Hasselblad raw image", k3frExt, kIsRaw, "raw", "image/x-hasselblad-3fr;"},
    {T::kIIQ, "Phase One raw image", kIiqExt, kIsRaw, "raw", "image/x-phaseone-iiq;"},
    // Abstract types.
    {T::kCameraRawImage, "camera raw image", kNoExt, kIsImage, "", ""},
    {T::kImage, "image", kNoExt, kIsData, "", ""},
    {T::kData, "data", kNoExt, kIsItem, "", ""},
    {T::kItem, "item", kNoExt, kNoExt, "", ""},
};

// ASCII-only lowering; bytes outside A–Z, including non-ASCII ones, pass through unchanged.
std::string lower(SV s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

using Head = std::span<const std::uint8_t>;

// Returns false, without reading, when the head is too short to hold the whole signature at that
// offset.
bool startsWith(Head h, std::size_t at, SV magic) {
    return h.size() >= at + magic.size() &&
           std::memcmp(h.data() + at, magic.data(), magic.size()) == 0;
}

// TIFF-structured files: the RAW formats that share the container are told apart by signature,
// a DNGVersion tag in IFD0, or else by the extension.
std::string sniffTiff(Head h, SV extensionType) {
    // Signatures with embedded NUL bytes are built with an explicit length, since a string_view
    // made from a plain literal would stop at the first NUL.
    if (startsWith(h, 8, SV("CR\x02\x00", 4))) return std::string(T::kCR2);
    // The byte-order mark decides endianness for both readers below; typeForData only calls this
    // after matching one of the two marks.
    const bool little = h[0] == 'I';
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        // Out-of-range reads yield 0 instead of failing, so a truncated head simply finds no tag.
        if (at + 2 > h.size()) return 0;
        return little ? h[at] | h[at + 1] << 8 : h[at] << 8 | h[at + 1];
    };
    auto u32 = [&](std::size_t at) -> std::uint64_t {
        if (at + 4 > h.size()) return 0;
        return little ? std::uint64_t(u16(at)) | std::uint64_t(u16(at + 2)) << 16
                      : std::uint64_t(u16(at)) << 16 | u16(at + 2);
    };
    // IFD0's offset sits at byte 4; offsets below 8 would point into the header itself.
    std::uint64_t ifd = u32(4);
    if (ifd >= 8 && ifd + 2 <= h.size()) {
        std::uint32_t n = u16(ifd);
        // Each directory entry is 12 bytes after the 2-byte count and starts with its tag. For ifd
        // = 8 and n = 3 the tags are read at 10, 22 and 34, and only while the whole entry lies
        // inside the head.
        for (std::uint32_t i = 0; i < n && ifd + 2 + (i + 1) * 12 <= h.size(); ++i)
            if (u16(ifd + 2 + i * 12) == 50706) return std::string(T::kDNG);
    }
    // The extension decides only between raw formats: a "nef" hint gives the Nikon type, while a
    // "tif" hint is not raw and falls through to plain TIFF.
    if (!extensionType.empty() && isRawImageType(extensionType)) return std::string(extensionType);
    return std::string(T::kTIFF);
}

// The first four bytes are the big-endian size of the leading box; clamping it to the head keeps
// the brand scan inside the bytes read.
std::string sniffIsoMedia(Head h) {
    std::uint64_t boxSize = std::uint64_t(h[0]) << 24 | h[1] << 16 | h[2] << 8 | h[3];
    boxSize = std::min<std::uint64_t>(boxSize, h.size());
    bool heic = false, heif = false, avif = false;
    // Returns 1 only for the "crx " brand; every other brand just sets one of the three flags.
    auto brand = [&](std::size_t at) {
        SV b(reinterpret_cast<const char*>(h.data() + at), 4);
        if (b == "crx ") return 1;
        if (b == "heic" || b == "heix" || b == "heim" || b == "heis" || b == "hevc" ||
            b == "hevx" || b == "hevm" || b == "hevs")
            heic = true;
        else if (b == "mif1" || b == "msf1")
            heif = true;
        else if (b == "avif" || b == "avis")
            avif = true;
        return 0;
    };
    // Under 12 bytes there is no major brand to read.
    if (h.size() < 12) return {};
    // The major brand sits at offset 8; compatible brands start at 16, after the 4-byte minor
    // version, and run in 4-byte steps to the end of the box.
    if (brand(8)) return std::string(T::kCR3);
    for (std::size_t at = 16; at + 4 <= boxSize; at += 4)
        if (brand(at)) return std::string(T::kCR3);
    SV major(reinterpret_cast<const char*>(h.data() + 8), 4);
    // An AVIF major brand wins outright; otherwise any HEIC brand beats AVIF, which beats generic
    // HEIF. For example, major "mif1" with a compatible "heic" gives HEIC.
    if (major == "avif" || major == "avis") return std::string(T::kAVIF);
    if (heic) return std::string(T::kHEIC);
    if (avif) return std::string(T::kAVIF);
    if (heif) return std::string(T::kHEIF);
    return {};
}

}  // namespace

// Linear search over the constant table; nullptr for any identifier not listed.
const TypeInfo* typeInfo(std::string_view identifier) {
    for (const TypeInfo& t : kTypes)
        if (t.identifier == identifier) return &t;
    return nullptr;
}

// Abstract types have an empty codec and are left out.
std::vector<std::string> decodableTypeIdentifiers() {
    std::vector<std::string> out;
    for (const TypeInfo& t : kTypes)
        if (!t.codec.empty()) out.emplace_back(t.identifier);
    return out;
}

std::string typeDescription(std::string_view identifier) {
    const TypeInfo* t = typeInfo(identifier);
    return t ? std::string(t->description) : std::string();
}

std::vector<std::string> typeExtensions(std::string_view identifier) {
    std::vector<std::string> out;
    if (const TypeInfo* t = typeInfo(identifier))
        for (SV e : t->extensions) out.emplace_back(e);
    return out;
}

// Depth-first over direct parents, so an identifier conforms to every ancestor. For example, a
// Canon CR2 reaches camera raw image, then image, then data, then item.
bool typeConformsTo(std::string_view identifier, std::string_view other) {
    if (identifier == other) return true;
    const TypeInfo* t = typeInfo(identifier);
    if (!t) return false;
    for (SV parent : t->conformsTo)
        if (typeConformsTo(parent, other)) return true;
    return false;
}

// The abstract camera raw type conforms to itself, so it is excluded here; only concrete raw
// formats count.
bool isRawImageType(std::string_view identifier) {
    return identifier != T::kCameraRawImage && typeConformsTo(identifier, T::kCameraRawImage);
}

std::string typeForExtension(std::string_view extension) {
    // Strips a single leading dot, so both ".JPG" and "jpg" find JPEG.
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    const std::string ext = lower(extension);
    // An empty or dot-only extension matches nothing, since abstract types list no extensions.
    if (ext.empty()) return {};
    for (const TypeInfo& t : kTypes)
        for (SV e : t.extensions)
            if (e == ext) return std::string(t.identifier);
    return {};
}

// The hint is resolved first but consulted only for TIFF-structured files.
std::string typeForData(std::span<const std::uint8_t> h, std::string_view extensionHint) {
    const std::string hinted = typeForExtension(extensionHint);
    // At least four bytes are needed, which also makes the three-byte JPEG check and the four-byte
    // box-size read in sniffIsoMedia safe.
    if (h.size() < 4) return {};
    if (h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return std::string(T::kJPEG);
    if (startsWith(h, 0, "\x89PNG\r\n\x1a\n")) return std::string(T::kPNG);
    if (startsWith(h, 0, "GIF87a") || startsWith(h, 0, "GIF89a")) return std::string(T::kGIF);
    if (startsWith(h, 0, "RIFF") && startsWith(h, 8, "WEBP")) return std::string(T::kWebP);
    if (startsWith(h, 0, "\xFF\x0A") || startsWith(h, 0, SV("\x00\x00\x00\x0cJXL \r\n\x87\n", 12)))
        return std::string(T::kJPEGXL);
    // Photoshop: version 1 (PSD) or 2 (large document, PSB).
    if (startsWith(h, 0, "8BPS") && h.size() >= 6 && h[4] == 0 && (h[5] == 1 || h[5] == 2))
        return std::string(T::kPSD);
    // The first form is a 12-byte signature box; the second is a bare codestream.
    if (startsWith(h, 0, SV("\x00\x00\x00\x0cjP  \r\n\x87\n", 12)) ||
        startsWith(h, 0, "\xFF\x4F\xFF\x51"))
        return std::string(T::kJPEG2000);
    if (startsWith(h, 0, "FUJIFILMCCD-RAW")) return std::string(T::kRAF);
    if (startsWith(h, 0, "II") && startsWith(h, 6, "HEAPCCDR")) return std::string(T::kCRW);
    if (startsWith(h, 0, "FOVb")) return std::string(T::kX3F);
    if (startsWith(h, 0, SV("\x00MRM", 4))) return std::string(T::kMRW);
    if (startsWith(h, 0, "IIRO") || startsWith(h, 0, "IIRS") || startsWith(h, 0, "MMOR"))
        return std::string(T::kORF);
    if (startsWith(h, 0, SV("IIU\x00", 4))) return std::string(T::kRW2);
    // Only after the raw signatures above does a generic byte-order header fall to sniffTiff,
    // which tells CR2, DNG and extension-hinted raw formats apart from plain TIFF.
    if (startsWith(h, 0, SV("II*\x00", 4)) || startsWith(h, 0, SV("MM\x00*", 4)))
        return sniffTiff(h, hinted);
    // ISO media files carry "ftyp" at offset 4, after the box size.
    if (startsWith(h, 4, "ftyp")) return sniffIsoMedia(h);
    if (startsWith(h, 0, "BM") && h.size() >= 18) {
        // Little-endian 32-bit header size at offset 14; the file counts as BMP only when it is
        // one of the listed sizes.
        std::uint32_t headerSize = h[14] | h[15] << 8 | h[16] << 16 | std::uint32_t(h[17]) << 24;
        if (headerSize == 12 || headerSize == 16 || headerSize == 40 || headerSize == 52 ||
            headerSize == 56 || headerSize == 64 || headerSize == 108 || headerSize == 124)
            return std::string(T::kBMP);
    }
    return {};
}

std::string typeForFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // Reads at most 4 KiB; gcount gives the bytes actually read, so short files are sniffed on
    // what they hold.
    std::array<std::uint8_t, 4096> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    auto n = static_cast<std::size_t>(in.gcount());
    // The extension comes with its dot, which typeForExtension strips.
    return typeForData(std::span(head.data(), n), path.extension().string());
}

}  // namespace lvp
