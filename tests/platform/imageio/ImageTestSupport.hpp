// Helpers for the image-reading tests: scratch folders, running the command-line tools that make
// fixtures, writing and reading PNM files, and reading pixels of any decoded layout.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../support/ScratchDir.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/graphics/ImageFormat.hpp"

namespace lvtest {

namespace fs = std::filesystem;

// A fresh folder per test, under the build's scratch area.
inline fs::path scratchDir() {
    return lv::test::scratchDir("imageread");
}

// Runs a shell command; the test fails when it does not succeed.
inline bool run(const std::string& command) {
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(rc, 0) << "command failed: " << command;
    return rc == 0;
}

// "'" + std::string trips a false -Wrestrict at -O3 (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
inline std::string q(const fs::path& p) {
    return "'" + p.string() + "'";
}
#pragma GCC diagnostic pop

using Pixel = std::array<int, 4>;  // R, G, B, A (alpha 255 when opaque)
using Pattern = std::function<Pixel(int x, int y)>;

// Writes a PAM (with alpha) or PPM, 8 or 16 bits per sample.
inline void writePnm(const fs::path& path, int w, int h, const Pattern& px, bool alpha = false,
                     int maxval = 255) {
    std::ofstream out(path, std::ios::binary);
    if (alpha)
        out << "P7\nWIDTH " << w << "\nHEIGHT " << h << "\nDEPTH 4\nMAXVAL " << maxval
            << "\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    else
        out << "P6\n" << w << " " << h << "\n" << maxval << "\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Pixel p = px(x, y);
            for (int c = 0; c < (alpha ? 4 : 3); ++c) {
                if (maxval > 255) out.put(char(p[c] >> 8));
                out.put(char(p[c] & 0xFF));
            }
        }
}

// Reads an 8-bit binary PPM (as ImageMagick writes "ppm:" output).
inline std::vector<Pixel> readPpm(const fs::path& path, int& w, int& h) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    std::vector<Pixel> pixels(std::size_t(w) * h);
    for (auto& p : pixels) {
        unsigned char rgb[3];
        in.read(reinterpret_cast<char*>(rgb), 3);
        p = {rgb[0], rgb[1], rgb[2], 255};
    }
    return pixels;
}

// One pixel of a decoded image, components scaled to 0..1 with the decode array applied:
// gray → (v, v, v), indexed → its table colour, RGB, CMYK → (c, m, y, k); alpha last (1 when none).
inline std::array<double, 4> sampleAt(const lvp::DecodedImage& img, std::uint64_t x,
                                      std::uint64_t y, int* components = nullptr) {
    const lvp::ImageFormat& f = img.format;
    const auto model = f.colorSpace ? f.colorSpace->model() : lvp::ColorModel::RGB;
    const int colours =
        model == lvp::ColorModel::Indexed ? 1 : int(f.colorSpace->numberOfComponents());
    const int samples = int(f.bitsPerPixel / f.bitsPerComponent);
    const std::uint8_t* row = img.buffer.row(y);
    auto sample = [&](int i) -> double {
        const std::size_t at = std::size_t(x) * samples + i;
        if (f.bitsPerComponent == 8) return row[at] / 255.0;
        if (f.bitsPerComponent == 16) {
            std::uint16_t v;
            std::memcpy(&v, row + 2 * at, 2);
            return v / 65535.0;
        }
        float v;
        std::memcpy(&v, row + 4 * at, 4);
        return v;
    };
    std::array<double, 4> out{0, 0, 0, 1};
    if (samples > colours) out[3] = sample(colours);
    if (model == lvp::ColorModel::Indexed) {
        const int index = int(sample(0) * 255 + 0.5);
        const auto& table = f.colorSpace->colorTable();
        for (int c = 0; c < 3; ++c) out[c] = table[std::size_t(index) * 3 + c] / 255.0;
        if (components) *components = 3;
        return out;
    }
    for (int c = 0; c < colours && c < 4; ++c) {
        double v = sample(c);
        if (f.decode.size() >= std::size_t(2 * c + 2))
            v = f.decode[2 * c] + v * (f.decode[2 * c + 1] - f.decode[2 * c]);
        out[c] = v;
    }
    if (colours == 1) out[1] = out[2] = out[0];
    if (components) *components = colours;
    return out;
}

}  // namespace lvtest
