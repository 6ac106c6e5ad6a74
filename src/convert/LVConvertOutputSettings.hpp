// LVConvertOutputSettings: what a conversion writes — the output format and its options (colour
// model, depth, alpha, lossy quality, TIFF compression), the metadata it keeps — and the table
// of output formats.
//
// A plain value shared by the converter's parts: the chain gives its four target fields to the
// stages, the layout derives the editing and output pixel layouts from it, a conversion run
// encodes with it, and the settings store reads and writes it. Values outside the enumerations
// below are kept as they are; each user of the settings says what such a value gives.
// Threads: a plain value; concurrent reads are safe.
#pragma once

#include <cstdint>
#include <string>

#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/MetadataPolicy.hpp"

// Output formats (imageFormat).
enum LVImageFormat : std::int32_t {
    LVImageFormatGIF = 0,
    LVImageFormatJPEG = 1,
    LVImageFormatJPEG2000 = 2,
    LVImageFormatPDF = 3,
    LVImageFormatPNG = 4,
    LVImageFormatTIFF = 5,
    LVImageFormatBMP = 6,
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
    double quality = 0.8;  // 0…1, JPEG and JPEG 2000 only
    std::int32_t TIFFCompression = LVTIFFCompressionNone;
    // The groups of the photo's metadata left out of the output (keep all by default). Formats
    // without metadata ignore it, apart from the ICC profile of BMP.
    lvp::MetadataPolicy metadataPolicy;

    // Type identifier and file extension of `format`; empty outside the format table.
    std::string fileType() const { return fileTypeForFormat(format); }
    std::string fileExtension() const { return fileExtensionForFormat(format); }
    static std::string fileTypeForFormat(std::int32_t format);
    static std::string fileExtensionForFormat(std::int32_t format);

    friend bool operator==(const LVConvertOutputSettings&,
                           const LVConvertOutputSettings&) = default;
};
