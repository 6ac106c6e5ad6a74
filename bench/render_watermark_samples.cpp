// Renders watermark samples for looking at by eye, through the real action kinds: a text
// watermark whose text holds a capture-date token, an image watermark (the shipped picture) and a
// rounded stroked rectangle, on a photo stored with each of the eight EXIF orientations.
//
// Usage: lv_render_watermark_samples [PHOTO] OUTPUT_FOLDER
// Without PHOTO a landscape scene is drawn (sky, sun, ground, an arrow pointing up) so that a
// wrong turn shows at once. For each orientation o the photo is stored turned so that o displays
// it upright, with a capture date, and then:
//   convert-o.png  the file converted by LVBitmapConverter (turned upright, stages at full size);
//   preview-o.png  the converter's preview path on the stored pixels at a preview size (scale
//                  factors below 1, the orientation in the metadata), shown as displayed.
// plus contact-sheet.png of all sixteen. In every picture the text must read "Taken 15 June 2021"
// upright at the bottom right, the picture sit at the top left turned 15° counter-clockwise, and
// the rectangle lie centred along the bottom.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/stages/LVConvertWatermarkImage.hpp"
#include "convert/stages/LVConvertWatermarkRect.hpp"
#include "convert/stages/LVConvertWatermarkText.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace fs = std::filesystem;
namespace prop = lvp::prop;

namespace {

std::unique_ptr<LVBitmap> oriented(const LVDrawableImage& image, int o, lvp::Size fit = {}) {
    return LVBitmap::fromImage(image, lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8, 8, 32,
                               fit, LVBitmap::rotationAngleInRadiansFromOrientation(o),
                               LVBitmap::flipsHorizontallyFromOrientation(o),
                               LVBitmap::flipsVerticallyFromOrientation(o));
}

// A 1800 × 1200 scene: sky, sun, hills, and a white arrow pointing up in the middle.
std::unique_ptr<LVBitmap> drawScene() {
    const int w = 1800, h = 1200;
    lvp::DecodedImage img;
    img.buffer = lvp::PixelBuffer::allocate(w, h, 32, true);
    img.format = {8, 32, lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8, 0, {}, {}};
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = img.buffer.row(std::uint64_t(y));
        for (int x = 0; x < w; ++x) {
            const double hill = h * 0.62 + 60 * std::sin(x * 0.004) + 25 * std::sin(x * 0.013);
            double r, g, b;
            if (y < hill) {
                r = 90 + 80.0 * y / h, g = 140 + 60.0 * y / h, b = 220 - 20.0 * y / h;
                const double d = std::hypot(x - w * 0.78, y - h * 0.22);
                if (d < 90) r = 255, g = 225, b = 120;
            } else {
                const double t = 12 * std::sin(x * 0.3) * std::cos(y * 0.21);
                r = 70 + t, g = 130 + t, b = 60 + t;
            }
            // The arrow: a shaft and a head pointing to the top.
            const double cx = w / 2.0;
            if ((std::fabs(x - cx) < 25 && y > 420 && y < 800) ||
                (y > 300 && y <= 420 && std::fabs(x - cx) < (y - 300) * 0.8))
                r = g = b = 250;
            row[4 * x] = std::uint8_t(std::clamp(r, 0.0, 255.0));
            row[4 * x + 1] = std::uint8_t(std::clamp(g, 0.0, 255.0));
            row[4 * x + 2] = std::uint8_t(std::clamp(b, 0.0, 255.0));
            row[4 * x + 3] = 255;
        }
    }
    return LVBitmap::fromDecodedImage(std::move(img));
}

// The orientation whose transform undoes o's (quarter turns the other way; flips undo themselves).
int inverse(int o) {
    return o == 6 ? 8 : o == 8 ? 6 : o;
}

void addStages(LVBitmapConverter& converter) {
    auto text = std::make_shared<LVConvertWatermarkText>();
    text->setTokens(
        {std::string("Taken "),
         LVWatermarkTextToken(LVWatermarkTextToken::kCaptureDate,
                              {{"DateFormatID", lvp::Value(3)}, {"TimeFormatID", lvp::Value(0)}})});
    text->setParameter(LVConvertWatermarkText::kColor,
                       LVStageArchive::makeColor("sRGB", {1, 1, 1, 1}));
    text->setParameter(LVConvertWatermarkText::kHasOutline, lvp::Value(false));
    text->setParameter(LVConvertWatermarkText::kIsItalic, lvp::Value(false));
    converter.addStage(text);

    auto picture = std::make_shared<LVConvertWatermarkImage>();
    picture->setParameter(LVConvertWatermarkImage::kImagePositionMask, lvp::Value(1 | 4));
    picture->setParameter(LVConvertWatermarkImage::kImageSizeMethod, lvp::Value(1));
    picture->setParameter(LVConvertWatermarkImage::kImageWidthInPercent, lvp::Value(20.0));
    picture->setParameter(LVConvertWatermarkImage::kImageRotation, lvp::Value(15.0));
    picture->setParameter(LVConvertWatermarkImage::kImageOffsetXInPixels, lvp::Value(40.0));
    picture->setParameter(LVConvertWatermarkImage::kImageOffsetYInPixels, lvp::Value(40.0));
    converter.addStage(picture);

    auto rect = std::make_shared<LVConvertWatermarkRect>();
    rect->setParameter(LVConvertWatermarkRect::kRectLengthInPercent, lvp::Value(50.0));
    rect->setParameter(LVConvertWatermarkRect::kRectThicknessInPercent, lvp::Value(3.0));
    rect->setParameter(LVConvertWatermarkRect::kHasStroke, lvp::Value(true));
    rect->setParameter(LVConvertWatermarkRect::kStrokeThickness, lvp::Value(6.0));
    rect->setParameter(LVConvertWatermarkRect::kStrokeColor,
                       LVStageArchive::makeColor("sRGB", {1, 0.85, 0.1, 1}));
    rect->setParameter(LVConvertWatermarkRect::kIsRounded, lvp::Value(true));
    rect->setParameter(LVConvertWatermarkRect::kRectOffsetYInPixels, lvp::Value(20.0));
    converter.addStage(rect);
}

bool save(LVBitmap& bitmap, const fs::path& file) {
    LVError error;
    if (bitmap.saveToFile(file, "public.png", {}, &error)) return true;
    std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), error.description.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s [PHOTO] OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    std::unique_ptr<LVBitmap> upright;
    if (argc == 3) {
        auto source = lvp::ImageSource::createWithPath(argv[1]);
        lvp::DecodedImage decoded;
        if (!source || !source->createImage(0, decoded)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        auto photo = LVImage::fromDecodedImage(std::move(decoded));
        upright = oriented(*photo, 1);
    } else {
        upright = drawScene();
    }
    const fs::path out = argv[argc - 1];
    fs::create_directories(out);

    LVBitmapConverter converter;
    converter.setImageFormat(LVImageFormatPNG);
    converter.setShouldAutorotate(true);
    addStages(converter);

    // Contact sheet: 4 × 4 cells of 400 × 400 (conversions in rows 1 and 2, previews in 3 and 4).
    lvp::DecodedImage sheetImg;
    sheetImg.buffer = lvp::PixelBuffer::allocate(4 * 400, 4 * 400, 32, true);
    sheetImg.format = {8, 32, lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8, 0, {}, {}};
    auto sheet = LVBitmap::fromDecodedImage(std::move(sheetImg));
    sheet->drawRectWithSize({4 * 400, 4 * 400}, lvp::Color::gray(0.2), 1.0, 0, {0, 0}, 0, 0,
                            nullptr, 0, 1);
    auto addToSheet = [&](const LVDrawableImage& picture, int cell) {
        const double k = std::min(380.0 / picture.width(), 380.0 / picture.height());
        sheet->drawImage(picture, {picture.width() * k, picture.height() * k}, 1.0, 1 | 4,
                         {400.0 * (cell % 4) + 10, 400.0 * (cell / 4) + 10}, 0, false, {0, 0}, 1);
    };

    const lvp::Dictionary exif{
        {std::string(prop::exif::kDateTimeOriginal), lvp::Value("2021:06:15 10:20:30")}};
    for (int o = 1; o <= 8; ++o) {
        // The stored file: pixels turned so that orientation o shows them upright.
        auto stored = oriented(*upright, inverse(o));
        const fs::path file = out / ("stored-" + std::to_string(o) + ".jpg");
        lvp::Dictionary properties{{std::string(prop::kOrientation), lvp::Value(o)},
                                   {std::string(prop::kExifDictionary), lvp::Value(exif)}};
        LVError error;
        if (!stored || !stored->useImageBuffer() ||
            !lvp::ImageDestination::write(file, "public.jpeg", stored->imageBuffer().view(),
                                          stored->imageFormat(), properties, &error)) {
            std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), error.description.c_str());
            return 1;
        }

        // The conversion: decoded, turned upright, stages at full size.
        const fs::path converted = out / ("convert-" + std::to_string(o) + ".png");
        if (!converter.convertFile(LVConvertFileItem(file), converted, &error)) {
            std::fprintf(stderr, "conversion failed for orientation %d: %s\n", o,
                         error.description.c_str());
            return 1;
        }
        std::printf("%s\n", converted.c_str());

        // The preview: stored pixels at a preview size, the orientation in the metadata.
        auto source = lvp::ImageSource::createWithPath(file);
        lvp::DecodedImage decoded;
        if (!source || !source->createImage(0, decoded)) return 1;
        auto image = LVImage::fromDecodedImage(std::move(decoded));
        auto preview = LVBitmap::fromImage(*image, lvp::ColorSpace::sRGB(),
                                           LVBitmap::kEditingBitmapInfo8, 8, 32, {700, 700});
        lvp::Dictionary metadata = source->properties(0).value_or(lvp::Dictionary{});
        if (!preview || !converter.previewBitmap(*preview, &metadata, nullptr)) {
            std::fprintf(stderr, "preview failed for orientation %d\n", o);
            return 1;
        }
        auto shown = oriented(*preview, o);
        const fs::path previewFile = out / ("preview-" + std::to_string(o) + ".png");
        if (!shown || !save(*shown, previewFile)) return 1;
        std::printf("%s\n", previewFile.c_str());

        auto back = lvp::ImageSource::createWithPath(converted);
        lvp::DecodedImage decodedBack;
        if (!back || !back->createImage(0, decodedBack)) return 1;
        auto convertedImage = LVImage::fromDecodedImage(std::move(decodedBack));
        addToSheet(*convertedImage, o - 1);
        addToSheet(*shown, 8 + o - 1);
    }
    const fs::path sheetFile = out / "contact-sheet.png";
    if (!save(*sheet, sheetFile)) return 1;
    std::printf("%s\n", sheetFile.c_str());
    return 0;
}
