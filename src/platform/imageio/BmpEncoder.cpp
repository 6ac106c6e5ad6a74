// BMP writer, by hand: 24-bit BGR, or 32-bit BGRA with a version 5 header that declares the
// alpha mask; an ICC profile other than sRGB is embedded through the version 5 header too.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/imageio/ImageEncoder.hpp"

namespace lvp::imageio {

namespace {

// Header sizes in bytes: the file header is 14, followed by either the 40-byte info header or the
// 124-byte version 5 header, so the pixels start at offset 54 or 138.
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV5HeaderSize = 124;
// Compression value for bitfields; it is written only with alpha, so the four masks below define
// where each channel sits.
constexpr std::uint32_t kBitfields = 3;
constexpr std::uint32_t kSRGBSpace = 0x73524742;        // 'sRGB'
constexpr std::uint32_t kEmbeddedProfile = 0x4D424544;  // 'MBED'
constexpr std::uint32_t kIntentImages = 4;              // perceptual

// BMP fields are little-endian, so the low byte goes first.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Pixels per metre from dots per inch, dividing by 0.0254 metres per inch: 72 dpi gives 2834.6,
// rounded to 2835. The 1e6 cap keeps the result near 3.94e7, within 32 bits.
std::uint32_t perMeter(double dpi) {
    return static_cast<std::uint32_t>(std::lround(std::min(dpi, 1.0e6) / 0.0254));
}

}  // namespace

bool encodeBmp(EncodeJob& job, std::string* failure) {
    RowConverter& rows = *job.rows;
    const bool alpha = rows.target().alpha;
    const std::uint64_t w = rows.width(), h = rows.height();
    const std::uint64_t bytesPerPixel = alpha ? 4 : 3;
    // Each row is padded to a multiple of 4 bytes: a width of 5 at 3 bytes per pixel gives 15
    // bytes, rounded up to 16.
    const std::uint64_t stride = (w * bytesPerPixel + 3) & ~std::uint64_t{3};
    const Data& icc = rows.profile();
    const bool embed = job.options->embedProfile && !icc.empty() && !rows.isSRGBOutput();
    // The plain 40-byte header can carry neither an alpha mask nor a profile, so either one needs
    // version 5.
    const bool v5 = alpha || embed;
    const std::uint64_t headers = kFileHeaderSize + (v5 ? kV5HeaderSize : kInfoHeaderSize);
    const std::uint64_t pixelBytes = stride * h;
    // Summed in 64 bits so that the check below catches a total that the 32-bit size field could
    // not hold.
    const std::uint64_t total = headers + pixelBytes + (embed ? icc.size() : 0);
    // Width and height are stored as signed 32-bit values, hence the 0x7FFFFFFF limit.
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF || total > 0xFFFFFFFFu) {
        *failure = "The image is too large for BMP (files are limited to 4 GB).";
        return false;
    }

    std::vector<std::uint8_t> head;
    head.reserve(static_cast<std::size_t>(headers));
    head.push_back('B');
    head.push_back('M');
    put32(head, static_cast<std::uint32_t>(total));
    put32(head, 0);
    // The pixels follow the headers directly, because the profile comes after them.
    put32(head, static_cast<std::uint32_t>(headers));
    put32(head, v5 ? kV5HeaderSize : kInfoHeaderSize);
    put32(head, static_cast<std::uint32_t>(w));
    put32(head, static_cast<std::uint32_t>(h));  // positive: rows bottom-up
    put16(head, 1);
    put16(head, static_cast<std::uint16_t>(bytesPerPixel * 8));
    // 0 means uncompressed, with plain BGR order.
    put32(head, alpha ? kBitfields : 0);
    put32(head, static_cast<std::uint32_t>(pixelBytes));
    put32(head, perMeter(job.options->dpiX));
    put32(head, perMeter(job.options->dpiY));
    put32(head, 0);  // colours used
    put32(head, 0);  // important colours
    if (v5) {
        put32(head, alpha ? 0x00FF0000u : 0);  // red mask
        put32(head, alpha ? 0x0000FF00u : 0);  // green mask
        put32(head, alpha ? 0x000000FFu : 0);  // blue mask
        put32(head, alpha ? 0xFF000000u : 0);  // alpha mask
        // Declares the pixels as sRGB unless a profile is embedded.
        put32(head, embed ? kEmbeddedProfile : kSRGBSpace);
        for (int i = 0; i < 9 + 3; ++i) put32(head, 0);  // end points and gammas: unused
        put32(head, kIntentImages);
        // The profile follows the pixels; its offset counts from the start of this header.
        put32(head, embed ? static_cast<std::uint32_t>(kV5HeaderSize + pixelBytes) : 0);
        put32(head, embed ? static_cast<std::uint32_t>(icc.size()) : 0);
        put32(head, 0);
    }
    if (!writeAll(job.file, head.data(), head.size())) {
        *failure = "The BMP file could not be written.";
        return false;
    }
    // The row buffer is reused for every row; its padding bytes are never written, so they stay
    // zero.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(stride), 0);
    const std::size_t width = static_cast<std::size_t>(w);
    for (std::uint64_t i = 0; i < h; ++i) {
        // File row i holds source row h-1-i, so the bottom row is written first, matching the
        // positive height.
        const std::uint8_t* src = rows.row(h - 1 - i);
        if (alpha) {
            for (std::size_t x = 0; x < width; ++x) {
                // Swaps the first and third bytes of each pixel, so RGBA becomes BGRA as BMP
                // stores it.
                line[x * 4 + 0] = src[x * 4 + 2];
                line[x * 4 + 1] = src[x * 4 + 1];
                line[x * 4 + 2] = src[x * 4 + 0];
                line[x * 4 + 3] = src[x * 4 + 3];
            }
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                line[x * 3 + 0] = src[x * 3 + 2];
                line[x * 3 + 1] = src[x * 3 + 1];
                line[x * 3 + 2] = src[x * 3 + 0];
            }
        }
        if (!writeAll(job.file, line.data(), line.size())) {
            *failure = "The BMP file could not be written.";
            return false;
        }
    }
    // The profile comes last, where the offset written in the header points: 124 + pixelBytes past
    // the header's start.
    if (embed && !writeAll(job.file, icc.data(), icc.size())) {
        *failure = "The BMP file could not be written.";
        return false;
    }
    return true;
}

}  // namespace lvp::imageio
