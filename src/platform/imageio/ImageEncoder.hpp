// The narrow interface every image writer implements, and the one table that lists them.
//
// Internal to src/platform/imageio. An encoder is two functions: which layout it stores for a
// given source layout (the richest it can; see docs/output-formats.md), and the encoding of rows
// in that layout into an open file. Library handles, setjmp/longjmp and library exceptions stay
// inside each encoder's source file; failures come back as `false` with a reason.
// Threads: encoders keep no global state; different files may be encoded concurrently.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/imageio/OutputLayout.hpp"
#include "platform/value/Value.hpp"

namespace lvp::imageio {

// Options read from the properties dictionary (ImageDestination.hpp names the keys).
struct EncodeOptions {
    double quality = 0.8;     // lossy compression quality 0..1 (JPEG, JPEG 2000)
    int tiffCompression = 1;  // 1 none, 5 LZW, 8 Deflate, 32773 PackBits
    int orientation = 0;      // 1..8; 0 when not given
    double dpiX = 72.0, dpiY = 72.0;
    bool embedProfile = true;      // false when the metadata policy removes the ICC profile
    bool fastCompression = false;  // DestinationOption::kFastCompression
};

struct EncodeJob {
    std::FILE* file = nullptr;  // the temporary file, open for reading and writing, at offset 0
    RowConverter* rows = nullptr;
    const EncodeOptions* options = nullptr;
    const Dictionary* properties = nullptr;  // the whole dictionary (PNG text, PDF document info)
};

// Which metadata blocks exiv2 can add to the encoded file afterwards.
enum MetadataBlocks : unsigned { kNoMetadata = 0, kExif = 1, kIptc = 2, kXmp = 4 };

// The layout a format stores for a given source layout.
struct LayoutChoice {
    PackedLayout layout;
    bool toSRGB = false;  // RGB pixels go to sRGB (the format cannot declare another space)
};

struct EncoderEntry {
    std::string_view typeIdentifier;
    std::string_view extension;
    LayoutChoice (*layout)(const PackedLayout& source);
    bool (*encode)(EncodeJob& job, std::string* failure);
    unsigned metadata;             // MetadataBlocks
    bool profileByMetadataWriter;  // the codec cannot embed the ICC profile; exiv2 adds it
};

// All writers, commonest first. nullptr when no writer handles the type.
std::span<const EncoderEntry> encoderTable();
const EncoderEntry* findEncoder(std::string_view typeIdentifier);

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
LayoutChoice bmpLayout(const PackedLayout& source);
bool encodeBmp(EncodeJob& job, std::string* failure);
LayoutChoice pdfLayout(const PackedLayout& source);
bool encodePdf(EncodeJob& job, std::string* failure);

// Helpers shared by the encoders.
// The entry `key` of the sub-dictionary `dictionary` (or of the top level when it is empty).
const Value* findEntry(const Dictionary& properties, std::string_view dictionary,
                       std::string_view key);
// A text entry; numbers are printed, arrays of strings joined with ", "; empty when absent.
std::string textEntry(const Dictionary& properties, std::string_view dictionary,
                      std::string_view key);
bool writeAll(std::FILE* file, const void* bytes, std::size_t count);

}  // namespace lvp::imageio
