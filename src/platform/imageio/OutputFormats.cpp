// The table of output formats and what each writes for a requested layout.
#include "platform/imageio/OutputFormats.hpp"

#include <array>

#include "platform/imageio/TypeIdentifiers.hpp"

namespace lvp {

namespace {

using SV = std::string_view;
namespace M = OutputModel;
namespace D = OutputDepth;
namespace X = OutputMetadata;
namespace N = OutputFormatNumber;

constexpr std::array<SV, 2> kJpegNames{"jpeg", "jpg"};
constexpr std::array<SV, 2> kJxlNames{"jxl", "jpegxl"};
constexpr std::array<SV, 1> kWebpNames{"webp"};
constexpr std::array<SV, 1> kAvifNames{"avif"};
constexpr std::array<SV, 2> kHeicNames{"heic", "heif"};
constexpr std::array<SV, 1> kPngNames{"png"};
constexpr std::array<SV, 2> kTiffNames{"tiff", "tif"};
constexpr std::array<SV, 3> kJp2Names{"jpeg2000", "jp2", "j2k"};
constexpr std::array<SV, 1> kGifNames{"gif"};
constexpr std::array<SV, 1> kBmpNames{"bmp"};
constexpr std::array<SV, 1> kPdfNames{"pdf"};

constexpr unsigned kAllMetadata = X::kExif | X::kIptc | X::kXmp;
// The new formats have no IPTC block; the XMP twins of the IPTC fields carry them.
constexpr unsigned kExifXmp = X::kExif | X::kXmp;

// Quality scales calibrated with butteraugli on eight 1024 × 640 photographs
// (bench/quality_calibration.sh): at each quality the encoder is given what matches JPEG's
// perceived difference at that quality. WebP cannot come as close as JPEG's 0.9 does: it is
// given its best there.
constexpr QualityKnot kWebpScale[] = {{0, 0},       {0.3, 0.38}, {0.4, 0.52}, {0.5, 0.6},
                                      {0.6, 0.69},  {0.7, 0.75}, {0.8, 0.83}, {0.9, 0.95},
                                      {0.95, 0.98}, {1, 1}};
constexpr QualityKnot kAvifScale[] = {{0, 0},       {0.3, 0.4},  {0.4, 0.46}, {0.5, 0.5},
                                      {0.6, 0.53},  {0.7, 0.58}, {0.8, 0.69}, {0.9, 0.88},
                                      {0.95, 0.94}, {1, 1}};
// From 0.9 HEIC keeps full chroma (as JPEG does), which x265 codes far better per quality step.
constexpr QualityKnot kHeicScale[] = {{0, 0},       {0.3, 0.28}, {0.4, 0.33}, {0.5, 0.36},
                                      {0.6, 0.37},  {0.7, 0.4},  {0.8, 0.47}, {0.9, 0.6},
                                      {0.95, 0.71}, {1, 1}};
// Onto the quality libjxl's own tool turns into a butteraugli distance (JxlEncoder.cpp).
constexpr QualityKnot kJxlScale[] = {{0, 0},       {0.3, 0.22}, {0.4, 0.43}, {0.5, 0.51},
                                     {0.6, 0.55},  {0.7, 0.62}, {0.8, 0.74}, {0.9, 0.91},
                                     {0.95, 0.96}, {1, 1}};

// Menu order: the photographer's formats first, then the archival and the legacy ones.
constexpr OutputFormat kFormats[] = {
    {N::kJPEG, "JPEG", kJpegNames, UTType::kJPEG, "jpg", "image/jpeg",
     M::kGray | M::kRGB | M::kCMYK, D::k8, 0, 8, false, true, kAllMetadata, true, false, true,
     LosslessMode::Never, false, false},
    {N::kHEIC,
     "HEIC",
     kHeicNames,
     UTType::kHEIC,
     "heic",
     "image/heic",
     M::kRGB,
     D::k8 | D::k16,
     0,
     10,
     true,
     true,
     kExifXmp,
     true,
     true,
     true,
     LosslessMode::Option,
     false,
     true,
     kHeicScale},
    // AVIF at 8 bits only: libheif 1.15 with aom 3.6 aborts on deeper AV1 (Debian 12).
    {N::kAVIF,
     "AVIF",
     kAvifNames,
     UTType::kAVIF,
     "avif",
     "image/avif",
     M::kRGB,
     D::k8,
     0,
     8,
     true,
     true,
     kExifXmp,
     true,
     true,
     true,
     LosslessMode::Option,
     false,
     true,
     kAvifScale},
    {N::kWebP,
     "WebP",
     kWebpNames,
     UTType::kWebP,
     "webp",
     "image/webp",
     M::kRGB,
     D::k8,
     0,
     8,
     true,
     true,
     kExifXmp,
     true,
     true,
     true,
     LosslessMode::Option,
     false,
     true,
     kWebpScale},
    {N::kJPEGXL,
     "JPEG XL",
     kJxlNames,
     UTType::kJPEGXL,
     "jxl",
     "image/jxl",
     M::kGray | M::kRGB,
     D::k8 | D::k16 | D::k32,
     M::kGray | M::kRGB,
     16,
     true,
     true,
     kExifXmp,
     true,
     true,
     true,
     LosslessMode::Option,
     false,
     true,
     kJxlScale},
    {N::kPNG, "PNG", kPngNames, UTType::kPNG, "png", "image/png", M::kGray | M::kRGB,
     D::k8 | D::k16, 0, 16, true, true, kAllMetadata, true, false, false, LosslessMode::Always,
     false, true},
    {N::kTIFF, "TIFF", kTiffNames, UTType::kTIFF, "tiff", "image/tiff",
     M::kGray | M::kRGB | M::kCMYK | M::kLab, D::k8 | D::k16 | D::k32,
     M::kGray | M::kRGB | M::kCMYK, 16, true, true, kAllMetadata, true, true, false,
     LosslessMode::Always, true, true},
    {N::kJPEG2000, "JPEG 2000", kJp2Names, UTType::kJPEG2000, "jp2", "image/jp2",
     M::kGray | M::kRGB, D::k8 | D::k16, 0, 16, true, true, kAllMetadata, true, false, true,
     LosslessMode::Option, false, true},
    {N::kGIF, "GIF", kGifNames, UTType::kGIF, "gif", "image/gif", M::kRGB, D::k8, 0, 8, true, false,
     0, false, true, false, LosslessMode::Never, false, true},
    {N::kBMP, "BMP", kBmpNames, UTType::kBMP, "bmp", "image/bmp", M::kRGB, D::k8, 0, 8, true, true,
     0, true, false, false, LosslessMode::Always, false, true},
    {N::kPDF, "PDF", kPdfNames, UTType::kPDF, "pdf", "application/pdf", M::kRGB, D::k8, 0, 8, true,
     false, 0, true, true, false, LosslessMode::Always, false, true},
};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameWord(SV a, SV b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

unsigned modelBit(ColorModel m) {
    switch (m) {
        case ColorModel::Monochrome:
            return M::kGray;
        case ColorModel::CMYK:
            return M::kCMYK;
        case ColorModel::Lab:
            return M::kLab;
        default:
            return M::kRGB;
    }
}

}  // namespace

std::span<const OutputFormat> outputFormats() {
    return kFormats;
}

const OutputFormat* outputFormatNumbered(std::int32_t number) {
    for (const OutputFormat& f : kFormats)
        if (f.number == number) return &f;
    return nullptr;
}

const OutputFormat* outputFormatForType(std::string_view typeIdentifier) {
    for (const OutputFormat& f : kFormats)
        if (f.typeIdentifier == typeIdentifier) return &f;
    return nullptr;
}

const OutputFormat* outputFormatNamed(std::string_view commandName) {
    for (const OutputFormat& f : kFormats)
        for (SV name : f.commandNames)
            if (sameWord(name, commandName)) return &f;
    return nullptr;
}

double encoderQuality(const OutputFormat& f, double asked) {
    const std::span<const QualityKnot> k = f.qualityScale;
    if (k.empty()) return asked;
    if (asked <= k.front().asked) return k.front().encoder;
    for (std::size_t i = 1; i < k.size(); ++i)
        if (asked <= k[i].asked) {
            const double t = (asked - k[i - 1].asked) / (k[i].asked - k[i - 1].asked);
            return k[i - 1].encoder + t * (k[i].encoder - k[i - 1].encoder);
        }
    return k.back().encoder;
}

WrittenLayout writtenLayout(const OutputFormat& f, ColorModel model, int bits, bool alpha) {
    WrittenLayout w;
    const unsigned asked = modelBit(model);
    // Gray goes to RGB where there is no gray; everything else a format lacks goes to sRGB.
    w.model = f.stores(asked) ? (model == ColorModel::Unknown ? ColorModel::RGB : model)
                              : ColorModel::RGB;
    const unsigned stored = modelBit(w.model);
    if (bits > 16 && (f.depths & OutputDepth::k32) && (f.floatModels & stored)) {
        w.bits = 32;
        w.isFloat = true;
    } else if (bits > 8 && (f.depths & OutputDepth::k16)) {
        w.bits = f.highBits;
    } else {
        w.bits = 8;
    }
    w.alpha = alpha && f.alpha;
    return w;
}

}  // namespace lvp
