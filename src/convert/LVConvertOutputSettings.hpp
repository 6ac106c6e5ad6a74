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
enum LVColorDepth : std::int32_t { LVColorDepth8 = 0, LVColorDepth16, LVColorDepth32 };
enum LVTIFFCompression : std::int32_t {
    LVTIFFCompressionNone = 0,
    LVTIFFCompressionLZW,
    LVTIFFCompressionPackBits
};

struct LVConvertOutputSettings {
    std::int32_t format = LVImageFormatJPEG;
    std::int32_t colorModel = LVColorModelRGB;
    std::int32_t colorDepth = LVColorDepth8;
    bool hasAlpha = false;
    double quality = lvp::kDefaultQuality;  // 0…1, formats whose row says `quality`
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
    // output that names only its format): colour model RGB, 8 bits, quality kDefaultQuality,
    // lossy, no TIFF compression, alpha as the format's row says; the metadata policy stays.
    LVConvertOutputSettings withFormat(std::int32_t format) const;

    // Whether the lossless choice applies: the format has it as an option.
    bool offersLossless() const;

    // What this output cannot hold as asked and what is written instead, one sentence each
    // ("JPEG holds 8 bits per channel: 8-bit files are written instead of 16-bit."). Empty when
    // the format stores everything as asked. Localised.
    std::vector<std::string> notes() const;

    friend bool operator==(const LVConvertOutputSettings&,
                           const LVConvertOutputSettings&) = default;
};
