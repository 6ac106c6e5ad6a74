// The table of image writers and the small helpers they share.
#include "platform/imageio/ImageEncoder.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/MetadataWriter.hpp"

namespace lvp::imageio {

namespace {

using Route = MetadataRoute;

// Commonest first. A new format is one row here, one in the output-format table
// (OutputFormats.cpp) and its encoder source.
constexpr EncoderEntry kEncoders[] = {
    {ImageType::kJPEG, jpegLayout, encodeJpeg, Route::Exiv2, false},
    {ImageType::kPNG, pngLayout, encodePng, Route::Exiv2, false},
    {ImageType::kTIFF, tiffLayout, encodeTiff, Route::Exiv2, false},
    {ImageType::kWebP, rgb8Layout, encodeWebp, Route::Encoder, false},
    {ImageType::kAVIF, avifLayout, encodeAvif, Route::Encoder, false},
    {ImageType::kHEIC, heicLayout, encodeHeic, Route::Encoder, false},
    {ImageType::kJPEGXL, jxlLayout, encodeJxl, Route::Encoder, false},
    {ImageType::kGIF, gifLayout, encodeGif, Route::None, false},
    {ImageType::kJPEG2000, jpeg2000Layout, encodeJpeg2000, Route::Exiv2, true},
    {ImageType::kBMP, rgb8Layout, encodeBmp, Route::None, false},
    {ImageType::kPDF, pdfLayout, encodePdf, Route::None, false},
};

}  // namespace

// Returns a view of the static table, so the span stays valid for the whole run and keeps the
// table's commonest-first order.
std::span<const EncoderEntry> encoderTable() {
    return kEncoders;
}

LayoutChoice rgb8Layout(const PackedLayout& source) {
    LayoutChoice c;
    c.layout.model = ColorModel::RGB;
    c.layout.sample = Sample::U8;
    // Only the source's alpha is carried over; the rest of the layout keeps its defaults and
    // toSRGB stays false, so the model and depth are always 8-bit RGB whatever the source was.
    c.layout.alpha = source.alpha;
    return c;
}

const EncoderEntry* findEncoder(std::string_view typeIdentifier) {
    // A linear scan with exact string comparison; the first matching row wins, and nullptr comes
    // back when no row matches.
    for (const EncoderEntry& e : kEncoders)
        if (e.typeIdentifier == typeIdentifier) return &e;
    return nullptr;
}

const Value* findEntry(const Dictionary& properties, std::string_view dictionary,
                       std::string_view key) {
    // An empty sub-dictionary name means the top level of the dictionary itself.
    if (dictionary.empty()) return properties.find(key);
    const Value* sub = properties.find(dictionary);
    return sub ? sub->find(key) : nullptr;
}

std::string textEntry(const Dictionary& properties, std::string_view dictionary,
                      std::string_view key) {
    const Value* v = findEntry(properties, dictionary, key);
    if (!v) return {};
    // Kinds are tried in order: strings as they are, then integers, then reals with %g (six
    // significant digits, so 1.0/3 prints "0.333333" and 1000000.0 prints "1e+06").
    if (const std::string* s = v->string()) return *s;
    if (v->isInteger()) return std::to_string(*v->toInteger());
    if (v->isReal()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", *v->toReal());
        return buf;
    }
    // Only string items of an array are joined; others are skipped, so ["a", 3, "b"] gives "a, b".
    // Any other kind of value gives an empty string.
    if (const Array* a = v->array()) {
        std::string out;
        for (const Value& item : *a)
            if (const std::string* s = item.string()) {
                if (!out.empty()) out += ", ";
                out += *s;
            }
        return out;
    }
    return {};
}

bool writeAll(std::FILE* file, const void* bytes, std::size_t count) {
    // A zero count succeeds without calling fwrite; a short write counts as failure.
    return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

std::vector<std::uint8_t> wholeImage(RowConverter& rows) {
    const std::size_t rowBytes = rows.rowBytes();
    std::vector<std::uint8_t> pixels;
    // A failed allocation gives an empty result instead of an exception, the same signal as a
    // failed conversion.
    try {
        pixels.resize(rowBytes * static_cast<std::size_t>(rows.height()));
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (std::uint64_t y = 0; y < rows.height(); ++y)
        std::memcpy(pixels.data() + y * rowBytes, rows.row(y), rowBytes);
    // Conversion failure is checked once, after every row has been copied, so callers only need to
    // test for an empty vector.
    if (rows.failed()) return {};
    return pixels;
}

bool jobMetadata(const EncodeJob& job, Data* exif, std::string* xmp, std::string* failure) {
    // Both outputs are cleared first, so a job without facts or properties succeeds with no
    // blocks, and a failure leaves them empty.
    exif->clear();
    xmp->clear();
    if (!job.facts || !job.properties) return true;
    EncodedMetadata blocks;
    if (!encodeMetadataBlocks(*job.properties, *job.facts, &blocks, failure)) return false;
    *exif = std::move(blocks.exif);
    *xmp = std::move(blocks.xmp);
    // The entries the blocks could not hold are handed back only when the caller asked for them.
    if (job.unplaced) *job.unplaced = std::move(blocks.unplaced);
    return true;
}

}  // namespace lvp::imageio
