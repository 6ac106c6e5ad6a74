// How far the convert view's file-size estimate (LVConversionRun::estimateFileSize) lies from the
// file really written, for every output format and lossless mode, on the photos given.
//
// Usage: lv_size_estimate SCRATCH PHOTO…   prints one line per photo, chain and output: the real
// size, the estimate, their ratio and the estimate's time; then the worst ratios per output.
// LV_ESTIMATE_ONLY="AVIF lossless,PNG" measures only the outputs named.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bitmap/LVImage.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConversionRun.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/stages/LVConvertRotate.hpp"
#include "convert/stages/LVConvertScale.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lv_size_estimate SCRATCH PHOTO…\n");
        return 2;
    }
    const fs::path scratch = argv[1];
    // The folder is created up front, and its real and trial files are overwritten for each output
    // and chain.
    fs::create_directories(scratch);
    // The name keys both the LV_ESTIMATE_ONLY filter and the table of worst ratios; tiff is passed
    // to every converter and is nonzero only for "TIFF LZW".
    struct Output {
        const char* name;
        std::int32_t format;
        double quality;
        bool lossless;
        std::int32_t tiff;
    };
    const std::vector<Output> outputs = {
        {"JPEG 0.8", LVImageFormatJPEG, 0.8, false, 0},
        {"JPEG 0.5", LVImageFormatJPEG, 0.5, false, 0},
        {"WebP 0.8", LVImageFormatWebP, 0.8, false, 0},
        {"WebP lossless", LVImageFormatWebP, 0.8, true, 0},
        {"AVIF 0.8", LVImageFormatAVIF, 0.8, false, 0},
        {"AVIF lossless", LVImageFormatAVIF, 0.8, true, 0},
        {"HEIC 0.8", LVImageFormatHEIC, 0.8, false, 0},
        {"HEIC lossless", LVImageFormatHEIC, 0.8, true, 0},
        {"JPEG XL 0.8", LVImageFormatJPEGXL, 0.8, false, 0},
        {"JPEG XL lossless", LVImageFormatJPEGXL, 0.8, true, 0},
        {"PNG", LVImageFormatPNG, 0.8, false, 0},
        {"TIFF", LVImageFormatTIFF, 0.8, false, 0},
        {"TIFF LZW", LVImageFormatTIFF, 0.8, false, LVTIFFCompressionLZW},
        {"JPEG 2000 0.8", LVImageFormatJPEG2000, 0.8, false, 0},
        {"JPEG 2000 lossless", LVImageFormatJPEG2000, 0.8, true, 0},
        {"GIF", LVImageFormatGIF, 0.8, false, 0},
        {"BMP", LVImageFormatBMP, 0.8, false, 0},
        {"PDF", LVImageFormatPDF, 0.8, false, 0},
    };
    // make builds a fresh stage array on each call, so no stage object is shared between
    // converters.
    struct Chain {
        const char* name;
        LVStageArray (*make)();
    };
    const std::vector<Chain> chains = {
        {"full size", [] { return LVStageArray{}; }},
        {"long edge 2048",
         [] {
             auto s = std::make_shared<LVConvertScale>();
             s->setScaleMode(1);
             s->setScaleToEdge(2048);
             s->setEnlarges(false);
             return LVStageArray{s};
         }},
        {"long edge 2048, enlarging",
         [] {
             auto s = std::make_shared<LVConvertScale>();
             s->setScaleMode(1);
             s->setScaleToEdge(2048);
             return LVStageArray{s};
         }},
        {"turned",
         [] {
             auto r = std::make_shared<LVConvertRotate>();
             r->setRotate(2);
             return LVStageArray{r};
         }},
    };
    // For each output, the lowest and highest estimate/real ratio over all photos and chains; a
    // missing estimate enters as 0.
    std::map<std::string, std::pair<double, double>> worst;  // lowest and highest ratio
    for (int a = 2; a < argc; ++a) {
        const fs::path photo = argv[a];
        lvp::Dictionary properties;
        // The image and its properties are read once per photo and reused for every estimate.
        std::shared_ptr<LVImage> image =
            LVConversionRun::newImageFromFile(photo, &properties, nullptr);
        if (!image) {
            std::fprintf(stderr, "cannot read %s\n", photo.c_str());
            continue;
        }
        LVConvertFileItem item(photo);
        for (const Chain& chain : chains) {
            // Turning matters only to the lossless JPEG outputs.
            for (const Output& o : outputs) {
                // The list and the name are wrapped in commas so that only whole names match:
                // "AVIF lossless,PNG" becomes ",AVIF lossless,PNG,", which holds ",PNG," but not
                // ",JPEG 0.8,".
                if (const char* only = std::getenv("LV_ESTIMATE_ONLY");
                    only && std::string(",") + only + "," == std::string(",") + only + "," &&
                    (std::string(",") + only + ",").find(std::string(",") + o.name + ",") ==
                        std::string::npos)
                    continue;
                // The turned chain runs only for JPEG and lossless JPEG XL; every other output
                // skips it.
                if (std::string(chain.name) == "turned" && o.format != LVImageFormatJPEG &&
                    !(o.format == LVImageFormatJPEGXL && o.lossless))
                    continue;
                // A fresh converter for each pair, so no setting carries over from the previous
                // output.
                LVBitmapConverter converter;
                converter.setShouldAutorotate(true);
                converter.chooseImageFormat(o.format);
                converter.setImageQuality(o.quality);
                converter.setImageLossless(o.lossless);
                converter.setImageTIFFCompression(o.tiff);
                converter.setStagesFromArray(chain.make());
                // The file names depend only on the extension, so outputs of the same format reuse
                // the same scratch files.
                const fs::path real =
                    scratch / ("real." + converter.outputSettings().fileExtension());
                const fs::path trial =
                    scratch / ("trial." + converter.outputSettings().fileExtension());
                // If the real file cannot be written, the output is skipped, with no estimate and
                // no entry in the worst table.
                if (!converter.convertFile(item, real)) {
                    std::fprintf(stderr, "%s: %s failed\n", photo.c_str(), o.name);
                    continue;
                }
                const double bytes = double(fs::file_size(real));
                // Only estimateFileSize is timed; the real conversion above is not.
                const auto start = std::chrono::steady_clock::now();
                const std::optional<std::int64_t> estimate =
                    converter.conversionRun().estimateFileSize(*image, properties, &item, trial);
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // With no estimate the line shows -1 and a ratio of 0.
                const double ratio = estimate ? double(*estimate) / bytes : 0;
                std::printf("%-28s %-26s %-18s %10.0f %10lld %6.3f %6.2fs\n",
                            photo.filename().c_str(), chain.name, o.name, bytes,
                            estimate ? static_cast<long long>(*estimate) : -1LL, ratio, seconds);
                std::fflush(stdout);
                // The first ratio seeds both the low and the high value; later ones only widen the
                // range.
                auto [it, fresh] = worst.try_emplace(o.name, ratio, ratio);
                it->second.first = std::min(it->second.first, ratio);
                it->second.second = std::max(it->second.second, ratio);
            }
        }
    }
    std::printf("\nestimate / real, lowest and highest per output:\n");
    // Rows follow the order of outputs; an output that was never measured, because it was filtered
    // out or always failed, prints nothing.
    for (const Output& o : outputs)
        if (auto it = worst.find(o.name); it != worst.end())
            std::printf("%-18s %6.3f %6.3f\n", o.name, it->second.first, it->second.second);
    return 0;
}
