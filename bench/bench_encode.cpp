// Encoding speed of ImageDestination on a 12-megapixel 8-bit RGB picture (4000 × 3000): JPEG at
// quality 0.8, PNG, TIFF with LZW; and libjpeg-turbo's cjpeg on the same pixels as the reference.
//
// Files go to $LV_BENCH_DIR (default /tmp). Each run of ours includes the whole write: layout
// handling, encoding, the temporary file, fsync and the rename. The "bytes" counter is the file
// size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace {

namespace fs = std::filesystem;

// Both dimensions are 64-bit, so kWidth * kHeight and kWidth * 3 are computed without overflow.
// 4000 × 3000 is 12,000,000 pixels, which the MP/s counters below report as 12 megapixels per
// write.
constexpr std::uint64_t kWidth = 4000, kHeight = 3000;

// This is evaluated on each call. An unset or empty LV_BENCH_DIR falls back to /tmp, and the
// subdirectory is created when absent, so callers can write into the returned path straight away.
fs::path benchDir() {
    const char* dir = std::getenv("LV_BENCH_DIR");
    fs::path p = dir && *dir ? dir : "/tmp";
    p /= "lumivorant-bench-encode";
    fs::create_directories(p);
    return p;
}

// Photo-like content: smooth shading, edges and fine texture, deterministic.
struct Photo {
    lvp::PixelBuffer buffer;
    lvp::ImageFormat format;
    // The format describes three 8-bit components packed into 24 bits with no alpha, in sRGB. This
    // has to agree with the 24 bits per pixel passed to allocate below.
    Photo() {
        format.bitsPerComponent = 8;
        format.bitsPerPixel = 24;
        format.bitmapInfo = lvp::BitmapInfo::kAlphaNone;
        format.colorSpace = lvp::ColorSpace::sRGB();
        buffer = lvp::PixelBuffer::allocate(kWidth, kHeight, 24);
        // The generator is a fixed-seed linear congruential sequence advanced once per pixel in
        // row-major order. Every run therefore writes identical pixels, and file sizes stay
        // comparable between runs.
        std::uint32_t noise = 12345;
        for (std::uint64_t y = 0; y < kHeight; ++y) {
            std::uint8_t* row = buffer.row<std::uint8_t>(y);
            for (std::uint64_t x = 0; x < kWidth; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const double fx = static_cast<double>(x), fy = static_cast<double>(y);
                const double shade = 0.5 + 0.35 * std::sin(fx / 410.0) * std::cos(fy / 270.0);
                const bool stripe = (static_cast<int>(fx + fy * 0.3) / 180) % 2 == 0;
                // Only the top byte of the generator is used. It is 0..255, so grain spans 0 to
                // 0.02; a top byte of 128 adds about 0.01.
                const double grain = static_cast<double>(noise >> 24) / 255.0 * 0.02;
                // The band index is int(x + 0.3y) / 180, so alternate diagonal bands are darkened
                // to 80%. At y = 0, x = 0..179 keeps the full shade and x = 180..359 gets 0.8 of
                // it.
                const double base = shade * (stripe ? 1.0 : 0.8) + grain;
                // The tints can leave [0, 1]; for example, base 0.98 gives red 1.029. The clamp
                // below handles this.
                const double rgb[3] = {base * 1.05, base * 0.95 + 0.03, base * 0.8 + 0.1};
                // Each channel is clamped, scaled to 255 and rounded by adding 0.5 before
                // truncation, so 0.5 becomes 128.
                for (int c = 0; c < 3; ++c)
                    row[x * 3 + static_cast<std::uint64_t>(c)] =
                        static_cast<std::uint8_t>(std::clamp(rgb[c], 0.0, 1.0) * 255.0 + 0.5);
            }
        }
    }
};

// The function-local static is built on first use and shared by every benchmark. Each caller
// touches it before its timed loop, so generating 12 MP is never timed.
const Photo& photo() {
    static const Photo p;
    return p;
}

// Every iteration writes the same view to the same path, overwriting the previous file. On the
// first failure it reports the library's failure reason and returns before the counters are set.
void encode(benchmark::State& state, std::string_view type, const lvp::Dictionary& props,
            const char* name) {
    const Photo& p = photo();
    const fs::path file = benchDir() / name;
    for (auto _ : state) {
        LVError error;
        if (!lvp::ImageDestination::write(file, type, p.buffer.view(), p.format, props, &error)) {
            state.SkipWithError(error.failureReason.c_str());
            return;
        }
    }
    // The size is read after the loop, so it belongs to the last iteration's file.
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
    // kIsIterationInvariantRate multiplies 12 by the iteration count and divides by the elapsed
    // time. For example, 10 writes in 2 s report 60 MP/s.
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth * kHeight) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_JPEG_Quality80(benchmark::State& state) {
    lvp::Dictionary props;
    // Quality is a fraction here (0.8). It is paired with cjpeg's -quality 80 below.
    props.set(lvp::DestinationOption::kLossyCompressionQuality, 0.8);
    encode(state, lvp::ImageType::kJPEG, props, "photo.jpg");
}

// The same with a camera's worth of metadata, which exiv2 adds after encoding.
void BM_JPEG_Quality80_WithMetadata(benchmark::State& state) {
    namespace prop = lvp::prop;
    // The metadata is split into one sub-dictionary per standard, each stored under its own key in
    // props. Orientation and quality sit at the top level of props.
    lvp::Dictionary exif, tiff, gps, iptc, props;
    exif.set(prop::exif::kDateTimeOriginal, "2021:07:14 09:30:00");
    exif.set(prop::exif::kExposureTime, 0.004);
    exif.set(prop::exif::kFNumber, 2.8);
    // The ISO rating is given as an array holding one value, while the other EXIF fields are
    // scalars.
    exif.set(prop::exif::kISOSpeedRatings, lvp::Array{lvp::Value(400)});
    tiff.set(prop::tiff::kMake, "Nikon");
    tiff.set(prop::tiff::kModel, "Z 6");
    gps.set(prop::gps::kLatitude, 48.858222);
    gps.set(prop::gps::kLatitudeRef, "N");
    gps.set(prop::gps::kLongitude, 2.2945);
    gps.set(prop::gps::kLongitudeRef, "E");
    iptc.set(prop::iptc::kKeywords, lvp::Array{lvp::Value("Paris"), lvp::Value("Tower")});
    iptc.set(prop::iptc::kStarRating, 4);
    iptc.set(prop::iptc::kCopyrightNotice, "(c) 2021");
    props.set(prop::kExifDictionary, exif);
    props.set(prop::kTIFFDictionary, tiff);
    props.set(prop::kGPSDictionary, gps);
    props.set(prop::kIPTCDictionary, iptc);
    // Orientation 1 is the upright EXIF value, so the tag is written without any rotation being
    // implied.
    props.set(prop::kOrientation, 1);
    props.set(lvp::DestinationOption::kLossyCompressionQuality, 0.8);
    encode(state, lvp::ImageType::kJPEG, props, "photo-metadata.jpg");
}

void BM_PNG(benchmark::State& state) {
    // An empty dictionary leaves every PNG setting at the writer's defaults.
    encode(state, lvp::ImageType::kPNG, {}, "photo.png");
}

void BM_TIFF_LZW(benchmark::State& state) {
    lvp::Dictionary tiff;
    // The compression is chosen inside the TIFF sub-dictionary, not as a top-level destination
    // option.
    tiff.set(lvp::prop::tiff::kCompression, lvp::TIFFCompression::kLZW);
    lvp::Dictionary props;
    props.set(lvp::prop::kTIFFDictionary, tiff);
    encode(state, lvp::ImageType::kTIFF, props, "photo.tiff");
}

// The reference: libjpeg-turbo's own command-line encoder on the same pixels (as a PPM), once
// with its defaults at quality 80 and once with Huffman optimisation as we use it. Process start
// and reading the PPM from the page cache are included.
void cjpeg(benchmark::State& state, const char* options) {
    // The shell's command -v probe lets the benchmark be skipped with a clear message, instead of
    // failing inside the loop when cjpeg is absent.
    if (std::system("command -v cjpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("cjpeg is not installed");
        return;
    }
    const Photo& p = photo();
    const fs::path ppm = benchDir() / "photo.ppm", out = benchDir() / "cjpeg.jpg";
    {
        // The PPM is written once per benchmark, outside the timed loop. Its header is P6, then
        // width, height and the maximum value 255, followed by raw RGB rows.
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        // Each row is written as exactly kWidth * 3 bytes. Only pixel bytes reach the file even if
        // the buffer's row stride is longer.
        for (std::uint64_t y = 0; y < kHeight; ++y)
            f.write(reinterpret_cast<const char*>(p.buffer.row<std::uint8_t>(y)),
                    static_cast<std::streamsize>(kWidth * 3));
    }
    // Both paths are single-quoted for the shell. The options, such as -optimize, are inserted
    // between the quality setting and -outfile.
    const std::string command = std::string("cjpeg -quality 80 ") + options + " -outfile '" +
                                out.string() + "' '" + ppm.string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cjpeg failed");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth * kHeight) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_cjpeg_Quality80(benchmark::State& state) {
    cjpeg(state, "");
}
void BM_cjpeg_Quality80_Optimize(benchmark::State& state) {
    cjpeg(state, "-optimize");
}

// Layouts the format cannot store as they are: the row conversion's share.
void BM_JPEG_Quality80_FromRGBA(benchmark::State& state) {
    // The RGBA copy is a static built on this benchmark's first run. Later runs reuse it, and its
    // construction is never inside the timed loop.
    static const lvp::PixelBuffer rgba = [] {
        const Photo& p = photo();
        lvp::PixelBuffer b = lvp::PixelBuffer::allocate(kWidth, kHeight, 32);
        for (std::uint64_t y = 0; y < kHeight; ++y)
            for (std::uint64_t x = 0; x < kWidth; ++x) {
                std::memcpy(b.row<std::uint8_t>(y) + x * 4, p.buffer.row<std::uint8_t>(y) + x * 3,
                            3);
                // x & 63 runs 0..63, so alpha ramps from 255 down to 192 over every 64 pixels.
                // This gives the writer a non-trivial alpha channel to convert away.
                b.row<std::uint8_t>(y)[x * 4 + 3] = static_cast<std::uint8_t>(255 - (x & 63));
            }
        return b;
    }();
    // The photo's format is copied, and only the pixel size and alpha position are changed. It
    // keeps 8 bits per component and sRGB.
    lvp::ImageFormat format = photo().format;
    format.bitsPerPixel = 32;
    format.bitmapInfo = lvp::BitmapInfo::kAlphaLast;
    lvp::Dictionary props;
    props.set(lvp::DestinationOption::kLossyCompressionQuality, 0.8);
    const fs::path file = benchDir() / "photo-rgba.jpg";
    for (auto _ : state) {
        if (!lvp::ImageDestination::write(file, lvp::ImageType::kJPEG, rgba.view(), format,
                                          props)) {
            state.SkipWithError("write failed");
            return;
        }
    }
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth * kHeight) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// Real time is reported because cjpeg runs in a child process, whose CPU time the benchmark
// process does not count. Writes can also wait on the disk.
BENCHMARK(BM_JPEG_Quality80_FromRGBA)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JPEG_Quality80)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JPEG_Quality80_WithMetadata)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cjpeg_Quality80)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cjpeg_Quality80_Optimize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TIFF_LZW)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
