// LVImage: one decoded image exactly as the decoder produced it, and its keyed archive.
//
// Ownership: immutable after creation and shared by std::shared_ptr; copy() returns the same
// object. The pixels are owned (decoded here or read from an archive) or, for an image that came
// from the decoding service, read in place from the sealed memory the service filled
// (lvp::SharedMemory), kept mapped as long as the image lives. The decode array is owned; the
// colour space is shared.
// Threads: safe to read from several threads at once.
// Archive: a dictionary with the keys of LVImageArchiveKey, written in that order (integers as
// 32-bit values), serialised as a binary property list. Reading validates every length and
// dimension against the others and refuses inconsistent archives (nullptr), so a damaged or
// hostile peer cannot make a reader run past a buffer. The decoding service sends the archive
// without "buffer.data", the pixels travelling beside it in shared memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "bitmap/LVDrawableImage.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/SharedMemory.hpp"
#include "platform/graphics/AffineTransform.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"
#include "platform/value/Value.hpp"

namespace LVImageArchiveKey {
inline constexpr std::string_view kBufferData = "buffer.data";
inline constexpr std::string_view kICCProfile = "format.colorSpace.ICCProfile";
inline constexpr std::string_view kColorSpaceName = "format.colorSpace.name";
inline constexpr std::string_view kDecode = "format.decode";
inline constexpr std::string_view kBaseICCProfile = "format.colorSpace.base.ICCProfile";
inline constexpr std::string_view kBaseName = "format.colorSpace.base.name";
inline constexpr std::string_view kTableCount = "format.colorSpace.tableCount";
inline constexpr std::string_view kTable = "format.colorSpace.table";
inline constexpr std::string_view kModel = "format.colorSpace.model";
inline constexpr std::string_view kHeight = "buffer.height";
inline constexpr std::string_view kWidth = "buffer.width";
inline constexpr std::string_view kRowBytes = "buffer.rowBytes";
inline constexpr std::string_view kBitsPerComponent = "format.bitsPerComponent";
inline constexpr std::string_view kBitsPerPixel = "format.bitsPerPixel";
inline constexpr std::string_view kBitmapInfo = "format.bitmapInfo";
inline constexpr std::string_view kVersion = "format.version";
inline constexpr std::string_view kRenderingIntent = "format.renderingIntent";
}  // namespace LVImageArchiveKey

class LVImage : public LVDrawableImage, public std::enable_shared_from_this<LVImage> {
  public:
    // Takes a decoded image (from lvp::ImageSource); nullptr when it has no pixels or its layout
    // is inconsistent (row bytes too short, unreadable format).
    static std::shared_ptr<LVImage> fromDecodedImage(lvp::DecodedImage image);
    // From an archive dictionary / binary property list; nullptr when it is inconsistent.
    static std::shared_ptr<LVImage> fromArchive(const lvp::Dictionary& archive);
    static std::shared_ptr<LVImage> fromArchiveData(std::span<const std::uint8_t> bytes,
                                                    LVError* error = nullptr);
    // From an archive without "buffer.data" and the pixels, rowBytes × height of them from the
    // start of `pixels`, read in place (no copy). nullptr when the archive is inconsistent, holds
    // pixel data of its own, or the memory is shorter.
    static std::shared_ptr<LVImage> fromArchive(const lvp::Dictionary& archive,
                                                std::shared_ptr<const lvp::SharedMemory> pixels);

    lvp::Dictionary archive() const;
    std::optional<lvp::Data> archiveData(LVError* error = nullptr) const;
    // The archive of an image of this layout whose pixels travel beside it: every key but
    // "buffer.data".
    static lvp::Dictionary archiveWithoutPixels(const lvp::ImageFormat& format, std::uint64_t width,
                                                std::uint64_t height, std::uint64_t rowBytes);
    // Whether an image of this layout can be made (readable format, rows long enough, within the
    // pixel-buffer limit): for a producer that fills the pixels elsewhere.
    static bool acceptsLayout(const lvp::ImageFormat& format, std::uint64_t width,
                              std::uint64_t height, std::uint64_t rowBytes);

    // Immutable: the copy is this very object.
    std::shared_ptr<const LVImage> copy() const { return shared_from_this(); }

    // Pixels per row and rows (as archived when the archive carried no pixel data).
    std::uint64_t width() const override { return pixels_.width; }
    std::uint64_t height() const override { return pixels_.height; }
    std::uint64_t rowBytes() const { return pixels_.rowBytes; }
    lvp::Size size() const { return {static_cast<double>(width()), static_cast<double>(height())}; }
    std::uint32_t bitsPerComponent() const { return imageFormat_.bitsPerComponent; }
    std::uint32_t bitsPerPixel() const { return imageFormat_.bitsPerPixel; }
    std::uint32_t bitmapInfo() const { return imageFormat_.bitmapInfo; }
    const lvp::ColorSpaceRef& colorSpace() const { return imageFormat_.colorSpace; }
    lvp::RenderingIntent renderingIntent() const override { return imageFormat_.renderingIntent; }
    // The pixel rows (data, height, width, rowBytes); data is null for an archive without pixels.
    const lvp::PixelView& imageBuffer() const { return pixels_; }
    const lvp::ImageFormat& imageFormat() const { return imageFormat_; }
    // True when the pixels are read in place from memory another process filled.
    bool isShared() const { return sharedPixels_ != nullptr; }

    // Draws into an RGBA buffer (lvp::drawImage rules); lvp::ImageError code.
    lvp::ImageError drawInBuffer(const lvp::PixelView* buffer, const lvp::ImageFormat* format,
                                 const lvp::AffineTransform* transform) const override;

    LVImage(const LVImage&) = delete;
    LVImage& operator=(const LVImage&) = delete;

  private:
    LVImage() = default;
    static std::shared_ptr<LVImage> readArchive(const lvp::Dictionary& archive,
                                                std::shared_ptr<const lvp::SharedMemory> shared);
    lvp::PixelBuffer ownPixels_;                             // decoded or unarchived here, …
    std::shared_ptr<const lvp::SharedMemory> sharedPixels_;  // … or filled by another process
    lvp::PixelView pixels_;  // the rows of either; without data: an archive's dimensions only
    lvp::ImageFormat imageFormat_;
};
