// Decoding speed of ImageSource on a 12-megapixel camera-like JPEG (4000 × 3000, 4:2:0, with
// EXIF): full decode, DCT-scaled decode to at least 2048 px, a 512 px thumbnail, reading the
// properties; and libjpeg-turbo's djpeg on the same file (full and 1/2 scale) as the reference.
//
// The photo is made once in $LV_BENCH_DIR (default /tmp) with cjpeg and exiftool. djpeg runs as a
// separate process writing to /dev/null, so its figures include process start-up (about 1 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/imageio/Codec.hpp"
#include "platform/imageio/ImageSource.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 4000, kHeight = 3000;

fs::path photo() {
    static const fs::path path = [] {
        const char* dir = std::getenv("LV_BENCH_DIR");
        fs::path p = fs::path(dir && *dir ? dir : "/tmp") / "lumivorant-bench-decode";
        fs::create_directories(p);
        const fs::path jpg = p / "photo-12mp.jpg";
        if (fs::exists(jpg)) return jpg;
        // Photo-like content: smooth shading, edges and grain, deterministic.
        const fs::path ppm = p / "photo-12mp.ppm";
        {
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
            std::uint32_t noise = 12345;
            std::string row(kWidth * 3, '\0');
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    noise = noise * 1664525u + 1013904223u;
                    const double shade = 0.5 + 0.35 * std::sin(x / 410.0) * std::cos(y / 270.0);
                    const bool stripe = (int(x + y * 0.3) / 180) % 2 == 0;
                    const double grain = double(noise >> 24) / 255.0 * 0.06;
                    const double v = shade + (stripe ? 0.08 : -0.08) + grain;
                    row[x * 3] = char(std::clamp(v * 255, 0.0, 255.0));
                    row[x * 3 + 1] = char(std::clamp((v * 0.8 + 0.1) * 255, 0.0, 255.0));
                    row[x * 3 + 2] = char(std::clamp((1.0 - v) * 200, 0.0, 255.0));
                }
                out.write(row.data(), std::streamsize(row.size()));
            }
        }
        const std::string cmd = "cjpeg -quality 90 -outfile '" + jpg.string() + "' '" +
                                ppm.string() +
                                "' && exiftool -q -overwrite_original -Make=Canon -Model='EOS 5D'"
                                " -ExposureTime=0.004 -FNumber=2.8 -ISO=200 -Orientation#=6"
                                " '-DateTimeOriginal=2023:07:14 10:11:12' -GPSLatitude=48.8"
                                " -GPSLatitudeRef=N -Keywords=Bench '" +
                                jpg.string() + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not make %s\n", jpg.c_str());
        fs::remove(ppm);
        return jpg;
    }();
    return path;
}

void BM_JpegFullDecode(benchmark::State& state) {
    auto source = lvp::ImageSource::createWithPath(photo());
    for (auto _ : state) {
        lvp::DecodedImage image;
        if (!source->createImage(0, image)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_JpegFullDecode)->Unit(benchmark::kMillisecond);

// The codec's reduced decode: DCT scaling picks 4/8 here (2000 × 1500 would be too small, so 5/8).
void BM_JpegScaledDecodeTo2048(benchmark::State& state) {
    std::ifstream in(photo(), std::ios::binary);
    const lvp::Data bytes((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    auto reader =
        lvp::imageio::openJpeg(lvp::imageio::Bytes(bytes.data(), bytes.size()), {}, error);
    lvp::imageio::DecodeRequest request;
    request.minimumSize = 2048;
    for (auto _ : state) {
        lvp::DecodedImage image;
        if (!reader->decode(0, request, image, error)) state.SkipWithError("decode failed");
        state.counters["width"] = double(image.buffer.width());
    }
}
BENCHMARK(BM_JpegScaledDecodeTo2048)->Unit(benchmark::kMillisecond);

void BM_Thumbnail512(benchmark::State& state) {
    auto source = lvp::ImageSource::createWithPath(photo());
    for (auto _ : state) {
        lvp::DecodedImage thumb;
        if (!source->createThumbnail(0, 512, thumb)) state.SkipWithError("thumbnail failed");
        benchmark::DoNotOptimize(thumb.buffer.data());
    }
}
BENCHMARK(BM_Thumbnail512)->Unit(benchmark::kMillisecond);

// Opening the file and reading image 0's properties (EXIF, IPTC, XMP, JFIF), as the photo list
// does.
void BM_ReadProperties(benchmark::State& state) {
    for (auto _ : state) {
        auto source = lvp::ImageSource::createWithPath(photo());
        auto props = source->properties(0);
        if (!props) state.SkipWithError("properties failed");
        benchmark::DoNotOptimize(props->size());
    }
}
BENCHMARK(BM_ReadProperties)->Unit(benchmark::kMillisecond);

void runDjpeg(benchmark::State& state, const char* options) {
    const std::string cmd =
        std::string("djpeg ") + options + " -outfile /dev/null '" + photo().string() + "'";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("djpeg failed");
}
void BM_DjpegFull(benchmark::State& state) {
    runDjpeg(state, "");
}
void BM_DjpegHalfScale(benchmark::State& state) {
    runDjpeg(state, "-scale 1/2");
}
void BM_DjpegEighthScale(benchmark::State& state) {
    runDjpeg(state, "-scale 1/8");
}
BENCHMARK(BM_DjpegFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DjpegHalfScale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DjpegEighthScale)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
