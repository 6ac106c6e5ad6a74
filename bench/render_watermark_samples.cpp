// Renders watermark samples for looking at by eye: a text watermark with outline and shadow, an
// image watermark and a rounded stroked rectangle on a photo stored with each of the eight
// orientations, written as the photo would be displayed, plus one contact sheet of all eight.
//
// Usage: lv_render_watermark_samples PHOTO OUTPUT_FOLDER
// Every watermark must appear upright at the same displayed place in all eight outputs: text at
// the bottom right, the logo at the top left, turned 15° counter-clockwise, the rectangle centred
// at the top.
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/ImageSource.hpp"

namespace {

std::unique_ptr<LVBitmap> oriented(const LVDrawableImage& image, int o, lvp::Size fit = {}) {
    return LVBitmap::fromImage(image, lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8, 8, 32,
                               fit, LVBitmap::rotationAngleInRadiansFromOrientation(o),
                               LVBitmap::flipsHorizontallyFromOrientation(o),
                               LVBitmap::flipsVerticallyFromOrientation(o));
}

// A 400 × 200 logo with transparency: a translucent rounded plate, a white frame and a word.
std::unique_ptr<LVBitmap> makeLogo() {
    lvp::DecodedImage img;
    img.buffer = lvp::PixelBuffer::allocate(400, 200, 32, true);
    img.format = {8, 32, lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8, 0, {}, {}};
    auto logo = LVBitmap::fromDecodedImage(std::move(img));
    const lvp::Color white = lvp::Color::rgb(1, 1, 1);
    logo->drawRectWithSize({400, 200}, lvp::Color::rgb(0.1, 0.3, 0.8, 0.6), 1.0, 0, {0, 0}, 0, 40,
                           &white, 8, 1);
    lvp::TextAttributes a;
    a.font = lvp::Font{"Helvetica", 90, true, false};
    a.foregroundColor = lvp::Color::rgb(1, 0.85, 0.2);
    logo->drawText({"LOGO", a}, 1.0, nullptr, 0, {0, 0}, 0, false, {0, 0}, true, 1);
    return logo;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PHOTO OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    auto source = lvp::ImageSource::createWithPath(argv[1]);
    lvp::DecodedImage decoded;
    if (!source || !source->createImage(0, decoded)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    auto photo = LVImage::fromDecodedImage(std::move(decoded));
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    auto logo = makeLogo();

    // Contact sheet: 4 × 2 cells of 480 × 480.
    lvp::DecodedImage sheetImg;
    sheetImg.buffer = lvp::PixelBuffer::allocate(4 * 480, 2 * 480, 32, true);
    sheetImg.format = {8, 32, lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8, 0, {}, {}};
    auto sheet = LVBitmap::fromDecodedImage(std::move(sheetImg));
    sheet->drawRectWithSize({4 * 480, 2 * 480}, lvp::Color::gray(0.2), 1.0, 0, {0, 0}, 0, 0,
                            nullptr, 0, 1);

    for (int o = 1; o <= 8; ++o) {
        // The photo's pixels as stored, read at a preview size (scale factors below 1), so the
        // watermarks given in full-size pixels are scaled down with it.
        auto stored = LVBitmap::fromImage(*photo, lvp::ColorSpace::sRGB(),
                                          LVBitmap::kEditingBitmapInfo8, 8, 32, {1600, 1600});
        if (!stored) return 1;
        const double fullW = stored->width() / stored->scaleX();
        const double fullH = stored->height() / stored->scaleY();
        const lvp::Size shown = LVBitmap::rotatedSize({fullW, fullH}, o);

        lvp::TextAttributes a;
        const double size = std::min(shown.width, shown.height) * 0.06;
        a.font = lvp::Font{"Helvetica", size, true, true};
        a.foregroundColor = lvp::Color::rgb(1, 1, 1, 0.85);
        const lvp::Shadow shadow{{std::cos(300 * std::numbers::pi / 180) * size * 0.06,
                                  std::sin(300 * std::numbers::pi / 180) * size * 0.06},
                                 size * 0.05,
                                 lvp::Color::gray(0, 0.75)};
        lvp::TextAttributes outlined = a;
        outlined.strokeWidth = size * 0.03;
        outlined.strokeColor = lvp::Color::rgb(1, 1, 1);
        const std::string line = "Orientation " + std::to_string(o) + " \u00a9 Lumivorant";
        // Outlined text is drawn as an outline only, as the text stage asks for it.
        bool ok =
            stored->drawText({line, outlined}, 1.0, &shadow, 2 | 8,
                             {0.02 * shown.width, 0.03 * shown.height}, 0, false, {0, 0}, true, o);
        const double logoW = shown.width * 0.2;
        ok = ok && stored->drawImage(*logo, {logoW, logoW / 2}, 0.9, 1 | 4, {40, 40}, 15, false,
                                     {0, 0}, o);
        const lvp::Color stroke = lvp::Color::rgb(1, 0.9, 0.1);
        ok = ok && stored->drawRectWithSize({shown.width * 0.3, shown.height * 0.08},
                                            lvp::Color::gray(0, 0.4), 1.0, 4, {0, 30}, 0, 60,
                                            &stroke, 12, o);
        if (!ok) {
            std::fprintf(stderr, "drawing failed for orientation %d\n", o);
            return 1;
        }
        auto display = oriented(*stored, o);
        const auto file = out / ("orientation-" + std::to_string(o) + ".png");
        LVError error;
        if (!display || !display->saveToFile(file, "public.png", {}, &error)) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        // Into the contact sheet, fitted into its cell.
        const double k = std::min(460.0 / display->width(), 460.0 / display->height());
        const double cx = 480.0 * ((o - 1) % 4) + 10, cy = 480.0 * ((o - 1) / 4) + 10;
        sheet->drawImage(*display, {display->width() * k, display->height() * k}, 1.0, 1 | 4,
                         {cx, cy}, 0, false, {0, 0}, 1);
        std::printf("%s\n", file.c_str());
    }
    const auto sheetFile = out / "contact-sheet.png";
    if (!sheet->saveToFile(sheetFile, "public.png", {})) return 1;
    std::printf("%s\n", sheetFile.c_str());
    return 0;
}
