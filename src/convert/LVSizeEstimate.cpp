// The size of a conversion's output file, estimated from the photo at the output's own
// resolution: the whole result coded when it is small, else a mosaic of tiles sampled across it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/LVConversionRun.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/LVLosslessJpeg.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"

namespace prop = lvp::prop;

namespace {

// The bytes `bitmap` (in the output layout) makes written as the output, or nullopt.
std::optional<double> codedSize(LVBitmap& bitmap, const LVConvertOutputSettings& output,
                                const lvp::Dictionary& metadata,
                                const std::filesystem::path& scratch) {
    const bool saved = bitmap.saveToFile(scratch, output.fileType(), metadata, nullptr);
    std::error_code ec;
    const auto bytes = saved ? std::filesystem::file_size(scratch, ec) : 0;
    std::filesystem::remove(scratch, ec);
    if (!saved || bytes == 0) return std::nullopt;
    return double(bytes);
}

// A picture of `tiles` × `tiles` squares of `side` pixels cut evenly across `bitmap` (corners and
// edges included), in its layout; null when the layout has no whole bytes a pixel.
std::unique_ptr<LVBitmap> mosaic(LVBitmap& bitmap, std::uint64_t tiles, std::uint64_t side) {
    if (!bitmap.useImageBuffer() || bitmap.bitsPerPixel() % 8 != 0) return nullptr;
    const lvp::PixelBuffer& from = bitmap.imageBuffer();
    const std::uint64_t bpp = bitmap.bitsPerPixel() / 8;
    lvp::DecodedImage picture;
    picture.buffer = lvp::PixelBuffer::allocate(tiles * side, tiles * side, bitmap.bitsPerPixel());
    if (!picture.buffer.data()) return nullptr;
    picture.format = bitmap.imageFormat();
    for (std::uint64_t ty = 0; ty < tiles; ++ty)
        for (std::uint64_t tx = 0; tx < tiles; ++tx) {
            const std::uint64_t x0 = tiles > 1 ? (from.width() - side) * tx / (tiles - 1) : 0;
            const std::uint64_t y0 = tiles > 1 ? (from.height() - side) * ty / (tiles - 1) : 0;
            for (std::uint64_t y = 0; y < side; ++y)
                std::memcpy(static_cast<std::uint8_t*>(picture.buffer.data()) +
                                (ty * side + y) * picture.buffer.rowBytes() + tx * side * bpp,
                            static_cast<const std::uint8_t*>(from.data()) +
                                (y0 + y) * from.rowBytes() + x0 * bpp,
                            side * bpp);
        }
    std::unique_ptr<LVBitmap> out = LVBitmap::fromDecodedImage(std::move(picture));
    return out;
}

}  // namespace

std::optional<std::int64_t> LVConversionRun::estimateFileSize(
    const LVImage& image, const lvp::Dictionary& properties, const LVConvertItem* item,
    const std::filesystem::path& scratch) const {
    std::error_code ec;
    // A JPEG written from its coded data costs no decoding: written for real, the size is exact.
    if (item && LVLosslessJpeg::chainTransform(output_, stages_)) {
        const std::optional<bool> written = LVLosslessJpeg::convertFile(
            *this, output_, stages_, autorotate_, *item, scratch, nullptr, {});
        if (written && *written) {
            const auto bytes = std::filesystem::file_size(scratch, ec);
            std::filesystem::remove(scratch, ec);
            if (!ec && bytes > 0) return std::int64_t(bytes);
        }
        std::filesystem::remove(scratch, ec);
    }

    int orientation = 1;
    if (const lvp::Value* o = properties.find(prop::kOrientation); o && autorotate_)
        orientation = static_cast<int>(o->integerOr(1));
    const LVConvertLayout layout(output_, false);
    std::unique_ptr<LVBitmap> bitmap = LVBitmap::fromImage(
        image, layout.editingColorSpace(image.colorSpace()), layout.editingBitmapInfo(),
        layout.editingBitsPerComponent(), layout.editingBitsPerPixel(), lvp::Size{},
        LVBitmap::rotationAngleInRadiansFromOrientation(orientation),
        LVBitmap::flipsHorizontallyFromOrientation(orientation),
        LVBitmap::flipsVerticallyFromOrientation(orientation));
    if (!bitmap) return std::nullopt;
    lvp::Dictionary working = properties;
    working.set(prop::kOrientation, lvp::Value(1));
    working.set(kLVMetadataDictionaryKey,
                lvp::Value(lvp::Dictionary{{std::string(kLVMetadataFilenameKey),
                                            lvp::Value(scratch.filename().string())}}));
    if (!runChain(*bitmap, &working, item, nullptr, false)) return std::nullopt;
    working.erase(kLVMetadataDictionaryKey);
    const double pixels = double(bitmap->width()) * double(bitmap->height());
    if (pixels <= kEstimatePixels) {
        const std::optional<double> bytes = codedSize(*bitmap, output_, working, scratch);
        return bytes ? std::optional<std::int64_t>(std::llround(*bytes)) : std::nullopt;
    }
    // Tiles at the output's resolution keep its detail per pixel (a reduced copy has more, an
    // enlarged one less); a 4 × 4 grid reaches the corners, where watermarks and borders lie.
    // Sides of whole 16-pixel blocks keep the seams on the coders' block edges.
    constexpr std::uint64_t kTiles = 4;
    const std::uint64_t side = std::max<std::uint64_t>(
        16, std::min({std::uint64_t(std::sqrt(kEstimatePixels) / kTiles) / 16 * 16,
                      bitmap->width() / 16 * 16, bitmap->height() / 16 * 16}));
    std::unique_ptr<LVBitmap> sample = mosaic(*bitmap, kTiles, side);
    if (!sample) return std::nullopt;
    const double samplePixels = double(sample->width()) * double(sample->height());
    const std::optional<double> bytes = codedSize(*sample, output_, working, scratch);
    if (!bytes) return std::nullopt;
    // What does not grow with the pixels (headers, metadata, the profile): a 16 × 16 corner.
    double fixed = 0;
    if (std::unique_ptr<LVBitmap> corner = mosaic(*sample, 1, 16))
        fixed = std::min(*bytes, codedSize(*corner, output_, working, scratch).value_or(0));
    return std::llround(fixed + (*bytes - fixed) * pixels / samplePixels);
}
