// Mirroring and quarter-turn rotation of pixel rows, with cache-blocked transposes.
#include "platform/geometry/Geometry.hpp"

#include <algorithm>
#include <cstring>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/graphics/ImageFormat.hpp"

namespace lvp {

namespace {

struct Pixel8 {
    std::uint64_t v;
};
struct Pixel16 {
    std::uint64_t v[2];
};

int checkView(const PixelView& v, std::size_t pixelBytes) {
    if (!v.data) return ImageError::kNullPointerArgument;
    if (v.width == 0 || v.height == 0) return ImageError::kInvalidParameter;
    if (v.rowBytes < v.width * pixelBytes) return ImageError::kInvalidRowBytes;
    return ImageError::kNoError;
}

bool supportedPixelBytes(std::size_t n) {
    return n == 1 || n == 2 || n == 4 || n == 8 || n == 16;
}

// Splits `total` rows into bands of whole multiples of `granule`, a few per thread, and runs them.
template <class F>
void sweepRows(std::uint64_t total, std::uint64_t granule, F&& body) {
    std::uint64_t threads = static_cast<std::uint64_t>(std::max(1, concurrentApplyThreadLimit()));
    std::uint64_t units = (total + granule - 1) / granule;
    // Small images are not worth waking other threads for.
    std::uint64_t bands = std::min<std::uint64_t>(units, total * 64 < (1u << 16) ? 1 : threads * 2);
    bands = std::max<std::uint64_t>(bands, 1);
    std::uint64_t perBand = (units + bands - 1) / bands * granule;
    bands = (total + perBand - 1) / perBand;
    concurrentApply(static_cast<std::size_t>(bands), [&](std::size_t b) {
        std::uint64_t y0 = b * perBand;
        std::uint64_t y1 = std::min(total, y0 + perBand);
        body(y0, y1);
    });
}

template <class T>
void mirrorRowsH(const PixelView& src, const PixelView& dst, std::uint64_t y0, std::uint64_t y1) {
    const std::uint64_t w = src.width;
    for (std::uint64_t y = y0; y < y1; ++y) {
        T* d = dst.row<T>(y);
        if (src.data == dst.data) {
            std::reverse(d, d + w);
        } else {
            const T* s = src.row<T>(y);
            for (std::uint64_t x = 0; x < w; ++x) d[x] = s[w - 1 - x];
        }
    }
}

// Tile edge in pixels: a tile's source and destination rows stay in the first-level cache.
template <class T>
constexpr std::uint64_t tileEdge() {
    return sizeof(T) <= 2 ? 64 : (sizeof(T) == 4 ? 32 : 16);
}

// dst rows [y0, y1) of a quarter (1) or three-quarter (3) turn, tile by tile.
template <class T>
void rotateOddBand(const PixelView& src, const PixelView& dst, int turns, std::uint64_t y0,
                   std::uint64_t y1) {
    constexpr std::uint64_t kTile = tileEdge<T>();
    const std::uint64_t sw = src.width, sh = src.height;
    const std::uint64_t dw = dst.width;
    const auto* sBase = static_cast<const std::uint8_t*>(src.data);
    const std::uint64_t sRow = src.rowBytes;
    for (std::uint64_t ty = y0; ty < y1; ty += kTile) {
        const std::uint64_t tyEnd = std::min(y1, ty + kTile);
        for (std::uint64_t tx = 0; tx < dw; tx += kTile) {
            const std::uint64_t txEnd = std::min(dw, tx + kTile);
            for (std::uint64_t yd = ty; yd < tyEnd; ++yd) {
                T* d = dst.row<T>(yd);
                if (turns == 1) {
                    // dst(xd, yd) = src(sw - 1 - yd, xd): walk down one source column.
                    const auto* s = sBase + (sw - 1 - yd) * sizeof(T);
                    for (std::uint64_t xd = tx; xd < txEnd; ++xd) {
                        std::memcpy(&d[xd], s + xd * sRow, sizeof(T));
                    }
                } else {
                    // dst(xd, yd) = src(yd, sh - 1 - xd): walk up one source column.
                    const auto* s = sBase + yd * sizeof(T);
                    for (std::uint64_t xd = tx; xd < txEnd; ++xd) {
                        std::memcpy(&d[xd], s + (sh - 1 - xd) * sRow, sizeof(T));
                    }
                }
            }
        }
    }
}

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

int mirrorHorizontally(const PixelView& src, const PixelView& dst, std::size_t pixelBytes) {
    if (!supportedPixelBytes(pixelBytes)) return ImageError::kInvalidParameter;
    if (int e = checkView(src, pixelBytes)) return e;
    if (int e = checkView(dst, pixelBytes)) return e;
    if (src.width != dst.width || src.height != dst.height) return ImageError::kInvalidParameter;
    dispatchPixel(pixelBytes, [&](auto tag) {
        using T = decltype(tag);
        sweepRows(src.height, 1,
                  [&](std::uint64_t y0, std::uint64_t y1) { mirrorRowsH<T>(src, dst, y0, y1); });
    });
    return ImageError::kNoError;
}

int mirrorVertically(const PixelView& src, const PixelView& dst, std::size_t pixelBytes) {
    if (!supportedPixelBytes(pixelBytes)) return ImageError::kInvalidParameter;
    if (int e = checkView(src, pixelBytes)) return e;
    if (int e = checkView(dst, pixelBytes)) return e;
    if (src.width != dst.width || src.height != dst.height) return ImageError::kInvalidParameter;
    const std::uint64_t h = src.height;
    const std::size_t bytes = static_cast<std::size_t>(src.width * pixelBytes);
    if (src.data == dst.data) {
        // Swap row pairs from the outside in; the middle row of an odd height stays.
        sweepRows(h / 2, 1, [&](std::uint64_t y0, std::uint64_t y1) {
            for (std::uint64_t y = y0; y < y1; ++y) {
                std::swap_ranges(src.row(y), src.row(y) + bytes, src.row(h - 1 - y));
            }
        });
    } else {
        sweepRows(h, 1, [&](std::uint64_t y0, std::uint64_t y1) {
            for (std::uint64_t y = y0; y < y1; ++y) {
                std::memcpy(dst.row(y), src.row(h - 1 - y), bytes);
            }
        });
    }
    return ImageError::kNoError;
}

int rotateQuarterTurns(const PixelView& src, const PixelView& dst, int quarterTurns,
                       std::size_t pixelBytes) {
    if (!supportedPixelBytes(pixelBytes) || quarterTurns < 0 || quarterTurns > 3) {
        return ImageError::kInvalidParameter;
    }
    if (int e = checkView(src, pixelBytes)) return e;
    if (int e = checkView(dst, pixelBytes)) return e;
    const bool odd = quarterTurns % 2 == 1;
    const std::uint64_t w = odd ? src.height : src.width;
    const std::uint64_t h = odd ? src.width : src.height;
    if (dst.width != w || dst.height != h) return ImageError::kInvalidParameter;
    if (src.data == dst.data) return ImageError::kOutOfPlaceOperationRequired;
    dispatchPixel(pixelBytes, [&](auto tag) {
        using T = decltype(tag);
        if (quarterTurns == 0) {
            const std::size_t bytes = static_cast<std::size_t>(w * pixelBytes);
            sweepRows(h, 1, [&](std::uint64_t y0, std::uint64_t y1) {
                for (std::uint64_t y = y0; y < y1; ++y) std::memcpy(dst.row(y), src.row(y), bytes);
            });
        } else if (quarterTurns == 2) {
            sweepRows(h, 1, [&](std::uint64_t y0, std::uint64_t y1) {
                rotateHalfBand<T>(src, dst, y0, y1);
            });
        } else {
            sweepRows(h, tileEdge<T>(), [&](std::uint64_t y0, std::uint64_t y1) {
                rotateOddBand<T>(src, dst, quarterTurns, y0, y1);
            });
        }
    });
    return ImageError::kNoError;
}

}  // namespace lvp
