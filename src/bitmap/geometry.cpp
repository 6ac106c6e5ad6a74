// LVBitmap geometry: flips, quarter turns, Lanczos scaling, trims by margins, transparency and
// colour, inner and outer borders, all on the planes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVBitmapBands.hpp"
#include "platform/color/ColorTransform.hpp"
#include "platform/geometry/Geometry.hpp"
#include "platform/graphics/ImageDrawing.hpp"

namespace {

using Planes = std::array<lvp::PixelBuffer, 4>;

// New planes of one size for every sample of `set` (geometry moves alpha too); false when any
// allocation fails (all freed).
bool allocatePlanes(Planes& out, const LVBitmap::KernelLayout& set, std::uint64_t width,
                    std::uint64_t height) {
    // Each plane is as wide and tall as asked, at bytesPerSample()·8 bits per pixel, so a 4-sample
    // float layout gets four 32-bit planes of one size.
    for (int i = 0; i < set.samples; ++i) {
        out[i] = lvp::PixelBuffer::allocate(width, height,
                                            static_cast<std::uint32_t>(set.bytesPerSample() * 8));
        // A failed allocation resets every slot of out, including planes allocated earlier in this
        // loop, so the caller never sees some planes new and some old.
        if (out[i].empty()) {
            for (auto& p : out) p.reset();
            return false;
        }
    }
    return true;
}

// Colour is weighted by alpha only where alpha is a separate, non-premultiplied coverage.
int alphaPlane(const lvp::ImageFormat& f, const LVBitmap::KernelLayout& set) {
    // Only four-sample layouts have an alpha plane to weight by; the return value is the index of
    // that plane, or -1 when colour is scaled without weighting.
    if (set.samples != 4) return -1;
    // Premultiplied and skipped alpha give -1: only kAlphaLast (plane 3) and kAlphaFirst (plane 0)
    // count as a separate coverage.
    const std::uint32_t a = lvp::BitmapInfo::alphaInfo(f.bitmapInfo);
    if (a == lvp::BitmapInfo::kAlphaLast) return 3;
    if (a == lvp::BitmapInfo::kAlphaFirst) return 0;
    return -1;
}

// Whole pixels from a margin: trunc, negative and NaN as 0, absurd values saturated.
std::uint64_t truncatedMargin(double v) {
    // The negated test also catches NaN, which compares false with everything.
    if (!(v > 0)) return 0;
    // Saturating at a quarter of the maximum keeps the sum of two or even four margins from
    // wrapping around.
    if (v >= 9.0e18) return std::numeric_limits<std::uint64_t>::max() / 4;
    return static_cast<std::uint64_t>(v);
}

// Rounded half away from zero, negative and NaN as 0.
std::uint64_t roundedMargin(double v) {
    // Same guards as truncatedMargin; only the conversion differs, e.g. 2.5 gives 3 here and 2
    // there.
    if (!(v > 0)) return 0;
    if (v >= 9.0e18) return std::numeric_limits<std::uint64_t>::max() / 4;
    return static_cast<std::uint64_t>(std::round(v));
}

// Whether any of n samples differs from target by more than tolerance, and where the first
// (or last) differing one is.
template <class T>
bool anyDiffers(const T* p, std::size_t n, T target, T tolerance) {
    // No early exit: the loop tests every sample of the block, and the result is only whether any
    // of them lies outside the tolerance.
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        const T d = p[i] > target ? p[i] - target : target - p[i];
        any |= d > tolerance;
    }
    return any;
}

// Compares `kStep` samples per test, skipping the parts of rows that cannot improve the result.
template <class T>
LVBitmap::EdgeScan scanPlane(const lvp::PixelBuffer& plane, T target, T tolerance) {
    // 16 bytes per block in both cases: 16 eight-bit samples or 4 floats.
    constexpr std::size_t kStep = sizeof(T) == 1 ? 16 : 4;
    const std::uint64_t w = plane.width(), h = plane.height();
    auto differs = [&](T v) { return (v > target ? v - target : target - v) > tolerance; };
    // These values are returned when no sample differs anywhere, that is when the whole plane
    // matches the target.
    LVBitmap::EdgeScan r{h - 1, w - 1, h - 1, w - 1};

    // Top and left: rows from the top, each scanned from the left up to the best left so far.
    bool found = false;
    std::uint64_t left = w;  // first column not worth scanning
    // left only shrinks, so columns at or right of it cannot give a smaller left edge and are
    // never read; once left reaches 0 no later row can change the result.
    for (std::uint64_t y = 0; y < h && left > 0; ++y) {
        const T* row = plane.row<T>(y);
        std::uint64_t x = 0;
        while (x + kStep <= left && !anyDiffers(row + x, kStep, target, tolerance)) x += kStep;
        for (; x < left; ++x) {
            if (differs(row[x])) break;
        }
        // The first row with a differing sample sets top; every later such row can only move left
        // further towards 0.
        if (x < left) {
            if (!found) r.top = y;
            found = true;
            left = x;
        }
    }
    // A plane with nothing differing keeps the defaults set above.
    if (!found) return r;
    r.left = left;

    // Bottom and right: rows from the bottom, each scanned from the right down to the best
    // right column so far.
    bool foundBottom = false;
    std::uint64_t maxX = 0;
    // yy counts down from h so that the unsigned row index y = yy - 1 never wraps below 0.
    for (std::uint64_t yy = h; yy > 0; --yy) {
        const std::uint64_t y = yy - 1;
        const T* row = plane.row<T>(y);
        std::uint64_t end = w;  // scan [lowest, end)
        // After the first hit only columns right of the best maxX can improve the right edge, so
        // the scan stops there.
        const std::uint64_t lowest = foundBottom ? maxX + 1 : 0;
        // Blocks are dropped from the right end while they all match; end stays at least lowest,
        // so the window never underflows.
        while (end >= lowest + kStep && !anyDiffers(row + end - kStep, kStep, target, tolerance)) {
            end -= kStep;
        }
        std::uint64_t x = end;
        while (x > lowest && !differs(row[x - 1])) --x;
        if (x > lowest) {
            // bottom counts the matching rows below the lowest differing row: a hit in the last
            // row (y = h - 1) gives 0.
            if (!foundBottom) r.bottom = h - 1 - y;
            foundBottom = true;
            maxX = x - 1;
            // A differing sample in the last column means right is 0, and nothing higher up can
            // change that.
            if (maxX == w - 1) break;
        }
    }
    // Example: w = 10 and the rightmost differing column 7 give right = 2, the two matching
    // columns 8 and 9.
    r.right = w - 1 - maxX;
    return r;
}

// The border colour as one value per plane: gray and alpha, or R, G, B and alpha, each 0..1.
std::array<double, 4> borderComponents(const lvp::Color& color, int planes) {
    const auto& c = color.components;
    // The last component is taken as alpha, clamped to 0..1; with no components the colour is
    // opaque black.
    const double alpha = std::clamp(c.empty() ? 1.0 : c.back(), 0.0, 1.0);
    // given is the number of colour components before alpha: two components are gray and alpha,
    // four are R, G, B and alpha.
    const std::size_t given = c.empty() ? 0 : c.size() - 1;
    std::array<double, 4> rgb{0, 0, 0, alpha};
    // Without a colour space the count decides the model: one colour component reads as gray, any
    // other count as RGB.
    const lvp::ColorModel model = color.colorSpace ? color.colorSpace->model()
                                  : given == 1     ? lvp::ColorModel::Monochrome
                                                   : lvp::ColorModel::RGB;
    if (model == lvp::ColorModel::Monochrome && given >= 1) {
        rgb = {c[0], c[0], c[0], alpha};
    } else if (model == lvp::ColorModel::RGB && given >= 3) {
        rgb = {c[0], c[1], c[2], alpha};
    } else if (color.colorSpace && given == color.colorSpace->numberOfComponents()) {
        // CMYK, Lab …: through colour management into sRGB.
        auto t = lvp::ColorTransform::between(color.colorSpace, lvp::ColorSpace::sRGB(),
                                              lvp::RenderingIntent::RelativeColorimetric, false);
        double out[3] = {0, 0, 0};
        // If the transform cannot be built or the conversion fails, the colour stays black with
        // the given alpha.
        if (t && t->convertColor(c.data(), out)) rgb = {out[0], out[1], out[2], alpha};
    }
    // Components out of 0..1 are clamped and NaN becomes 0, so fillRect always gets a value
    // between 0 and 1.
    for (double& v : rgb) v = std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0);
    if (planes == 1) {
        // Neutral colours keep their exact level (the weighted sum could land just below it and
        // truncate to the next 8-bit level down).
        if (rgb[0] == rgb[1] && rgb[1] == rgb[2]) return {rgb[0], alpha, 0, 0};
        // Weighted luma of the colour: pure red (1, 0, 0) gives 0.299, which fillRect stores as
        // level 76 in an 8-bit plane.
        return {0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2], alpha, 0, 0};
    }
    return rgb;
}

void fillRect(lvp::PixelBuffer& plane, const LVBitmap::KernelLayout& set, double value,
              std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h) {
    if (w == 0 || h == 0) return;
    if (set.isFloat) {
        // Float planes store the value as it is, in 0..1.
        const float v = static_cast<float>(value);
        for (std::uint64_t r = y; r < y + h; ++r) std::fill_n(plane.row<float>(r) + x, w, v);
    } else {
        // 8-bit planes truncate value·255: 1.0 gives 255, 0.5 gives 127; one byte per sample lets
        // memset fill each row.
        const auto v = static_cast<std::uint8_t>(std::trunc(value * 255.0));
        for (std::uint64_t r = y; r < y + h; ++r) std::memset(plane.row(r) + x, v, w);
    }
}

}  // namespace

bool LVBitmap::flipHorizontally(bool horizontally, bool vertically, LVError* error) {
    // Nothing to flip: returns before the bitmap is switched to planes.
    if (!horizontally && !vertically) return true;
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return LVBitmapBands::reportSwitch(s, error);
    const KernelLayout set = kernelLayout();
    // A layout with no samples has no planes to flip and counts as done.
    if (set.samples == 0) return true;
    const std::uint64_t w = imageChannels_[0].width(), h = imageChannels_[0].height();
    Planes fresh;
    if (!allocatePlanes(fresh, set, w, h))
        return LVBitmapBands::fail(error, LVBitmapErrorCode::kOutOfMemory);
    // Both ways at once is a half turn: one pass, and the planes change together or not at all.
    for (int i = 0; i < set.samples; ++i) {
        // Each plane is mirrored from the old buffer into a new one; the old planes are read only,
        // so on failure they are left as they were.
        const lvp::PixelView from = imageChannels_[i].view(), to = fresh[i].view();
        // Both flips together equal a half turn, done as one rotation by two quarter turns instead
        // of two mirror passes.
        const lvp::ImageError err =
            horizontally && vertically ? lvp::rotateQuarterTurns(from, to, 2, set.bytesPerSample())
            : horizontally             ? lvp::mirrorHorizontally(from, to, set.bytesPerSample())
                                       : lvp::mirrorVertically(from, to, set.bytesPerSample());
        if (err != lvp::ImageError::kNoError)
            return LVBitmapBands::fail(error, LVBitmapErrorCode::kLayoutNotHandled);
    }
    // Planes are swapped in only after every one of them succeeded.
    for (int i = 0; i < set.samples; ++i) std::swap(imageChannels_[i], fresh[i]);
    return true;
}

bool LVBitmap::rotate(int quarterTurns, LVError* error) {
    // Any count maps to 0..3: -1 gives ((-1 % 4) + 4) % 4 = 3, and 5 gives 1.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0) return true;
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return LVBitmapBands::reportSwitch(s, error);
    const KernelLayout set = kernelLayout();
    if (set.samples == 0) return true;
    const std::uint64_t w = imageChannels_[0].width(), h = imageChannels_[0].height();
    // An odd number of quarter turns swaps width and height, so the new planes are allocated h
    // wide and w tall.
    const bool odd = turns % 2 == 1;
    Planes fresh;
    if (!allocatePlanes(fresh, set, odd ? h : w, odd ? w : h))
        return LVBitmapBands::fail(error, LVBitmapErrorCode::kOutOfMemory);
    for (int i = 0; i < set.samples; ++i) {
        if (lvp::rotateQuarterTurns(imageChannels_[i].view(), fresh[i].view(), turns,
                                    set.bytesPerSample()) != lvp::ImageError::kNoError)
            return LVBitmapBands::fail(error, LVBitmapErrorCode::kLayoutNotHandled);
    }
    for (int i = 0; i < set.samples; ++i) std::swap(imageChannels_[i], fresh[i]);
    return true;
}

bool LVBitmap::scaleToSize(lvp::Size size, LVError* error) {
    // Sizes are rounded to whole pixels; the negated tests below also reject NaN.
    const double rw = std::round(size.width), rh = std::round(size.height);
    // Example: 0.4 rounds to 0 and fails; anything that rounds above 1e9 also fails with
    // kInvalidValue.
    if (!(rw >= 1) || !(rh >= 1) || rw > 1e9 || rh > 1e9)
        return LVBitmapBands::fail(error, LVBitmapErrorCode::kInvalidValue);
    const KernelLayout set = kernelLayout();
    // Interleaved pixels (a photo just read) are resampled straight into new planes: splitting
    // them first would be one more pass over the larger image.
    const bool fromBuffer =
        editMode_ == kEditModeBuffer && set.samples > 1 && !imageBuffer_.empty();
    // In any other case the pixels are first split into planes, and the resampler reads those.
    if (!fromBuffer) {
        if (const Switch s = switchToImageChannels(); s != Switch::kDone)
            return LVBitmapBands::reportSwitch(s, error);
    }
    if (set.samples == 0) return true;
    const auto w = static_cast<std::uint64_t>(rw), h = static_cast<std::uint64_t>(rh);
    Planes fresh;
    if (!allocatePlanes(fresh, set, w, h))
        return LVBitmapBands::fail(error, LVBitmapErrorCode::kOutOfMemory);
    // With non-premultiplied alpha the resampler gets the alpha plane's index so colour is
    // weighted by coverage.
    const int alpha = alphaPlane(imageFormat_, set);
    lvp::PixelView src[4], dst[4];
    for (int i = 0; i < set.samples; ++i) {
        src[i] = imageChannels_[i].view();
        dst[i] = fresh[i].view();
    }
    const auto type = set.isFloat ? lvp::SampleType::Float32 : lvp::SampleType::UInt8;
    // fromBuffer reads the interleaved pixels of imageBuffer_ directly; otherwise the current
    // planes are read.
    const lvp::ScaleImage from =
        fromBuffer ? lvp::ScaleImage::interleaved(imageBuffer_.view(), set.samples, type, alpha)
                   : lvp::ScaleImage::planar(src, set.samples, type, alpha);
    if (const lvp::ImageError err =
            lvp::scaleLanczos3(from, lvp::ScaleImage::planar(dst, set.samples, type, alpha));
        err != lvp::ImageError::kNoError)
        return LVBitmapBands::fail(error, err);
    // The resampled planes replace the old ones only after scaleLanczos3 returned kNoError.
    for (int i = 0; i < set.samples; ++i) std::swap(imageChannels_[i], fresh[i]);
    // The bitmap is now edited as planes, which alone hold the new size.
    if (fromBuffer) {
        imageBuffer_.reset();  // of the old size: nothing would reuse it
        editMode_ = kEditModeChannels;
    }
    return true;
}

std::unique_ptr<LVBitmap> LVBitmap::fromScaledRows(lvp::ImageFormat format, std::uint64_t width,
                                                   std::uint64_t height, const RowReader& readRow,
                                                   lvp::Size size) {
    const double rw = std::round(size.width), rh = std::round(size.height);
    // Same size rules as scaleToSize; a missing row reader also gives nullptr.
    if (!(rw >= 1) || !(rh >= 1) || rw > 1e9 || rh > 1e9 || !readRow) return nullptr;
    // The decode array is cleared and version set to 0 on the bitmap's own copy of format, which
    // it keeps.
    format.version = 0;
    format.decode.clear();
    const KernelLayout set = kernelLayout(format);
    // At least three samples are required, so single-plane (gray) sources give nullptr.
    if (set.samples < 3 || !lvp::isReadableSourceFormat(format)) return nullptr;
    auto bitmap = std::make_unique<LVBitmap>();
    Planes fresh;
    if (!allocatePlanes(fresh, set, static_cast<std::uint64_t>(rw), static_cast<std::uint64_t>(rh)))
        return nullptr;
    const auto type = set.isFloat ? lvp::SampleType::Float32 : lvp::SampleType::UInt8;
    const int alpha = alphaPlane(format, set);
    lvp::ScaleImage from;
    from.width = width;
    from.height = height;
    from.type = type;
    from.channels = set.samples;
    from.alphaChannel = alpha;
    // The resampler pulls source rows through readRow by index; the lambda captures readRow by
    // reference, and it is used only within the scaleLanczos3 call below.
    from.sequentialReader = [&](std::uint64_t y, void* row) {
        return readRow(y, static_cast<std::uint8_t*>(row));
    };
    lvp::PixelView dst[4];
    for (int i = 0; i < set.samples; ++i) dst[i] = fresh[i].view();
    if (lvp::scaleLanczos3(from, lvp::ScaleImage::planar(dst, set.samples, type, alpha)) !=
        lvp::ImageError::kNoError)
        return nullptr;
    // The new bitmap starts in plane mode with the scaled planes, and its original colour space is
    // that of the source format.
    for (int i = 0; i < set.samples; ++i) std::swap(bitmap->imageChannels_[i], fresh[i]);
    bitmap->editMode_ = kEditModeChannels;
    bitmap->originalColorSpace_ = format.colorSpace;
    bitmap->imageFormat_ = std::move(format);
    return bitmap;
}

bool LVBitmap::trim(EdgeInsets margins, LVError* error) {
    // Fractional margins drop their fraction: 2.9 pixels trims 2.
    const std::uint64_t t = truncatedMargin(margins.top), l = truncatedMargin(margins.left);
    const std::uint64_t b = truncatedMargin(margins.bottom), r = truncatedMargin(margins.right);
    // Returns before the switch to planes when no side trims anything.
    if (t + b == 0 && l + r == 0) return true;
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return LVBitmapBands::reportSwitch(s, error);
    const KernelLayout set = kernelLayout();
    if (set.samples == 0) return true;
    const std::uint64_t w = imageChannels_[0].width(), h = imageChannels_[0].height();
    // Example: w = 10 with l = 4 and r = 6 leaves 0 columns and fails; at least one row and one
    // column must remain.
    if (w <= l + r || h <= t + b)
        return LVBitmapBands::fail(error,
                                   LVBitmapErrorCode::kInvalidValue);  // nothing would be left
    Planes fresh;
    if (!allocatePlanes(fresh, set, w - l - r, h - t - b))
        return LVBitmapBands::fail(error, LVBitmapErrorCode::kOutOfMemory);
    // Each kept row is one contiguous copy of the remaining width from each plane.
    const std::size_t rowBytes = static_cast<std::size_t>((w - l - r) * set.bytesPerSample());
    for (int i = 0; i < set.samples; ++i) {
        for (std::uint64_t y = 0; y < h - t - b; ++y) {
            // The source row skips the t top rows and l·bytesPerSample bytes at its start.
            std::memcpy(fresh[i].row(y), imageChannels_[i].row(y + t) + l * set.bytesPerSample(),
                        rowBytes);
        }
    }
    for (int i = 0; i < set.samples; ++i) std::swap(imageChannels_[i], fresh[i]);
    return true;
}

LVBitmap::EdgeScan LVBitmap::scanEdges(const lvp::PixelBuffer& plane, bool isFloat, double target,
                                       double tolerance) {
    // An empty plane gives a default EdgeScan without scanning.
    if (plane.empty()) return {};
    if (isFloat) {
        return scanPlane<float>(plane, static_cast<float>(target), static_cast<float>(tolerance));
    }
    // For 8-bit planes the target and tolerance are clamped to 0..255 and truncated to whole
    // levels.
    const auto t = static_cast<std::uint8_t>(std::clamp(target, 0.0, 255.0));
    const auto tol = static_cast<std::uint8_t>(std::clamp(tolerance, 0.0, 255.0));
    return scanPlane<std::uint8_t>(plane, t, tol);
}

namespace {

LVBitmap::EdgeInsets enabledSides(LVBitmap::EdgeScan s, bool left, bool right, bool top,
                                  bool bottom) {
    // EdgeInsets are in the order top, left, bottom, right; a disabled side trims 0.
    return {top ? double(s.top) : 0.0, left ? double(s.left) : 0.0, bottom ? double(s.bottom) : 0.0,
            right ? double(s.right) : 0.0};
}

bool allZero(const LVBitmap::EdgeInsets& m) {
    return m.top == 0 && m.left == 0 && m.bottom == 0 && m.right == 0;
}

}  // namespace

bool LVBitmap::trimTransparentPixels(float tolerance, bool trimsLeft, bool trimsRight,
                                     bool trimsTop, bool trimsBottom, LVError* error) {
    const KernelLayout set = kernelLayout();
    if (set.samples != 4) return true;
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return LVBitmapBands::reportSwitch(s, error);
    // A pixel stays when its alpha exceeds the tolerance; 1.0 still keeps opaque pixels.
    const double tol = set.isFloat ? tolerance * 254.0 / 255.0 : std::trunc(tolerance * 254.0);
    // Alpha is compared with 0: pixels whose alpha exceeds tol differ and bound the kept area. For
    // 8-bit, tolerance 1.0 gives trunc(254) = 254, so alpha 255 still stays; for floats it gives
    // about 0.996, below 1.0.
    const EdgeScan s = scanEdges(imageChannels_[3], set.isFloat, 0.0, tol);
    // If nothing would be trimmed, trim is not called at all.
    const EdgeInsets m = enabledSides(s, trimsLeft, trimsRight, trimsTop, trimsBottom);
    if (allZero(m)) return true;
    return trim(m, error);
}

bool LVBitmap::trimColor(const lvp::Color& color, float tolerance, bool trimsLeft, bool trimsRight,
                         bool trimsTop, bool trimsBottom, LVError* error) {
    const KernelLayout set = kernelLayout();
    if (set.samples != 4) return true;
    // R, G, B (a gray colour gives its white level to all three).
    const auto& c = color.components;
    // With fewer than two components (a colour and its alpha) there is nothing to compare and the
    // bitmap is left as it was.
    if (c.size() < 2) return true;
    // Four or more components read as R, G, B and alpha; two or three read the first as a gray
    // level for all three channels.
    const double rgb[3] = {c[0], c.size() >= 4 ? c[1] : c[0], c.size() >= 4 ? c[2] : c[0]};
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return LVBitmapBands::reportSwitch(s, error);
    // Starting at the largest value lets the first channel's scan replace each side, and each
    // later channel can only lower it.
    EdgeScan m{~0ull, ~0ull, ~0ull, ~0ull};
    for (int i = 0; i < 3; ++i) {
        // For 8-bit planes the target and tolerance become levels: 0.5 gives 127.
        const double target = set.isFloat ? rgb[i] : std::trunc(rgb[i] * 255.0);
        const double tol = set.isFloat ? tolerance : std::trunc(tolerance * 255.0);
        const EdgeScan s = scanEdges(imageChannels_[i], set.isFloat, target, tol);
        // A row or column goes only when it matches in every channel.
        m = {std::min(m.top, s.top), std::min(m.left, s.left), std::min(m.bottom, s.bottom),
             std::min(m.right, s.right)};
    }
    // Channel 3 (alpha) is not scanned, so only colour decides what goes.
    const EdgeInsets margins = enabledSides(m, trimsLeft, trimsRight, trimsTop, trimsBottom);
    if (allZero(margins)) return true;
    return trim(margins, error);
}

namespace {

// Border sides: the left and top offsets and the rounded sums. Negative sides count as 0, so
// that a frame never has negative width.
struct BorderSides {
    // H and V are the total horizontal and vertical border widths; right and bottom follow as H -
    // l and V - t.
    std::uint64_t l, t, H, V;
};

BorderSides borderSides(const LVBitmap::EdgeInsets& m) {
    // Negative margins count as 0 before summing.
    auto side = [](double v) { return v > 0 ? v : 0.0; };
    // The sums are rounded, not the sum of the rounded sides: left 1.4 and right 1.4 give l = 1
    // and H = round(2.8) = 3, so the right side is 2.
    return {roundedMargin(side(m.left)), roundedMargin(side(m.top)),
            roundedMargin(side(m.left) + side(m.right)),
            roundedMargin(side(m.top) + side(m.bottom))};
}

}  // namespace

bool LVBitmap::addInnerBorder(EdgeInsets margins, const lvp::Color& color, LVError* error) {
    const BorderSides s = borderSides(margins);
    // Returns before switching to planes when neither dimension would get a border.
    if (s.H == 0 && s.V == 0) return true;
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return LVBitmapBands::reportSwitch(s, error);
    const KernelLayout set = kernelLayout();
    if (set.samples == 0) return true;
    // One value per plane: a single-plane bitmap gets gray only, others get R, G, B and alpha, so
    // the alpha plane is filled with the colour's alpha.
    const auto value = borderComponents(color, set.samples == 1 ? 1 : 4);
    for (int i = 0; i < set.samples; ++i) {
        lvp::PixelBuffer& p = imageChannels_[i];
        const std::uint64_t w = p.width(), h = p.height();
        // The frame is drawn over the photo's own pixels; the size stays the same.
        if (w > s.H && h > s.V) {
            fillRect(p, set, value[i], 0, 0, w, s.t);
            fillRect(p, set, value[i], 0, s.t, s.l, h - s.V);
            // The right band starts H - l columns from the right edge and is as tall as the
            // middle, h - V rows.
            fillRect(p, set, value[i], w - (s.H - s.l), s.t, s.H - s.l, h - s.V);
            // The bottom band starts at h - (V - t) and covers the last V - t rows across the full
            // width.
            fillRect(p, set, value[i], 0, s.t + h - s.V, w, s.V - s.t);
        } else {
            // A border that would leave no interior pixel fills the whole plane.
            fillRect(p, set, value[i], 0, 0, w, h);
        }
    }
    return true;
}

bool LVBitmap::addOuterBorder(EdgeInsets margins, const lvp::Color& color, LVError* error) {
    const BorderSides s = borderSides(margins);
    if (s.H == 0 && s.V == 0) return true;
    if (const Switch s = switchToImageChannels(); s != Switch::kDone)
        return LVBitmapBands::reportSwitch(s, error);
    const KernelLayout set = kernelLayout();
    if (set.samples == 0) return true;
    const std::uint64_t w = imageChannels_[0].width(), h = imageChannels_[0].height();
    // Sums above 2^32 per direction fail before trying to allocate.
    if (s.H > (1ull << 32) || s.V > (1ull << 32))
        return LVBitmapBands::fail(error, LVBitmapErrorCode::kInvalidValue);
    Planes fresh;
    if (!allocatePlanes(fresh, set, w + s.H, h + s.V))
        return LVBitmapBands::fail(error, LVBitmapErrorCode::kOutOfMemory);
    const auto value = borderComponents(color, set.samples == 1 ? 1 : 4);
    for (int i = 0; i < set.samples; ++i) {
        // The whole enlarged plane is filled first; copying the photo over it afterwards leaves
        // only the frame in the border colour.
        fillRect(fresh[i], set, value[i], 0, 0, w + s.H, h + s.V);
        for (std::uint64_t y = 0; y < h; ++y) {
            // Each old row lands t rows down and l samples in, so the frame is l wide on the left
            // and H - l on the right.
            std::memcpy(fresh[i].row(y + s.t) + s.l * set.bytesPerSample(),
                        imageChannels_[i].row(y),
                        static_cast<std::size_t>(w * set.bytesPerSample()));
        }
    }
    for (int i = 0; i < set.samples; ++i) std::swap(imageChannels_[i], fresh[i]);
    return true;
}
