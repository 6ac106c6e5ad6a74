// Reading image files: what a file holds (type, image count, status), each image's properties
// dictionary, its pixels in the decoder's own layout, and thumbnails.
//
// Ownership: an ImageSource maps its file read-only (or owns the bytes it was given) and the codec
// reader over them; results (dictionaries, DecodedImage) are independent values.
// Phases: creation sniffs the type and reads the first image's header; properties read the
// header and the metadata; only createImage and createThumbnail read pixel data. A mapped file is
// read by the kernel page by page as readers touch it, so the first phases read the head of the
// file (and what the format points at: TIFF directories, PNG text chunks), not all of it.
// Threads: every method may be called from any thread; calls on one source are serialised by an
// internal lock. Different sources share nothing and run in parallel.
// Errors: creation fails (nullptr) only when the file cannot be read at all (missing, unreadable,
// a folder, a device or pipe, larger than kMaxFileBytes); a file that is no image we decode still
// gives a source whose status() says why. Decoding and property reading return false / nullopt
// and fill the LVError (domain LVErrorDomain, code kReadError) with a sentence naming the file and
// the reason. Hostile input (truncated, garbage, absurd sizes) fails
// that way: library errors, longjmps and exceptions are contained here.
// A file truncated while a source maps it fails the read in progress and every later one ("The
// file changed while it was being read."); it never crashes the process.
// Limits: images above kMaxPixelCount pixels (2^30) are refused before any pixel memory is
// allocated (checked by every decoder, see imageio/Codec.hpp); files above kMaxFileBytes are not
// read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/value/Value.hpp"

namespace lvp {

struct GainMap;

namespace imageio {
class CodecReader;
class FileBytes;
class RowDecoder;
struct ImageHeader;
}  // namespace imageio

class ImageSource {
  public:
    // Numbered as image-source statuses are conventionally numbered (logs print the number).
    enum class Status : int {
        Complete = 0,
        Incomplete = -1,
        ReadingHeader = -2,
        UnknownType = -3,
        InvalidData = -4,
        UnexpectedEOF = -5,
    };

    static constexpr std::uint64_t kMaxPixelCount = 1ull << 30;
    static constexpr std::uint64_t kMaxFileBytes = 4ull << 30;
    static constexpr std::int64_t kReadError = 259;  // "file corrupt / not readable as an image"

    // Opens the file (mapped, not read). nullptr (with the error filled) when it cannot be opened.
    static std::unique_ptr<ImageSource> createWithPath(const std::filesystem::path& path,
                                                       LVError* error = nullptr);
    // Over bytes in memory; `nameHint` (a file name) helps tell apart TIFF-based RAW formats.
    static std::unique_ptr<ImageSource> createWithData(Data data, std::string_view nameHint = {});

    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    // Complete when the type is known and the first image's header was read.
    Status status() const;
    // Why the status is not Complete (one sentence), else empty.
    std::string statusMessage() const;
    // The file's type identifier (TypeIdentifiers.hpp), empty when unknown.
    const std::string& type() const { return type_; }
    std::size_t count() const;
    // The pages or frames of the file (an animated GIF's frames, a TIFF's pages), at least
    // count(); 0 when the status is not complete.
    std::size_t pageCount() const;

    // Whether properties hold the file's metadata blocks themselves ("{SourceMetadata}"). Only
    // writing a converted file needs them, and encoding them again costs more than reading every
    // entry, so browsing and listing skip them.
    enum class SourceBlocks { Keep, Skip };

    // Properties of image `index`: the top-level keys (PixelWidth, Depth, ColorModel, Orientation,
    // …) and the sub-dictionaries ({Exif}, {TIFF}, {IPTC}, {GPS}, …) of PropertyKeys.hpp.
    std::optional<Dictionary> properties(std::size_t index, LVError* error = nullptr,
                                         SourceBlocks blocks = SourceBlocks::Keep) const;

    // The pixels of image `index` at full size, stored orientation, in the decoder's layout:
    // 8/16-bit integers (16-bit in host byte order, flagged kByteOrder16Little) or 32-bit floats,
    // gray/RGB/CMYK/Lab/indexed colour spaces, alpha last, decode arrays where the file needs them.
    bool createImage(std::size_t index, DecodedImage& out, LVError* error = nullptr) const;

    // What a caller that resamples the image afterwards accepts instead of the full size.
    struct DecodeOptions {
        // 0 × 0: full size. Otherwise the image may come back reduced by one factor for both
        // sides (JPEG DCT scaling, JPEG 2000 levels, WebP scaling, RAW half size; formats
        // without reduced decoding give the full size) to any
        // size of at least minimumWidth × minimumHeight in its stored orientation. The decoder's
        // full-quality filters are used and embedded previews never; `out` tells the size.
        std::uint64_t minimumWidth = 0;
        std::uint64_t minimumHeight = 0;
        // 8-bit RGB may come back as RGBA with alpha 255 (BitmapInfo::kAlphaLast), the editing
        // layout of a conversion, which then takes the pixels without converting them.
        bool opaqueAlphaSlot = false;
    };
    bool createImage(std::size_t index, const DecodeOptions& options, DecodedImage& out,
                     LVError* error = nullptr) const;

    // The pixels createImage gives, decoded row by row, top to bottom, as they are asked for: a
    // consumer that reduces them as they come (the resampler) never holds the image whole.
    // Keeps its source busy until destroyed, and must not outlive it.
    class DecodedRows {
      public:
        ~DecodedRows();
        DecodedRows(const DecodedRows&) = delete;
        DecodedRows& operator=(const DecodedRows&) = delete;
        const ImageFormat& format() const;
        std::uint64_t width() const;
        std::uint64_t height() const;
        // Fills `row` (width × bitsPerPixel / 8 bytes) with row y; y only grows, and the rows
        // passed over are not kept. False, with the error filled, when the data is damaged.
        bool readRow(std::uint64_t y, std::uint8_t* row, LVError* error = nullptr);

      private:
        friend class ImageSource;
        DecodedRows(const ImageSource& source, std::unique_lock<std::mutex> lock,
                    std::unique_ptr<imageio::RowDecoder> decoder);
        const ImageSource& source_;
        std::unique_lock<std::mutex> lock_;
        std::unique_ptr<imageio::RowDecoder> decoder_;
    };
    // Null when this format is not decoded by rows (createImage then decodes it) or the image
    // cannot be read (createImage then says why).
    std::unique_ptr<DecodedRows> createRows(std::size_t index, const DecodeOptions& options) const;

    // A thumbnail whose longer side is at most maxPixelSize (never enlarged), 8-bit RGBA in an RGB
    // space (alpha info kAlphaLast, or kAlphaNoneSkipLast for opaque images), with the EXIF
    // orientation applied when `applyOrientation`. Uses reduced decoding (a JPEG's EXIF thumbnail
    // when it shows the whole picture, JPEG DCT scaling, RAW embedded previews, JPEG 2000
    // resolution levels, WebP scaling) whenever that gives enough pixels.
    bool createThumbnail(std::size_t index, std::uint32_t maxPixelSize, DecodedImage& out,
                         LVError* error = nullptr, bool applyOrientation = true) const;

    // The HDR gain map behind a JPEG photo (Ultra HDR; GainMap.hpp), nullopt when it has none.
    std::optional<GainMap> gainMap() const;

  private:
    ImageSource();
    static std::unique_ptr<ImageSource> create(std::unique_ptr<imageio::FileBytes> bytes,
                                               std::string_view name);
    bool failImage(LVError* error, const std::string& reason) const;
    // Fails (true) when the mapped file shrank during the read just done.
    bool failIfFileChanged(LVError* error) const;

    std::unique_ptr<imageio::FileBytes> bytes_;
    std::string name_;  // last path component, for messages
    std::string type_;
    Status status_ = Status::UnknownType;
    std::string statusMessage_;
    mutable std::mutex mutex_;
    std::unique_ptr<imageio::CodecReader> reader_;
    mutable std::unique_ptr<imageio::ImageHeader> firstHeader_;  // read at creation
    struct CachedProperties {
        Dictionary properties;
        bool withSourceBlocks = false;
    };
    mutable std::vector<std::optional<CachedProperties>> propertiesCache_;
};

}  // namespace lvp
