// Pixel layouts as the encoders see them, and the row-by-row conversion from the caller's layout
// into the layout an encoder stores (depth, alpha, colour model).
//
// Internal to the image writers (src/platform/imageio); not a public interface.
// Ownership: a RowConverter borrows the caller's pixels for its lifetime and owns one scratch row.
// Threads: one converter per encoding; nothing is shared.
// Errors: describeSource() and RowConverter::create() return false / nullptr with a reason.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/color/ColorSpace.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"
#include "platform/value/Value.hpp"

namespace lvp::imageio {

enum class Sample : std::uint8_t { U8, U16, F32 };

// Interleaved, colour components in model order then alpha, host byte order, not premultiplied.
// Values: integers span their full range; floats are nominally 0..1 (CMYK: ink amount).
// Lab: 8-bit and 16-bit use the ICC encodings (L 0..100 over the full range, a/b offset by half
// the range, as lcms TYPE_Lab_8 / TYPE_Lab_16); float holds L 0..100 and a/b as they are.
struct PackedLayout {
    ColorModel model = ColorModel::RGB;
    Sample sample = Sample::U8;
    bool alpha = false;

    int colorChannels() const;
    int channels() const { return colorChannels() + (alpha ? 1 : 0); }
    int bytesPerSample() const { return sample == Sample::U8 ? 1 : sample == Sample::U16 ? 2 : 4; }
    std::size_t bytesPerPixel() const {
        return static_cast<std::size_t>(channels()) * static_cast<std::size_t>(bytesPerSample());
    }
    int bitsPerSample() const { return bytesPerSample() * 8; }
    friend bool operator==(const PackedLayout&, const PackedLayout&) = default;
};

// The caller's layout, decoded from its ImageFormat.
struct SourceLayout {
    PackedLayout packed;         // after reordering and un-premultiplying
    bool premultiplied = false;  // colours are multiplied by alpha
    bool alphaFirst = false;     // the alpha (or padding) slot precedes the colours
    bool paddingSlot = false;    // a slot is reserved but carries no alpha
    ColorSpaceRef colorSpace;    // may be null: RGB is then taken as sRGB, gray as gamma 2.2
    RenderingIntent intent = RenderingIntent::Default;

    int slots() const { return packed.channels() + (paddingSlot ? 1 : 0); }
    bool isPlain() const { return !premultiplied && !alphaFirst && !paddingSlot; }
};

// Reads the format and checks it against the pixels (row bytes, sizes); false with a reason when
// the layout is one we cannot encode (indexed, 32-bit integers, 5-bit packed, …).
bool describeSource(const ImageFormat& format, const PixelView& pixels, SourceLayout* out,
                    std::string* why);

// True when the colour space is (or is taken as) sRGB: no space, or the generic sRGB space.
bool isSRGB(const ColorSpaceRef& space);

// The ICC profile that goes with pixels converted to sRGB.
const Data& sRGBProfileData();

class RowConverter {
  public:
    // Converts to `target`; `toSRGB` also converts RGB pixels in another space to sRGB (for
    // formats that cannot carry a profile). Colour models change through Little CMS.
    static std::unique_ptr<RowConverter> create(const PixelView& pixels, const SourceLayout& source,
                                                const PackedLayout& target, bool toSRGB,
                                                std::string* why);
    ~RowConverter();
    RowConverter(const RowConverter&) = delete;
    RowConverter& operator=(const RowConverter&) = delete;

    const PackedLayout& target() const { return target_; }
    std::uint64_t width() const { return pixels_.width; }
    std::uint64_t height() const { return pixels_.height; }
    std::size_t rowBytes() const { return target_.bytesPerPixel() * pixels_.width; }
    // The profile describing the converted pixels (the source's, or sRGB after a conversion);
    // empty when the pixels have none.
    const Data& profile() const { return *profile_; }
    bool colorConverted() const { return transform_ != nullptr || naiveCMYK_ || grayToRGB_; }
    // The pixels are sRGB (converted, or sRGB to begin with).
    bool isSRGBOutput() const;

    // Row y in the target layout; the pointer stays valid until the next call. Rows may be read
    // in any order.
    const std::uint8_t* row(std::uint64_t y);

  private:
    RowConverter() = default;
    void unpack(const std::uint8_t* src, float* work);  // uses samples_ as scratch
    void pack(const float* work, std::uint8_t* dst);    // uses samples_ as scratch
    void bytesToBytes(const std::uint8_t* src, std::uint8_t* dst) const;

    PixelView pixels_;
    SourceLayout source_;
    PackedLayout target_;
    bool passThrough_ = false;
    bool bytesOnly_ = false;     // 8-bit to 8-bit in the same model: integer arithmetic suffices
    bool naiveCMYK_ = false;     // CMYK to RGB without a profile to go through
    bool grayToRGB_ = false;     // gray without a profile: the same value in R, G and B
    void* transform_ = nullptr;  // cmsHTRANSFORM
    const Data* profile_ = nullptr;
    std::vector<float> work_, samples_, colours_, rgb_, converted_;
    std::vector<std::uint8_t> out_;
};

}  // namespace lvp::imageio
