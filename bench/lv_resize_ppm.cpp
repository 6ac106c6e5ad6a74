// Resizes a binary PPM (P6, 8-bit RGB) with the Lanczos-3 scaler, for side-by-side timing and
// comparison with other tools (bench/compare_resize.sh). Prints the scaling time to stderr.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/geometry/Geometry.hpp"

namespace {

bool readToken(std::FILE* f, std::string& out) {
    out.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '#') {
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        } else if (!std::isspace(c)) {
            out.push_back(static_cast<char>(c));
            break;
        }
    }
    while ((c = std::fgetc(f)) != EOF && !std::isspace(c)) out.push_back(static_cast<char>(c));
    return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s IN.ppm OUT.ppm WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) return std::perror(argv[1]), 1;
    std::string magic, ws, hs, ms;
    if (!readToken(in, magic) || magic != "P6" || !readToken(in, ws) || !readToken(in, hs) ||
        !readToken(in, ms) || ms != "255") {
        std::fprintf(stderr, "%s: not an 8-bit binary PPM\n", argv[1]);
        return 1;
    }
    const std::uint64_t w = std::strtoull(ws.c_str(), nullptr, 10);
    const std::uint64_t h = std::strtoull(hs.c_str(), nullptr, 10);
    const std::uint64_t ow = std::strtoull(argv[3], nullptr, 10);
    const std::uint64_t oh = std::strtoull(argv[4], nullptr, 10);
    auto src = lvp::PixelBuffer::allocateWithRowBytes(w, h, w * 3);
    auto dst = lvp::PixelBuffer::allocateWithRowBytes(ow, oh, ow * 3);
    if (src.empty() || dst.empty()) {
        std::fprintf(stderr, "bad size\n");
        return 1;
    }
    if (std::fread(src.data(), 1, src.byteCount(), in) != src.byteCount()) {
        std::fprintf(stderr, "%s: truncated\n", argv[1]);
        return 1;
    }
    std::fclose(in);
    const auto t0 = std::chrono::steady_clock::now();
    const int err =
        lvp::scaleLanczos3(lvp::ScaleImage::interleaved(src.view(), 3, lvp::SampleType::UInt8),
                           lvp::ScaleImage::interleaved(dst.view(), 3, lvp::SampleType::UInt8));
    const auto t1 = std::chrono::steady_clock::now();
    if (err) {
        std::fprintf(stderr, "scaling failed: %d\n", err);
        return 1;
    }
    std::fprintf(stderr, "scale %.1f ms\n",
                 std::chrono::duration<double, std::milli>(t1 - t0).count());
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return std::perror(argv[2]), 1;
    std::fprintf(out, "P6\n%llu %llu\n255\n", static_cast<unsigned long long>(ow),
                 static_cast<unsigned long long>(oh));
    std::fwrite(dst.data(), 1, dst.byteCount(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}
