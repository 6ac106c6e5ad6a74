// LVBitmap core: reading, representations, drawing, compositing context, layout conversion,
// orientation and saving.
#include "bitmap/LVBitmap.hpp"

#include "bitmap/LVBitmapBands.hpp"

#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/color/ColorSpace.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/graphics/ImageDrawing.hpp"
#include "platform/graphics/Orientation.hpp"
#include "platform/graphics/PixelConversion.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "util/Localization.hpp"

namespace {

// A buffer that can be reused for width × height pixels of bitsPerPixel bits.
bool fits(const lvp::PixelBuffer& b, std::uint64_t width, std::uint64_t height,
          std::uint32_t bitsPerPixel) {
    // Rows may be padded but not short: width 5 at 1 bit per pixel needs (5 + 7) / 8 = 1 byte, 3
    // pixels at 32 bits need 12.
    return !b.empty() && b.width() == width && b.height() == height &&
           b.rowBytes() >= (width * bitsPerPixel + 7) / 8;
}

// Always four views; planes that were never allocated give empty views.
std::array<lvp::PixelView, 4> views(const std::array<lvp::PixelBuffer, 4>& planes) {
    return {planes[0].view(), planes[1].view(), planes[2].view(), planes[3].view()};
}

constexpr const char* kCouldNotConvert = "“%@” could not be converted.";
constexpr const char* kCheckSettings = "Make sure that the convert settings are proper.";

}  // namespace

// --- Layout ---

LVBitmap::KernelLayout LVBitmap::kernelLayout(const lvp::ImageFormat& f) {
    const std::uint32_t bpc = f.bitsPerComponent, bpp = f.bitsPerPixel;
    const bool isFloat = lvp::BitmapInfo::isFloat(f.bitmapInfo);
    // 32-bit integers are no floats: read as such they would be noise.
    if (!(bpc == 8 && !isFloat) && !(bpc == 32 && isFloat)) return {};
    // One, three or four samples per pixel: 8 bits per component with 24 per pixel gives 3
    // samples, with 16 per pixel the empty layout.
    if (bpp != bpc && bpp != 3 * bpc && bpp != 4 * bpc) return {};
    return {static_cast<int>(bpp / bpc), isFloat};
}

// --- Creation and copying ---

std::unique_ptr<LVBitmap> LVBitmap::fromImage(
    const LVDrawableImage& image, lvp::ColorSpaceRef colorSpace, std::uint32_t bitmapInfo,
    std::uint32_t bitsPerComponent, std::uint32_t bitsPerPixel, lvp::Size fittedInSize,
    double angle, bool flippedHorizontally, bool flippedVertically) {
    const double sx = flippedHorizontally ? -1 : 1, sy = flippedVertically ? -1 : 1;
    const lvp::AffineTransform orientation =
        lvp::AffineTransform::identity().rotated(angle).scaled(sx, sy);
    const lvp::Rect box = orientation.apply(lvp::Rect{
        {0, 0}, {static_cast<double>(image.width()), static_cast<double>(image.height())}});
    const double W = box.width(), H = box.height();
    // The negated tests also reject NaN sizes from a degenerate transform.
    if (!(W >= 1) || !(H >= 1)) return nullptr;

    double targetW = W, targetH = H, fx = 1.0, fy = 1.0;
    // A zero fitted size means drawing at full size with scale 1.
    if (!fittedInSize.isZero()) {
        // Capping at W and H means fitting only ever shrinks.
        const double fw = std::min(fittedInSize.width, W), fh = std::min(fittedInSize.height, H);
        // The tighter side decides: a 4000×3000 box fitted in 1000×1000 has 0.25 ≤ 0.333, so the
        // target is 1000×750 and fx = fy = 0.25.
        if (fw / W <= fh / H) {
            targetW = std::round(fw);
            targetH = std::round((fw / W) * H);
        } else {
            targetW = std::round((fh / H) * W);
            targetH = std::round(fh);
        }
        fx = targetW / W;
        fy = targetH / H;
    }
    // Rounding can reach 0 for a very thin image fitted small, which is rejected here.
    if (!(targetW >= 1) || !(targetH >= 1)) return nullptr;

    // Flips and quarter turns cover every target pixel; only other angles leave corners to zero.
    const bool axisAligned =
        (orientation.b == 0 && orientation.c == 0) || (orientation.a == 0 && orientation.d == 0);
    lvp::PixelBuffer buffer =
        lvp::PixelBuffer::allocate(static_cast<std::uint64_t>(targetW),
                                   static_cast<std::uint64_t>(targetH), bitsPerPixel, !axisAligned);
    if (buffer.empty()) return nullptr;

    // Applied to a point: flip, rotate, shift the bounding box to the origin, scale.
    const lvp::AffineTransform draw = lvp::AffineTransform::identity()
                                          .scaled(fx, fy)
                                          .translated(-box.minX(), -box.minY())
                                          .rotated(angle)
                                          .scaled(sx, sy);
    lvp::ImageFormat format;
    format.bitsPerComponent = bitsPerComponent;
    format.bitsPerPixel = bitsPerPixel;
    format.colorSpace = std::move(colorSpace);
    format.bitmapInfo = bitmapInfo;
    format.version = 0;
    // The image's rendering intent is kept in the format, so the bitmap carries it after drawing.
    format.renderingIntent = image.renderingIntent();
    const lvp::PixelView view = buffer.view();
    if (image.drawInBuffer(&view, &format, &draw) != lvp::ImageError::kNoError) return nullptr;

    auto bitmap = std::make_unique<LVBitmap>();
    bitmap->imageBuffer_ = std::move(buffer);
    bitmap->originalColorSpace_ = format.colorSpace;
    bitmap->imageFormat_ = std::move(format);
    // The scale factors record how much the pixels were shrunk from the image's oriented size.
    bitmap->scaleX_ = fx;
    bitmap->scaleY_ = fy;
    bitmap->editMode_ = kEditModeBuffer;
    return bitmap;
}

// The decoded image is consumed; an empty buffer, a format that is not readable, or rows shorter
// than the pixels need give nullptr.
std::unique_ptr<LVBitmap> LVBitmap::fromDecodedImage(lvp::DecodedImage image) {
    if (image.buffer.empty()) return nullptr;
    image.format.version = 0;
    // Version and decode ranges are reset before the format is judged and stored.
    image.format.decode.clear();
    if (!lvp::isReadableSourceFormat(image.format)) return nullptr;
    // Example: 10 pixels of 24 bits need rows of at least 30 bytes.
    const std::uint64_t minRow = (image.buffer.width() * image.format.bitsPerPixel + 7) / 8;
    if (image.buffer.rowBytes() < minRow) return nullptr;
    auto bitmap = std::make_unique<LVBitmap>();
    bitmap->imageBuffer_ = std::move(image.buffer);
    bitmap->originalColorSpace_ = image.format.colorSpace;
    bitmap->imageFormat_ = std::move(image.format);
    return bitmap;
}

// Only the representation in use is cloned; the copy's other representation starts empty, as do
// planes empty in the source.
std::unique_ptr<LVBitmap> LVBitmap::copy() const {
    auto out = std::make_unique<LVBitmap>();
    if (editMode_ == kEditModeBuffer) {
        out->imageBuffer_ = imageBuffer_.clone();
        // A clone that comes back empty from a non-empty buffer means memory ran out; the whole
        // copy is then abandoned.
        if (out->imageBuffer_.empty() != imageBuffer_.empty()) return nullptr;
    } else {
        for (std::size_t i = 0; i < 4; ++i) {
            out->imageChannels_[i] = imageChannels_[i].clone();
            if (out->imageChannels_[i].empty() != imageChannels_[i].empty()) return nullptr;
        }
    }
    out->imageFormat_ = imageFormat_;
    out->editMode_ = editMode_;
    copyFactsTo(*out);
    return out;
}

// Carries the scale and colour-space facts, not pixels or format; copyConverted uses it as well.
void LVBitmap::copyFactsTo(LVBitmap& other) const {
    other.scaleX_ = scaleX_;
    other.scaleY_ = scaleY_;
    other.assignedColorSpace_ = assignedColorSpace_;
    other.originalColorSpace_ = originalColorSpace_;
}

// --- Properties ---

std::uint64_t LVBitmap::width() const {
    // In channel mode plane 0 gives the size, since every plane is allocated to the buffer's
    // dimensions.
    return editMode_ == kEditModeChannels ? imageChannels_[0].width() : imageBuffer_.width();
}

std::uint64_t LVBitmap::height() const {
    return editMode_ == kEditModeChannels ? imageChannels_[0].height() : imageBuffer_.height();
}

lvp::Size LVBitmap::size() const {
    return {static_cast<double>(width()), static_cast<double>(height())};
}

// Falls back to 2.2 when there is no ICC profile or its gamma estimate is not positive.
double LVBitmap::profileGamma() const {
    const lvp::ColorSpaceRef& cs = imageFormat_.colorSpace;
    if (cs && cs->hasICCProfile()) {
        double g = cs->estimateGamma();
        if (g > 0) return g;
    }
    return 2.2;
}

std::optional<lvp::Color> LVBitmap::colorAtPoint(lvp::Point point) const {
    // Only grey and RGBA layouts are read; RGB without alpha and unhandled layouts give no colour.
    const KernelLayout layout = kernelLayout();
    const bool single = layout.isGray();
    if (!single && !layout.isRGBA()) return std::nullopt;
    // Outside the pixels there is no colour (rather than a read past the buffer).
    if (!(point.x >= 0) || !(point.y >= 0)) return std::nullopt;
    const auto x = static_cast<std::uint64_t>(point.x), y = static_cast<std::uint64_t>(point.y);
    if (x >= width() || y >= height()) return std::nullopt;
    const bool isFloat = layout.isFloat;
    const int channels = single ? 1 : 4;
    auto sample = [&](int c) -> double {
        if (editMode_ == kEditModeChannels) {
            const lvp::PixelBuffer& p = imageChannels_[c];
            if (p.empty()) return 0.0;
            // 8-bit samples are scaled to 0…1, floats are returned as stored, and a plane that is
            // missing reads as 0.
            return isFloat ? p.row<float>(y)[x] : p.row<std::uint8_t>(y)[x] / 255.0;
        }
        // Interleaved samples sit at x × channels + c: in RGBA8, the alpha of pixel 2 is byte 11
        // of its row.
        return isFloat ? imageBuffer_.row<float>(y)[x * channels + c]
                       : imageBuffer_.row<std::uint8_t>(y)[x * channels + c] / 255.0;
    };
    lvp::Color color{imageFormat_.colorSpace, {}};
    if (single) {
        // A grey colour gets an alpha of 1.
        color.components = {sample(0), 1.0};
    } else {
        color.components = {sample(0), sample(1), sample(2), sample(3)};
    }
    return color;
}

// --- Representations ---

lvp::ImageError LVBitmap::allocateChannels() {
    // Each of the four planes holds one component at bitsPerComponent, sized like the interleaved
    // buffer.
    const std::uint64_t w = imageBuffer_.width(), h = imageBuffer_.height();
    const std::uint32_t bits = imageFormat_.bitsPerComponent;
    for (auto& plane : imageChannels_) {
        // A plane already of the right size and depth is reused instead of allocated again.
        if (fits(plane, w, h, bits)) continue;
        plane = lvp::PixelBuffer::allocate(w, h, bits);
        if (plane.empty()) {
            // On any failure every plane is dropped, so no half-allocated set is left behind.
            for (auto& p : imageChannels_) p.reset();
            return lvp::ImageError::kMemoryAllocation;
        }
    }
    return lvp::ImageError::kNoError;
}

lvp::ImageError LVBitmap::allocateBuffer() {
    const lvp::PixelBuffer& p0 = imageChannels_[0];
    // The buffer is reused when it already fits the planes' size at bitsPerPixel.
    if (fits(imageBuffer_, p0.width(), p0.height(), imageFormat_.bitsPerPixel))
        return lvp::ImageError::kNoError;
    imageBuffer_ = lvp::PixelBuffer::allocate(p0.width(), p0.height(), imageFormat_.bitsPerPixel);
    return imageBuffer_.empty() ? lvp::ImageError::kMemoryAllocation : lvp::ImageError::kNoError;
}

bool LVBitmap::useImageChannels() {
    return switchToImageChannels() == Switch::kDone;
}

bool LVBitmap::useImageBuffer() {
    return switchToImageBuffer() == Switch::kDone;
}

// A failed switch keeps the current representation: its pixels are the only valid ones.
LVBitmap::Switch LVBitmap::switchToImageChannels() {
    if (editMode_ == kEditModeChannels) return Switch::kDone;
    const KernelLayout layout = kernelLayout();
    if (imageBuffer_.empty() || layout.samples == 0) return Switch::kLayoutNotHandled;
    // A grey bitmap's buffer already is its only plane, so the two are swapped without copying.
    if (layout.isGray()) {
        std::swap(imageBuffer_, imageChannels_[0]);
        editMode_ = kEditModeChannels;
        return Switch::kDone;
    }
    // A failed allocation or split leaves editMode_ on the buffer, which still holds the pixels.
    if (allocateChannels() != lvp::ImageError::kNoError) return Switch::kFailed;
    if (lvp::splitPlanes(imageBuffer_.view(), layout.samples,
                         static_cast<int>(layout.bytesPerSample()),
                         views(imageChannels_)) != lvp::ImageError::kNoError)
        return Switch::kFailed;
    editMode_ = kEditModeChannels;
    return Switch::kDone;
}

LVBitmap::Switch LVBitmap::switchToImageBuffer() {
    if (editMode_ == kEditModeBuffer) return Switch::kDone;
    const KernelLayout layout = kernelLayout();
    if (imageChannels_[0].empty() || layout.samples == 0) return Switch::kLayoutNotHandled;
    // Mirror of the grey case in switchToImageChannels: plane 0 becomes the buffer again.
    if (layout.isGray()) {
        std::swap(imageBuffer_, imageChannels_[0]);
        editMode_ = kEditModeBuffer;
        return Switch::kDone;
    }
    // allocateBuffer may reuse the interleaved buffer left from an earlier switch.
    if (allocateBuffer() != lvp::ImageError::kNoError) return Switch::kFailed;
    if (lvp::mergePlanes(views(imageChannels_), layout.samples,
                         static_cast<int>(layout.bytesPerSample()),
                         imageBuffer_.view()) != lvp::ImageError::kNoError)
        return Switch::kFailed;
    editMode_ = kEditModeBuffer;
    return Switch::kDone;
}

// --- Drawing ---

lvp::ImageError LVBitmap::drawInBuffer(const lvp::PixelView* buffer, const lvp::ImageFormat* format,
                                       const lvp::AffineTransform* transform) const {
    // Being const, a planar bitmap is drawn through a temporary interleaved copy rather than by
    // switching representation.
    if (editMode_ == kEditModeBuffer)
        return lvp::drawImage(imageBuffer_.view(), imageFormat_, buffer, format, transform);
    // Planar: interleave into a scratch buffer; the bitmap itself stays as it is.
    const KernelLayout layout = kernelLayout();
    const lvp::PixelBuffer& p0 = imageChannels_[0];
    // Grey planar data is drawn straight from plane 0.
    if (layout.isGray()) return lvp::drawImage(p0.view(), imageFormat_, buffer, format, transform);
    if (layout.samples == 0) return lvp::ImageError::kInvalidImageFormat;
    lvp::PixelBuffer merged =
        lvp::PixelBuffer::allocate(p0.width(), p0.height(), imageFormat_.bitsPerPixel);
    if (merged.empty()) return lvp::ImageError::kMemoryAllocation;
    if (lvp::ImageError err =
            lvp::mergePlanes(views(imageChannels_), layout.samples,
                             static_cast<int>(layout.bytesPerSample()), merged.view());
        err != lvp::ImageError::kNoError)
        return err;
    return lvp::drawImage(merged.view(), imageFormat_, buffer, format, transform);
}

std::unique_ptr<lvp::DrawingContext> LVBitmap::beginContext(int orientation) {
    // The context draws on the interleaved buffer, so planar pixels are merged first; if that
    // fails there is no context.
    if (!useImageBuffer()) return nullptr;
    const KernelLayout layout = kernelLayout();
    std::uint32_t alpha = lvp::BitmapInfo::alphaInfo(imageFormat_.bitmapInfo);
    // 8-bit straight RGBA is premultiplied by the context itself, together with the move to
    // cairo's order; float pixels are premultiplied here and composited through its layer.
    if (alpha == lvp::BitmapInfo::kAlphaLast && layout.isRGBA() && layout.isFloat) {
        const lvp::PixelView v = imageBuffer_.view();
        if (lvp::premultiplyRGBAFFFF(v, v) == lvp::ImageError::kNoError) {
            // The format is marked premultiplied only when premultiplication succeeded; otherwise
            // straight float pixels fail the drawable test below and get no context.
            imageFormat_.bitmapInfo = (imageFormat_.bitmapInfo & ~lvp::BitmapInfo::kAlphaInfoMask) |
                                      lvp::BitmapInfo::kAlphaPremultipliedLast;
            alpha = lvp::BitmapInfo::kAlphaPremultipliedLast;
        }
    }
    // Drawable: premultiplied or skipped alpha, 8-bit straight RGBA, or one sample per pixel.
    const bool drawable =
        alpha == lvp::BitmapInfo::kAlphaPremultipliedLast ||
        alpha == lvp::BitmapInfo::kAlphaNoneSkipLast ||
        (alpha == lvp::BitmapInfo::kAlphaLast && layout.isRGBA() && !layout.isFloat) ||
        imageFormat_.bitsPerPixel == imageFormat_.bitsPerComponent;
    if (!drawable) return nullptr;
    auto ctx = lvp::DrawingContext::create(imageBuffer_.view(), imageFormat_);
    if (!ctx) return nullptr;
    // While the context lives the format says premultiplied; endContext turns it back to straight
    // alpha.
    if (ctx->restoresStraightAlpha())
        imageFormat_.bitmapInfo = (imageFormat_.bitmapInfo & ~lvp::BitmapInfo::kAlphaInfoMask) |
                                  lvp::BitmapInfo::kAlphaPremultipliedLast;
    const double w = static_cast<double>(imageBuffer_.width());
    const double h = static_cast<double>(imageBuffer_.height());
    // The transforms stack as vertical flip, horizontal flip, then a rotation about the centre;
    // orientation 6 gives r = 3, a rotation of −3π/2.
    if (flipsVerticallyFromOrientation(orientation)) {
        ctx->translate(0, h);
        ctx->scale(1, -1);
    }
    if (flipsHorizontallyFromOrientation(orientation)) {
        ctx->translate(w, 0);
        ctx->scale(-1, 1);
    }
    if (int r = bitmapRotationFromOrientation(orientation); r != 0) {
        ctx->translate(w / 2, h / 2);
        ctx->rotate(-r * std::numbers::pi / 2);
        ctx->translate(-w / 2, -h / 2);
    }
    return ctx;
}

bool LVBitmap::endContext(std::unique_ptr<lvp::DrawingContext> context) {
    // Asked before the reset, since the context no longer exists after it.
    const bool straightened = context && context->restoresStraightAlpha();
    context.reset();  // writes the drawing into the pixels and releases them
    // The context has already written straight pixels back, so only the alpha flag is restored.
    if (straightened) {
        imageFormat_.bitmapInfo = (imageFormat_.bitmapInfo & ~lvp::BitmapInfo::kAlphaInfoMask) |
                                  lvp::BitmapInfo::kAlphaLast;
        return true;
    }
    // A layout that is not handled counts as success, as there is nothing to unpremultiply; a
    // memory failure counts as failure.
    if (const Switch s = switchToImageBuffer(); s != Switch::kDone)
        return s == Switch::kLayoutNotHandled;
    const KernelLayout layout = kernelLayout();
    // Only premultiplied RGBA is turned back to straight alpha, so float pixels premultiplied by
    // beginContext leave straight again; other layouts stay as they are.
    if (lvp::BitmapInfo::alphaInfo(imageFormat_.bitmapInfo) !=
            lvp::BitmapInfo::kAlphaPremultipliedLast ||
        !layout.isRGBA())
        return true;
    const lvp::PixelView v = imageBuffer_.view();
    lvp::ImageError err =
        layout.isFloat ? lvp::unpremultiplyRGBAFFFF(v, v) : lvp::unpremultiplyRGBA8888(v, v);
    if (err != lvp::ImageError::kNoError) return false;
    imageFormat_.bitmapInfo =
        (imageFormat_.bitmapInfo & ~lvp::BitmapInfo::kAlphaInfoMask) | lvp::BitmapInfo::kAlphaLast;
    return true;
}

// --- Layout and colour ---

std::optional<lvp::ImageFormat> LVBitmap::layoutTarget(std::uint32_t bitmapInfo,
                                                       std::uint32_t bitsPerComponent,
                                                       const lvp::Color* background,
                                                       std::vector<double>& bg) const {
    // The target keeps the bitmap's colour space and intent; only the layout fields change.
    lvp::ImageFormat target = imageFormat_;
    target.bitmapInfo = bitmapInfo;
    target.bitsPerComponent = bitsPerComponent;
    target.decode.clear();
    const std::size_t comps = lvp::colorComponentCount(imageFormat_);
    // bitsPerPixel is the colour components plus an alpha slot: RGB with an alpha slot at 8 bits
    // gives 32, grey without one at 32 bits gives 32.
    target.bitsPerPixel = static_cast<std::uint32_t>(
        (comps + (lvp::BitmapInfo::hasAlphaSlot(bitmapInfo) ? 1 : 0)) * bitsPerComponent);
    if (lvp::LayoutConverter::validate(imageFormat_, target) != lvp::ImageError::kNoError)
        return std::nullopt;

    // The background in the bitmap's components: grey and RGB colours adapt to each other.
    bg.assign(comps, 0.0);
    // The colour's last component is taken as alpha, so at least two are needed and `given` counts
    // the rest.
    if (background && background->components.size() >= 2) {
        const auto& c = background->components;
        const std::size_t given = c.size() - 1;
        if (given == comps) {
            for (std::size_t i = 0; i < comps; ++i) bg[i] = c[i];
        } else if (given == 1 && comps == 3) {
            // A grey background on an RGB bitmap: grey g becomes (g, g, g).
            bg = {c[0], c[0], c[0]};
        } else if (given == 3 && comps == 1) {
            // An RGB background on a grey bitmap uses 0.299/0.587/0.114 weights, so white (1, 1,
            // 1) gives 1.0; any other mismatch leaves the background at zeros.
            bg[0] = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
        }
    }
    return target;
}

std::unique_ptr<LVBitmap> LVBitmap::copyConverted(std::uint32_t bitmapInfo,
                                                  std::uint32_t bitsPerComponent,
                                                  const lvp::Color* background) const {
    // The source bitmap stays as it is; the result is always interleaved.
    std::vector<double> bg;
    std::optional<lvp::ImageFormat> target =
        layoutTarget(bitmapInfo, bitsPerComponent, background, bg);
    if (!target) return nullptr;
    lvp::PixelBuffer out = convertedPixels(*target, bg);
    if (out.empty()) return nullptr;
    auto bitmap = std::make_unique<LVBitmap>();
    bitmap->imageBuffer_ = std::move(out);
    bitmap->imageFormat_ = std::move(*target);
    bitmap->editMode_ = kEditModeBuffer;
    copyFactsTo(*bitmap);
    return bitmap;
}

lvp::PixelBuffer LVBitmap::convertedPixels(const lvp::ImageFormat& target,
                                           const std::vector<double>& bg) const {
    // Grey planar data is a single plane, so it converts like an interleaved buffer taken from
    // plane 0.
    const bool planes = editMode_ == kEditModeChannels && !kernelLayout().isGray();
    const lvp::PixelBuffer& whole =
        editMode_ == kEditModeChannels ? imageChannels_[0] : imageBuffer_;
    if (whole.empty()) return {};
    lvp::PixelBuffer out =
        lvp::PixelBuffer::allocate(whole.width(), whole.height(), target.bitsPerPixel);
    if (out.empty()) return {};
    const lvp::ImageError err =
        planes ? lvp::LayoutConverter::convertPlanes(views(imageChannels_), imageFormat_,
                                                     out.view(), target, bg.data())
               : lvp::LayoutConverter::convert(whole.view(), imageFormat_, out.view(), target,
                                               bg.data());
    if (err != lvp::ImageError::kNoError) return {};
    return out;
}

namespace {

// Why the interleaved buffer a conversion needs is not there: memory, or no pixels to make it of.
bool failToBuffer(LVBitmap::Switch result, LVError* error) {
    // Called only after a switch that did not finish: kFailed maps to out of memory,
    // kLayoutNotHandled to the layout error.
    return LVBitmapBands::fail(error, result == LVBitmap::Switch::kFailed
                                          ? LVBitmapErrorCode::kOutOfMemory
                                          : LVBitmapErrorCode::kLayoutNotHandled);
}

}  // namespace

bool LVBitmap::convertToBitmapInfo(std::uint32_t bitmapInfo, std::uint32_t bitsPerComponent,
                                   const lvp::Color* background, LVError* error) {
    std::vector<double> bg;
    std::optional<lvp::ImageFormat> found =
        layoutTarget(bitmapInfo, bitsPerComponent, background, bg);
    if (!found) return LVBitmapBands::fail(error, LVBitmapErrorCode::kLayoutNotHandled);
    lvp::ImageFormat target = std::move(*found);

    // Planes are packed straight into the target layout where the converter can: no interleaved
    // copy of the whole bitmap first.
    if (editMode_ == kEditModeChannels && !kernelLayout().isGray()) {
        if (lvp::PixelBuffer out = convertedPixels(target, bg); !out.empty()) {
            imageBuffer_ = std::move(out);
            // The planes are dropped once the converted buffer has replaced them.
            for (auto& plane : imageChannels_) plane.reset();
            editMode_ = kEditModeBuffer;
            imageFormat_ = std::move(target);
            return true;
        }
    }
    if (const Switch s = switchToImageBuffer(); s != Switch::kDone) return failToBuffer(s, error);
    const lvp::PixelView src = imageBuffer_.view();
    // Converted in place when the converter allows it, otherwise into a new buffer that replaces
    // the old one only on success.
    if (lvp::LayoutConverter::canConvertInPlace(imageFormat_, target)) {
        if (const lvp::ImageError err =
                lvp::LayoutConverter::convert(src, imageFormat_, src, target, bg.data());
            err != lvp::ImageError::kNoError)
            return LVBitmapBands::fail(error, err);
    } else {
        lvp::PixelBuffer out =
            lvp::PixelBuffer::allocate(src.width, src.height, target.bitsPerPixel);
        if (out.empty()) return LVBitmapBands::fail(error, LVBitmapErrorCode::kOutOfMemory);
        if (const lvp::ImageError err =
                lvp::LayoutConverter::convert(src, imageFormat_, out.view(), target, bg.data());
            err != lvp::ImageError::kNoError)
            return LVBitmapBands::fail(error, err);
        imageBuffer_ = std::move(out);
    }
    // The format changes only after the pixels did, so every failure above leaves format and
    // pixels matching each other.
    imageFormat_ = std::move(target);
    return true;
}

bool LVBitmap::convertToFinalColorSpace(const lvp::ColorSpaceRef& colorSpace,
                                        std::uint32_t bitmapInfo, std::uint32_t bitsPerComponent,
                                        const lvp::Color* background, LVError* error) {
    // The layout is converted first and only when it differs; the colour conversion then runs on
    // the interleaved buffer already in the target layout.
    if (bitmapInfo != imageFormat_.bitmapInfo ||
        bitsPerComponent != imageFormat_.bitsPerComponent) {
        if (!convertToBitmapInfo(bitmapInfo, bitsPerComponent, background, error)) return false;
    }
    if (const Switch s = switchToImageBuffer(); s != Switch::kDone) return failToBuffer(s, error);
    // Equal space references mean there is nothing to convert; otherwise the bitmap's current
    // rendering intent is used.
    if (colorSpace == imageFormat_.colorSpace) return true;
    return convertToColorSpace(colorSpace, imageFormat_.renderingIntent, false, error);
}

// --- Saving ---

bool LVBitmap::saveToFile(const std::filesystem::path& path, std::string_view type,
                          const lvp::Dictionary& metadata, LVError* error) {
    LVError reason;
    // After a failed switch failToBuffer writes into `reason`, and a non-empty domain there skips
    // creating the destination.
    if (const Switch s = switchToImageBuffer(); s != Switch::kDone) failToBuffer(s, &reason);
    auto destination =
        reason.domain.empty() ? lvp::ImageDestination::create(path, type, 1, &reason) : nullptr;
    // One image is added and the destination finalised; any step failing leaves its reason in
    // `reason`.
    const bool ok = destination &&
                    destination->addImage(imageBuffer_.view(), imageFormat_, metadata, &reason) &&
                    destination->finalize(&reason);
    if (ok) return true;
    // The settings are worth checking only when the encoder refused them; a file-system failure
    // (permission, read-only or full disk) is its own reason.
    return LVError::fill(
        error, LVErrorDomain, LVErrorCode::kFileNotWritten,
        lv::formatText(lv::localized(kCouldNotConvert), {path.filename().string()}),
        reason.failureReason.empty() ? reason.description : reason.failureReason,
        reason.domain == lvp::kFileErrorDomain ? std::string() : lv::localized(kCheckSettings));
}

// --- Orientation (EXIF numbering) ---

bool LVBitmap::flipsHorizontallyFromOrientation(int orientation) {
    // Among the EXIF values only 2 is a pure horizontal flip; 4, 5 and 7 are expressed as a
    // vertical flip plus quarter turns.
    return orientation == 2;
}

bool LVBitmap::flipsVerticallyFromOrientation(int orientation) {
    return orientation == 4 || orientation == 5 || orientation == 7;
}

int LVBitmap::bitmapRotationFromOrientation(int orientation) {
    // Quarter turns per EXIF value: 3 → 2, 5 and 6 → 3, 7 and 8 → 1, anything else 0; so 5 is a
    // vertical flip with three turns and 7 one with a single turn.
    switch (orientation) {
        case 3:
            return 2;
        case 5:
        case 6:
            return 3;
        case 7:
        case 8:
            return 1;
        default:
            return 0;
    }
}

double LVBitmap::rotationAngleInDegreesFromOrientation(int orientation) {
    // Orientation 6 gives 270°, 8 gives 90°, 3 gives 180°.
    return 90.0 * bitmapRotationFromOrientation(orientation);
}

double LVBitmap::rotationAngleInRadiansFromOrientation(int orientation) {
    return std::numbers::pi / 2 * bitmapRotationFromOrientation(orientation);
}

lvp::Size LVBitmap::rotatedSize(lvp::Size size, int orientation) {
    // Width and height are exchanged for the orientations lvp::Orientation judges as swapping
    // sides: 3000×2000 becomes 2000×3000.
    if (lvp::Orientation::fromExif(orientation).swapsSides()) return {size.height, size.width};
    return size;
}
