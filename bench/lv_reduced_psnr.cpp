// How far a reduced read strays from the full-size path: for each photo, the full-size conversion
// (decode full, orient, Scale to the long edge, optional Sharpness, 8-bit output) against the same
// conversion decoded at the smallest codec reduction of at least MARGIN × the Scale's result, for
// several margins. Prints the PSNR (dB) over all samples and the decoded size per margin.
//
// Usage: lv_reduced_psnr LONG_EDGE SHARPNESS FILE...   (SHARPNESS 0: no Sharpness stage)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertLayout.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "convert/stages/LVConvertSharpness.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace {

namespace prop = lvp::prop;

// Decodes `path` with `options`, orients it into the editing layout and runs `scale` (to `size`
// when given, else its own forecast) and then `rest` (output layout, 8-bit).
std::unique_ptr<LVBitmap> convert(const std::filesystem::path& path,
                                  const lvp::ImageSource::DecodeOptions& options,
                                  LVConvertScale& scale, lvp::Size size,
                                  const LVBitmapConverter& rest, lvp::Size* decoded) {
    auto source = lvp::ImageSource::createWithPath(path);
    if (!source) return nullptr;
    auto properties = source->properties(0);
    lvp::Dictionary metadata = properties.value_or(lvp::Dictionary{});
    lvp::DecodedImage image;
    if (!source->createImage(0, options, image)) return nullptr;
    *decoded = {double(image.buffer.width()), double(image.buffer.height())};
    auto lvImage = LVImage::fromDecodedImage(std::move(image));
    const lvp::Value* o = metadata.find(prop::kOrientation);
    const int orientation = o ? static_cast<int>(o->integerOr(1)) : 1;
    const LVConvertLayout layout(rest.outputSettings(), false);
    auto bitmap = LVBitmap::fromImage(*lvImage, layout.editingColorSpace(lvImage->colorSpace()),
                                      layout.editingBitmapInfo(), layout.editingBitsPerComponent(),
                                      layout.editingBitsPerPixel(), lvp::Size{},
                                      LVBitmap::rotationAngleInRadiansFromOrientation(orientation),
                                      LVBitmap::flipsHorizontallyFromOrientation(orientation),
                                      LVBitmap::flipsVerticallyFromOrientation(orientation));
    if (!bitmap) return nullptr;
    metadata.set(prop::kOrientation, lvp::Value(1));
    const bool scaled = size.width > 0 ? scale.scaleBitmapToSize(*bitmap, metadata, size, nullptr)
                                       : scale.convertBitmap(*bitmap, metadata, nullptr, nullptr);
    if (!scaled || !rest.convertBitmap(*bitmap, &metadata, nullptr)) return nullptr;
    return bitmap;
}

double psnr(LVBitmap& a, LVBitmap& b) {
    if (!a.useImageBuffer() || !b.useImageBuffer()) return 0;
    const lvp::PixelBuffer &pa = a.imageBuffer(), &pb = b.imageBuffer();
    if (pa.width() != pb.width() || pa.height() != pb.height() ||
        a.bitsPerPixel() != b.bitsPerPixel() || a.bitsPerComponent() != 8)
        return 0;
    const std::uint64_t samples = pa.width() * a.bitsPerPixel() / 8;
    double sum = 0;
    for (std::uint64_t y = 0; y < pa.height(); ++y) {
        const auto* ra = static_cast<const std::uint8_t*>(pa.row(y));
        const auto* rb = static_cast<const std::uint8_t*>(pb.row(y));
        for (std::uint64_t i = 0; i < samples; ++i) sum += std::pow(double(ra[i]) - rb[i], 2);
    }
    if (sum == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(samples * pa.height())));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LONG_EDGE SHARPNESS FILE...\n", argv[0]);
        return 2;
    }
    const double edge = std::atof(argv[1]), sharpness = std::atof(argv[2]);
    LVBitmapConverter rest;
    rest.setImageFormat(LVImageFormatPNG);
    if (sharpness > 0) {
        auto stage = LVConvertStage::convertStageWithID(LVConvertSharpness::kStageID);
        static_cast<LVConvertSharpness*>(stage.get())->setSharpness(sharpness);
        rest.addStage(stage);
    }
    LVConvertScale scale;
    scale.setScaleMode(1);
    scale.setScaleToEdge(edge);
    const double margins[] = {1, 1.25, 1.5, 2};
    for (int i = 3; i < argc; ++i) {
        lvp::Size fullSize;
        auto full = convert(argv[i], {}, scale, {}, rest, &fullSize);
        if (!full) {
            std::fprintf(stderr, "%s: cannot convert\n", argv[i]);
            return 1;
        }
        const lvp::Size target = full->size();
        std::printf("%s %.0fx%.0f → %.0fx%.0f:", std::filesystem::path(argv[i]).filename().c_str(),
                    fullSize.width, fullSize.height, target.width, target.height);
        for (double m : margins) {
            // The stored orientation's sides: the target's, turned when the photo was.
            const bool turned =
                (fullSize.width > fullSize.height) != (target.width > target.height);
            lvp::ImageSource::DecodeOptions options;
            options.minimumWidth =
                std::uint64_t(std::ceil((turned ? target.height : target.width) * m));
            options.minimumHeight =
                std::uint64_t(std::ceil((turned ? target.width : target.height) * m));
            lvp::Size decoded;
            auto reduced = convert(argv[i], options, scale, target, rest, &decoded);
            if (!reduced) return 1;
            std::printf("  ×%.2f %.0f px %.2f dB", m, decoded.width, psnr(*full, *reduced));
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
