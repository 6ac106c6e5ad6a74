// BMP decoding, our own reader: core, info, V4 and V5 headers; 1/4/8-bit palettes (also RLE4
// and RLE8), 16/24/32-bit pixels with or without bit fields; bottom-up and top-down rows.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imageio/Codec.hpp"

namespace lvp::imageio {

namespace {

// Reads a little-endian 16-bit value; the bytes are promoted to int, so the result always fits in
// 16 bits.
std::uint32_t le16(const std::uint8_t* p) {
    return p[0] | p[1] << 8;
}
// Each byte is widened to 32 bits before shifting, so the shift of the top byte by 24 stays in
// unsigned range.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Filled by parse() and read by BmpReader. Width and height are 64-bit so that a negative 32-bit
// height, including the lowest int32 value, can be negated without overflow.
struct BmpInfo {
    std::uint32_t dataOffset = 0, headerSize = 0;
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    std::uint32_t bpp = 0, compression = 0, paletteCount = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // R, G, B, A
    double dpiX = 0, dpiY = 0;
    std::vector<std::uint8_t> palette;  // RGB triples
    Data icc;
};

// Values of the compression field at offset 16 of an info header; core headers leave it at kRGB.
constexpr std::uint32_t kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// Offsets into d count from the file start; h points at the info header, which begins at byte 14.
// Returns false with a message in error on the first problem found.
bool parse(Bytes d, BmpInfo& b, std::string& error) {
    auto bad = [&](const char* why) {
        error = std::string("The BMP data is damaged (") + why + ").";
        return false;
    };
    // 26 bytes is the 14-byte file header plus the smallest, 12-byte core header.
    if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return bad("no BMP header");
    b.dataOffset = le32(&d[10]);
    b.headerSize = le32(&d[14]);
    // The sum is taken in 64 bits so that a headerSize near 2^32 cannot wrap past the size check.
    if (b.headerSize < 12 || 14 + std::uint64_t(b.headerSize) > d.size())
        return bad("short header");
    const std::uint8_t* h = &d[14];
    if (b.headerSize == 12) {
        b.width = le16(h + 4);
        b.height = static_cast<std::int16_t>(le16(h + 6));
        b.bpp = le16(h + 10);
    } else {
        if (b.headerSize < 40) return bad("unknown header");
        b.width = static_cast<std::int32_t>(le32(h + 4));
        b.height = static_cast<std::int32_t>(le32(h + 8));
        b.bpp = le16(h + 14);
        b.compression = le32(h + 16);
        const std::int32_t ppmX = static_cast<std::int32_t>(le32(h + 24));
        const std::int32_t ppmY = static_cast<std::int32_t>(le32(h + 28));
        // Pixels per metre times 0.0254 gives dots per inch, e.g. 2835 becomes about 72.
        // Resolution is kept only when both axes are positive.
        if (ppmX > 0 && ppmY > 0) b.dpiX = ppmX * 0.0254, b.dpiY = ppmY * 0.0254;
        b.paletteCount = le32(h + 32);
        if (b.compression == kBitFields || b.compression == kAlphaBitFields) {
            // Masks follow a plain info header, or sit inside a V2+ header.
            const std::uint8_t* m = h + 40;
            const int n = b.compression == kAlphaBitFields ? 4 : 3;
            // The check covers the masks at header offset 40. A header of 56 bytes or more also
            // holds the alpha mask at offset 52, inside the already checked header.
            if (14 + 40 + std::uint64_t(4 * n) > d.size()) return bad("short bit fields");
            for (int i = 0; i < n; ++i) b.masks[i] = le32(m + 4 * i);
            if (b.headerSize >= 56) b.masks[3] = le32(m + 12);
        } else if (b.headerSize >= 56) {
            b.masks[3] = le32(h + 52);
        }
        // In a V5 header, offset 56 holds the colour space type, and 112 and 116 the profile
        // offset and size. The offset counts from the info header, hence the 14. A profile
        // reaching past the data is silently dropped.
        if (b.headerSize >= 124) {
            const std::uint32_t cs = le32(h + 56);
            const std::uint32_t off = le32(h + 112), size = le32(h + 116);
            if (cs == 0x4D424544 /* 'MBED' */ && size > 0 &&
                14 + std::uint64_t(off) + size <= d.size())
                b.icc.assign(d.begin() + 14 + off, d.begin() + 14 + off + size);
        }
    }
    // A negative height marks rows stored top to bottom; otherwise the first stored row is the
    // bottom one.
    if (b.height < 0) {
        b.topDown = true;
        b.height = -b.height;
    }
    if (b.width <= 0 || b.height <= 0) return bad("no pixels");
    switch (b.bpp) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return bad("unsupported bit depth");
    }
    if ((b.compression == kRLE8 && b.bpp != 8) || (b.compression == kRLE4 && b.bpp != 4) ||
        (b.compression != kRGB && b.compression != kRLE8 && b.compression != kRLE4 &&
         b.compression != kBitFields && b.compression != kAlphaBitFields))
        return bad("unsupported compression");
    // The palette follows the info header directly, not dataOffset. Core headers use 3-byte
    // entries, others 4-byte ones. A count of 0 means 2^bpp entries, and larger counts are clamped
    // to that. A short file keeps the whole entries that fit, e.g. 8-bit with a 54-byte header and
    // 1000 bytes in all gives (1000-54)/4 = 236 entries.
    if (b.bpp <= 8) {
        const std::uint32_t maxEntries = 1u << b.bpp;
        std::uint32_t n = b.paletteCount == 0 ? maxEntries : std::min(b.paletteCount, maxEntries);
        const std::uint32_t entryBytes = b.headerSize == 12 ? 3 : 4;
        const std::uint64_t at = 14 + std::uint64_t(b.headerSize);
        if (at + std::uint64_t(n) * entryBytes > d.size()) {
            n = at >= d.size() ? 0 : std::uint32_t((d.size() - at) / entryBytes);
            if (n == 0) return bad("missing palette");
        }
        b.palette.resize(std::size_t(n) * 3);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t* e = &d[at + i * entryBytes];
            // Entries are stored blue first; they are reordered into RGB triples.
            b.palette[i * 3] = e[2];
            b.palette[i * 3 + 1] = e[1];
            b.palette[i * 3 + 2] = e[0];
        }
    } else if (b.compression == kRGB) {
        // Uncompressed 16- and 32-bit pixels get fixed 5-5-5 and 8-8-8 masks with a zero alpha
        // mask, so they decode without alpha.
        if (b.bpp == 16)
            b.masks[0] = 0x7C00, b.masks[1] = 0x03E0, b.masks[2] = 0x001F, b.masks[3] = 0;
        if (b.bpp == 32)
            b.masks[0] = 0xFF0000, b.masks[1] = 0xFF00, b.masks[2] = 0xFF, b.masks[3] = 0;
    }
    // Only the start of the pixel data is checked here; its length is checked in decode().
    if (b.dataOffset >= d.size()) return bad("missing pixel data");
    return true;
}

// Extracts a masked field and scales it to 0..255.
struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maxv = 0;
    // shift counts the mask's trailing zero bits, and maxv is the field's largest value. E.g.
    // 0x03E0 gives shift 5 and maxv 31.
    explicit Field(std::uint32_t m) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        maxv = m >> shift;
    }
    std::uint8_t operator()(std::uint32_t px) const {
        if (!mask) return 255;
        // Scales down with truncation: with maxv 31, 16 becomes 16*255/31 = 131, and 31 becomes
        // 255. A zero mask reads as 255, so a missing alpha is opaque.
        return std::uint8_t(((px & mask) >> shift) * 255 / maxv);
    }
};

class BmpReader final : public CodecReader {
  public:
    explicit BmpReader(Bytes data) : data_(data) {}
    // Must succeed before readHeader() or decode(), which use info_ without further checks.
    bool parseHeader(std::string& error) { return parse(data_, info_, error); }

    bool containerHasMetadata() const override { return false; }

    bool readHeader(std::size_t, ImageHeader& h, std::string&) override {
        h.width = std::uint64_t(info_.width);
        h.height = std::uint64_t(info_.height);
        // Palette images report 8 bits per component; 16-bit pixels report 5, the width of the
        // fixed 5-5-5 fields.
        h.depth = info_.bpp <= 8 ? 8 : info_.bpp == 16 ? 5 : 8;
        h.model = ColorModel::RGB;
        h.isIndexed = info_.bpp <= 8;
        // Alpha needs 32-bit pixels with a non-zero alpha mask, which only bit-field compression
        // leaves in place.
        h.hasAlpha = info_.bpp == 32 && info_.masks[3] != 0;
        h.dpiX = info_.dpiX;
        h.dpiY = info_.dpiY;
        h.icc = info_.icc;
        return true;
    }

    bool decode(std::size_t, const DecodeRequest&, DecodedImage& out, std::string& error) override {
        const BmpInfo& b = info_;
        const std::uint64_t w = std::uint64_t(b.width), h = std::uint64_t(b.height);
        if (!checkPixelLimit(w, h, error)) return false;
        const bool indexed = b.bpp <= 8;
        const bool alpha = b.bpp == 32 && b.masks[3] != 0;
        // Output is one palette index per byte for 8 bits or less, RGB for 24-bit and 16-bit input
        // or 32-bit without alpha, and RGBA with alpha last otherwise.
        PixelBuffer buffer = PixelBuffer::allocate(w, h, indexed ? 8 : alpha ? 32 : 24, true);
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        // Maps file row order to buffer rows, so buffer row 0 is always the top of the image.
        auto rowOf = [&](std::uint64_t fileRow) {
            return buffer.row(b.topDown ? fileRow : h - 1 - fileRow);
        };
        const std::uint8_t* px = data_.data() + b.dataOffset;
        // Cannot underflow, since parse() rejected a dataOffset at or past the end.
        const std::size_t avail = data_.size() - b.dataOffset;
        if (b.compression == kRLE8 || b.compression == kRLE4) {
            if (!decodeRle(px, avail, w, h, rowOf, error)) return false;
        } else {
            // Rows are padded to 4 bytes: e.g. width 10 at 24 bits is 240 bits, so (240+31)/32 = 8
            // words, or 32 bytes with 2 padding bytes.
            const std::uint64_t stride = ((w * b.bpp + 31) / 32) * 4;
            if (stride * h > avail) {
                error = "The BMP data is damaged (the pixel data is truncated).";
                return false;
            }
            const Field r(b.masks[0]), g(b.masks[1]), bl(b.masks[2]), a(b.masks[3]);
            for (std::uint64_t y = 0; y < h; ++y) {
                const std::uint8_t* s = px + y * stride;
                std::uint8_t* d = rowOf(y);
                for (std::uint64_t x = 0; x < w; ++x) {
                    switch (b.bpp) {
                        case 1:
                            // In 1- and 4-bit rows the leftmost pixel sits in the most significant
                            // bits.
                            d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
                            break;
                        case 4:
                            d[x] = (s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
                            break;
                        case 8:
                            d[x] = s[x];
                            break;
                        case 24:
                            // Stored pixels are blue first; this reorders them to RGB.
                            d[x * 3] = s[x * 3 + 2];
                            d[x * 3 + 1] = s[x * 3 + 1];
                            d[x * 3 + 2] = s[x * 3];
                            break;
                        default: {
                            // 16- and 32-bit pixels are little-endian words whose fields are cut
                            // out and scaled by the masks.
                            const std::uint32_t v = b.bpp == 16 ? le16(s + x * 2) : le32(s + x * 4);
                            std::uint8_t* o = d + x * (alpha ? 4 : 3);
                            o[0] = r(v), o[1] = g(v), o[2] = bl(v);
                            if (alpha) o[3] = a(v);
                        }
                    }
                }
            }
        }
        out.format = ImageFormat{};
        out.format.bitsPerComponent = 8;
        out.format.bitsPerPixel = indexed ? 8 : alpha ? 32 : 24;
        out.format.bitmapInfo = alpha ? BitmapInfo::kAlphaLast : BitmapInfo::kAlphaNone;
        // The palette may have fewer than 2^bpp entries.
        out.format.colorSpace =
            indexed ? indexedSpace(b.palette.data(), int(b.palette.size() / 3), b.icc)
                    : spaceForModel(ColorModel::RGB, b.icc);
        if (!out.format.colorSpace) {
            error = "The BMP palette cannot be used.";
            return false;
        }
        out.buffer = std::move(buffer);
        return true;
    }

  private:
    template <class RowOf>
    bool decodeRle(const std::uint8_t* s, std::size_t n, std::uint64_t w, std::uint64_t h,
                   RowOf rowOf, std::string& error) {
        const bool four = info_.compression == kRLE4;
        std::uint64_t x = 0, y = 0;
        std::size_t i = 0;
        auto put = [&](int v) {
            // Pixels outside the image are dropped but still advance x; pixels never written keep
            // the buffer's initial content.
            if (x < w && y < h) rowOf(y)[x] = std::uint8_t(v);
            ++x;
        };
        while (i + 1 < n && y < h) {
            const int count = s[i], value = s[i + 1];
            i += 2;
            if (count > 0) {
                for (int k = 0; k < count; ++k)
                    put(four ? ((k & 1) ? value & 15 : value >> 4) : value);
            } else if (value == 0) {
                x = 0, ++y;
            } else if (value == 1) {
                // End of bitmap succeeds even when rows remain unwritten.
                return true;
            } else if (value == 2) {
                if (i + 1 >= n) break;
                x += s[i], y += s[i + 1];
                i += 2;
            } else {
                // RLE4 literals pack two pixels per byte, e.g. 5 pixels take 3 bytes.
                const std::size_t bytes = four ? (std::size_t(value) + 1) / 2 : std::size_t(value);
                if (i + bytes > n) break;
                for (int k = 0; k < value; ++k)
                    put(four ? ((k & 1) ? s[i + k / 2] & 15 : s[i + k / 2] >> 4) : s[i + k]);
                // Literal runs are padded to an even byte count, e.g. 3 bytes advance i by 4.
                i += (bytes + 1) & ~std::size_t(1);
            }
        }
        // Running out of data is only accepted once every row has been finished.
        if (y >= h) return true;
        error = "The BMP data is damaged (the compressed pixel data is truncated).";
        return false;
    }

    Bytes data_;
    BmpInfo info_;
};

}  // namespace

std::unique_ptr<CodecReader> openBmp(Bytes data, std::string_view, std::string& error) {
    // Parses the header at once, so damaged data yields nullptr with error set.
    auto reader = std::make_unique<BmpReader>(data);
    if (!reader->parseHeader(error)) return nullptr;
    return reader;
}

}  // namespace lvp::imageio
