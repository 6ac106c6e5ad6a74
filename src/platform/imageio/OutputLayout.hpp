// What an encoder stores (colour model, depth, alpha), and the band-by-band conversion of the
// caller's pixels into it.
//
// Internal to the image writers (src/platform/imageio); not a public interface.
// The conversion has no arithmetic of its own: depth, alpha and byte-order changes go through the
// one layout converter (graphics/PixelConversion.hpp, over the row codec of PixelCodec.hpp) and
// colour changes through lvp::ColorTransform, in the same order and with the same rendering intent
// as LVBitmap::convertToFinalColorSpace, so a photo converted by the writer and one converted in
// the bitmap and then written come out with the same pixels.
// Ownership: a RowConverter borrows the caller's pixels for its lifetime and owns its band buffers.
// Threads: one converter per encoding; nothing is shared.
// Errors: readSourceLayout() and RowConverter::create() return false / nullptr with a reason.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/color/ColorSpace.hpp"
#include "platform/color/ColorTransform.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"
#include "platform/value/Value.hpp"

namespace lvp::imageio {

enum class Sample : std::uint8_t { U8, U16, F32 };

// A plain layout as an encoder takes it: interleaved, colour components in model order then
// alpha, host byte order, not premultiplied. Integers span their full range; floats are nominally
// 0..1 (CMYK: ink amount). Lab: 8-bit and 16-bit use the ICC encodings (L 0..100 over the full
// range, a/b offset by half the range); float holds L 0..100 and a/b as they are.
struct PackedLayout {
    ColorModel model = ColorModel::RGB;
    Sample sample = Sample::U8;
    bool alpha = false;

    int colorChannels() const { return plainModelComponents(model); }
    int channels() const { return colorChannels() + (alpha ? 1 : 0); }
    int bytesPerSample() const { return sample == Sample::U8 ? 1 : sample == Sample::U16 ? 2 : 4; }
    std::size_t bytesPerPixel() const {
        return static_cast<std::size_t>(channels()) * static_cast<std::size_t>(bytesPerSample());
    }
    int bitsPerSample() const { return bytesPerSample() * 8; }
    // The same layout as an ImageFormat in `space`.
    ImageFormat format(ColorSpaceRef space,
                       RenderingIntent intent = RenderingIntent::Default) const;
    friend bool operator==(const PackedLayout&, const PackedLayout&) = default;
};

// The layout the caller asks the pixels to be brought into before the format stores them (what
// the converter's last step does in the bitmap): colour space, depth and alpha of `format`.
// Alpha dropped by it is flattened over `background` (components of the source's colour space;
// white when empty).
struct OutputRequest {
    ImageFormat format;
    std::vector<double> background;
};

// Checks the caller's format against its pixels (row bytes, sizes, a layout we can write: 8 or
// 16-bit integers or 32-bit floats of gray, RGB, CMYK or Lab, no decode array) and says what it
// holds as a plain layout; false with a reason otherwise.
bool readSourceLayout(const ImageFormat& format, const PixelView& pixels, PackedLayout* out,
                      std::string* why);
// The same for a requested output layout (no pixels yet); its colour space is required.
bool readRequestedLayout(const ImageFormat& format, PackedLayout* out, std::string* why);

// True when the colour space is (or is taken as) sRGB: no space, or the generic sRGB space.
bool isSRGB(const ColorSpaceRef& space);

class RowConverter {
  public:
    // Converts the pixels (in `format`) first to `request` when given, then to `target`; `toSRGB`
    // also converts RGB pixels in another space to sRGB (for formats that cannot carry a
    // profile). Other model changes a format needs go to sRGB, except that gray without a profile
    // repeats its value in R, G and B.
    // Bands hold about `bandBytes` of converted rows (at least one row).
    static constexpr std::uint64_t kBandBytes = 16u << 20;
    static std::unique_ptr<RowConverter> create(const PixelView& pixels, const ImageFormat& format,
                                                const OutputRequest* request,
                                                const PackedLayout& target, bool toSRGB,
                                                std::string* why,
                                                std::uint64_t bandBytes = kBandBytes);
    ~RowConverter();
    RowConverter(const RowConverter&) = delete;
    RowConverter& operator=(const RowConverter&) = delete;

    const PackedLayout& target() const { return target_; }
    std::uint64_t width() const { return pixels_.width; }
    std::uint64_t height() const { return pixels_.height; }
    std::size_t rowBytes() const { return target_.bytesPerPixel() * pixels_.width; }
    // The profile describing the converted pixels; empty when they have none.
    const Data& profile() const { return space_ ? space_->iccData() : noProfile(); }
    // The pixels are sRGB (converted, or sRGB to begin with).
    bool isSRGBOutput() const { return target_.model == ColorModel::RGB && isSRGB(space_); }

    // Row y in the target layout; the pointer stays valid until the next call. Rows may be read
    // in any order, sequential is fastest. Should a band fail to convert, its rows read as zeros
    // and failed() says so: the caller must then not keep the file.
    const std::uint8_t* row(std::uint64_t y);
    bool failed() const { return failed_; }

    struct Pass;

  private:
    RowConverter() = default;
    static const Data& noProfile();
    bool convertBand(std::uint64_t y0);

    PixelView pixels_;
    ImageFormat format_;
    PackedLayout target_;
    ColorSpaceRef space_;  // of the converted pixels
    std::vector<Pass> passes_;
    std::uint64_t bandRows_ = 0;
    std::uint64_t bandStart_ = 0;
    bool bandValid_ = false;
    bool failed_ = false;
    std::vector<std::uint8_t> zeros_;
};

}  // namespace lvp::imageio
