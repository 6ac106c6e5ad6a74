// Pixel layouts: bits per component and pixel, bitmap info flags, colour space, decode array,
// rendering intent; and the numeric image-error codes of the imaging layer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/PixelBuffer.hpp"

namespace lvp {

class ColorSpace;
using ColorSpaceRef = std::shared_ptr<const ColorSpace>;

// Bitmap info: the low five bits say where alpha is; the flags say how components are stored.
namespace BitmapInfo {
inline constexpr std::uint32_t kAlphaInfoMask = 0x1F;
inline constexpr std::uint32_t kAlphaNone = 0;
inline constexpr std::uint32_t kAlphaPremultipliedLast = 1;
inline constexpr std::uint32_t kAlphaPremultipliedFirst = 2;
inline constexpr std::uint32_t kAlphaLast = 3;
inline constexpr std::uint32_t kAlphaFirst = 4;
inline constexpr std::uint32_t kAlphaNoneSkipLast = 5;
inline constexpr std::uint32_t kAlphaNoneSkipFirst = 6;
inline constexpr std::uint32_t kAlphaOnly = 7;
inline constexpr std::uint32_t kFloatComponents = 0x100;
inline constexpr std::uint32_t kByteOrder16Little = 0x1000;
inline constexpr std::uint32_t kByteOrder32Little = 0x2000;

inline constexpr std::uint32_t alphaInfo(std::uint32_t info) {
    return info & kAlphaInfoMask;
}
inline constexpr bool isFloat(std::uint32_t info) {
    return (info & kFloatComponents) != 0;
}
// Alpha carries coverage (1..4); skip-alpha layouts reserve the byte but ignore it.
inline constexpr bool hasAlpha(std::uint32_t info) {
    std::uint32_t a = alphaInfo(info);
    return a >= kAlphaPremultipliedLast && a <= kAlphaFirst;
}
inline constexpr bool isPremultiplied(std::uint32_t info) {
    std::uint32_t a = alphaInfo(info);
    return a == kAlphaPremultipliedLast || a == kAlphaPremultipliedFirst;
}
// A byte per pixel is reserved for alpha or padding (1..6).
inline constexpr bool hasAlphaSlot(std::uint32_t info) {
    std::uint32_t a = alphaInfo(info);
    return a >= kAlphaPremultipliedLast && a <= kAlphaNoneSkipFirst;
}
}  // namespace BitmapInfo

// Numbered as the drawing layer numbers them (and as archives store them).
enum class RenderingIntent : std::int32_t {
    Default = 0,
    AbsoluteColorimetric = 1,
    RelativeColorimetric = 2,
    Perceptual = 3,
    Saturation = 4,
};

// Image-error codes of the lowest imaging layer (values as archives and logs know them).
enum class ImageError : std::int32_t {
    kNoError = 0,
    kMemoryAllocation = -21771,
    kNullPointerArgument = -21772,
    kInvalidParameter = -21773,
    kInternalError = -21776,  // colour management failed
    kInvalidRowBytes = -21777,
    kInvalidImageFormat = -21778,
    kOutOfPlaceOperationRequired = -21780,
    kSourceRowsFailed = -21790,  // a source read row by row stopped (damaged data)
};

struct ImageFormat {
    std::uint32_t bitsPerComponent = 0;
    std::uint32_t bitsPerPixel = 0;
    ColorSpaceRef colorSpace;  // shared; identity matters (same object = same space)
    std::uint32_t bitmapInfo = 0;
    std::uint32_t version = 0;
    std::vector<double> decode;  // two values per colour component, or empty
    RenderingIntent renderingIntent = RenderingIntent::Default;
};

// A decoded image in the decoder's own layout.
struct DecodedImage {
    PixelBuffer buffer;
    ImageFormat format;
};

}  // namespace lvp
