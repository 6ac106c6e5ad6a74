// The narrow interface every image writer implements, and the one table that lists them.
//
// Internal to src/platform/imageio. An encoder is two functions: which layout it stores for a
// given source layout (the richest it can; see docs/output-formats.md), and the encoding of rows
// in that layout into an open file. Library handles, setjmp/longjmp and library exceptions stay
// inside each encoder's source file; failures come back as `false` with a reason.
// Threads: encoders keep no global state; different files may be encoded concurrently.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/imageio/OutputFormats.hpp"
#include "platform/imageio/OutputLayout.hpp"
#include "platform/value/Value.hpp"

namespace lvp::imageio {

// Options read from the properties dictionary (ImageDestination.hpp names the keys).
struct EncodeOptions {
    double quality = kDefaultQuality;  // lossy compression quality 0..1
    bool lossless = false;             // pixel-exact, where the format has the choice
    int tiffCompression = 1;           // 1 none, 5 LZW, 8 Deflate, 32773 PackBits
    int orientation = 0;               // 1..8; 0 when not given
    double dpiX = kDefaultResolution, dpiY = kDefaultResolution;
    bool embedProfile = true;      // false when the metadata policy removes the ICC profile
    bool fastCompression = false;  // DestinationOption::kFastCompression
};

struct MetadataFacts;

struct EncodeJob {
    std::FILE* file = nullptr;  // the temporary file, open for reading and writing, at offset 0
    RowConverter* rows = nullptr;
    const EncodeOptions* options = nullptr;
    const Dictionary* properties = nullptr;  // the whole dictionary (PNG text, PDF document info)
    // For encoders that embed the metadata themselves (MetadataRoute::Encoder): what the one
    // metadata writer needs to make the blocks (encodeMetadataBlocks, MetadataWriter.hpp).
    const MetadataFacts* facts = nullptr;
    // Out, with `facts`: the entries the embedded blocks could not hold.
    std::vector<std::string>* unplaced = nullptr;
};

// Metadata blocks, as the output-format table counts them (OutputMetadata).
enum MetadataBlocks : unsigned {
    kNoMetadata = 0,
    kExif = OutputMetadata::kExif,
    kIptc = OutputMetadata::kIptc,
    kXmp = OutputMetadata::kXmp,
};

// How the metadata of the output-format table's row reaches the file.
enum class MetadataRoute {
    None,     // the format has no metadata blocks (PDF's document info is the encoder's own)
    Exiv2,    // exiv2 adds the blocks to the encoded file afterwards
    Encoder,  // the encoder embeds the blocks it gets from encodeMetadataBlocks
};

// The layout a format stores for a given source layout.
struct LayoutChoice {
    PackedLayout layout;
    bool toSRGB = false;  // RGB pixels go to sRGB (the format cannot declare another space)
};

// One writer per row of the output-format table (OutputFormats.hpp), which says what it stores.
struct EncoderEntry {
    std::string_view typeIdentifier;
    LayoutChoice (*layout)(const PackedLayout& source);
    bool (*encode)(EncodeJob& job, std::string* failure);
    MetadataRoute metadata;
    bool profileByMetadataWriter;  // the codec cannot embed the ICC profile; exiv2 adds it
};

// All writers, commonest first. nullptr when no writer handles the type.
std::span<const EncoderEntry> encoderTable();
const EncoderEntry* findEncoder(std::string_view typeIdentifier);

// 8-bit RGB with the source's alpha: the one layout of the formats that store only that (BMP,
// WebP).
LayoutChoice rgb8Layout(const PackedLayout& source);

// One pair per format (JpegEncoder.cpp, PngEncoder.cpp, …).
LayoutChoice jpegLayout(const PackedLayout& source);
bool encodeJpeg(EncodeJob& job, std::string* failure);
LayoutChoice pngLayout(const PackedLayout& source);
bool encodePng(EncodeJob& job, std::string* failure);
LayoutChoice tiffLayout(const PackedLayout& source);
bool encodeTiff(EncodeJob& job, std::string* failure);
LayoutChoice gifLayout(const PackedLayout& source);
bool encodeGif(EncodeJob& job, std::string* failure);
LayoutChoice jpeg2000Layout(const PackedLayout& source);
bool encodeJpeg2000(EncodeJob& job, std::string* failure);
// OpenJPEG writes no resolution and exiv2 drops boxes it does not know when it rewrites the JP2
// header, so the encoder and the metadata writer both call this ('res ' with capture and display
// resolution; a header that has one is left alone).
bool addJpeg2000ResolutionBox(std::FILE* file, double dpiX, double dpiY);
bool encodeBmp(EncodeJob& job, std::string* failure);
LayoutChoice pdfLayout(const PackedLayout& source);
bool encodePdf(EncodeJob& job, std::string* failure);
bool encodeWebp(EncodeJob& job, std::string* failure);
// AVIF and HEIC share libheif; each entry says which compression.
LayoutChoice avifLayout(const PackedLayout& source);
LayoutChoice heicLayout(const PackedLayout& source);
bool encodeAvif(EncodeJob& job, std::string* failure);
bool encodeHeic(EncodeJob& job, std::string* failure);
LayoutChoice jxlLayout(const PackedLayout& source);
bool encodeJxl(EncodeJob& job, std::string* failure);
// A JPEG's coded data recompressed into JPEG XL, from which the JPEG comes back byte for byte
// (libjxl's JPEG reconstruction). False with a reason when libjxl cannot take this JPEG.
bool recompressJpegToJxl(std::span<const std::uint8_t> jpeg, std::FILE* file, std::string* failure);

// Helpers shared by the encoders.
// The rows of `rows` in one buffer (width × bytes per pixel per row), for codecs that take the
// whole picture at once; empty when memory runs out or a band failed to convert.
std::vector<std::uint8_t> wholeImage(RowConverter& rows);
// The EXIF and XMP blocks of the job's metadata (encodeMetadataBlocks); false with a reason.
bool jobMetadata(const EncodeJob& job, Data* exif, std::string* xmp, std::string* failure);
// The entry `key` of the sub-dictionary `dictionary` (or of the top level when it is empty).
const Value* findEntry(const Dictionary& properties, std::string_view dictionary,
                       std::string_view key);
// A text entry; numbers are printed, arrays of strings joined with ", "; empty when absent.
std::string textEntry(const Dictionary& properties, std::string_view dictionary,
                      std::string_view key);
bool writeAll(std::FILE* file, const void* bytes, std::size_t count);
// Whether a TIFF of these rows needs 64-bit offsets (BigTIFF): classic offsets are 32-bit.
inline bool needsBigTiff(std::size_t rowBytes, std::uint64_t height) {
    return static_cast<double>(rowBytes) * static_cast<double>(height) > 4.0e9;
}

}  // namespace lvp::imageio
