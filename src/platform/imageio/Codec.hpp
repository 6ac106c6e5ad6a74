// The narrow interface every decoder implements, and the table that lists them.
//
// Internal to the imageio module. A reader works on bytes the ImageSource keeps alive for the
// reader's whole life. Readers never throw and never longjmp out: failures come back as false
// with a one-sentence reason. A reader is used by one thread at a time (ImageSource serialises).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/color/ColorSpace.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/value/Value.hpp"

namespace lvp::imageio {

using Bytes = std::span<const std::uint8_t>;

// What a decoder tells about one image without decoding its pixels.
struct ImageHeader {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t depth = 8;             // bits per component in the file
    ColorModel model = ColorModel::RGB;  // Monochrome, RGB, CMYK or Lab
    bool hasAlpha = false;
    bool isFloat = false;
    bool isIndexed = false;
    double dpiX = 0, dpiY = 0;  // 0: the file does not say
    Data icc;                   // embedded ICC profile, if any
    std::string profileName;    // a name when the file names its space without a profile (sRGB)
    int orientation = 0;        // 1..8 when the codec knows better than the metadata; 0 otherwise
    Dictionary properties;      // the codec's own sub-dictionaries ({PNG}, {JFIF}, {GIF}, …)
    Data exif;                  // EXIF as a TIFF-structured block, for containers exiv2 cannot read
    std::string xmp;            // XMP packet, likewise
};

struct DecodeRequest {
    // 0: full size. Otherwise the decoder may return a reduced image as long as its longer side is
    // at least this many pixels (a JPEG DCT-scaled decode, a RAW preview, a JPEG 2000 level).
    std::uint32_t minimumSize = 0;
    // For a conversion that resamples afterwards: 0 × 0 for full size. Otherwise the decoder may
    // reduce the whole image by one factor, with its full-quality filters and never from an
    // embedded preview, as long as the result is at least this wide and this high.
    std::uint64_t minimumWidth = 0;
    std::uint64_t minimumHeight = 0;
    // The caller would take 8-bit RGB with an opaque alpha slot (RGBA, alpha last, all 255) as it
    // is; a decoder that can write that directly may (JPEG, 8-bit PNG and TIFF), others ignore
    // it.
    bool opaqueAlphaSlot = false;
};

// One image decoded row by row, top to bottom, as a consumer that reduces it asks (the
// resampler): the image is never held whole. Works on its reader's bytes; lives no longer.
class RowDecoder {
  public:
    virtual ~RowDecoder() = default;
    // Fills `row` with row y (width × bitsPerPixel / 8 bytes), skipping rows before it not yet
    // read; y only grows. False with a one-sentence reason when the data is damaged, and for every
    // row after that (a codec's state is undefined after its error exit).
    bool readRow(std::uint64_t y, std::uint8_t* row, std::string& error) {
        if (failed_ || y >= height || y < next_) {
            error =
                failed_ ? "The image data is damaged." : "The rows were asked for out of order.";
            return false;
        }
        // Rows before y are read into `row` too: the last one read is row y.
        for (; next_ <= y; ++next_) {
            if (!readNextRow(row, error)) {
                failed_ = true;
                return false;
            }
        }
        return true;
    }

    ImageFormat format;
    std::uint64_t width = 0;
    std::uint64_t height = 0;

  protected:
    // The next row, top to bottom; false with a one-sentence reason when the data is damaged.
    virtual bool readNextRow(std::uint8_t* row, std::string& error) = 0;

  private:
    std::uint64_t next_ = 0;
    bool failed_ = false;
};

class CodecReader {
  public:
    virtual ~CodecReader() = default;
    virtual std::size_t imageCount() { return 1; }
    // The pages or frames the file holds, images or not to us (an animation's frames, a TIFF's
    // pages without its reduced copies); a conversion that takes the first one says so.
    virtual std::size_t pageCount() { return imageCount(); }
    virtual bool readHeader(std::size_t index, ImageHeader& header, std::string& error) = 0;
    virtual bool decode(std::size_t index, const DecodeRequest& request, DecodedImage& out,
                        std::string& error) = 0;
    // The same pixels as decode() gives for `request`, row by row; null when the codec cannot
    // (then `error` tells why if the data is damaged, and is empty otherwise).
    virtual std::unique_ptr<RowDecoder> decodeRows(std::size_t /*index*/,
                                                   const DecodeRequest& /*request*/,
                                                   std::string& /*error*/) {
        return nullptr;
    }
    // Whether exiv2 should read EXIF/IPTC/XMP from the container itself.
    virtual bool containerHasMetadata() const { return true; }
    // Facts the codec read from its own metadata, used where exiv2 found nothing (RAW).
    virtual void fallbackMetadata(Dictionary& /*properties*/) {}
};

using OpenFunction = std::unique_ptr<CodecReader> (*)(Bytes data, std::string_view type,
                                                      std::string& error);

struct CodecEntry {
    std::string_view name;  // the codec name the type table refers to ("jpeg", "raw", …)
    OpenFunction open;
};

// The codec the type table names; nullptr for none.
const CodecEntry* codecNamed(std::string_view name);

// The largest image we decode: 2^30 pixels (a 32768 × 32768 square). Every decoder checks its
// output size against this before allocating.
inline constexpr std::uint64_t kMaxPixelCount = 1ull << 30;
bool checkPixelLimit(std::uint64_t width, std::uint64_t height, std::string& error);

// The openers, one per decoder source.
std::unique_ptr<CodecReader> openJpeg(Bytes, std::string_view, std::string&);
std::unique_ptr<CodecReader> openPng(Bytes, std::string_view, std::string&);
std::unique_ptr<CodecReader> openTiff(Bytes, std::string_view, std::string&);
std::unique_ptr<CodecReader> openGif(Bytes, std::string_view, std::string&);
std::unique_ptr<CodecReader> openJpeg2000(Bytes, std::string_view, std::string&);
std::unique_ptr<CodecReader> openBmp(Bytes, std::string_view, std::string&);
std::unique_ptr<CodecReader> openWebp(Bytes, std::string_view, std::string&);
std::unique_ptr<CodecReader> openHeif(Bytes, std::string_view, std::string&);
std::unique_ptr<CodecReader> openRaw(Bytes, std::string_view, std::string&);
std::unique_ptr<CodecReader> openJxl(Bytes, std::string_view, std::string&);
std::unique_ptr<CodecReader> openPsd(Bytes, std::string_view, std::string&);

// Helpers shared by decoders.
ColorSpaceRef spaceForModel(ColorModel model, const Data& icc);
// The orientation 1..8 that a JPEG's EXIF block holds in IFD0, read without the rest of its
// metadata; 1 for a JPEG without EXIF or XMP (APP1) blocks; nullopt when its metadata must be
// read to tell (no SHORT of 1..8 in IFD0, or XMP only).
std::optional<int> jpegExifOrientation(Bytes jpeg);
// An indexed space over RGB entries; the base is the ICC profile's space when one is given.
ColorSpaceRef indexedSpace(const std::uint8_t* rgbTable, int entries, const Data& icc = {});

}  // namespace lvp::imageio
