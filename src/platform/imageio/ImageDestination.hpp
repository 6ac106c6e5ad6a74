// Writing one image to a file in any format of the output-format table (OutputFormats.hpp) — JPEG,
// HEIC, AVIF, WebP, JPEG XL, PNG, TIFF, JPEG 2000, GIF, BMP or PDF — with encoder options and the
// photo's metadata taken from a properties dictionary.
//
// Use: create() for a path and a type identifier, addImage() once, finalize(). Or write() for all
// three at once.
//
// Pixels: any layout of lvp::ImageFormat in a gray, RGB, CMYK or Lab colour space, 8-bit or 16-bit
// integers or 32-bit floats, with or without alpha (first/last, premultiplied or not, or a padding
// slot). Each format stores the richest layout it can and converts the rest; docs/output-formats.md
// has the table. Colour changes use lvp::ColorTransform with the image format's rendering intent
// (0: each profile's own), as the bitmap does. The colour space's ICC profile is embedded where
// the format can carry one.
//
// Properties: the dictionary vocabulary of PropertyKeys.hpp. Options (below) tune the encoder;
// "{Exif}", "{TIFF}", "{GPS}", "{IPTC}", "{ExifAux}" entries are written through exiv2 as EXIF,
// IPTC and XMP where the format carries them (MetadataMapping.hpp decides which tag each entry
// becomes); "{PNG}" text entries become PNG text chunks. A dictionary read by ImageSource carries
// the source's own blocks ("{SourceMetadata}"): the file then starts from them, so unmapped tags,
// maker notes and all of XMP survive, and the entries' changes are applied on top; an entry or
// sub-dictionary removed from the dictionary does not appear in the file (docs/metadata.md).
// Entries that describe the pixels (size, depth, colour model, compression, EXIF colour space,
// pixel dimensions) are not copied; the writer states the new ones itself.
//
// Safety: the file is written completely or not at all. Encoding goes to a temporary file beside
// the destination, which is flushed to disk and then renamed over the destination; on any failure
// the temporary file is removed and an existing destination file is left untouched.
// Errors: LVErrorDomain, code kWriteErrorCode; the description names the file, the failure reason
// says why (unknown type, unwritable folder, disk full, unsupported pixel layout, codec message).
// Nothing here throws or aborts on bad input.
// Ownership: addImage() borrows the pixels (and the colour space) until finalize() returns.
// Threads: one destination belongs to one thread at a time; separate destinations may be written
// concurrently.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"
#include "platform/imageio/JpegTransform.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"
#include "platform/value/Value.hpp"

namespace lvp {

// Type identifiers of the formats we write (the values of TypeIdentifiers.hpp).
namespace ImageType {
inline constexpr std::string_view kGIF = UTType::kGIF;
inline constexpr std::string_view kJPEG = UTType::kJPEG;
inline constexpr std::string_view kJPEG2000 = UTType::kJPEG2000;
inline constexpr std::string_view kPDF = UTType::kPDF;
inline constexpr std::string_view kPNG = UTType::kPNG;
inline constexpr std::string_view kTIFF = UTType::kTIFF;
inline constexpr std::string_view kBMP = UTType::kBMP;
inline constexpr std::string_view kWebP = UTType::kWebP;
inline constexpr std::string_view kAVIF = UTType::kAVIF;
inline constexpr std::string_view kHEIC = UTType::kHEIC;
inline constexpr std::string_view kJPEGXL = UTType::kJPEGXL;
}  // namespace ImageType

// Top-level option entries of the properties dictionary. Orientation uses the top-level
// "Orientation" entry (prop::kOrientation), resolution "DPIWidth"/"DPIHeight" (prop::kDPIWidth,
// prop::kDPIHeight); TIFF compression is "{TIFF}" "Compression" (prop::tiff::kCompression).
namespace DestinationOption {
// real 0..1: the quality of the lossy formats (OutputFormat::quality; default kDefaultQuality);
// 1.0 makes JPEG 2000 lossless.
inline constexpr std::string_view kLossyCompressionQuality = "LossyCompressionQuality";
// boolean: pixel-exact output where the format has the choice (OutputFormat::lossless is
// Option); the quality then does not apply.
inline constexpr std::string_view kLossless = "Lossless";
// array of group names (MetadataPolicy::archive()): the metadata left out of the file; absent
// keeps all.
inline constexpr std::string_view kStripMetadata = "StripMetadata";
// boolean: store as fast as the format allows, for files that are made again rather than kept
// (thumbnail caches). PNG filters each row by its left neighbour and codes it with Huffman codes
// only: on photographs as small as the default and twice as fast. Default false.
inline constexpr std::string_view kFastCompression = "FastCompression";
// boolean: false replaces the destination without waiting for the file to reach the disk, for
// files a crash may lose without harm (caches). Default true.
inline constexpr std::string_view kDurable = "Durable";
}  // namespace DestinationOption

// Values of "{TIFF}" "Compression" we write (others fall back to none).
namespace TIFFCompression {
inline constexpr int kNone = 1;
inline constexpr int kLZW = 5;
inline constexpr int kDeflate = 8;
inline constexpr int kPackBits = 32773;
}  // namespace TIFFCompression

// Gathers the warnings() of every destination finalised on this thread while it lives (the
// innermost gatherer only), for callers that save through another layer and do not hold the
// destination: a conversion writes its photo through LVBitmap, on one thread from decoding to
// saving. The conversion's stages report their notes here too (a watermark drawn smaller than
// asked). Threads: belongs to the thread that made it; make and destroy it in a nested order.
class ImageWriteWarnings {
  public:
    ImageWriteWarnings();
    ~ImageWriteWarnings();
    ImageWriteWarnings(const ImageWriteWarnings&) = delete;
    ImageWriteWarnings& operator=(const ImageWriteWarnings&) = delete;

    // The warnings gathered so far, leaving none.
    std::vector<std::string> take() { return std::move(warnings_); }
    // Adds to the thread's innermost gatherer, if any.
    static void report(const std::vector<std::string>& warnings);

  private:
    ImageWriteWarnings* outer_;
    std::vector<std::string> warnings_;
};

class ImageDestination {
  public:
    static constexpr std::int64_t kWriteErrorCode = 1;

    // A destination for one image of `type` at `path`; nullptr (and *error) when the type is not
    // one we write or `imageCount` is not 1. Nothing touches the disk until finalize().
    static std::unique_ptr<ImageDestination> create(const std::filesystem::path& path,
                                                    std::string_view type,
                                                    std::size_t imageCount = 1,
                                                    LVError* error = nullptr);

    // The image and its properties. The pixels are borrowed until finalize(). A second image, or
    // a layout we cannot encode, is refused.
    bool addImage(const PixelView& pixels, const ImageFormat& format, const Dictionary& properties,
                  LVError* error = nullptr);

    // Brings the pixels into `format` (its colour space, depth and alpha) before the file format
    // stores them, as LVBitmap::convertToFinalColorSpace does: the same steps with the image's
    // rendering intent, so the same pixels. Alpha the new layout drops is flattened over
    // `background` (components of the image's colour space; white when empty). Before
    // finalize(); a layout we cannot write, or one without a colour space, is refused.
    bool setOutputFormat(const ImageFormat& format, std::vector<double> background = {},
                         LVError* error = nullptr);

    // Encodes, writes the metadata and moves the file into place. Once only.
    bool finalize(LVError* error = nullptr);
    // After a successful finalize(): what the file was written without, one sentence each — a
    // metadata entry the properties changed that no tag of the format could hold ("The metadata
    // entry “{IPTC} Urgency” could not be written."). Empty when the file holds everything. They
    // also go to the thread's ImageWriteWarnings, as do those of writeTransformedJpeg().
    const std::vector<std::string>& warnings() const;

    // create + addImage + finalize.
    static bool write(const std::filesystem::path& path, std::string_view type,
                      const PixelView& pixels, const ImageFormat& format,
                      const Dictionary& properties, LVError* error = nullptr);

    // A JPEG written without decoding: the JPEG `request.source` with its coefficients rearranged
    // by `request.op` (JpegTransform.hpp), and the metadata of `properties` written as write()
    // would (metadata policy, orientation, resolution, the source's ICC profile unless the policy
    // removes it). The encoder options (quality) do not apply: the source's coding is kept.
    // With `request.type` JPEG XL, that JPEG is then recompressed losslessly into JPEG XL, from
    // which the JPEG comes back byte for byte; `request.keepSource` recompresses the source file
    // itself (no transform, its own markers: the original comes back).
    // NotPossible, with nothing written, when the source is no JPEG the transform handles, when
    // an edge of partial blocks would move, or when the result would not have the expected size
    // or colour components; the caller then encodes decoded pixels. Failed (and *error) when the
    // output cannot be written. The same safety as finalize(): whole or untouched.
    struct TransformedJpeg {
        std::filesystem::path source;
        JpegTransformOp op = JpegTransformOp::None;
        std::uint64_t width = 0, height = 0;       // the expected size; 0 checks nothing
        int components = 0;                        // 1 gray, 3 colour; 0 checks nothing
        std::string_view type = ImageType::kJPEG;  // or ImageType::kJPEGXL
        bool keepSource = false;                   // JPEG XL only: the source file as it is
    };
    enum class TransformStatus { Written, NotPossible, Failed };
    static TransformStatus writeTransformedJpeg(const std::filesystem::path& path,
                                                const TransformedJpeg& request,
                                                const Dictionary& properties,
                                                LVError* error = nullptr,
                                                std::string* whyNot = nullptr);

    // The type identifiers we write, commonest first, and each one's preferred extension (from the
    // output-format table).
    static std::vector<std::string> typeIdentifiers();
    static bool canWrite(std::string_view type);
    static std::string preferredExtension(std::string_view type);  // "jpg", …; empty if unknown

    ~ImageDestination();
    ImageDestination(const ImageDestination&) = delete;
    ImageDestination& operator=(const ImageDestination&) = delete;

  private:
    ImageDestination() = default;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace lvp
