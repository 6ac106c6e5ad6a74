// Mirroring and quarter-turn rotation of pixel rows, with cache-blocked transposes.
#include "platform/geometry/Geometry.hpp"

#include <algorithm>
#include <cstring>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/graphics/ImageFormat.hpp"

namespace lvp {

namespace {

// Pixel8 and Pixel16 give 8- and 16-byte pixels a trivially copyable type of that size, so the row
// templates move each pixel as one value.
struct Pixel8 {
    std::uint64_t v;
};
struct Pixel16 {
    std::uint64_t v[2];
};

// A view needs data, a nonzero size, and rows at least width × pixelBytes long. For example, width
// 100 at 4 bytes needs rowBytes ≥ 400; padding beyond that is allowed.
ImageError checkView(const PixelView& v, std::size_t pixelBytes) {
    if (!v.data) return ImageError::kNullPointerArgument;
    if (v.width == 0 || v.height == 0) return ImageError::kInvalidParameter;
    if (v.rowBytes < v.width * pixelBytes) return ImageError::kInvalidRowBytes;
    return ImageError::kNoError;
}

// These are the sizes dispatchPixel has cases for.
bool supportedPixelBytes(std::size_t n) {
    return n == 1 || n == 2 || n == 4 || n == 8 || n == 16;
}

// Rows [0, total) in ranges of whole multiples of `granule` rows of `width` pixels, a few per
// thread (quarter turns touch memory unevenly).
template <class F>
void sweepRows(std::uint64_t total, std::uint64_t width, std::uint64_t granule, F&& body) {
    concurrentRanges(total, {.grain = granule, .rangesPerThread = 2, .workPerItem = width}, body);
}

template <class T>
void mirrorRowsH(const PixelView& src, const PixelView& dst, std::uint64_t y0, std::uint64_t y1) {
    const std::uint64_t w = src.width;
    for (std::uint64_t y = y0; y < y1; ++y) {
        T* d = dst.row<T>(y);
        // In place, copying d[x] = s[w − 1 − x] would read the row's second half after it was
        // overwritten, so the row is reversed instead.
        if (src.data == dst.data) {
            std::reverse(d, d + w);
        } else {
            const T* s = src.row<T>(y);
            // With w = 4 the row becomes s[3], s[2], s[1], s[0].
            for (std::uint64_t x = 0; x < w; ++x) d[x] = s[w - 1 - x];
        }
    }
}

// Tile edge in pixels: a tile's source and destination rows stay in the first-level cache.
template <class T>
constexpr std::uint64_t tileEdge() {
    // A tile row spans 64 bytes for 1-byte pixels, 128 bytes for 2-, 4- and 8-byte pixels, and 256
    // bytes for 16-byte pixels.
    return sizeof(T) <= 2 ? 64 : (sizeof(T) == 4 ? 32 : 16);
}

// The odd members of the eight orientations: dst(xd, yd) = src(sx, sy) with sx = yd, or
// sw − 1 − yd when reverseColumns, and sy = xd, or sh − 1 − xd when reverseRows. A quarter turn
// reverses columns, a three-quarter turn rows, a transpose neither, an anti-transpose both.
struct Transposition {
    bool reverseColumns = false;
    bool reverseRows = false;
};

// dst(xd, yd) for xd in [x0, x1), yd in [y0, y1), walking one source column per destination row.
template <class T>
void transposeRegion(const PixelView& src, const PixelView& dst, Transposition t, std::uint64_t y0,
                     std::uint64_t y1, std::uint64_t x0, std::uint64_t x1) {
    const auto* sBase = static_cast<const std::uint8_t*>(src.data);
    const std::uint64_t sRow = src.rowBytes;
    for (std::uint64_t yd = y0; yd < y1; ++yd) {
        T* d = dst.row<T>(yd);
        // s points at the source column that feeds destination row yd; with reverseColumns and a
        // source 10 pixels wide, row 0 reads column 9.
        const auto* s = sBase + (t.reverseColumns ? src.width - 1 - yd : yd) * sizeof(T);
        // Consecutive destination pixels come from consecutive source rows, one rowBytes apart.
        // memcpy copies each pixel without needing the source address to be aligned for T.
        if (t.reverseRows) {
            for (std::uint64_t xd = x0; xd < x1; ++xd)
                std::memcpy(&d[xd], s + (src.height - 1 - xd) * sRow, sizeof(T));
        } else {
            for (std::uint64_t xd = x0; xd < x1; ++xd)
                std::memcpy(&d[xd], s + xd * sRow, sizeof(T));
        }
    }
}

// Transposes an 8 × 8 block of bytes held as eight little-endian rows: swaps the off-diagonal
// 4 × 4, then 2 × 2, then 1 × 1 blocks.
inline void transpose8x8(std::uint64_t r[8]) {
    // Byte k of r[i] is column k of row i. This step swaps the top-right and bottom-left 4 × 4
    // blocks, so r[0] ends with row 0 columns 0–3 followed by row 4 columns 0–3.
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t a = r[i], b = r[i + 4];
        r[i] = (a & 0x00000000FFFFFFFFull) | (b << 32);
        r[i + 4] = (a >> 32) | (b & 0xFFFFFFFF00000000ull);
    }
    constexpr std::uint64_t m2 = 0x0000FFFF0000FFFFull;
    // Within each 4 × 4 quadrant, rows i and i + 2 exchange 16-bit pieces, which swaps the
    // off-diagonal 2 × 2 blocks.
    for (int i : {0, 1, 4, 5}) {
        const std::uint64_t a = r[i], b = r[i + 2];
        r[i] = (a & m2) | ((b << 16) & ~m2);
        r[i + 2] = ((a >> 16) & m2) | (b & ~m2);
    }
    constexpr std::uint64_t m1 = 0x00FF00FF00FF00FFull;
    // Rows i and i + 1 exchange single bytes. After all three steps, byte k of r[i] holds what was
    // byte i of r[k].
    for (int i : {0, 2, 4, 6}) {
        const std::uint64_t a = r[i], b = r[i + 1];
        r[i] = (a & m1) | ((b << 8) & ~m1);
        r[i + 1] = ((a >> 8) & m1) | (b & ~m1);
    }
}

using v4u = std::uint32_t __attribute__((vector_size(16)));

inline void transpose4x4(v4u r[4]) {
    // t0 to t3 interleave lanes of row pairs; the second round picks lane pairs, so r[0] becomes
    // (r0[0], r1[0], r2[0], r3[0]), the old column 0.
    const v4u t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const v4u t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const v4u t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const v4u t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// One B × B block with its top-left destination pixel at (xd, yd), moved through registers:
// B source rows in, transposed, B destination rows out.
template <class T, class Row, int B, class Transpose>
inline void transposeBlock(const PixelView& src, const PixelView& dst, Transposition t,
                           std::uint64_t xd, std::uint64_t yd, Transpose transpose) {
    Row r[B];
    // sx is the block's leftmost source column. With reverseColumns, destination rows yd to yd + B
    // − 1 read columns width − 1 − yd down to width − B − yd, so the block starts at the smaller
    // one.
    const std::uint64_t sx = t.reverseColumns ? src.width - B - yd : yd;
    for (int i = 0; i < B; ++i) {
        // Block row i is destination column xd + i, read from source row xd + i, or from height −
        // 1 − xd − i when reversed.
        const std::uint64_t sy = t.reverseRows ? src.height - 1 - xd - i : xd + i;
        std::memcpy(&r[i], src.row<T>(sy) + sx, sizeof(Row));
    }
    transpose(r);
    for (int j = 0; j < B; ++j) {
        // With reverseColumns, transposed row j is source column sx + j, which belongs in
        // destination row yd + B − 1 − j; the code writes the same pairs from the other side.
        std::memcpy(dst.row<T>(yd + j) + xd, &r[t.reverseColumns ? B - 1 - j : j], sizeof(Row));
    }
}

// dst rows [y0, y1) of an odd orientation, tile by tile; bytes and 32-bit samples go through
// register blocks, other sizes pixel by pixel.
template <class T>
void transposeBand(const PixelView& src, const PixelView& dst, Transposition t, std::uint64_t y0,
                   std::uint64_t y1) {
    constexpr std::uint64_t kTile = tileEdge<T>();
    // B is the register block edge: 8 for 1-byte pixels (one uint64 per row) and 4 for 4-byte
    // pixels (one v4u per row). B = 0 sends other sizes to the pixel-by-pixel path.
    constexpr std::uint64_t B = sizeof(T) == 1 ? 8 : sizeof(T) == 4 ? 4 : 0;
    const std::uint64_t dw = dst.width;
    for (std::uint64_t ty = y0; ty < y1; ty += kTile) {
        const std::uint64_t tyEnd = std::min(y1, ty + kTile);
        for (std::uint64_t tx = 0; tx < dw; tx += kTile) {
            const std::uint64_t txEnd = std::min(dw, tx + kTile);
            if constexpr (B == 0) {
                transposeRegion<T>(src, dst, t, ty, tyEnd, tx, txEnd);
            } else {
                // Take B = 8, ty = 0, tyEnd = 61 and a full tile 64 pixels wide: yFull = 56 and
                // xFull = 64. Blocks cover rows 0–55, the right strip is empty, and rows 56–60 go
                // pixel by pixel.
                const std::uint64_t yFull = ty + (tyEnd - ty) / B * B;
                const std::uint64_t xFull = tx + (txEnd - tx) / B * B;
                for (std::uint64_t yd = ty; yd < yFull; yd += B) {
                    for (std::uint64_t xd = tx; xd < xFull; xd += B) {
                        if constexpr (B == 8) {
                            transposeBlock<T, std::uint64_t, 8>(src, dst, t, xd, yd, transpose8x8);
                        } else {
                            transposeBlock<T, v4u, 4>(src, dst, t, xd, yd, transpose4x4);
                        }
                    }
                }
                // The right strip beside the blocks and the bottom strip under them, together with
                // the blocks, cover the tile once with no pixel done twice.
                transposeRegion<T>(src, dst, t, ty, yFull, xFull, txEnd);
                transposeRegion<T>(src, dst, t, yFull, tyEnd, tx, txEnd);
            }
        }
    }
}

// A half turn maps dst(x, y) to src(w − 1 − x, h − 1 − y); with w = 3 and h = 2, destination row 0
// is source row 1 reversed.
template <class T>
void rotateHalfBand(const PixelView& src, const PixelView& dst, std::uint64_t y0,
                    std::uint64_t y1) {
    const std::uint64_t w = src.width, h = src.height;
    for (std::uint64_t y = y0; y < y1; ++y) {
        const T* s = src.row<T>(h - 1 - y);
        T* d = dst.row<T>(y);
        for (std::uint64_t x = 0; x < w; ++x) d[x] = s[w - 1 - x];
    }
}

template <class F>
void dispatchPixel(std::size_t pixelBytes, F&& f) {
    switch (pixelBytes) {
        case 1:
            // The value carries only the pixel type; the caller's lambda takes it with decltype to
            // pick the template.
            f(std::uint8_t{});
            break;
        case 2:
            f(std::uint16_t{});
            break;
        case 4:
            f(std::uint32_t{});
            break;
        case 8:
            f(Pixel8{});
            break;
        default:
            f(Pixel16{});
            break;
    }
}

}  // namespace

ImageError mirrorHorizontally(const PixelView& src, const PixelView& dst, std::size_t pixelBytes) {
    if (!supportedPixelBytes(pixelBytes)) return ImageError::kInvalidParameter;
    if (ImageError e = checkView(src, pixelBytes); e != ImageError::kNoError) return e;
    if (ImageError e = checkView(dst, pixelBytes); e != ImageError::kNoError) return e;
    if (src.width != dst.width || src.height != dst.height) return ImageError::kInvalidParameter;
    dispatchPixel(pixelBytes, [&](auto tag) {
        using T = decltype(tag);
        sweepRows(src.height, src.width, 1,
                  [&](std::uint64_t y0, std::uint64_t y1) { mirrorRowsH<T>(src, dst, y0, y1); });
    });
    return ImageError::kNoError;
}

ImageError mirrorVertically(const PixelView& src, const PixelView& dst, std::size_t pixelBytes) {
    if (!supportedPixelBytes(pixelBytes)) return ImageError::kInvalidParameter;
    if (ImageError e = checkView(src, pixelBytes); e != ImageError::kNoError) return e;
    if (ImageError e = checkView(dst, pixelBytes); e != ImageError::kNoError) return e;
    if (src.width != dst.width || src.height != dst.height) return ImageError::kInvalidParameter;
    const std::uint64_t h = src.height;
    // bytes is the pixel payload of a row; padding past it is neither read nor written.
    const std::size_t bytes = static_cast<std::size_t>(src.width * pixelBytes);
    if (src.data == dst.data) {
        // Swap row pairs from the outside in; the middle row of an odd height stays.
        sweepRows(h / 2, 2 * src.width, 1, [&](std::uint64_t y0, std::uint64_t y1) {
            for (std::uint64_t y = y0; y < y1; ++y) {
                std::swap_ranges(src.row(y), src.row(y) + bytes, src.row(h - 1 - y));
            }
        });
    } else {
        // With separate buffers each row is copied from its mirror: with h = 5, row 0 comes from
        // row 4, and row 2 from itself.
        sweepRows(h, src.width, 1, [&](std::uint64_t y0, std::uint64_t y1) {
            for (std::uint64_t y = y0; y < y1; ++y) {
                std::memcpy(dst.row(y), src.row(h - 1 - y), bytes);
            }
        });
    }
    return ImageError::kNoError;
}

ImageError rotateQuarterTurns(const PixelView& src, const PixelView& dst, int quarterTurns,
                              std::size_t pixelBytes) {
    return reorientPixels(src, dst, quarterTurns, false, pixelBytes);
}

ImageError reorientPixels(const PixelView& src, const PixelView& dst, int quarterTurns,
                          bool mirrored, std::size_t pixelBytes) {
    if (!supportedPixelBytes(pixelBytes) || quarterTurns < 0 || quarterTurns > 3) {
        return ImageError::kInvalidParameter;
    }
    if (ImageError e = checkView(src, pixelBytes); e != ImageError::kNoError) return e;
    if (ImageError e = checkView(dst, pixelBytes); e != ImageError::kNoError) return e;
    const bool odd = quarterTurns % 2 == 1;
    // Odd turns swap the dimensions, so a 640 × 480 source needs a 480 × 640 destination.
    const std::uint64_t w = odd ? src.height : src.width;
    const std::uint64_t h = odd ? src.width : src.height;
    if (dst.width != w || dst.height != h) return ImageError::kInvalidParameter;
    // This check comes before the mirror shortcuts, so those two calls receive separate buffers
    // here.
    if (src.data == dst.data) return ImageError::kOutOfPlaceOperationRequired;
    // Mirrored half turn: top to bottom; mirrored no turn: left to right.
    if (mirrored && quarterTurns == 2) return mirrorVertically(src, dst, pixelBytes);
    if (mirrored && quarterTurns == 0) return mirrorHorizontally(src, dst, pixelBytes);
    dispatchPixel(pixelBytes, [&](auto tag) {
        using T = decltype(tag);
        // No turn and no mirror is a plain copy of each row.
        if (quarterTurns == 0) {
            const std::size_t bytes = static_cast<std::size_t>(w * pixelBytes);
            sweepRows(h, w, 1, [&](std::uint64_t y0, std::uint64_t y1) {
                for (std::uint64_t y = y0; y < y1; ++y) std::memcpy(dst.row(y), src.row(y), bytes);
            });
        } else if (quarterTurns == 2) {
            sweepRows(h, w, 1, [&](std::uint64_t y0, std::uint64_t y1) {
                rotateHalfBand<T>(src, dst, y0, y1);
            });
        } else {
            // Mirroring an odd turn flips only reverseColumns. One turn gives a quarter turn, or a
            // transpose when mirrored; three turns give a three-quarter turn, or an anti-transpose
            // (both flags) when mirrored.
            const Transposition t{.reverseColumns = (quarterTurns == 1) != mirrored,
                                  .reverseRows = quarterTurns == 3};
            // A grain of tileEdge rows lines each band up with the tiles of transposeBand.
            sweepRows(h, w, tileEdge<T>(), [&](std::uint64_t y0, std::uint64_t y1) {
                transposeBand<T>(src, dst, t, y0, y1);
            });
        }
    });
    return ImageError::kNoError;
}

}  // namespace lvp
