// The formats we write, described once: names, command-line words, extension, MIME type, what
// each format can store and which options apply to it.
//
// Every face reads this table: the converter's settings (extension, type, what a format change
// resets, the notes about what a format cannot hold), the format menu and its panels, `convert
// --format` and its help, `presets` and the desktop entry. The encoders (ImageEncoder.hpp) do
// what a row says; the image-writing tests hold each row to its encoder.
// Threads: the table is constant; every function is reentrant.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/color/ColorSpace.hpp"

namespace lvp {

// The quality a lossy format is written at unless told otherwise (0..1).
inline constexpr double kDefaultQuality = 0.8;
// The resolution assumed when a photo does not state one, in dots per inch.
inline constexpr double kDefaultResolution = 72.0;

// The numbers settings and presets store for the output format ("ConvertImageFormat", a preset's
// "format"). Never renumbered: stored files keep them.
namespace OutputFormatNumber {
inline constexpr std::int32_t kGIF = 0;
inline constexpr std::int32_t kJPEG = 1;
inline constexpr std::int32_t kJPEG2000 = 2;
inline constexpr std::int32_t kPDF = 3;
inline constexpr std::int32_t kPNG = 4;
inline constexpr std::int32_t kTIFF = 5;
inline constexpr std::int32_t kBMP = 6;
inline constexpr std::int32_t kWebP = 7;
inline constexpr std::int32_t kAVIF = 8;
inline constexpr std::int32_t kHEIC = 9;
inline constexpr std::int32_t kJPEGXL = 10;
}  // namespace OutputFormatNumber

// Bits of OutputFormat::models and floatModels.
namespace OutputModel {
inline constexpr unsigned kGray = 1, kRGB = 2, kCMYK = 4, kLab = 8;
}
// Bits of OutputFormat::depths: 8-bit and 16-bit integers, 32-bit floats.
namespace OutputDepth {
inline constexpr unsigned k8 = 1, k16 = 2, k32 = 4;
}
// Bits of OutputFormat::metadata.
namespace OutputMetadata {
inline constexpr unsigned kExif = 1, kIptc = 2, kXmp = 4;
}

enum class LosslessMode {
    Never,   // the format always changes pixels (JPEG, GIF's palette)
    Option,  // lossy by default, pixel-exact when asked (WebP, AVIF, JPEG XL, JPEG 2000)
    Always,  // always pixel-exact for what it stores (PNG, TIFF, BMP, PDF)
};

// One point of a format's quality scale: the quality asked (JPEG's, 0..1) and the quality its
// encoder is given for it (on the encoder's own 0..1 scale).
struct QualityKnot {
    double asked;
    double encoder;
};

struct OutputFormat {
    std::int32_t number;                             // OutputFormatNumber
    std::string_view name;                           // "JPEG XL"
    std::span<const std::string_view> commandNames;  // lower case; the first is the canonical
    std::string_view typeIdentifier;                 // TypeIdentifiers.hpp
    std::string_view extension;                      // without the dot
    std::string_view mimeType;
    // What it stores as such. Other colour models are converted to sRGB (gray to RGB where
    // there is no gray); a depth it lacks is written at the nearest it has.
    unsigned models;       // OutputModel bits
    unsigned depths;       // OutputDepth bits
    unsigned floatModels;  // the models stored as floats when k32 is in `depths`
    int highBits;          // the bits per channel a 16-bit request is stored with (16, or 10)
    bool alpha;
    bool profile;       // embeds the ICC profile
    unsigned metadata;  // OutputMetadata bits
    bool resolution;    // records the resolution (in its own header or in its EXIF)
    bool pages;         // can hold several pages or frames (we write one image per file)
    // Options.
    bool quality;  // the lossy quality 0..1 applies (default kDefaultQuality)
    LosslessMode lossless;
    bool compression;     // the TIFF compression choice applies
    bool alphaByDefault;  // choosing the format turns "keep transparency" on (every format with
                          // alpha: a photo's transparency is kept unless asked otherwise)
    // How a quality asked maps to the encoder's, so that one quality looks alike in every format
    // (butteraugli against JPEG at the same quality, docs/output-formats.md); between knots the
    // scale is linear. Empty: the encoder takes the quality as asked.
    std::span<const QualityKnot> qualityScale = {};

    bool stores(unsigned model) const { return (models & model) != 0; }
    bool hasLosslessOption() const { return lossless == LosslessMode::Option; }
};

// Every format we write, in the order menus show them.
std::span<const OutputFormat> outputFormats();
// By stored number, type identifier or command-line word (case-insensitive; "jpg", "tif" …);
// null when none.
const OutputFormat* outputFormatNumbered(std::int32_t number);
const OutputFormat* outputFormatForType(std::string_view typeIdentifier);
const OutputFormat* outputFormatNamed(std::string_view commandName);

// The quality `format`'s encoder is given for the quality asked (both 0..1).
double encoderQuality(const OutputFormat& format, double asked);

// What a format writes for a requested layout: colour model, bits per channel (8, 10, 16 or 32),
// floats or integers, alpha.
struct WrittenLayout {
    ColorModel model = ColorModel::RGB;
    int bits = 8;
    bool isFloat = false;
    bool alpha = false;
    friend bool operator==(const WrittenLayout&, const WrittenLayout&) = default;
};
// `model` Monochrome, RGB, CMYK or Lab; `bits` 8, 16 or 32 (32 meaning floats).
WrittenLayout writtenLayout(const OutputFormat& format, ColorModel model, int bits, bool alpha);

}  // namespace lvp
