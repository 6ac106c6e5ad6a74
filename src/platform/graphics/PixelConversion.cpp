// Premultiplication, planar split and merge, and the any-to-any layout converter.
#include "platform/graphics/PixelConversion.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/graphics/PixelCodec.hpp"

namespace lvp {

namespace {

ImageError checkSameSize(const PixelView& a, const PixelView& b, std::uint64_t bytesPerPixel) {
    if (!a.data || !b.data) return ImageError::kNullPointerArgument;
    if (a.width != b.width || a.height != b.height) return ImageError::kInvalidParameter;
    if (a.rowBytes < a.width * bytesPerPixel || b.rowBytes < b.width * bytesPerPixel)
        return ImageError::kInvalidRowBytes;
    return ImageError::kNoError;
}

// Rows of `width` pixels in parallel, in about one range per thread.
template <class Fn>
void forRows(std::uint64_t height, std::uint64_t width, Fn&& fn) {
    concurrentRanges(height, {.grain = 32, .workPerItem = width},
                     [&](std::uint64_t y0, std::uint64_t y1) {
                         for (std::uint64_t y = y0; y < y1; ++y) fn(y);
                     });
}

}  // namespace

namespace {

// Whether n 8-bit RGBA pixels all have alpha 255, four pixels a vector.
inline bool allOpaqueBytes(const std::uint8_t* s, std::uint64_t n) {
    std::uint64_t k = 0;
#if defined(__SSE2__)
    __m128i all = _mm_set1_epi8(-1);
    for (; k + 4 <= n; k += 4)
        all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * k)));
    // The alpha bytes are bytes 3, 7, 11 and 15 of each vector.
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(-1))) & 0x8888) != 0x8888)
        return false;
#endif
    for (; k < n; ++k)
        if (s[4 * k + 3] != 255) return false;
    return true;
}

// n opaque 8-bit RGBA pixels moved, R and B exchanged when `swapRedBlue`: four pixels a vector.
template <bool swapRedBlue>
void moveOpaqueBytes(const std::uint8_t* s, std::uint8_t* d, std::uint64_t n) {
    std::uint64_t k = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        const __m128i low = _mm_set1_epi32(0xFF), keep = _mm_set1_epi32(0xFF00FF00);
        for (; k + 4 <= n; k += 4) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * k));
            if constexpr (swapRedBlue)
                v = _mm_or_si128(_mm_and_si128(v, keep),
                                 _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low),
                                              _mm_slli_epi32(_mm_and_si128(v, low), 16)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * k), v);
        }
    }
#endif
    for (; k < n; ++k) {
        const std::uint8_t c0 = s[4 * k], c1 = s[4 * k + 1], c2 = s[4 * k + 2];
        d[4 * k + (swapRedBlue ? 2 : 0)] = c0;
        d[4 * k + 1] = c1;
        d[4 * k + (swapRedBlue ? 0 : 2)] = c2;
        d[4 * k + 3] = 255;
    }
}

// Every premultiply and un-premultiply: the colour samples of each RGBA pixel (alpha last) through
// `op` with the pixel's alpha, R and B trading places on the way when `swapRedBlue` (RGBA ↔
// BGRA). Runs of opaque pixels (all of a photo's, most of a watermark's) are left as they are by
// both operations at every depth, so they are only moved: 8-bit ones four at a time.
template <class T, bool swapRedBlue = false, class Op>
ImageError eachRGBAPixel(const PixelView& src, const PixelView& dst, T full, Op op) {
    if (ImageError err = checkSameSize(src, dst, 4 * sizeof(T)); err != ImageError::kNoError)
        return err;
    constexpr int r = swapRedBlue ? 2 : 0, b = swapRedBlue ? 0 : 2;
    constexpr std::uint64_t kRun = 16;
    const std::uint64_t width = src.width;
    forRows(src.height, width, [&](std::uint64_t y) {
        const T* s = src.row<T>(y);
        T* d = dst.row<T>(y);
        for (std::uint64_t x0 = 0; x0 < width; x0 += kRun) {
            const std::uint64_t n = std::min(kRun, width - x0);
            const T* sp = s + 4 * x0;
            T* dp = d + 4 * x0;
            bool opaque = true;
            if constexpr (sizeof(T) == 1) {
                opaque = allOpaqueBytes(reinterpret_cast<const std::uint8_t*>(sp), n);
            } else {
                for (std::uint64_t k = 0; k < n; ++k) opaque &= sp[4 * k + 3] == full;
            }
            if (opaque && sizeof(T) == 1) {
                moveOpaqueBytes<swapRedBlue>(reinterpret_cast<const std::uint8_t*>(sp),
                                             reinterpret_cast<std::uint8_t*>(dp), n);
                continue;
            }
            for (std::uint64_t k = 0; k < n; ++k, sp += 4, dp += 4) {
                const T a = sp[3], c0 = sp[0], c1 = sp[1], c2 = sp[2];
                dp[r] = opaque ? c0 : op(c0, a);
                dp[1] = opaque ? c1 : op(c1, a);
                dp[b] = opaque ? c2 : op(c2, a);
                dp[3] = a;
            }
        }
    });
    return ImageError::kNoError;
}

constexpr auto kPremultiply8 = [](std::uint8_t c, std::uint8_t a) {
    return detail::premultiply8(c, a);
};
constexpr auto kUnpremultiply8 = [](std::uint8_t c, std::uint8_t a) {
    return detail::unpremultiply8(c, a);
};

}  // namespace

ImageError premultiplyRGBA8888(const PixelView& src, const PixelView& dst) {
    return eachRGBAPixel<std::uint8_t>(src, dst, 255, kPremultiply8);
}

ImageError unpremultiplyRGBA8888(const PixelView& src, const PixelView& dst) {
    return eachRGBAPixel<std::uint8_t>(src, dst, 255, kUnpremultiply8);
}

ImageError premultiplyRGBA8888ToBGRA(const PixelView& src, const PixelView& dst) {
    return eachRGBAPixel<std::uint8_t, true>(src, dst, 255, kPremultiply8);
}

ImageError unpremultiplyBGRA8888ToRGBA(const PixelView& src, const PixelView& dst) {
    return eachRGBAPixel<std::uint8_t, true>(src, dst, 255, kUnpremultiply8);
}

ImageError unpremultiplyRGBA16U(const PixelView& src, const PixelView& dst) {
    return eachRGBAPixel<std::uint16_t>(src, dst, 65535, [](std::uint16_t c, std::uint16_t a) {
        return detail::unpremultiply16(c, a);
    });
}

ImageError premultiplyRGBAFFFF(const PixelView& src, const PixelView& dst) {
    return eachRGBAPixel<float>(src, dst, 1.0f, detail::premultiplyF);
}

ImageError unpremultiplyRGBAFFFF(const PixelView& src, const PixelView& dst) {
    return eachRGBAPixel<float>(src, dst, 1.0f, detail::unpremultiplyF);
}

namespace {

// One row of four-sample pixels into four planes and back. The planes and the pixels never
// overlap, which the compiler is told so that it may move several samples at a time; 8-bit
// pixels, the representation switch every photo-sized edit used to make, go sixteen at a time.
template <class T>
void splitRow4(const T* __restrict s, T* __restrict p0, T* __restrict p1, T* __restrict p2,
               T* __restrict p3, std::uint64_t n) {
    std::uint64_t x = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(T) == 1) {
        const __m128i low = _mm_set1_epi32(0xFF);
        for (; x + 16 <= n; x += 16) {
            __m128i v[4];
            for (int k = 0; k < 4; ++k)
                v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x) + k);
            auto plane = [&](int shift) {
                __m128i c[4];
                for (int k = 0; k < 4; ++k) c[k] = _mm_and_si128(_mm_srli_epi32(v[k], shift), low);
                return _mm_packus_epi16(_mm_packs_epi32(c[0], c[1]), _mm_packs_epi32(c[2], c[3]));
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p0 + x), plane(0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p1 + x), plane(8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p2 + x), plane(16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p3 + x), plane(24));
        }
    }
#endif
    for (; x < n; ++x) {
        p0[x] = s[4 * x];
        p1[x] = s[4 * x + 1];
        p2[x] = s[4 * x + 2];
        p3[x] = s[4 * x + 3];
    }
}

template <class T>
void mergeRow4(const T* __restrict p0, const T* __restrict p1, const T* __restrict p2,
               const T* __restrict p3, T* __restrict d, std::uint64_t n) {
    std::uint64_t x = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(T) == 1) {
        for (; x + 16 <= n; x += 16) {
            auto load = [&](const T* p) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
            };
            const __m128i r = load(p0), g = load(p1), b = load(p2), a = load(p3);
            const __m128i rgLow = _mm_unpacklo_epi8(r, g), rgHigh = _mm_unpackhi_epi8(r, g);
            const __m128i baLow = _mm_unpacklo_epi8(b, a), baHigh = _mm_unpackhi_epi8(b, a);
            auto* out = reinterpret_cast<__m128i*>(d + 4 * x);
            _mm_storeu_si128(out, _mm_unpacklo_epi16(rgLow, baLow));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(rgLow, baLow));
            _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(rgHigh, baHigh));
            _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(rgHigh, baHigh));
        }
    }
#endif
    for (; x < n; ++x) {
        d[4 * x] = p0[x];
        d[4 * x + 1] = p1[x];
        d[4 * x + 2] = p2[x];
        d[4 * x + 3] = p3[x];
    }
}

template <class T>
void splitRows(const PixelView& src, int channels, const std::array<PixelView, 4>& planes) {
    const std::uint64_t width = src.width;
    forRows(src.height, width, [&](std::uint64_t y) {
        const T* s = src.row<T>(y);
        T* p[4];
        for (int c = 0; c < channels; ++c) p[c] = planes[c].row<T>(y);
        if (channels == 4) {
            splitRow4(s, p[0], p[1], p[2], p[3], width);
        } else {
            for (std::uint64_t x = 0; x < width; ++x, s += channels)
                for (int c = 0; c < channels; ++c) p[c][x] = s[c];
        }
    });
}

template <class T>
void mergeRows(const std::array<PixelView, 4>& planes, int channels, const PixelView& dst) {
    const std::uint64_t width = dst.width;
    forRows(dst.height, width, [&](std::uint64_t y) {
        T* d = dst.row<T>(y);
        const T* p[4];
        for (int c = 0; c < channels; ++c) p[c] = planes[c].row<T>(y);
        if (channels == 4) {
            mergeRow4(p[0], p[1], p[2], p[3], d, width);
        } else {
            for (std::uint64_t x = 0; x < width; ++x, d += channels)
                for (int c = 0; c < channels; ++c) d[c] = p[c][x];
        }
    });
}

ImageError checkPlanes(const PixelView& inter, int channels, int bytesPerSample,
                       const std::array<PixelView, 4>& planes) {
    if (channels < 1 || channels > 4 || (bytesPerSample != 1 && bytesPerSample != 4))
        return ImageError::kInvalidParameter;
    if (!inter.data) return ImageError::kNullPointerArgument;
    if (inter.rowBytes < inter.width * static_cast<std::uint64_t>(channels * bytesPerSample))
        return ImageError::kInvalidRowBytes;
    for (int c = 0; c < channels; ++c) {
        if (!planes[c].data) return ImageError::kNullPointerArgument;
        if (planes[c].width != inter.width || planes[c].height != inter.height)
            return ImageError::kInvalidParameter;
        if (planes[c].rowBytes < inter.width * static_cast<std::uint64_t>(bytesPerSample))
            return ImageError::kInvalidRowBytes;
    }
    return ImageError::kNoError;
}

}  // namespace

ImageError splitPlanes(const PixelView& src, int channels, int bytesPerSample,
                       const std::array<PixelView, 4>& planes) {
    if (ImageError err = checkPlanes(src, channels, bytesPerSample, planes);
        err != ImageError::kNoError)
        return err;
    if (bytesPerSample == 1)
        splitRows<std::uint8_t>(src, channels, planes);
    else
        splitRows<float>(src, channels, planes);
    return ImageError::kNoError;
}

ImageError mergePlanes(const std::array<PixelView, 4>& planes, int channels, int bytesPerSample,
                       const PixelView& dst) {
    if (ImageError err = checkPlanes(dst, channels, bytesPerSample, planes);
        err != ImageError::kNoError)
        return err;
    if (bytesPerSample == 1)
        mergeRows<std::uint8_t>(planes, channels, dst);
    else
        mergeRows<float>(planes, channels, dst);
    return ImageError::kNoError;
}

// 8-bit to 8-bit in the same plain model (the converter's last step for JPEG, PNG, BMP …): every
// output byte depends only on one colour byte and the alpha byte, so tables computed once through
// the general row code give the same bytes without unpacking every pixel to floats.
namespace {

// Output bytes of an 8-bit to 8-bit conversion in one plain model, by table: colour channel ch of
// a pixel is table[ch * n + base + c] (base: alpha × 256 when flattening, else 0), the target's
// alpha or padding byte alphaPacked[alpha × target samples + slot].
struct ByteTables {
    std::vector<std::uint8_t> table, alphaPacked;
    std::size_t n = 0;
    bool flatten = false;
};

bool plainBytes(const detail::Layout& l) {
    return l.bpc == 8 && !l.isFloat && !l.premultiplied && !l.reversed8 && l.decode.empty() &&
           (l.model == ColorModel::RGB || l.model == ColorModel::Monochrome ||
            l.model == ColorModel::CMYK);
}

// Tables cost about 65536 pixels of the general path: only worth it for large images.
bool tablesPay(const detail::Layout& s, const detail::Layout& t, std::uint64_t pixels) {
    return plainBytes(s) && plainBytes(t) && s.model == t.model && s.colorComps == t.colorComps &&
           pixels >= (1u << 20);
}

ByteTables byteTables(const detail::Layout& s, const detail::Layout& t,
                      const std::vector<float>& bg) {
    ByteTables b;
    const int nc = t.colorComps;
    b.flatten = s.alphaUsed && !t.alphaUsed;

    // unit[v]: a source byte as the general path reads it (colour and alpha alike).
    std::vector<std::uint8_t> ramp(256 * static_cast<std::size_t>(s.samples));
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < s.samples; ++k) ramp[static_cast<std::size_t>(v * s.samples + k)] = v;
    std::vector<float> comps(256 * static_cast<std::size_t>(s.outComps)), unit(256);
    detail::unpackRow(s, ramp.data(), 256, comps.data(), unit.data());
    if (!s.alphaUsed)
        for (int v = 0; v < 256; ++v) unit[v] = comps[static_cast<std::size_t>(v * s.outComps)];

    // table[ch][a * 256 + c]: the output byte of colour channel ch (a ignored unless flattening).
    const int aCount = b.flatten ? 256 : 1;
    const std::size_t n = b.n = static_cast<std::size_t>(aCount) * 256;
    std::vector<float> values(n * nc), alphas(n);
    for (int a = 0; a < aCount; ++a) {
        for (int c = 0; c < 256; ++c) {
            std::size_t i = static_cast<std::size_t>(a) * 256 + c;
            float al = b.flatten ? std::clamp(unit[a], 0.0f, 1.0f) : 1.0f;
            alphas[i] = b.flatten ? unit[a] : 1.0f;
            for (int ch = 0; ch < nc; ++ch)
                values[i * nc + ch] = b.flatten ? unit[c] * al + bg[ch] * (1.0f - al) : unit[c];
        }
    }
    std::vector<std::uint8_t> packed(n * static_cast<std::size_t>(t.samples));
    detail::packRow(t, values.data(), alphas.data(), n, packed.data());
    b.table.resize(static_cast<std::size_t>(nc) * n);
    for (std::size_t i = 0; i < n; ++i)
        for (int ch = 0; ch < nc; ++ch)
            b.table[ch * n + i] =
                packed[i * t.samples + static_cast<std::size_t>(t.firstColor + ch)];
    // The alpha or padding byte of the target, from the source alpha byte.
    std::vector<float> alphaValues(256 * static_cast<std::size_t>(nc), 0.0f);
    b.alphaPacked.resize(256 * static_cast<std::size_t>(t.samples));
    detail::packRow(t, alphaValues.data(), unit.data(), 256, b.alphaPacked.data());
    return b;
}

// Sample k of pixel x of an interleaved row.
struct Interleaved {
    const std::uint8_t* row;
    int samples;
    std::uint8_t operator()(std::uint64_t x, int k) const { return row[x * samples + k]; }
};

// Row y of the conversion by `tables`; `rowAt(y)` gives the source row's sample reader.
template <class RowAt>
void convertRowsByTable(const detail::Layout& s, const detail::Layout& t, const ByteTables& b,
                        std::uint64_t width, std::uint64_t height, const PixelView& dst,
                        RowAt&& rowAt) {
    const int nc = t.colorComps;
    const std::size_t n = b.n;
    const int ts = t.samples, sf = s.firstColor, tf = t.firstColor;
    const int sa = s.alphaSlot, ta = t.alphaSlot;
    const std::uint8_t* tab = b.table.data();
    // Alpha last flattened away (RGBA → RGB for JPEG and the like): a loop the compiler unrolls.
    if (b.flatten && sf == 0 && tf == 0 && sa == nc && ta < 0 && s.samples == nc + 1 && ts == nc &&
        (nc == 1 || nc == 3 || nc == 4)) {
        auto run = [&]<int NC>() {
            forRows(height, width, [&](std::uint64_t y) {
                const auto in = rowAt(y);
                std::uint8_t* out = dst.row(y);
                for (std::uint64_t x = 0; x < width; ++x, out += NC) {
                    const std::size_t base = static_cast<std::size_t>(in(x, NC)) * 256;
                    for (int ch = 0; ch < NC; ++ch) out[ch] = tab[ch * n + base + in(x, ch)];
                }
            });
        };
        if (nc == 1)
            run.template operator()<1>();
        else if (nc == 3)
            run.template operator()<3>();
        else
            run.template operator()<4>();
        return;
    }
    forRows(height, width, [&](std::uint64_t y) {
        const auto in = rowAt(y);
        std::uint8_t* out = dst.row(y);
        for (std::uint64_t x = 0; x < width; ++x, out += ts) {
            const std::size_t a = s.alphaUsed ? in(x, sa) : 255;
            const std::size_t base = b.flatten ? a * 256 : 0;
            for (int ch = 0; ch < nc; ++ch) out[tf + ch] = tab[ch * n + base + in(x, sf + ch)];
            if (ta >= 0) out[ta] = b.alphaPacked[a * ts + static_cast<std::size_t>(ta)];
        }
    });
}

// 8-bit to 8-bit where no value changes (same model, no alpha to flatten): samples are only
// moved, at any size. Thumbnails and other small pictures written as RGB take this way.
bool moveBytes(const detail::Layout& s, const detail::Layout& t, const PixelView& src,
               const PixelView& dst) {
    if (!plainBytes(s) || !plainBytes(t) || s.model != t.model || s.colorComps != t.colorComps ||
        (s.alphaUsed && !t.alphaUsed))
        return false;
    const int nc = t.colorComps, ss = s.samples, ts = t.samples;
    const int sf = s.firstColor, tf = t.firstColor, sa = s.alphaUsed ? s.alphaSlot : -1;
    const int ta = t.alphaSlot;
    const std::uint64_t width = src.width;
    forRows(src.height, width, [&](std::uint64_t y) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* out = dst.row(y);
        for (std::uint64_t x = 0; x < width; ++x, in += ss, out += ts) {
            const std::uint8_t a = sa >= 0 ? in[sa] : 255;
            for (int ch = 0; ch < nc; ++ch) out[tf + ch] = in[sf + ch];
            if (ta >= 0) out[ta] = a;
        }
    });
    return true;
}

bool convertBytes(const detail::Layout& s, const detail::Layout& t, const PixelView& src,
                  const PixelView& dst, const std::vector<float>& bg) {
    // In place each pixel is read before it is written; that holds while colours don't move right.
    if (src.data == dst.data && t.firstColor > s.firstColor) return false;
    if (moveBytes(s, t, src, dst)) return true;
    if (!tablesPay(s, t, src.width * src.height)) return false;
    const ByteTables b = byteTables(s, t, bg);
    convertRowsByTable(s, t, b, src.width, src.height, dst, [&](std::uint64_t y) {
        return Interleaved{src.row(y), s.samples};
    });
    return true;
}

// One row by the general path: unpacked to floats, flattened over `bg` when the target drops
// alpha, packed into the target layout.
void convertRow(const detail::Layout& s, const detail::Layout& t, const std::uint8_t* in,
                std::uint8_t* out, std::uint64_t width, const std::vector<float>& bg) {
    const int nc = t.colorComps;
    thread_local std::vector<float> comps, alpha;
    comps.resize(width * static_cast<std::uint64_t>(nc));
    alpha.resize(width);
    detail::unpackRow(s, in, width, comps.data(), alpha.data());
    if (s.alphaUsed && !t.alphaUsed) {
        for (std::uint64_t x = 0; x < width; ++x) {
            float a = std::clamp(alpha[x], 0.0f, 1.0f);
            for (int c = 0; c < nc; ++c) {
                float& v = comps[x * nc + c];
                v = v * a + bg[c] * (1.0f - a);
            }
        }
    }
    detail::packRow(t, comps.data(), alpha.data(), width, out);
}

std::vector<float> backgroundOf(const detail::Layout& t, const double* background) {
    std::vector<float> bg(static_cast<std::size_t>(t.colorComps), 0.0f);
    if (background)
        for (int c = 0; c < t.colorComps; ++c) bg[c] = static_cast<float>(background[c]);
    return bg;
}

}  // namespace

ImageError LayoutConverter::convertPlanes(const std::array<PixelView, 4>& planes,
                                          const ImageFormat& sourceFormat, const PixelView& dst,
                                          const ImageFormat& targetFormat,
                                          const double* background) {
    detail::Layout s, t;
    if (!dst.data) return ImageError::kNullPointerArgument;
    // Whole samples of one byte or one float each, as planes hold them.
    if (!detail::parseLayout(sourceFormat, s) || !detail::parseLayout(targetFormat, t, true) ||
        s.outComps != t.colorComps || s.samples < 2 || s.samples > 4 ||
        sourceFormat.bitsPerPixel != static_cast<std::uint32_t>(s.samples) * s.bpc ||
        (s.bpc != 8 && !(s.bpc == 32 && s.isFloat)))
        return ImageError::kInvalidImageFormat;
    if (dst.rowBytes < t.minRowBytes(dst.width)) return ImageError::kInvalidRowBytes;
    for (int k = 0; k < s.samples; ++k) {
        if (!planes[k].data) return ImageError::kNullPointerArgument;
        if (planes[k].width != dst.width || planes[k].height != dst.height)
            return ImageError::kInvalidParameter;
        if (planes[k].rowBytes < dst.width * (s.bpc / 8)) return ImageError::kInvalidRowBytes;
    }
    const std::vector<float> bg = backgroundOf(t, background);
    if (tablesPay(s, t, dst.width * dst.height)) {
        const ByteTables b = byteTables(s, t, bg);
        convertRowsByTable(s, t, b, dst.width, dst.height, dst, [&](std::uint64_t y) {
            // Sized for every plain layout (CMYK and alpha): the row loops are instantiated for
            // all of them, though planes hold at most four samples.
            std::array<const std::uint8_t*, 5> rows{};
            for (int k = 0; k < s.samples; ++k) rows[k] = planes[k].row(y);
            return [rows](std::uint64_t x, int k) { return rows[k][x]; };
        });
        return ImageError::kNoError;
    }
    // Float to 8 bits in the same plain model and sample order (an 8-bit output beside a deeper
    // one): each sample is rounded as packRow rounds it, with no unpacking in between.
    const bool plainModel = s.model == ColorModel::RGB || s.model == ColorModel::Monochrome ||
                            s.model == ColorModel::CMYK;
    if (s.isFloat && !s.bigEndian && !s.premultiplied && s.decode.empty() && plainModel &&
        t.model == s.model && t.bpc == 8 && !t.isFloat && !t.premultiplied && !t.reversed8 &&
        t.samples == s.samples && t.firstColor == s.firstColor && t.alphaSlot == s.alphaSlot &&
        t.alphaUsed == s.alphaUsed) {
        const int n = s.samples;
        forRows(dst.height, dst.width, [&](std::uint64_t y) {
            std::uint8_t* out = dst.row(y);
            for (int k = 0; k < n; ++k) {
                const float* p = planes[k].row<float>(y);
                for (std::uint64_t x = 0; x < dst.width; ++x)
                    out[x * n + k] =
                        static_cast<std::uint8_t>(std::clamp(p[x], 0.0f, 1.0f) * 255.0f + 0.5f);
            }
        });
        return ImageError::kNoError;
    }
    // Otherwise each row is interleaved into a scratch row and converted as convert() does.
    auto run = [&]<class T>() {
        forRows(dst.height, dst.width, [&](std::uint64_t y) {
            thread_local std::vector<T> row;
            row.resize(dst.width * s.samples);
            for (int k = 0; k < s.samples; ++k) {
                const T* p = planes[k].row<T>(y);
                T* o = row.data() + k;
                for (std::uint64_t x = 0; x < dst.width; ++x) o[x * s.samples] = p[x];
            }
            convertRow(s, t, reinterpret_cast<const std::uint8_t*>(row.data()), dst.row(y),
                       dst.width, bg);
        });
    };
    if (s.bpc == 8)
        run.template operator()<std::uint8_t>();
    else
        run.template operator()<float>();
    return ImageError::kNoError;
}

ImageError LayoutConverter::validate(const ImageFormat& source, const ImageFormat& target) {
    detail::Layout s, t;
    if (!detail::parseLayout(source, s) || !detail::parseLayout(target, t, true))
        return ImageError::kInvalidImageFormat;
    if (s.outComps != t.colorComps) return ImageError::kInvalidImageFormat;
    return ImageError::kNoError;
}

bool LayoutConverter::canConvertInPlace(const ImageFormat& source, const ImageFormat& target) {
    return target.bitsPerPixel <= source.bitsPerPixel;
}

ImageError LayoutConverter::convert(const PixelView& src, const ImageFormat& sourceFormat,
                                    const PixelView& dst, const ImageFormat& targetFormat,
                                    const double* background) {
    detail::Layout s, t;
    if (!src.data || !dst.data) return ImageError::kNullPointerArgument;
    if (!detail::parseLayout(sourceFormat, s) || !detail::parseLayout(targetFormat, t, true))
        return ImageError::kInvalidImageFormat;
    if (s.outComps != t.colorComps) return ImageError::kInvalidImageFormat;
    if (src.width != dst.width || src.height != dst.height) return ImageError::kInvalidParameter;
    if (src.rowBytes < s.minRowBytes(src.width) || dst.rowBytes < t.minRowBytes(dst.width))
        return ImageError::kInvalidRowBytes;
    if (src.data == dst.data &&
        (src.rowBytes != dst.rowBytes || !canConvertInPlace(sourceFormat, targetFormat)))
        return ImageError::kOutOfPlaceOperationRequired;

    const std::vector<float> bg = backgroundOf(t, background);
    if (convertBytes(s, t, src, dst, bg)) return ImageError::kNoError;
    forRows(src.height, src.width,
            [&](std::uint64_t y) { convertRow(s, t, src.row(y), dst.row(y), src.width, bg); });
    return ImageError::kNoError;
}

}  // namespace lvp
