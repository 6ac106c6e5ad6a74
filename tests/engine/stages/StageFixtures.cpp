// Helper of the end-to-end stage tests: makes the photos they convert, encodes data-valued
// stage parameters for hand-written chains, and measures outputs.
//
//   stage_fixtures make DIR            photo.jpg (600 × 400 stored, orientation 6, a low-contrast
//                                      warm landscape with texture), framed.png (a 3-pixel
//                                      white frame around 40 × 30 pixels) and halves.png (60 × 40,
//                                      white left half, blue right half)
//   stage_fixtures region FILE X Y W H "mean=R,G,B alpha=MIN,MAX" of a rectangle (from the top
//   left) stage_fixtures props FILE          "model=…" and "profile=…" lines stage_fixtures points
//   "{x, y}"…    base64 of a point array's archive data stage_fixtures color SPACE C…      base64
//   of a colour's archive data stage_fixtures file PATH           base64 of a file reference's
//   archive data stage_fixtures probe FILE          "size=WxH mean=R,G,B min=R,G,B max=R,G,B
//   spread=S
//                                      detail=D chroma=C dpi=N exif=WxH" of the first image, read
//                                      into 8-bit RGBA whatever its depth
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/value/PropertyList.hpp"

namespace fs = std::filesystem;
namespace prop = lvp::prop;

namespace {

bool write(const fs::path& path, std::string_view type, const lvp::PixelBuffer& buffer, bool alpha,
           const lvp::Dictionary& props) {
    lvp::ImageFormat format;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 32;
    format.colorSpace = lvp::ColorSpace::sRGB();
    format.bitmapInfo = alpha ? lvp::BitmapInfo::kAlphaLast : lvp::BitmapInfo::kAlphaNoneSkipLast;
    LVError error;
    if (!lvp::ImageDestination::write(path, type, buffer.view(), format, props, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.description.c_str());
        return false;
    }
    return true;
}

int make(const fs::path& dir) {
    fs::create_directories(dir);
    // A warm, hazy scene (levels about 40..200): sky gradient above, textured ground below, a
    // dark tree trunk and a bright sun, so that tone, colour and sharpness changes all show.
    const int w = 600, h = 400;
    lvp::PixelBuffer photo = lvp::PixelBuffer::allocate(w, h, 32);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = photo.row(std::uint64_t(y));
        for (int x = 0; x < w; ++x) {
            double r, g, b;
            const double texture = 18 * std::sin(x * 0.9) * std::cos(y * 1.3);
            if (y < h / 2) {
                r = 150 + 40.0 * y / h, g = 150 + 20.0 * y / h, b = 185 - 30.0 * y / h;
            } else {
                r = 150 + texture, g = 120 + texture * 0.8, b = 70 + texture * 0.5;
            }
            if (std::hypot(x - 450, y - 80) < 30) r = g = 200, b = 170;
            if (x > 120 && x < 140 && y > 120) r = 60, g = 45, b = 40;
            row[4 * x + 0] = std::uint8_t(std::clamp(r, 0.0, 255.0));
            row[4 * x + 1] = std::uint8_t(std::clamp(g, 0.0, 255.0));
            row[4 * x + 2] = std::uint8_t(std::clamp(b, 0.0, 255.0));
            row[4 * x + 3] = 255;
        }
    }
    lvp::Dictionary props{
        {std::string(prop::kOrientation), 6},
        {std::string(prop::kExifDictionary),
         lvp::Dictionary{{std::string(prop::exif::kDateTimeOriginal), "2024:05:06 07:08:09"}}}};
    lvp::PixelBuffer framed = lvp::PixelBuffer::allocate(46, 36, 32);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 46; ++x) {
            const bool frame = x < 3 || y < 3 || x >= 43 || y >= 33;
            std::uint8_t* p = framed.row(std::uint64_t(y)) + 4 * x;
            p[0] = frame ? 255 : std::uint8_t(40 + x * 3);
            p[1] = frame ? 255 : 90;
            p[2] = frame ? 255 : std::uint8_t(30 + y * 4);
            p[3] = 255;
        }
    // White on the left, blue on the right: for making a colour transparent.
    lvp::PixelBuffer halves = lvp::PixelBuffer::allocate(60, 40, 32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            std::uint8_t* p = halves.row(std::uint64_t(y)) + 4 * x;
            const bool white = x < 30;
            p[0] = white ? 255 : 20;
            p[1] = white ? 255 : 60;
            p[2] = white ? 255 : 200;
            p[3] = 255;
        }
    return write(dir / "photo.jpg", lvp::ImageType::kJPEG, photo, false, props) &&
                   write(dir / "framed.png", lvp::ImageType::kPNG, framed, false, {}) &&
                   write(dir / "halves.png", lvp::ImageType::kPNG, halves, false, {})
               ? 0
               : 1;
}

std::string base64(const lvp::Data& d) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < d.size(); i += 3) {
        unsigned v = unsigned(d[i]) << 16;
        if (i + 1 < d.size()) v |= unsigned(d[i + 1]) << 8;
        if (i + 2 < d.size()) v |= d[i + 2];
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += i + 1 < d.size() ? k[(v >> 6) & 63] : '=';
        out += i + 2 < d.size() ? k[v & 63] : '=';
    }
    return out;
}

int printData(const lvp::Value& v) {
    auto bytes = lvp::PropertyList::serialize(v, lvp::PropertyListFormat::Binary);
    if (!bytes) return 1;
    std::printf("%s\n", base64(*bytes).c_str());
    return 0;
}

int probe(const fs::path& file) {
    LVError error;
    auto source = lvp::ImageSource::createWithPath(file, &error);
    lvp::DecodedImage decoded;
    if (!source || !source->createImage(0, decoded, &error)) {
        std::printf("unreadable: %s\n", error.description.c_str());
        return 1;
    }
    const lvp::Dictionary p = source->properties(0).value_or(lvp::Dictionary{});
    auto image = LVImage::fromDecodedImage(std::move(decoded));
    auto bitmap = image ? LVBitmap::fromImage(*image, lvp::ColorSpace::sRGB(),
                                              LVBitmap::kEditingBitmapInfo8, 8, 32)
                        : nullptr;
    if (!bitmap || !bitmap->useImageBuffer()) {
        std::printf("unreadable: no bitmap\n");
        return 1;
    }
    const lvp::PixelBuffer& b = bitmap->imageBuffer();
    const std::uint64_t w = b.width(), h = b.height();
    double sum[3] = {0, 0, 0}, lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    double lum = 0, lum2 = 0, chroma = 0, detail = 0;
    auto luma = [&](std::uint64_t x, std::uint64_t y) {
        const std::uint8_t* q = b.row(y) + 4 * x;
        return 0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2];
    };
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x) {
            const std::uint8_t* q = b.row(y) + 4 * x;
            for (int c = 0; c < 3; ++c) {
                sum[c] += q[c];
                lo[c] = std::min<double>(lo[c], q[c]);
                hi[c] = std::max<double>(hi[c], q[c]);
            }
            const double l = luma(x, y);
            lum += l;
            lum2 += l * l;
            chroma += std::max({q[0], q[1], q[2]}) - std::min({q[0], q[1], q[2]});
            if (x > 0 && y > 0 && x + 1 < w && y + 1 < h)
                detail += std::fabs(4 * l - luma(x - 1, y) - luma(x + 1, y) - luma(x, y - 1) -
                                    luma(x, y + 1));
        }
    const double n = double(w * h);
    const double mean = lum / n;
    const lvp::Value* dpi = p.find(prop::kDPIWidth);
    const lvp::Value* exif = p.find(prop::kExifDictionary);
    const lvp::Value* ex = exif ? exif->find(prop::exif::kPixelXDimension) : nullptr;
    const lvp::Value* ey = exif ? exif->find(prop::exif::kPixelYDimension) : nullptr;
    std::printf(
        "size=%llux%llu mean=%.1f,%.1f,%.1f min=%.0f,%.0f,%.0f max=%.0f,%.0f,%.0f spread=%.2f "
        "detail=%.2f chroma=%.2f dpi=%.0f exif=%lldx%lld\n",
        static_cast<unsigned long long>(w), static_cast<unsigned long long>(h), sum[0] / n,
        sum[1] / n, sum[2] / n, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2],
        std::sqrt(std::max(0.0, lum2 / n - mean * mean)),
        detail / double(std::max<std::uint64_t>(1, (w - 2) * (h - 2))), chroma / n,
        dpi ? dpi->realOr(0) : 0.0, static_cast<long long>(ex ? ex->integerOr(0) : 0),
        static_cast<long long>(ey ? ey->integerOr(0) : 0));
    return 0;
}

// "mean=R,G,B alpha=MIN,MAX" of the rectangle x, y, w, h (from the top left) of the first image.
int region(const fs::path& file, int x0, int y0, int w, int h) {
    auto source = lvp::ImageSource::createWithPath(file);
    lvp::DecodedImage decoded;
    if (!source || !source->createImage(0, decoded)) {
        std::printf("unreadable\n");
        return 1;
    }
    auto image = LVImage::fromDecodedImage(std::move(decoded));
    // Alpha kept as it is (not premultiplied) so that transparency can be measured.
    auto bitmap = image ? LVBitmap::fromImage(*image, lvp::ColorSpace::sRGB(),
                                              LVBitmap::kEditingBitmapInfo8, 8, 32)
                        : nullptr;
    if (!bitmap || !bitmap->useImageBuffer()) return 1;
    const lvp::PixelBuffer& b = bitmap->imageBuffer();
    double sum[3] = {0, 0, 0}, alo = 255, ahi = 0, n = 0;
    for (int y = std::max(0, y0); y < std::min<int>(int(b.height()), y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min<int>(int(b.width()), x0 + w); ++x) {
            const std::uint8_t* q = b.row(std::uint64_t(y)) + 4 * x;
            for (int c = 0; c < 3; ++c) sum[c] += q[c];
            alo = std::min<double>(alo, q[3]);
            ahi = std::max<double>(ahi, q[3]);
            ++n;
        }
    if (n == 0) return 1;
    std::printf("mean=%.1f,%.1f,%.1f alpha=%.0f,%.0f\n", sum[0] / n, sum[1] / n, sum[2] / n, alo,
                ahi);
    return 0;
}

// "model=M" and "profile=NAME" lines: the colour model and embedded profile of the first image.
int props(const fs::path& file) {
    auto source = lvp::ImageSource::createWithPath(file);
    if (!source) return 1;
    const lvp::Dictionary p = source->properties(0).value_or(lvp::Dictionary{});
    const lvp::Value* model = p.find(prop::kColorModel);
    const lvp::Value* profile = p.find(prop::kProfileName);
    std::printf("model=%s\nprofile=%s\n", model ? model->stringOr("").c_str() : "",
                profile ? profile->stringOr("").c_str() : "");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "make") == 0) return make(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "probe") == 0) return probe(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "props") == 0) return props(argv[2]);
    if (argc == 7 && std::strcmp(argv[1], "region") == 0)
        return region(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                      std::atoi(argv[6]));
    if (argc >= 2 && std::strcmp(argv[1], "points") == 0) {
        lvp::Array points;
        for (int i = 2; i < argc; ++i) points.emplace_back(argv[i]);
        return printData(lvp::Value(points));
    }
    if (argc == 3 && std::strcmp(argv[1], "file") == 0)
        return printData(lvp::Value(lvp::Dictionary{{"path", argv[2]}}));
    if (argc >= 3 && std::strcmp(argv[1], "color") == 0) {
        lvp::Array components;
        for (int i = 3; i < argc; ++i) components.emplace_back(std::atof(argv[i]));
        return printData(
            lvp::Value(lvp::Dictionary{{"colorSpace", argv[2]}, {"components", components}}));
    }
    std::fprintf(stderr,
                 "usage: stage_fixtures make DIR | probe FILE | props FILE | region FILE X Y W H "
                 "| points P… | color SPACE C… | file PATH\n");
    return 2;
}
