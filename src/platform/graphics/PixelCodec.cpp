// Row unpacking and packing between any supported pixel layout and floats.
#include "platform/graphics/PixelCodec.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace lvp::detail {

namespace {

// True when the unpacked components are Lab. Integer samples must then be rescaled from 0..1 to
// Lab units.
bool defaultLab(const Layout& l) {
    return l.outModel == ColorModel::Lab;
}

// With `big` set, the first byte is the high byte.
inline std::uint16_t load16(const std::uint8_t* p, bool big) {
    return big ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
               : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

inline void store16(std::uint8_t* p, std::uint16_t v, bool big) {
    if (big) {
        p[0] = static_cast<std::uint8_t>(v >> 8);
        p[1] = static_cast<std::uint8_t>(v);
    } else {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
}

inline float load32f(const std::uint8_t* p, bool big) {
    std::uint32_t u;
    std::memcpy(&u, p, 4);
    // A swap is needed exactly when the stored order differs from the machine's order. That
    // happens with big-endian data on a little-endian host, or little-endian data on a big-endian
    // host, which is when `big` equals "native is little".
    if (big == (std::endian::native == std::endian::little)) u = __builtin_bswap32(u);
    return std::bit_cast<float>(u);
}

inline void store32f(std::uint8_t* p, float f, bool big) {
    std::uint32_t u = std::bit_cast<std::uint32_t>(f);
    if (big == (std::endian::native == std::endian::little)) u = __builtin_bswap32(u);
    std::memcpy(p, &u, 4);
}

// Sample s of pixel x as a normalised value (0..1 for integers) or, for indexed, the raw index.
inline float sampleAt(const Layout& l, const std::uint8_t* row, std::uint64_t x, int s, bool raw) {
    // With reversed8, sample `s` is read from the mirrored position within the pixel. With 4
    // samples, sample 0 is the pixel's byte 3.
    switch (l.bpc) {
        case 8: {
            int idx = s;
            if (l.reversed8) idx = l.samples - 1 - s;
            std::uint8_t v = row[x * static_cast<std::uint64_t>(l.samples) + idx];
            return raw ? float(v) : float(v) * (1.0f / 255.0f);
        }
        case 16: {
            std::uint16_t v = load16(row + (x * l.samples + s) * 2, l.bigEndian);
            return raw ? float(v) : float(v) * (1.0f / 65535.0f);
        }
        case 32:
            return load32f(row + (x * l.samples + s) * 4, l.bigEndian);
        // For example, at 2 bits, pixel 5 starts at bit 10: byte 1, shift 8 − 2 − 2 = 4, mask 3.
        default: {  // 1, 2, 4 bits, one sample per pixel, most significant bits first
            std::uint64_t bit = x * static_cast<std::uint64_t>(l.bpc);
            unsigned shift = 8u - static_cast<unsigned>(l.bpc) - static_cast<unsigned>(bit % 8);
            unsigned maxv = (1u << l.bpc) - 1;
            unsigned v = (row[bit / 8] >> shift) & maxv;
            return raw ? float(v) : float(v) / float(maxv);
        }
    }
}

}  // namespace

int componentsOfModel(ColorModel model) {
    return model == ColorModel::Indexed ? 1 : plainModelComponents(model);
}

bool parseLayout(const ImageFormat& f, Layout& l, bool forWriting) {
    // `l` is cleared first and filled as checks pass, so after a false return it may hold partial
    // values.
    l = Layout{};
    const std::uint32_t bpc = f.bitsPerComponent, bpp = f.bitsPerPixel;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16 && bpc != 32) return false;
    // The pixel must be a whole number of components. 160 bits is five 32-bit samples.
    if (bpp == 0 || bpp % bpc != 0 || bpp > 32 * 5) return false;
    l.bpc = static_cast<int>(bpc);
    l.samples = static_cast<int>(bpp / bpc);
    l.isFloat = BitmapInfo::isFloat(f.bitmapInfo);
    // Float components go with 32 bits and only with 32 bits, in both directions.
    if (l.isFloat != (bpc == 32)) return false;
    if (forWriting && bpc < 8) return false;

    const std::uint32_t ai = BitmapInfo::alphaInfo(f.bitmapInfo);
    if (ai > BitmapInfo::kAlphaNoneSkipFirst) return false;  // alpha-only and unknown values
    const bool slot = BitmapInfo::hasAlphaSlot(f.bitmapInfo);

    l.space = f.colorSpace;
    if (f.colorSpace) {
        l.model = f.colorSpace->model();
    } else {
        // Without a colour space, the sample count minus any alpha or padding slot picks the
        // model. For example, 32 bits at 8 bits per component with a slot gives 3 colour
        // components, so RGB.
        int colour = l.samples - (slot ? 1 : 0);
        // Without a colour space the component count decides.
        l.model = colour == 1   ? ColorModel::Monochrome
                  : colour == 3 ? ColorModel::RGB
                  : colour == 4 ? ColorModel::CMYK
                                : ColorModel::Unknown;
    }
    l.colorComps = componentsOfModel(l.model);
    if (l.colorComps == 0) return false;
    // The layout must have exactly the model's components plus the slot. RGB with a skip byte at 8
    // bits therefore needs 32 bits per pixel.
    if (l.samples != l.colorComps + (slot ? 1 : 0)) return false;
    // Depths below 8 bits are read only as one sample per pixel.
    if (bpc < 8 && l.samples != 1) return false;

    l.alphaUsed = BitmapInfo::hasAlpha(f.bitmapInfo);
    l.premultiplied = BitmapInfo::isPremultiplied(f.bitmapInfo);
    const bool first = ai == BitmapInfo::kAlphaPremultipliedFirst ||
                       ai == BitmapInfo::kAlphaFirst || ai == BitmapInfo::kAlphaNoneSkipFirst;
    // A first-position alpha or padding slot takes sample 0 and shifts the colours up by one.
    // Otherwise the slot follows the colours.
    if (slot) {
        l.alphaSlot = first ? 0 : l.colorComps;
        l.firstColor = first ? 1 : 0;
    }
    // Without the little-endian flag for their width, 16- and 32-bit samples are big-endian.
    if (bpc == 16) l.bigEndian = (f.bitmapInfo & BitmapInfo::kByteOrder16Little) == 0;
    if (bpc == 32) l.bigEndian = (f.bitmapInfo & BitmapInfo::kByteOrder32Little) == 0;
    // 8-bit samples count as reversed when a 32-bit little-endian word holds exactly 4 of them, or
    // a 16-bit little-endian word holds exactly 2.
    if (bpc == 8) {
        if ((f.bitmapInfo & BitmapInfo::kByteOrder32Little) && l.samples == 4) l.reversed8 = true;
        if ((f.bitmapInfo & BitmapInfo::kByteOrder16Little) && l.samples == 2) l.reversed8 = true;
    }

    if (!f.decode.empty()) {
        if (forWriting) return false;
        // A decode array needs two finite values, a minimum and a maximum, per colour component.
        if (f.decode.size() != static_cast<std::size_t>(2 * l.colorComps)) return false;
        for (double d : f.decode)
            if (!std::isfinite(d)) return false;
        l.decode = f.decode;
    }

    l.outModel = l.model;
    l.outComps = l.colorComps;
    l.outSpace = l.space;
    // Palette entries are expanded once here into base-space units so that unpacking is a lookup.
    // For a Lab base, byte 255 of L becomes 100, and an a or b byte of 128 becomes 128/255 × 255 −
    // 128 = 0.
    if (l.model == ColorModel::Indexed) {
        if (forWriting || bpc > 16 || l.isFloat) return false;
        ColorSpaceRef base = f.colorSpace->baseSpace();
        if (!base) return false;
        int bc = componentsOfModel(base->model());
        if (bc == 0 || base->model() == ColorModel::Indexed) return false;
        int count = f.colorSpace->lastIndex() + 1;
        const Data& table = f.colorSpace->colorTable();
        // The table must hold at least `count × bc` bytes, where count is lastIndex + 1.
        if (count <= 0 || table.size() < static_cast<std::size_t>(count) * bc) return false;
        l.outModel = base->model();
        l.outComps = bc;
        l.outSpace = base;
        l.tableCount = count;
        l.palette.resize(static_cast<std::size_t>(count) * bc);
        for (int i = 0; i < count * bc; ++i) {
            float v = table[static_cast<std::size_t>(i)] / 255.0f;
            if (l.outModel == ColorModel::Lab) v = (i % bc == 0) ? v * 100.0f : v * 255.0f - 128.0f;
            l.palette[static_cast<std::size_t>(i)] = v;
        }
    }
    return true;
}

void unpackRow(const Layout& l, const std::uint8_t* row, std::uint64_t n, float* comps,
               float* alpha) {
    const bool indexed = l.model == ColorModel::Indexed;
    const bool lab = defaultLab(l) && !indexed;
    for (std::uint64_t x = 0; x < n; ++x) {
        // Alpha is read straight from its slot as 0..1; layouts without alpha get 1.
        float a = l.alphaUsed ? sampleAt(l, row, x, l.alphaSlot, false) : 1.0f;
        alpha[x] = a;
        float* out = comps + x * static_cast<std::uint64_t>(l.outComps);
        if (indexed) {
            // The index is read raw, not normalised. Indices past lastIndex take the last palette
            // entry, and the palette's Lab scaling already applies, so none is applied again
            // below.
            int idx = static_cast<int>(sampleAt(l, row, x, l.firstColor, true));
            idx = std::clamp(idx, 0, l.tableCount - 1);
            const float* e = &l.palette[static_cast<std::size_t>(idx) * l.outComps];
            for (int c = 0; c < l.outComps; ++c) out[c] = e[c];
            continue;
        }
        for (int c = 0; c < l.colorComps; ++c) {
            float v = sampleAt(l, row, x, l.firstColor + c, false);
            if (!l.decode.empty()) {
                // Decode maps the 0..1 sample linearly onto [min, max]. With {1, 0}, 0.25 becomes
                // 0.75.
                v = static_cast<float>(l.decode[2 * c] +
                                       v * (l.decode[2 * c + 1] - l.decode[2 * c]));
            } else if (lab && !l.isFloat) {
                v = c == 0 ? v * 100.0f : v * 255.0f - 128.0f;
            }
            out[c] = v;
        }
        // Premultiplied colours are divided back by alpha after decode and scaling. The result is
        // 0 where alpha is 0.
        if (l.premultiplied) {
            for (int c = 0; c < l.colorComps; ++c) out[c] = unpremultiplyF(out[c], a);
        }
    }
}

void packRow(const Layout& l, const float* comps, const float* alpha, std::uint64_t n,
             std::uint8_t* row) {
    const bool lab = defaultLab(l);
    const std::uint64_t bytesPerSample = static_cast<std::uint64_t>(l.bpc) / 8;
    for (std::uint64_t x = 0; x < n; ++x) {
        // A null alpha means opaque. Alpha is clamped to 0..1 before it premultiplies the colours.
        float a = alpha ? std::clamp(alpha[x], 0.0f, 1.0f) : 1.0f;
        float vals[6];
        for (int c = 0; c < l.colorComps; ++c) {
            float v = comps[x * static_cast<std::uint64_t>(l.colorComps) + c];
            // This inverts the Lab scaling of unpackRow before premultiplying, so integer Lab is
            // stored as 0..1.
            if (lab && !l.isFloat) v = c == 0 ? v / 100.0f : (v + 128.0f) / 255.0f;
            if (l.premultiplied) v = premultiplyF(v, a);
            vals[l.firstColor + c] = v;
        }
        // A padding slot gets 1.0, which packs as the maximum value.
        if (l.alphaSlot >= 0) vals[l.alphaSlot] = l.alphaUsed ? a : 1.0f;
        // Writing layouts are 8, 16 or 32 bits, so a sample is 1, 2 or 4 whole bytes.
        std::uint8_t* p = row + x * static_cast<std::uint64_t>(l.samples) * bytesPerSample;
        for (int s = 0; s < l.samples; ++s) {
            float v = vals[s];
            switch (l.bpc) {
                case 8: {
                    int idx = l.reversed8 ? l.samples - 1 - s : s;
                    // Integers are clamped to 0..1 and rounded to nearest: 0.5 × 255 + 0.5 = 128.
                    p[idx] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
                    break;
                }
                case 16:
                    store16(p + s * 2,
                            static_cast<std::uint16_t>(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f),
                            l.bigEndian);
                    break;
                default:
                    // 32-bit float samples are stored as they are, without clamping.
                    store32f(p + s * 4, v, l.bigEndian);
                    break;
            }
        }
    }
}

}  // namespace lvp::detail
