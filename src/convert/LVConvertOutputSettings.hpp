// LVConvertOutputSettings: what a conversion writes — the output format and its options (colour
// model, depth, alpha, lossy quality, lossless, TIFF compression), the metadata it keeps — read
// against the one output-format table (lvp::outputFormats(), platform/imageio/OutputFormats.hpp).
//
// A plain value shared by the converter's parts: the chain gives its four target fields to the
// stages, the layout derives the editing and output pixel layouts from it, a conversion run
// encodes with it, and the settings store reads and writes it. Values outside the enumerations
// below are kept as they are; each user of the settings says what such a value gives.
// Threads: a plain value; concurrent reads are safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/MetadataPolicy.hpp"
#include "platform/imageio/OutputFormats.hpp"

// Output formats (imageFormat): the numbers settings and presets store (the table's rows).
enum LVImageFormat : std::int32_t {
    LVImageFormatGIF = lvp::OutputFormatNumber::kGIF,
    LVImageFormatJPEG = lvp::OutputFormatNumber::kJPEG,
    LVImageFormatJPEG2000 = lvp::OutputFormatNumber::kJPEG2000,
    LVImageFormatPDF = lvp::OutputFormatNumber::kPDF,
    LVImageFormatPNG = lvp::OutputFormatNumber::kPNG,
    LVImageFormatTIFF = lvp::OutputFormatNumber::kTIFF,
    LVImageFormatBMP = lvp::OutputFormatNumber::kBMP,
    LVImageFormatWebP = lvp::OutputFormatNumber::kWebP,
    LVImageFormatAVIF = lvp::OutputFormatNumber::kAVIF,
    LVImageFormatHEIC = lvp::OutputFormatNumber::kHEIC,
    LVImageFormatJPEGXL = lvp::OutputFormatNumber::kJPEGXL,
};

// Output colour models and depths.
// Output colour models as the defaults and presets store them: the numbers of lvp::ColorModel
// (0 gray, 1 RGB, 2 CMYK, 3 Lab), so that a stored model is a colour model as it stands.
inline constexpr std::int32_t LVColorModelGray =
    static_cast<std::int32_t>(lvp::ColorModel::Monochrome);
inline constexpr std::int32_t LVColorModelRGB = static_cast<std::int32_t>(lvp::ColorModel::RGB);
inline constexpr std::int32_t LVColorModelCMYK = static_cast<std::int32_t>(lvp::ColorModel::CMYK);
inline constexpr std::int32_t LVColorModelLab = static_cast<std::int32_t>(lvp::ColorModel::Lab);
// The photo's own model, where the format stores it (the default).
inline constexpr std::int32_t LVColorModelOriginal = -1;
// LVColorDepthOriginal: the photo's own depth, where the format stores it (the default).
enum LVColorDepth : std::int32_t {
    LVColorDepthOriginal = -1,
    LVColorDepth8 = 0,
    LVColorDepth16,
    LVColorDepth32
};
enum LVTIFFCompression : std::int32_t {
    LVTIFFCompressionNone = 0,
    LVTIFFCompressionLZW,
    LVTIFFCompressionPackBits
};

// What a photo brings to its output: colour model, bits per channel (8, 16, or 32 for floats;
// 10 and 12 count as 16) and whether its pixels hold any transparency.
struct LVPhotoLayout {
    lvp::ColorModel model = lvp::ColorModel::RGB;
    int bits = 8;
    bool transparent = false;
};

struct LVConvertOutputSettings {
    std::int32_t format = LVImageFormatJPEG;
    // By default the photo's own model and depth are kept where the format can hold them.
    std::int32_t colorModel = LVColorModelOriginal;
    std::int32_t colorDepth = LVColorDepthOriginal;
    // "Keep transparency": a photo's transparency is kept where the format can hold it; an
    // opaque photo never gets an alpha channel.
    bool hasAlpha = true;
    double quality = lvp::kDefaultQuality;  // 0…1, formats whose row says `quality`
    // The quality was asked for (on the command line, by a preset, with the quality slider): a
    // JPEG written as JPEG is then re-encoded at it rather than turned or re-tagged losslessly.
    // Choosing a format clears it; it is not kept in the user defaults.
    bool qualityAsked = false;
    // Pixel-exact output, for formats whose row has the lossless option (a JPEG written as JPEG
    // XL is then recompressed from its coded data, docs/output-formats.md).
    bool lossless = false;
    std::int32_t TIFFCompression = LVTIFFCompressionNone;
    // The groups of the photo's metadata left out of the output (keep all by default). Formats
    // without metadata ignore it, apart from the ICC profile of BMP.
    lvp::MetadataPolicy metadataPolicy;

    // The row of `format`; null outside the table.
    const lvp::OutputFormat* formatInfo() const { return lvp::outputFormatNumbered(format); }
    // Type identifier and file extension of `format`; empty outside the format table.
    std::string fileType() const { return fileTypeForFormat(format); }
    std::string fileExtension() const { return fileExtensionForFormat(format); }
    static std::string fileTypeForFormat(std::int32_t format);
    static std::string fileExtensionForFormat(std::int32_t format);

    // The settings after choosing `format` (in the format menu, `convert --format`, a further
    // output that names only its format): the photo's model and depth, quality kDefaultQuality,
    // lossy, no TIFF compression, transparency kept where the format has it; the metadata policy
    // stays.
    LVConvertOutputSettings withFormat(std::int32_t format) const;

    // The settings for one photo: "original" model and depth become what the format writes of
    // the photo's (its own where the format stores it; else RGB, and the nearest depth), and
    // alpha is kept only when asked, the format has it and the photo is transparent. Explicit
    // values stay as they are.
    LVConvertOutputSettings resolvedFor(const LVPhotoLayout& photo) const;
    // What this photo loses by the defaults because the format cannot hold it — its CMYK or Lab
    // colours, depth or transparency — one sentence each, as notes() words them. Empty when the
    // output keeps it all (or the loss was asked for: transparency switched off).
    std::vector<std::string> notesFor(const LVPhotoLayout& photo) const;

    // Whether the lossless choice applies: the format has it as an option.
    bool offersLossless() const;

    // What this output cannot hold of an explicit colour model, depth or lossless choice and
    // what is written instead, one sentence each ("JPEG cannot store 16-bit RGB: 8-bit is written
    // instead."). Empty when the format stores everything as asked. Localised. What depends on
    // the photo (its model, depth, transparency) is said per photo by notesFor().
    std::vector<std::string> notes() const;

    friend bool operator==(const LVConvertOutputSettings&,
                           const LVConvertOutputSettings&) = default;
};
