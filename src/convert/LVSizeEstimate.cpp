// The size of a conversion's output file, estimated from the photo at the output's own
// resolution: the whole result coded when it is small, else tiles sampled across it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/LVConversionRun.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/LVLosslessJpeg.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace prop = lvp::prop;

namespace {

using Origin = std::pair<std::uint64_t, std::uint64_t>;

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

// The squares of `side` pixels at `origins` of `bitmap`, `across` a row, as one picture in its
// layout; null when the layout has no whole bytes a pixel.
std::unique_ptr<LVBitmap> gather(LVBitmap& bitmap, const std::vector<Origin>& origins,
                                 std::uint64_t across, std::uint64_t side) {
    if (!bitmap.useImageBuffer() || bitmap.bitsPerPixel() % 8 != 0 || origins.empty())
        return nullptr;
    const lvp::PixelBuffer& from = bitmap.imageBuffer();
    const std::uint64_t bpp = bitmap.bitsPerPixel() / 8;
    const std::uint64_t down = (origins.size() + across - 1) / across;
    lvp::DecodedImage picture;
    picture.buffer = lvp::PixelBuffer::allocate(across * side, down * side, bitmap.bitsPerPixel());
    if (!picture.buffer.data()) return nullptr;
    picture.format = bitmap.imageFormat();
    for (std::size_t k = 0; k < origins.size(); ++k) {
        const auto [x0, y0] = origins[k];
        const std::uint64_t tx = k % across, ty = k / across;
        for (std::uint64_t y = 0; y < side; ++y)
            std::memcpy(static_cast<std::uint8_t*>(picture.buffer.data()) +
                            (ty * side + y) * picture.buffer.rowBytes() + tx * side * bpp,
                        static_cast<const std::uint8_t*>(from.data()) + (y0 + y) * from.rowBytes() +
                            x0 * bpp,
                        side * bpp);
    }
    return LVBitmap::fromDecodedImage(std::move(picture));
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
    // JPEG 2000 aims at a PSNR over the whole picture, so its bytes follow no part of it: its
    // fast coder takes the whole result up to 4 megapixels (a smooth enlarged photo of 11 KB was
    // estimated at 19 KB from tiles).
    const bool aimsAtPsnr = output_.format == LVImageFormatJPEG2000 && !output_.lossless;
    if (pixels <= kEstimatePixels * (aimsAtPsnr ? 4 : 1)) {
        const std::optional<double> bytes = codedSize(*bitmap, output_, working, scratch);
        return bytes ? std::optional<std::int64_t>(std::llround(*bytes)) : std::nullopt;
    }
    // Tiles at the output's resolution keep its detail per pixel (a reduced copy has more, an
    // enlarged one less); a 4 × 4 grid reaches the corners, where watermarks and borders lie.
    // Tiles of whole 16-pixel blocks keep the seams on the coders' block edges. The mosaic's
    // shorter side is the output's up to 1088: aom picks its speed features by the shorter side
    // (480, 720, 1080 pixels), and lossless AVIF of a 2560 × 1600 photo codes 60 % larger than
    // a 1024-pixel square of it.
    constexpr std::uint64_t kTiles = 4;
    const std::uint64_t shorter = std::min(bitmap->width(), bitmap->height());
    const std::uint64_t side =
        std::max<std::uint64_t>(16, std::min<std::uint64_t>(1088, shorter) / (16 * kTiles) * 16);
    std::vector<Origin> origins;
    for (std::uint64_t ty = 0; ty < kTiles; ++ty)
        for (std::uint64_t tx = 0; tx < kTiles; ++tx)
            origins.emplace_back((bitmap->width() - side) * tx / (kTiles - 1),
                                 (bitmap->height() - side) * ty / (kTiles - 1));
    // What does not grow with the pixels (headers, metadata, the profile): a 16 × 16 corner.
    std::unique_ptr<LVBitmap> corner = gather(*bitmap, {{0, 0}}, 1, 16);
    const double fixed = corner ? codedSize(*corner, output_, working, scratch).value_or(0) : 0;
    double bytes = 0;
    if (aimsAtPsnr) {
        // JPEG 2000 aims at a PSNR: a mosaic's seams would draw bytes a smooth photo never
        // spends. Each tile is coded alone instead, without the metadata counted once above.
        lvp::Dictionary bare;
        if (const lvp::Value* q = working.find(lvp::DestinationOption::kLossyCompressionQuality))
            bare.set(lvp::DestinationOption::kLossyCompressionQuality, *q);
        const double perTile = corner ? codedSize(*corner, output_, bare, scratch).value_or(0) : 0;
        for (const Origin& origin : origins) {
            std::unique_ptr<LVBitmap> tile = gather(*bitmap, {origin}, 1, side);
            const std::optional<double> b =
                tile ? codedSize(*tile, output_, bare, scratch) : std::nullopt;
            if (!b) return std::nullopt;
            bytes += std::max(0.0, *b - perTile);
        }
        bytes += fixed;
    } else {
        std::unique_ptr<LVBitmap> sample = gather(*bitmap, origins, kTiles, side);
        const std::optional<double> b =
            sample ? codedSize(*sample, output_, working, scratch) : std::nullopt;
        if (!b) return std::nullopt;
        bytes = *b;
    }
    const double samplePixels = double(origins.size()) * double(side) * double(side);
    const double once = std::min(fixed, bytes);
    return std::llround(once + (bytes - once) * pixels / samplePixels);
}
