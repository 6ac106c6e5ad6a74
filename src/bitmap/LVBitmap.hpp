// LVBitmap: a decoded photo in memory, interleaved or planar, and every operation on it.
//
// Representations: the interleaved buffer (editMode 0) or four planes (editMode 1), one per
// component in the pixel's order (R, G, B, A). Operations that need one ask for it first with
// useImageBuffer() / useImageChannels(); planes and buffer are kept for reuse when their sizes
// still match.
// Layouts: the editing layouts are 8-bit RGBA (8/32, bitmapInfo 3) and float RGBA (32/128,
// bitmapInfo 0x2103), plus their single-channel forms (8/8, 32/32).
// Ownership: a bitmap owns its buffer and planes; colour spaces are shared by pointer. Copy with
// copy() (deep, current representation only).
// Threads: a bitmap belongs to one thread at a time; kernels parallelise internally.
// Errors: pixel operations return bool (and leave the bitmap unchanged on layouts they don't
// handle, reporting success); drawing returns lvp::ImageError codes; only saveAtURL fills LVError.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "bitmap/LVDrawableImage.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/graphics/AffineTransform.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/graphics/DrawingContext.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"
#include "platform/value/Value.hpp"

class LVBitmap : public LVDrawableImage {
  public:
    static constexpr std::uint32_t kEditModeBuffer = 0;
    static constexpr std::uint32_t kEditModeChannels = 1;

    // The two editing layouts.
    static constexpr std::uint32_t kEditingBitmapInfo8 = lvp::BitmapInfo::kAlphaLast;
    static constexpr std::uint32_t kEditingBitmapInfoFloat = lvp::BitmapInfo::kAlphaLast |
                                                             lvp::BitmapInfo::kFloatComponents |
                                                             lvp::BitmapInfo::kByteOrder32Little;

    // --- Creation and copying ---

    // Reads `image` into a new bitmap of the given layout through the orientation transform
    // (rotation `angle` in radians counter-clockwise, y up; flips applied first), fitted into
    // `fittedInSize` pixels (zero size: full size; never enlarges). nullptr when reading fails.
    static std::unique_ptr<LVBitmap> fromImage(
        const LVDrawableImage& image, lvp::ColorSpaceRef colorSpace, std::uint32_t bitmapInfo,
        std::uint32_t bitsPerComponent, std::uint32_t bitsPerPixel, lvp::Size fittedInSize = {},
        double angle = 0, bool flippedHorizontally = false, bool flippedVertically = false);
    // Takes a decoded image in its own layout (no conversion); nullptr when it has no pixels.
    static std::unique_ptr<LVBitmap> fromDecodedImage(lvp::DecodedImage image);
    // Deep copy of the current representation; nullptr when an allocation fails.
    std::unique_ptr<LVBitmap> copy() const;

    LVBitmap() = default;
    ~LVBitmap() override = default;
    LVBitmap(const LVBitmap&) = delete;
    LVBitmap& operator=(const LVBitmap&) = delete;

    // --- Properties ---

    lvp::Size size() const;  // of the current representation
    std::uint64_t width() const override;
    std::uint64_t height() const override;
    std::uint32_t bitsPerComponent() const { return imageFormat_.bitsPerComponent; }
    std::uint32_t bitsPerPixel() const { return imageFormat_.bitsPerPixel; }
    std::uint32_t bitmapInfo() const { return imageFormat_.bitmapInfo; }
    const lvp::ColorSpaceRef& colorSpace() const { return imageFormat_.colorSpace; }
    lvp::RenderingIntent renderingIntent() const override { return imageFormat_.renderingIntent; }
    bool isAlphaUsed() const { return lvp::BitmapInfo::hasAlpha(imageFormat_.bitmapInfo); }
    bool isAlphaPremultiplied() const {
        return lvp::BitmapInfo::isPremultiplied(imageFormat_.bitmapInfo);
    }

    const lvp::ColorSpaceRef& assignedColorSpace() const { return assignedColorSpace_; }
    void setAssignedColorSpace(lvp::ColorSpaceRef space) { assignedColorSpace_ = std::move(space); }
    const lvp::ColorSpaceRef& originalColorSpace() const { return originalColorSpace_; }
    void setOriginalColorSpace(lvp::ColorSpaceRef space) { originalColorSpace_ = std::move(space); }

    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    void setScaleX(double s) { scaleX_ = s; }
    void setScaleY(double s) { scaleY_ = s; }

    // Gamma estimated from the colour space's ICC profile; 2.2 when there is none or no estimate.
    double profileGamma() const;
    // The pixel at (trunc x, trunc y), y from the top, not bounds-checked: 8-bit samples / 255,
    // floats as they are; RGBA layouts give R, G, B, A, single-channel ones the sample and 1.0.
    // nullopt for other layouts.
    std::optional<lvp::Color> colorAtPoint(lvp::Point point) const;

    // The data model, for the operation families.
    const lvp::PixelBuffer& imageBuffer() const { return imageBuffer_; }
    const std::array<lvp::PixelBuffer, 4>& imageChannels() const { return imageChannels_; }
    const lvp::ImageFormat& imageFormat() const { return imageFormat_; }
    std::uint32_t editMode() const { return editMode_; }

    // --- Representations ---

    // Both set the mode to the requested representation and return true only on success.
    bool useImageBuffer();
    bool useImageChannels();
    // Allocation steps (lvp::ImageError codes): buffer of plane 0's size; four planes of the
    // buffer's size with bitsPerComponent bits per pixel (all freed on failure).
    int allocateBuffer();
    int allocateChannels();

    // --- Drawing ---

    // Draws the bitmap (its interleaved buffer) into `buffer`; lvp::ImageError code.
    int drawInBuffer(const lvp::PixelView* buffer, const lvp::ImageFormat* format,
                     const lvp::AffineTransform* transform) const override;
    // Opens a drawing context on the bitmap's own pixels (premultiplied while open) with the
    // transform of `orientation` 1..8; nullptr when the layout cannot be drawn into. Close with
    // endContext, which un-premultiplies; the context must not outlive the bitmap.
    std::unique_ptr<lvp::DrawingContext> beginContext(int orientation);
    bool endContext(std::unique_ptr<lvp::DrawingContext> context);

    // --- Layout and colour ---

    // Converts to another bitmap info and depth in the same space; alpha is flattened against
    // `background` when the new layout has none. Leaves the bitmap unchanged on failure.
    bool convertToBitmapInfo(std::uint32_t bitmapInfo, std::uint32_t bitsPerComponent,
                             const lvp::Color* background = nullptr, LVError* error = nullptr);
    // Layout conversion, then colour conversion to `colorSpace` unless it is the very same space.
    bool convertToFinalColorSpace(const lvp::ColorSpaceRef& colorSpace, std::uint32_t bitmapInfo,
                                  std::uint32_t bitsPerComponent,
                                  const lvp::Color* background = nullptr, LVError* error = nullptr);

    // --- Saving ---

    // Writes the bitmap as one image of type `type` ("public.jpeg", …) with `metadata` as its
    // properties. On failure fills `error` (LVErrorDomain, code 1) and returns false.
    bool saveAtURL(const std::filesystem::path& url, std::string_view type,
                   const lvp::Dictionary& metadata, LVError* error = nullptr);

    // --- Orientation (EXIF numbering 1..8; anything else acts as 1) ---

    static bool flipsHorizontallyFromOrientation(int orientation);
    static bool flipsVerticallyFromOrientation(int orientation);
    static double rotationAngleInDegreesFromOrientation(int orientation);
    static double rotationAngleInRadiansFromOrientation(int orientation);
    static int bitmapRotationFromOrientation(int orientation);  // counter-clockwise quarter turns
    static lvp::Size rotatedSize(lvp::Size size, int orientation);

    // --- Tone and colour (tone.cpp) ---

    // --- Grayscale and alpha (grayscale.cpp) ---

    // --- Blur, sharpen, histogram, curves (blur.cpp) ---

    // --- Geometry (geometry.cpp) ---

    // --- Colour management (color.cpp) ---

    // --- Compositing (compositing.cpp) ---

  private:
    lvp::PixelBuffer imageBuffer_;
    std::array<lvp::PixelBuffer, 4> imageChannels_;
    lvp::ImageFormat imageFormat_;
    std::uint32_t editMode_ = kEditModeBuffer;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    lvp::ColorSpaceRef assignedColorSpace_;
    lvp::ColorSpaceRef originalColorSpace_;
};
