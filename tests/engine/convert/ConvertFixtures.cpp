// Helper of the end-to-end convert tests: makes the photos they convert and describes outputs.
//
//   convert_fixtures make DIR     writes the fixture photos into DIR
//   convert_fixtures probe FILE   prints "WIDTHxHEIGHT orientation=N compression=N software=S
//                                 corner=R,G,B" of the first image (corner: top-left pixel)
//   convert_fixtures dng FILE     writes a DNG (lossless JPEG mosaic) and prints where its
//                                 preview and mosaic start: "preview=OFFSET mosaic=OFFSET"
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../support/DngWriter.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace fs = std::filesystem;
namespace prop = lvp::prop;

namespace {

// w × h RGBA, blue; a red 4 × 4 block at the stored top-left; alpha 0 in the right half when
// `transparent`.
bool write(const fs::path& path, std::string_view type, int w, int h, lvp::Dictionary props,
           bool transparent = false) {
    // Allocates 32 bits per pixel, filled below as four bytes R, G, B, A. Rows are stepped by
    // rowBytes rather than 4 × w, so the loop follows the buffer's own row stride.
    lvp::PixelBuffer buffer = lvp::PixelBuffer::allocate(std::uint64_t(w), std::uint64_t(h), 32);
    for (int y = 0; y < h; ++y) {
        auto* row =
            static_cast<std::uint8_t*>(buffer.data()) + std::uint64_t(y) * buffer.rowBytes();
        for (int x = 0; x < w; ++x) {
            // The corner pixels get (250, 0, 0) and every other pixel gets (0, 0, 250). After
            // probe's division by 64, these read back as corner=3,0,0 and corner=0,0,3.
            bool corner = x < 4 && y < 4;
            row[4 * x + 0] = corner ? 250 : 0;
            row[4 * x + 1] = 0;
            row[4 * x + 2] = corner ? 0 : 250;
            // With transparent set and w = 20, columns 10 to 19 get alpha 0 and columns 0 to 9
            // stay at 255.
            row[4 * x + 3] = transparent && x >= w / 2 ? 0 : 255;
        }
    }
    lvp::ImageFormat format;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 32;
    format.colorSpace = lvp::ColorSpace::sRGB();
    // kAlphaLast makes the fourth byte real alpha. kAlphaNoneSkipLast makes it padding, so the
    // opaque fixtures carry no alpha.
    format.bitmapInfo =
        transparent ? lvp::BitmapInfo::kAlphaLast : lvp::BitmapInfo::kAlphaNoneSkipLast;
    LVError error;
    // Prints both description and failureReason, then returns false, which stops make's chain of
    // writes.
    if (!lvp::ImageDestination::write(path, type, buffer.view(), format, props, &error)) {
        std::fprintf(stderr, "cannot write %s: %s %s\n", path.c_str(), error.description.c_str(),
                     error.failureReason.c_str());
        return false;
    }
    return true;
}

// Returns 0 when every fixture is written, and 1 as soon as one photo fails.
int make(const fs::path& dir) {
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / ".hidden");
    // Orientation 6 with a TIFF make and an EXIF original date, for checking what a conversion
    // keeps and how it turns the pixels.
    lvp::Dictionary rotated{
        {std::string(prop::kOrientation), 6},
        {std::string(prop::kTIFFDictionary),
         lvp::Dictionary{{std::string(prop::tiff::kMake), "TestCam"}}},
        {std::string(prop::kExifDictionary),
         lvp::Dictionary{{std::string(prop::exif::kDateTimeOriginal), "2024:05:06 07:08:09"}}}};
    // && short-circuits, so after the first failed write the later files are never made.
    bool ok = write(dir / "IMG_0006.jpg", lvp::ImageType::kJPEG, 40, 30, rotated) &&
              write(dir / "alpha.png", lvp::ImageType::kPNG, 20, 10, {}, true) &&
              write(dir / "sub" / "plain.tiff", lvp::ImageType::kTIFF, 16, 12, {}) &&
              write(dir / ".hidden" / "secret.jpg", lvp::ImageType::kJPEG, 8, 8, {}) &&
              write(dir / ".dot.jpg", lvp::ImageType::kJPEG, 8, 8, {});
    if (!ok) return 1;
    // A file that is not an image, placed beside the photos.
    std::ofstream(dir / "notes.txt") << "not a photo";
    // A truncated JPEG: the header is there, the pixels are not.
    std::ifstream in(dir / "IMG_0006.jpg", std::ios::binary);
    // Reads IMG_0006.jpg back whole, so it must already be written. For example, 3000 bytes become
    // a 1000-byte broken.jpg.
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(dir / "broken.jpg", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    return 0;
}

// Returns 1 and prints "unreadable" when the file cannot be opened or image 0 cannot be decoded.
int probe(const fs::path& file) {
    LVError error;
    auto source = lvp::ImageSource::createWithPath(file, &error);
    lvp::DecodedImage image;
    if (!source || !source->createImage(0, image, &error)) {
        std::printf("unreadable: %s\n", error.description.c_str());
        return 1;
    }
    lvp::Dictionary p = source->properties(0).value_or(lvp::Dictionary{});
    const lvp::Value* o = p.find(prop::kOrientation);
    const lvp::Value* tiff = p.find(prop::kTIFFDictionary);
    // Compression and software are looked up only inside the TIFF dictionary; when absent they
    // print as 0 and as an empty string.
    const lvp::Value* c = tiff ? tiff->find(prop::tiff::kCompression) : nullptr;
    const lvp::Value* s = tiff ? tiff->find(prop::tiff::kSoftware) : nullptr;
    const auto* px = static_cast<const std::uint8_t*>(image.buffer.data());
    // Red is read from the first byte for any format. Green and blue are read only for 8-bit
    // components with at least 24 bits per pixel, otherwise they print 0.
    int r = px[0], g = 0, b = 0;
    if (image.format.bitsPerPixel >= 24 && image.format.bitsPerComponent == 8) {
        g = px[1];
        b = px[2];
    }
    std::printf("%llux%llu orientation=%lld compression=%lld software=%s corner=%d,%d,%d\n",
                static_cast<unsigned long long>(image.buffer.width()),
                static_cast<unsigned long long>(image.buffer.height()),
                static_cast<long long>(o ? o->integerOr(0) : 0),
                static_cast<long long>(c ? c->integerOr(0) : 0), s ? s->stringOr("").c_str() : "",
                r / 64, g / 64, b / 64);
    return 0;
}

}  // namespace

// Asks writeDng for a DNG whose mosaic is lossless JPEG and prints the preview and raw offsets it
// reports. Always returns 0.
int dng(const fs::path& file) {
    lv::test::DngContent content;
    content.losslessJpeg = true;
    const lv::test::DngLayout layout = lv::test::writeDng(file, content);
    std::printf("preview=%llu mosaic=%llu\n", static_cast<unsigned long long>(layout.previewOffset),
                static_cast<unsigned long long>(layout.rawOffset));
    return 0;
}

// Each command takes exactly one operand. Any other argument shape prints the usage line and
// returns 2, apart from the 1 that make and probe return on failure.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "make") == 0) return make(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "probe") == 0) return probe(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "dng") == 0) return dng(argv[2]);
    std::fprintf(stderr, "usage: convert_fixtures make DIR | probe FILE | dng FILE\n");
    return 2;
}
