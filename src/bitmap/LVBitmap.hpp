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
// handle, reporting success); when one fails it fills its LVError (domain LVErrorDomain, a code
// of LVBitmapErrorCode: memory, a layout it cannot make, a refused profile, a value out of
// range) and leaves the pixels as they were unless it says otherwise. Drawing returns
// lvp::ImageError codes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "bitmap/LVDrawableImage.hpp"
#include "platform/color/ColorTransform.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/graphics/AffineTransform.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/graphics/DrawingContext.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"
#include "platform/text/Compositing.hpp"
#include "platform/text/TextLayout.hpp"
#include "platform/value/Value.hpp"

class LVAlphaMask;

// Why a pixel operation failed (LVError::code in LVErrorDomain).
namespace LVBitmapErrorCode {
inline constexpr std::int64_t kOutOfMemory = 40;
inline constexpr std::int64_t kLayoutNotHandled = 41;
inline constexpr std::int64_t kProfileRefused = 42;
inline constexpr std::int64_t kInvalidValue = 43;
}  // namespace LVBitmapErrorCode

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
    // Takes an image of `format` (an interleaved layout scaleToSize reads: 8-bit or float, three
    // or four samples a pixel), `width` × `height`, resampled to `size` as scaleToSize would,
    // from rows read top to bottom by `readRow` (false stops it): a decoder's rows go straight
    // into the resampler, and the image is never held at its full size. nullptr when the format
    // is not one of those, an allocation fails or a row could not be read.
    using RowReader = std::function<bool(std::uint64_t y, std::uint8_t* row)>;
    static std::unique_ptr<LVBitmap> fromScaledRows(lvp::ImageFormat format, std::uint64_t width,
                                                    std::uint64_t height, const RowReader& readRow,
                                                    lvp::Size size);
    // Deep copy of the current representation; nullptr when an allocation fails.
    std::unique_ptr<LVBitmap> copy() const;
    // A copy in the layout convertToBitmapInfo would make, converted while copying: the current
    // layout is never copied whole first (a float photo's 8-bit copy costs an 8-bit photo's
    // memory). nullptr when the layout cannot be converted or an allocation fails.
    std::unique_ptr<LVBitmap> copyConverted(std::uint32_t bitmapInfo,
                                            std::uint32_t bitsPerComponent,
                                            const lvp::Color* background = nullptr) const;

    LVBitmap() = default;
    ~LVBitmap() override = default;
    LVBitmap(const LVBitmap&) = delete;
    LVBitmap& operator=(const LVBitmap&) = delete;

    // The layouts pixel operations handle: 8-bit integer or 32-bit float samples (32 bits only
    // with the float flag), 1, 3 or 4 of them a pixel, in the order of the planes. The colour
    // operations work on the editing layouts, grey (1) and RGBA (4: planes 0..2 colour, 3
    // alpha); geometry and the planar representation take 3-sample layouts too.
    struct KernelLayout {
        int samples = 0;  // 0: no operation handles the layout
        bool isFloat = false;
        std::uint32_t bytesPerSample() const { return isFloat ? 4 : 1; }
        bool isGray() const { return samples == 1; }
        bool isRGBA() const { return samples == 4; }
        // Planes the colour operations change: 1 for grey, 3 for RGBA, 0 otherwise.
        int colorPlanes() const { return samples == 1 ? 1 : samples == 4 ? 3 : 0; }
    };
    static KernelLayout kernelLayout(const lvp::ImageFormat& format);
    KernelLayout kernelLayout() const { return kernelLayout(imageFormat_); }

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
    // The same with the reason of a failure, for pixel operations: a layout without planes is
    // not handled (the operation leaves the bitmap unchanged and succeeds); planes or a buffer
    // that cannot be allocated or filled fail the operation. A failed switch keeps the current
    // representation.
    enum class Switch { kDone, kLayoutNotHandled, kFailed };
    Switch switchToImageBuffer();
    Switch switchToImageChannels();
    // Allocation steps (lvp::ImageError codes): buffer of plane 0's size; four planes of the
    // buffer's size with bitsPerComponent bits per pixel (all freed on failure).
    lvp::ImageError allocateBuffer();
    lvp::ImageError allocateChannels();

    // --- Drawing ---

    // Draws the bitmap (its interleaved buffer) into `buffer`; lvp::ImageError code.
    lvp::ImageError drawInBuffer(const lvp::PixelView* buffer, const lvp::ImageFormat* format,
                                 const lvp::AffineTransform* transform) const override;
    // Opens a drawing context on the bitmap's own pixels (premultiplied while open) with the
    // transform of `orientation` 1..8; nullptr when the layout cannot be drawn into. Close with
    // endContext, which un-premultiplies; the context must not outlive the bitmap.
    std::unique_ptr<lvp::DrawingContext> beginContext(int orientation);
    bool endContext(std::unique_ptr<lvp::DrawingContext> context);

    // --- Layout and colour ---

    // Converts to another bitmap info and depth in the same space; alpha is flattened against
    // `background` when the new layout has none. Leaves the bitmap unchanged on failure (a layout
    // the converter cannot make, or memory), with `error` filled.
    bool convertToBitmapInfo(std::uint32_t bitmapInfo, std::uint32_t bitsPerComponent,
                             const lvp::Color* background = nullptr, LVError* error = nullptr);
    // Layout conversion, then colour conversion to `colorSpace` unless it is the very same space.
    bool convertToFinalColorSpace(const lvp::ColorSpaceRef& colorSpace, std::uint32_t bitmapInfo,
                                  std::uint32_t bitsPerComponent,
                                  const lvp::Color* background = nullptr, LVError* error = nullptr);

    // --- Saving ---

    // Writes the bitmap as one image of type `type` ("public.jpeg", …) with `metadata` as its
    // properties. On failure fills `error` (LVErrorDomain, code 1) and returns false.
    bool saveToFile(const std::filesystem::path& path, std::string_view type,
                    const lvp::Dictionary& metadata, LVError* error = nullptr);

    // --- Orientation (EXIF numbering 1..8; anything else acts as 1) ---

    static bool flipsHorizontallyFromOrientation(int orientation);
    static bool flipsVerticallyFromOrientation(int orientation);
    static double rotationAngleInDegreesFromOrientation(int orientation);
    static double rotationAngleInRadiansFromOrientation(int orientation);
    static int bitmapRotationFromOrientation(int orientation);  // counter-clockwise quarter turns
    static lvp::Size rotatedSize(lvp::Size size, int orientation);

    // --- Tone and colour (tone.cpp) ---

    // Pixel kernels (tone.cpp, grayscale.cpp, blur.cpp) on the layouts of kernelLayout(): grey
    // works on its one plane, RGBA on R, G and B; alpha is never touched unless the operation is
    // about alpha. They work where the pixels are: on the planes, or on an interleaved buffer
    // band by band through small planes, so no operation changes the representation (and none
    // allocates a photo-sized copy). Results are the same either way. Any other layout leaves
    // the pixels unchanged and reports success. false, with `error` filled, when memory runs
    // out (pixels unchanged) or a parameter is out of range. Work is spread over all
    // processors; the caller's thread waits.

    // Luminance contrast: factor c around the pivot s (0..1); black stays black.
    bool adjustContrast(float factor, float shift, LVError* error = nullptr);
    // Gain f ≥ 0 on each colour plane (8-bit rounds and clamps at 255, float caps at 1.0).
    bool adjustExposure(float gain, LVError* error = nullptr);
    // Power g on each colour plane; false (unchanged) unless 0.1 ≤ g ≤ 10.
    bool adjustGamma(float exponent, LVError* error = nullptr);
    // Hue shift in turns (−1..1), saturation factor, lightness / value factor. Single-channel
    // bitmaps get the gain of the last factor.
    bool adjustHSL(float hue, float saturation, float lightness, LVError* error = nullptr);
    bool adjustHSV(float hue, float saturation, float value, LVError* error = nullptr);
    // Gains per colour plane; single-channel bitmaps get their mean.
    bool adjustRGB(float red, float green, float blue, LVError* error = nullptr);
    // The identity blended with the sepia matrix by `amount` 0..1 (RGBA only).
    bool adjustSepia(float amount, LVError* error = nullptr);
    // Colorize with hue (turns), saturation 0..1 and lightness factor; single channel: gain.
    bool colorize(float hue, float saturation, float lightness, LVError* error = nullptr);
    // Gains that turn the blackbody colour of `kelvin` (truncated to whole kelvin) grey (RGBA
    // only).
    bool adjustTemperature(double kelvin, LVError* error = nullptr);
    // Histogram stretch with clip fraction 0..1 at both ends: one stretch for R, G and B together,
    // or one per plane.
    bool autoContrast(float clip, LVError* error = nullptr);
    bool autoWhiteBalance(float clip, LVError* error = nullptr);

    // The per-plane gains adjustTemperature applies (R, G, B); nullopt when the temperature gives
    // no colour (below 1 K, or a spectrum that vanishes in double precision).
    static std::optional<std::array<float, 3>> temperatureGains(double kelvin);
    // The low and high cuts (0..255) of the automatic stretches for one 256-bin histogram of
    // `count` samples.
    static std::array<int, 2> histogramCuts(const std::uint64_t histogram[256], std::uint64_t count,
                                            float clip);

    // --- Grayscale and alpha (grayscale.cpp) ---

    // Grey from R, G and B written to all three colour planes; alpha kept (RGBA layouts only).
    bool grayscaleAverage(LVError* error = nullptr);
    bool grayscaleMinimum(LVError* error = nullptr);
    bool grayscaleMaximum(LVError* error = nullptr);
    bool grayscaleLightness(LVError* error = nullptr);
    // One colour plane copied over the other two.
    bool grayscaleChannelR(LVError* error = nullptr);
    bool grayscaleChannelG(LVError* error = nullptr);
    bool grayscaleChannelB(LVError* error = nullptr);
    // Weighted sum of R, G, B, computed on values decoded with `gamma` (≠ 1) and encoded again;
    // false (unchanged) when gamma is outside 0.1..10.
    bool grayscaleWeighted(std::array<float, 3> weights, float gamma, LVError* error = nullptr);
    // Flattens alpha onto `color` (red, green, blue, alpha 0..1); the result's alpha mixes the
    // colour's alpha in the same way.
    bool alphaToColor(const lvp::Color& color, LVError* error = nullptr);
    // Makes `color` (red, green, blue 0..1) transparent, and pixels near it partly so.
    bool colorToAlpha(const lvp::Color& color, LVError* error = nullptr);
    // Replaces alpha by the grey levels of `mask` (white opaque, black transparent), stretched
    // over the bitmap, or turned a quarter turn first when the mask is portrait and the bitmap
    // landscape; a translucent mask lies over the old alpha. RGBA 8-bit or float (others are
    // left as they are); false when the mask cannot be drawn.
    bool applyAlphaMask(const LVDrawableImage& mask, LVError* error = nullptr);
    // The same with the mask already laid out for this bitmap's size (LVAlphaMask::make), so
    // that a batch scales it once per size; false (unchanged) when it was made for another size,
    // depth or colour space.
    bool applyAlphaMask(const LVAlphaMask& mask, LVError* error = nullptr);

    // --- Blur, sharpen, histogram, curves (blur.cpp) ---

    // Box blur of (2r + 1) × (2r + 1), the box truncated at the edges; r = 0 changes nothing.
    // On failure the bitmap is unchanged.
    bool blurWithRadius(std::uint32_t radius, LVError* error = nullptr);
    // 3 × 3 sharpening by `amount` (neighbours −s, centre 1 + 8s); the outermost pixels are kept.
    bool adjustSharpness(float amount, LVError* error = nullptr);
    // Tone curves: control points of the master, red, green and blue curves (in that order; a
    // missing curve or one of fewer than 2 points acts as the identity), applied as tables.
    bool applyCurves(const std::vector<std::vector<lvp::Point>>& curves, LVError* error = nullptr);
    // The natural cubic spline through `controlPoints` (whole numbers 0..255, x increasing)
    // sampled at x = 0..255 and mapped into `rect` (x0 + width / 255 × x, y0 + height / 255 × y);
    // empty for fewer than 2 points. Points whose x does not increase are ignored.
    static std::vector<lvp::Point> splinePointsInRect(lvp::Rect rect,
                                                      const std::vector<lvp::Point>& controlPoints);

    // --- Geometry (geometry.cpp) ---
    // These work on every plane, alpha included (1 plane for single-channel layouts, else one per
    // component; 8-bit and float planes only). Except the inner border they build new planes and
    // swap them in only when every plane succeeded, so a failure leaves the bitmap as it was. When
    // the layout has no planes the bitmap is left unchanged and the call succeeds; when they cannot
    // be allocated the call fails.

    // Margins in pixels.
    struct EdgeInsets {
        double top = 0, left = 0, bottom = 0, right = 0;
    };

    // Mirror left-to-right, then top-to-bottom; neither flag changes nothing.
    bool flipHorizontally(bool horizontally, bool vertically, LVError* error = nullptr);
    // Quarter turns counter-clockwise (1: the top edge goes to the left); taken modulo 4.
    bool rotate(int quarterTurns, LVError* error = nullptr);
    // Lanczos-3 resampling to lround(width) × lround(height), edges repeated, colour weighted by
    // alpha when the layout has non-premultiplied alpha. Fails for sizes below one pixel.
    bool scaleToSize(lvp::Size size, LVError* error = nullptr);
    // Cuts trunc(margin) pixels (negative: 0) off each side; fails when nothing would be left.
    bool trim(EdgeInsets margins, LVError* error = nullptr);
    // Cuts away the sides whose alpha is at most `tolerance` (0..1) on the enabled sides; RGBA
    // layouts only (others succeed unchanged).
    bool trimTransparentPixels(float tolerance, bool trimsLeft, bool trimsRight, bool trimsTop,
                               bool trimsBottom, LVError* error = nullptr);
    // Cuts away the sides whose R, G and B all lie within `tolerance` of `color`'s; RGBA only.
    bool trimColor(const lvp::Color& color, float tolerance, bool trimsLeft, bool trimsRight,
                   bool trimsTop, bool trimsBottom, LVError* error = nullptr);
    // Paints a frame of round(margins) inside the picture (the whole picture when the frame
    // leaves nothing). Sides are rounded as sums: left + right and top + bottom.
    bool addInnerBorder(EdgeInsets margins, const lvp::Color& color, LVError* error = nullptr);
    // Grows the picture by round(left + right) × round(top + bottom) filled with `color`, the old
    // pixels placed at (round(left), round(top)).
    bool addOuterBorder(EdgeInsets margins, const lvp::Color& color, LVError* error = nullptr);

    // The sides a trim scan found, in pixels (see trimTransparentPixels / trimColor).
    struct EdgeScan {
        std::uint64_t top = 0, left = 0, bottom = 0, right = 0;
    };
    // Scans one plane for the first pixels differing from `target` by more than `tolerance`
    // (8-bit planes compare whole levels). When none differs: height − 1 and width − 1.
    static EdgeScan scanEdges(const lvp::PixelBuffer& plane, bool isFloat, double target,
                              double tolerance);

    // --- Colour management (color.cpp) ---
    // Work on the interleaved buffer; a layout without one succeeds unchanged, a buffer that
    // cannot be allocated fails.
    // Layouts of 8 or 16-bit integers or 32-bit floats, without a decode array.

    // Converts the pixels into `colorSpace` (spaces without a usable profile stand for the
    // generic space of their model); the component count may change (alpha is kept). False on
    // an unknown intent or when the transform cannot be built or run; the bitmap is kept then.
    bool convertToColorSpace(const lvp::ColorSpaceRef& colorSpace, lvp::RenderingIntent intent,
                             bool blackPointCompensation, LVError* error = nullptr);
    // The conversion step with a ready transform; lvp::ImageError code (kInternalError when the
    // conversion fails). Without a space or transform: 0 and no change.
    lvp::ImageError convertToColorSpace(const lvp::ColorSpaceRef& colorSpace,
                                        const lvp::ColorTransform* transform);
    // Tags the pixels with another space of the same model; false when the models differ.
    bool assignColorSpace(const lvp::ColorSpaceRef& colorSpace, LVError* error = nullptr);
    // Simulates printing through `colorSpace`'s profile, staying in the bitmap's own space.
    // Succeeds unchanged when either space has no ICC profile; fails (kProfileRefused) when lcms
    // will not chain the two profiles, and on an unknown intent.
    bool proofWithColorSpace(const lvp::ColorSpaceRef& colorSpace, lvp::RenderingIntent intent,
                             bool blackPointCompensation, LVError* error = nullptr);
    lvp::ImageError proofWithColorSpace(const lvp::ColorSpaceRef& colorSpace,
                                        const lvp::ColorTransform* transform);

    // --- Compositing (compositing.cpp) ---
    // Watermarks drawn through beginContext/endContext. Lengths (sizes, offsets, tile spacing)
    // are pixels of the photo at full size; the drawing is scaled by scaleX/scaleY. Placement is
    // relative to the photo as displayed with `orientation`: position mask bits 1 left, 2 right,
    // 4 top, 8 bottom (left wins over right, bottom over top, none centres on that axis); the
    // offset points inwards from the anchoring edge (rightwards / upwards in the centre); rotation
    // in degrees counter-clockwise about the watermark's centre; opacity 0..1 as global alpha.
    // Float bitmaps are composited in float through an 8-bit drawing layer. Each returns the result
    // of endContext, or false when the context cannot be opened; an image that cannot be made
    // (empty text, sides above 32767 pixels) draws nothing.

    // Bounds of the laid-out text (y up): glyph ink, united with the lines' typographic bounds
    // unless boundsToGlyph; top from the first line with glyphs, bottom from the last. The zero
    // rectangle when the text has no glyphs or cannot be laid out.
    static lvp::Rect boundsOfText(const lvp::AttributedString& text, bool boundsToGlyph);
    // The largest whole size, shrinking from trunc(f0 × height / h0), at which the text's bounds
    // fit size.height (the width is not used); stops at 8, and returns a first estimate of 8 or
    // less as it is. outlineWidth > 0 sets the stroke width to f0 × outlineWidth / 100 while
    // measuring. `attributes` must hold a font (Helvetica 12 otherwise).
    static double fontSizeWithString(const std::string& string,
                                     const lvp::TextAttributes& attributes, lvp::Size toFitInSize,
                                     bool boundsToGlyph, double outlineWidth);
    // Grey mask (white, text in black) and RGBA text image (with its shadow outside the glyphs)
    // of ceil(size), the text drawn at `point`; nullptr when they cannot be made.
    static std::unique_ptr<lvp::RasterImage> newImageMaskWithSize(lvp::Size size,
                                                                  const lvp::AttributedString& text,
                                                                  lvp::Point point);
    static std::unique_ptr<lvp::RasterImage> newImageWithSize(lvp::Size size,
                                                              const lvp::AttributedString& text,
                                                              const lvp::Shadow* shadow,
                                                              lvp::Point point);
    // A transparent RGBA canvas of lround(size) with `image` drawn into `inRect` (y up), its
    // colours matched into this bitmap's colour space; nullptr when it cannot be made.
    std::unique_ptr<lvp::RasterImage> newImageWithSize(lvp::Size size, const LVDrawableImage& image,
                                                       lvp::Rect inRect) const;

    bool drawText(const lvp::AttributedString& text, double opacity, const lvp::Shadow* shadow,
                  std::uint64_t textPositionMask, lvp::Point textOffset, double rotation,
                  bool tiles, lvp::Size tileOffset, bool boundsToGlyph, int orientation);
    bool drawImage(const LVDrawableImage& image, lvp::Size size, double opacity,
                   std::uint64_t imagePositionMask, lvp::Point imageOffset, double rotation,
                   bool tiles, lvp::Size tileOffset, int orientation);
    // Corner radii min(roundedRadius, w / 2) and min(roundedRadius, h / 2); with a stroke colour
    // and strokeThickness > 0 the stroke stays inside `size` and inside the photo.
    bool drawRectWithSize(lvp::Size size, const lvp::Color& fillColor, double opacity,
                          std::uint64_t rectPositionMask, lvp::Point rectOffset, double rotation,
                          double roundedRadius, const lvp::Color* strokeColor,
                          double strokeThickness, int orientation);

  private:
    // Runs plane operations where the pixels are (LVBitmapBands.hpp).
    friend class LVBitmapBands;
    // The read scale and the colour spaces: what a copy keeps besides the pixels and their layout.
    void copyFactsTo(LVBitmap& other) const;
    // The pixels in `target` (a layoutTarget) in a new buffer, read from the planes or the buffer
    // as they are; empty when an allocation fails or the converter refuses the pair.
    lvp::PixelBuffer convertedPixels(const lvp::ImageFormat& target,
                                     const std::vector<double>& bg) const;
    // The layout convertToBitmapInfo makes and the background in the bitmap's components, or
    // nothing when the converter cannot make it.
    std::optional<lvp::ImageFormat> layoutTarget(std::uint32_t bitmapInfo,
                                                 std::uint32_t bitsPerComponent,
                                                 const lvp::Color* background,
                                                 std::vector<double>& bg) const;
    lvp::PixelBuffer imageBuffer_;
    std::array<lvp::PixelBuffer, 4> imageChannels_;
    lvp::ImageFormat imageFormat_;
    std::uint32_t editMode_ = kEditModeBuffer;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    lvp::ColorSpaceRef assignedColorSpace_;
    lvp::ColorSpaceRef originalColorSpace_;
};
