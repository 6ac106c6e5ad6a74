// WebP, AVIF, HEIC and JPEG XL written by ImageDestination and checked with the formats' own
// libraries (through ImageSource) and with another decoder (dwebp, heif-convert, djxl); the
// output-format table held to the encoders; JPEG recompression into JPEG XL; BigTIFF refusal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <sstream>

#include "WriteTestSupport.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageEncoder.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/MetadataPolicy.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvtest {
namespace {

using lvp::Dictionary;
using lvp::ImageDestination;
namespace ImageType = lvp::ImageType;
namespace prop = lvp::prop;

#define REQUIRE_TOOL(name) \
    if (!haveTool(name)) GTEST_SKIP() << name << " is not installed"

constexpr std::uint64_t kW = 96, kH = 64;

// A photo-like picture: smooth gradients with a soft blob, so that lossy coders behave as on
// photographs; alpha (when asked) a ramp from transparent to opaque with fully transparent and
// fully opaque columns. Channel values are given 0..1 and stored in `depth`.
Picture smoothPicture(int colors, Depth depth, bool alpha, lvp::ColorSpaceRef space = nullptr) {
    Picture p = makePicture(colors, depth, alpha, kW, kH, std::move(space));
    const int channels = colors + (alpha ? 1 : 0);
    for (std::uint64_t y = 0; y < kH; ++y)
        for (std::uint64_t x = 0; x < kW; ++x)
            for (int c = 0; c < channels; ++c) {
                const double fx = double(x) / (kW - 1), fy = double(y) / (kH - 1);
                const double blob =
                    std::exp(-((fx - 0.6) * (fx - 0.6) + (fy - 0.4) * (fy - 0.4)) * 8);
                double v = c == colors ? (x == 0   ? 0.0
                                          : x == 1 ? 1.0
                                                   : fx)
                                       : 0.15 +
                                             0.5 * (c == 0   ? fx
                                                    : c == 1 ? fy
                                                             : 1 - fx) +
                                             0.3 * blob * (c % 2 ? 1 : 0.5);
                v = std::clamp(v, 0.0, 1.0);
                const std::size_t i = std::size_t(x) * std::size_t(channels) + std::size_t(c);
                if (depth == Depth::U8)
                    p.buffer.row<std::uint8_t>(y)[i] = std::uint8_t(std::lround(v * 255));
                else if (depth == Depth::U16)
                    p.buffer.row<std::uint16_t>(y)[i] = std::uint16_t(std::lround(v * 65535));
                else
                    p.buffer.row<float>(y)[i] = float(v);
            }
    return p;
}

bool writeFile(const fs::path& path, std::string_view type, const Picture& p,
               const Dictionary& props = {}, LVError* error = nullptr) {
    return ImageDestination::write(path, type, p.buffer.view(), p.format, props, error);
}

// 16-bit RGBA samples of a decoded image (gray repeated, alpha 65535 when there is none).
std::vector<std::uint32_t> rgba16(const lvp::DecodedImage& img) {
    const lvp::ImageFormat& f = img.format;
    const int colours = int(f.colorSpace->numberOfComponents());
    const int samples = int(f.bitsPerPixel / f.bitsPerComponent);
    std::vector<std::uint32_t> out;
    for (std::uint64_t y = 0; y < img.buffer.height(); ++y) {
        const std::uint8_t* row = img.buffer.row(y);
        for (std::uint64_t x = 0; x < img.buffer.width(); ++x) {
            auto sample = [&](int i) -> std::uint32_t {
                const std::size_t at = std::size_t(x) * std::size_t(samples) + std::size_t(i);
                if (f.bitsPerComponent == 8) return row[at] * 257u;
                if (f.bitsPerComponent == 16) {
                    std::uint16_t v;
                    std::memcpy(&v, row + 2 * at, 2);
                    return v;
                }
                float v;
                std::memcpy(&v, row + 4 * at, 4);
                return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535));
            };
            for (int c = 0; c < 3; ++c) out.push_back(sample(colours == 1 ? 0 : c));
            out.push_back(samples > colours ? sample(colours) : 65535u);
        }
    }
    return out;
}

std::vector<std::uint32_t> decodeWithImageSource(const fs::path& file, std::string* why) {
    auto source = lvp::ImageSource::createWithPath(file);
    lvp::DecodedImage img;
    LVError error;
    if (!source || !source->createImage(0, img, &error)) {
        *why = error.failureReason;
        return {};
    }
    return rgba16(img);
}

struct Difference {
    double psnr = 0;          // over every sample, on the 16-bit scale
    std::uint32_t worst = 0;  // largest difference of one sample
};

Difference compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    Difference d;
    double sum = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double e = double(a[i]) - double(b[i]);
        sum += e * e;
        d.worst = std::max(d.worst, std::uint32_t(std::fabs(e)));
    }
    const double mse = sum / double(std::max<std::size_t>(a.size(), 1));
    d.psnr = mse == 0 ? 99 : 10 * std::log10(65535.0 * 65535.0 / mse);
    return d;
}

// ---- The table of formats × sources × lossy/lossless ----

struct Format {
    const char* name;
    std::string_view type;
    const char* extension;
    const char* tool;  // decodes "IN" into the PNG "OUT"
    int storedBitsFor16;
};

const Format kFormats[] = {
    {"WebP", ImageType::kWebP, "webp", "dwebp -quiet IN -o OUT", 8},
    {"AVIF", ImageType::kAVIF, "avif", "heif-convert IN OUT", 8},
    {"HEIC", ImageType::kHEIC, "heic", "heif-convert IN OUT", 10},
    {"JPEGXL", ImageType::kJPEGXL, "jxl", "djxl IN OUT", 16},
};

struct Source {
    const char* name;
    int colors;
    Depth depth;
    bool alpha;
};

const Source kSources[] = {
    {"RGB8", 3, Depth::U8, false}, {"RGB16", 3, Depth::U16, false}, {"Gray8", 1, Depth::U8, false},
    {"RGBA8", 3, Depth::U8, true}, {"CMYK8", 4, Depth::U8, false},
};

struct Case {
    Format format;
    Source source;
    bool lossless;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.format.name << "_" << c.source.name << (c.lossless ? "_lossless" : "_lossy");
}

std::vector<Case> allCases() {
    std::vector<Case> out;
    for (const Format& f : kFormats)
        for (const Source& s : kSources)
            for (bool lossless : {false, true}) out.push_back({f, s, lossless});
    return out;
}

class NewFormatWrite : public ::testing::TestWithParam<Case> {};

// The reference is the same picture written as PNG, which stores it without loss (CMYK goes to
// sRGB as every new format takes it); both are compared as 16-bit RGBA. Lossless output must be
// exact to the bits the format stores; lossy output close to it. The file is read twice: by our
// decoder over the format's library, and by the other decoder's command-line tool.
TEST_P(NewFormatWrite, DecodesToTheSourceWithItsOwnLibraryAndAnotherTool) {
    const Case& c = GetParam();
    const std::string tool =
        std::string(c.format.tool).substr(0, std::string(c.format.tool).find(' '));
    REQUIRE_TOOL(tool);
    REQUIRE_TOOL("convert");
    ScratchDir dir;
    const Picture p =
        smoothPicture(c.source.colors, c.source.depth, c.source.alpha,
                      c.source.colors == 4 ? lvp::ColorSpace::genericCMYK() : nullptr);
    const fs::path png = dir / "reference.png";
    ASSERT_TRUE(writeFile(png, ImageType::kPNG, p));
    const fs::path file = dir / (std::string("out.") + c.format.extension);
    Dictionary options;
    if (c.lossless) options.set(lvp::DestinationOption::kLossless, true);
    LVError error;
    ASSERT_TRUE(writeFile(file, c.format.type, p, options, &error)) << error.failureReason;

    const auto reference = magickSamples(png, "rgba", 16);
    ASSERT_EQ(reference.size(), kW * kH * 4);
    // What a lossless file must hold: the reference at the bits the format keeps, exactly. The
    // reference is rounded to those bits; what a decoder gives is cut to them (decoders widen by
    // shifting or by repeating the top bits; either way the top bits are the stored value).
    const int bits = c.source.depth == Depth::U8 ? 8 : c.format.storedBitsFor16;
    auto storedValue = [&](std::uint32_t reference) {
        return (reference * ((1u << bits) - 1) + 32767u) / 65535u;
    };
    auto check = [&](const std::vector<std::uint32_t>& got, const std::string& reader) {
        ASSERT_EQ(got.size(), reference.size()) << reader;
        if (!c.lossless) {
            EXPECT_GE(compare(reference, got).psnr, 34.0) << reader;
            return;
        }
        int mismatches = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            if (storedValue(reference[i]) != got[i] >> (16 - bits) && ++mismatches <= 3)
                ADD_FAILURE() << reader << ": sample " << i << " is " << got[i] << ", not "
                              << reference[i] << " at " << bits << " bits";
        EXPECT_EQ(mismatches, 0) << reader;
    };
    std::string why;
    check(decodeWithImageSource(file, &why), "ImageSource " + why);

    std::string command = c.format.tool;
    const fs::path decoded = dir / "tool.png";
    command.replace(command.find("IN"), 2, quoted(file));
    command.replace(command.find("OUT"), 3, quoted(decoded));
    int status = 0;
    run(command + " >/dev/null", &status);
    ASSERT_EQ(status, 0) << command;
    check(magickSamples(decoded, "rgba", 16), tool);
}

INSTANTIATE_TEST_SUITE_P(Table, NewFormatWrite, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::ostringstream s;
                             PrintTo(info.param, &s);
                             return s.str();
                         });

// ---- The output-format table against the encoders ----

lvp::imageio::Sample sampleFor(int bits) {
    return bits == 8    ? lvp::imageio::Sample::U8
           : bits == 32 ? lvp::imageio::Sample::F32
                        : lvp::imageio::Sample::U16;
}

// Each row says what its encoder stores; a row that promises more (or less) than the encoder
// does would offer settings in the menus that are silently changed, or hide ones that work.
TEST(OutputFormatTable, EveryRowSaysWhatItsEncoderStores) {
    using lvp::ColorModel;
    for (const lvp::OutputFormat& f : lvp::outputFormats()) {
        const lvp::imageio::EncoderEntry* encoder = lvp::imageio::findEncoder(f.typeIdentifier);
        ASSERT_NE(encoder, nullptr) << f.name;
        for (ColorModel model :
             {ColorModel::Monochrome, ColorModel::RGB, ColorModel::CMYK, ColorModel::Lab})
            for (int bits : {8, 16, 32})
                for (bool alpha : {false, true}) {
                    const lvp::imageio::PackedLayout asked{model, sampleFor(bits), alpha};
                    const lvp::imageio::PackedLayout stored = encoder->layout(asked).layout;
                    const lvp::WrittenLayout said = lvp::writtenLayout(f, model, bits, alpha);
                    SCOPED_TRACE(std::string(f.name) + " model " + std::to_string(int(model)) +
                                 " bits " + std::to_string(bits) + (alpha ? " alpha" : ""));
                    EXPECT_EQ(stored.model, said.model);
                    EXPECT_EQ(stored.sample, sampleFor(said.bits));
                    EXPECT_EQ(stored.alpha, said.alpha);
                }
        const bool exiv2 = encoder->metadata == lvp::imageio::MetadataRoute::Exiv2;
        const bool none = encoder->metadata == lvp::imageio::MetadataRoute::None;
        EXPECT_EQ(none, f.metadata == 0) << f.name;
        if (exiv2) {
            EXPECT_TRUE(f.metadata & lvp::OutputMetadata::kExif) << f.name;
        }
    }
    // Names and numbers are unique, and every command-line word finds its row.
    for (const lvp::OutputFormat& f : lvp::outputFormats()) {
        EXPECT_EQ(lvp::outputFormatNumbered(f.number), &f);
        EXPECT_EQ(lvp::outputFormatForType(f.typeIdentifier), &f);
        for (std::string_view word : f.commandNames) EXPECT_EQ(lvp::outputFormatNamed(word), &f);
    }
    EXPECT_EQ(lvp::outputFormatNamed("JPG"),
              lvp::outputFormatNumbered(lvp::OutputFormatNumber::kJPEG));
    EXPECT_EQ(lvp::outputFormatNamed("raw"), nullptr);
}

// ---- Metadata of the new formats ----

Dictionary photoMetadata() {
    Dictionary tiff{{std::string(prop::tiff::kArtist), lvp::Value("Ann Example")},
                    {std::string(prop::tiff::kMake), lvp::Value("Canon")}};
    Dictionary exif{
        {std::string(prop::exif::kDateTimeOriginal), lvp::Value("2020:05:06 07:08:09")}};
    Dictionary gps{{std::string(prop::gps::kLatitude), lvp::Value(48.5)},
                   {std::string(prop::gps::kLatitudeRef), lvp::Value("N")}};
    Dictionary iptc{{std::string(prop::iptc::kKeywords),
                     lvp::Value(lvp::Array{lvp::Value("autumn"), lvp::Value("Bonn")})}};
    Dictionary d;
    d.set(prop::kTIFFDictionary, lvp::Value(std::move(tiff)));
    d.set(prop::kExifDictionary, lvp::Value(std::move(exif)));
    d.set(prop::kGPSDictionary, lvp::Value(std::move(gps)));
    d.set(prop::kIPTCDictionary, lvp::Value(std::move(iptc)));
    d.set(prop::kOrientation, lvp::Value(1));
    d.set(prop::kDPIWidth, lvp::Value(300.0));
    d.set(prop::kDPIHeight, lvp::Value(300.0));
    return d;
}

// EXIF, XMP (the keywords ride in XMP: these formats have no IPTC block) and the ICC profile
// come back through our reader, whose EXIF and XMP parsing is exiv2's, and through exiftool; the
// metadata policy leaves out what it names, as for JPEG.
TEST(NewFormatMetadata, ExifXmpAndProfileComeBackAndThePolicyApplies) {
    REQUIRE_TOOL("exiftool");
    const fs::path adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    if (!fs::exists(adobe)) GTEST_SKIP() << adobe << " is not installed";
    const std::string bytes = readFile(adobe);
    const lvp::ColorSpaceRef space =
        lvp::ColorSpace::fromICCData(lvp::Data(bytes.begin(), bytes.end()));
    ASSERT_NE(space, nullptr);
    const Picture p = smoothPicture(3, Depth::U8, false, space);
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        ScratchDir dir;
        const fs::path file = dir / (std::string("out.") + f.extension);
        LVError error;
        ASSERT_TRUE(writeFile(file, f.type, p, photoMetadata(), &error)) << error.failureReason;

        auto source = lvp::ImageSource::createWithPath(file);
        ASSERT_TRUE(source);
        const auto props = source->properties(0);
        ASSERT_TRUE(props);
        EXPECT_EQ(lvp::imageio::textEntry(*props, prop::kTIFFDictionary, prop::tiff::kArtist),
                  "Ann Example");
        EXPECT_EQ(
            lvp::imageio::textEntry(*props, prop::kExifDictionary, prop::exif::kDateTimeOriginal),
            "2020:05:06 07:08:09");
        EXPECT_NE(props->find(prop::kGPSDictionary), nullptr);
        EXPECT_EQ(lvp::imageio::textEntry(*props, prop::kIPTCDictionary, prop::iptc::kKeywords),
                  "autumn, Bonn");
        EXPECT_EQ(props->find(prop::kDPIWidth)->realOr(0), 300.0);
        EXPECT_EQ(props->find(prop::kProfileName)->stringOr(""), space->description());

        const std::string tags =
            run("exiftool -s -s -s -Artist -Orientation# -XMP-dc:Subject -ICC_Profile:"
                "ProfileDescription " +
                quoted(file));
        EXPECT_NE(tags.find("Ann Example"), std::string::npos) << tags;
        EXPECT_NE(tags.find("autumn, Bonn"), std::string::npos) << tags;
        if (f.type == ImageType::kJPEGXL) {
            // exiftool does not look into the codestream; djxl gives the original profile.
            const fs::path icc = dir / "profile.icc";
            run("djxl " + quoted(file) + " " + quoted(dir / "d.png") +
                " --orig_icc_out=" + quoted(icc));
            EXPECT_EQ(readFile(icc), bytes);
        } else {
            EXPECT_NE(tags.find(space->description()), std::string::npos) << tags;
        }

        Dictionary stripped = photoMetadata();
        stripped.set(lvp::DestinationOption::kStripMetadata,
                     lvp::MetadataPolicy{std::uint32_t(lvp::MetadataGroup::Location) |
                                         std::uint32_t(lvp::MetadataGroup::Author)}
                         .archive());
        const fs::path strippedFile = dir / (std::string("stripped.") + f.extension);
        ASSERT_TRUE(writeFile(strippedFile, f.type, p, stripped, &error)) << error.failureReason;
        const std::string left =
            run("exiftool -s -s -s -Artist -GPSLatitude -Make " + quoted(strippedFile));
        EXPECT_EQ(left, "Canon\n");
    }
}

// ---- JPEG recompressed into JPEG XL ----

TEST(JpegToJxl, TheJpegComesBackByteForByteAndTheFileIsSmaller) {
    REQUIRE_TOOL("djxl");
    REQUIRE_TOOL("convert");
    REQUIRE_TOOL("exiftool");
    ScratchDir dir;
    const Picture p = smoothPicture(3, Depth::U8, false);
    const fs::path png = dir / "photo.png";
    ASSERT_TRUE(writeFile(png, ImageType::kPNG, p));
    const fs::path jpeg = dir / "photo.jpg";
    // A camera-like JPEG: noise, EXIF with an orientation, quality 92.
    ASSERT_EQ(std::system(("convert " + quoted(png) +
                           " -attenuate 0.3 +noise Gaussian -quality 92 " + quoted(jpeg) +
                           " && exiftool -q -overwrite_original -Make=Canon "
                           "-Orientation#=6 " +
                           quoted(jpeg))
                              .c_str()),
              0);
    const fs::path jxl = dir / "photo.jxl";
    ImageDestination::TransformedJpeg request{jpeg};
    request.type = ImageType::kJPEGXL;
    request.keepSource = true;
    LVError error;
    ASSERT_EQ(ImageDestination::writeTransformedJpeg(jxl, request, {}, &error),
              ImageDestination::TransformStatus::Written)
        << error.failureReason;
    EXPECT_LT(fileSize(jxl), fileSize(jpeg));
    const fs::path back = dir / "back.jpg";
    int status = 0;
    run("djxl " + quoted(jxl) + " " + quoted(back), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(readFile(back), readFile(jpeg));

    // Decoders show it upright: the orientation lives in the JPEG XL header.
    auto source = lvp::ImageSource::createWithPath(jxl);
    ASSERT_TRUE(source);
    const auto props = source->properties(0);
    ASSERT_TRUE(props);
    EXPECT_EQ(props->find(prop::kPixelWidth)->integerOr(0), std::int64_t(kH));
    EXPECT_EQ(props->find(prop::kPixelHeight)->integerOr(0), std::int64_t(kW));
    EXPECT_EQ(lvp::imageio::textEntry(*props, prop::kTIFFDictionary, prop::tiff::kMake), "Canon");
}

// ---- BigTIFF ----

// A TIFF that needs 64-bit offsets cannot take the photo's metadata through exiv2: it is refused
// (before anything is encoded) rather than written without it and called a success. The pixels
// are a sparse file mapped into memory: nothing of it is read before the refusal.
TEST(BigTiff, MetadataThatCannotBeWrittenRefusesTheFile) {
    ScratchDir dir;
    constexpr std::uint64_t w = 40000, h = 40000;  // 4.8 GB of RGB
    const fs::path sparse = dir / "pixels.raw";
    const int fd = ::open(sparse.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(w * h * 3)), 0);
    void* pixels = ::mmap(nullptr, w * h * 3, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(pixels, MAP_FAILED);
    lvp::ImageFormat format;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 24;
    format.bitmapInfo = lvp::BitmapInfo::kAlphaNone;
    format.colorSpace = lvp::ColorSpace::sRGB();
    const lvp::PixelView view{pixels, h, w, w * 3};
    LVError error;
    EXPECT_FALSE(ImageDestination::write(dir / "big.tiff", ImageType::kTIFF, view, format,
                                         photoMetadata(), &error));
    EXPECT_NE(error.failureReason.find("BigTIFF"), std::string::npos) << error.failureReason;
    EXPECT_FALSE(fs::exists(dir / "big.tiff"));
    ::munmap(pixels, w * h * 3);
}

}  // namespace
}  // namespace lvtest
