// Helpers for the image-writing tests: deterministic test pictures in any layout, a scratch folder
// per test, and running the independent command-line readers (ImageMagick, libtiff, exiv2, …).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../support/ScratchDir.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"

namespace lvtest {

namespace fs = std::filesystem;

enum class Depth { U8, U16, F32 };

struct Picture {
    lvp::PixelBuffer buffer;
    lvp::ImageFormat format;
    int colors = 3;
    bool alpha = false;
    Depth depth = Depth::U8;
};

// The 16-bit value of channel c at (x, y): varied, covering the whole range. Alpha (the last
// channel, when present) is 0 in column 0 and opaque in column 1 so that both ends are tested.
inline std::uint16_t sample16(int c, std::uint64_t x, std::uint64_t y, bool isAlpha) {
    if (isAlpha) {
        if (x == 0) return 0;
        if (x == 1) return 65535;
        return static_cast<std::uint16_t>((x * 4099 + y * 797) & 0xFFFF);
    }
    return static_cast<std::uint16_t>(
        (x * 1031 + y * 2053 + static_cast<std::uint64_t>(c) * 16411) & 0xFFFF);
}

inline lvp::ColorSpaceRef spaceFor(int colors) {
    switch (colors) {
        case 1:
            return lvp::ColorSpace::genericGray();
        case 4:
            return lvp::ColorSpace::genericCMYK();
        default:
            return lvp::ColorSpace::sRGB();
    }
}

// A picture with `colors` colour channels (1 gray, 3 RGB, 4 CMYK) in the given depth, alpha last,
// not premultiplied, in `space` (null: untagged).
inline Picture makePicture(int colors, Depth depth, bool alpha, std::uint64_t w = 37,
                           std::uint64_t h = 23, lvp::ColorSpaceRef space = nullptr) {
    Picture p;
    p.colors = colors;
    p.alpha = alpha;
    p.depth = depth;
    const int channels = colors + (alpha ? 1 : 0);
    const std::uint32_t bpc = depth == Depth::U8 ? 8 : depth == Depth::U16 ? 16 : 32;
    p.format.bitsPerComponent = bpc;
    p.format.bitsPerPixel = bpc * static_cast<std::uint32_t>(channels);
    p.format.bitmapInfo = (alpha ? lvp::BitmapInfo::kAlphaLast : lvp::BitmapInfo::kAlphaNone) |
                          (depth == Depth::F32 ? lvp::BitmapInfo::kFloatComponents |
                                                     lvp::BitmapInfo::kByteOrder32Little
                           : depth == Depth::U16 ? lvp::BitmapInfo::kByteOrder16Little
                                                 : 0u);
    p.format.colorSpace = space;
    p.buffer = lvp::PixelBuffer::allocate(w, h, p.format.bitsPerPixel);
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const std::uint16_t v = sample16(c, x, y, alpha && c == colors);
                const std::size_t i =
                    static_cast<std::size_t>(x) * static_cast<std::size_t>(channels) +
                    static_cast<std::size_t>(c);
                if (depth == Depth::U8)
                    p.buffer.row<std::uint8_t>(y)[i] = static_cast<std::uint8_t>(v >> 8);
                else if (depth == Depth::U16)
                    p.buffer.row<std::uint16_t>(y)[i] = v;
                else
                    p.buffer.row<float>(y)[i] = static_cast<float>(v) / 65535.0f;
            }
    return p;
}

// The value a lossless writer must store for channel c at (x, y) when it keeps `outDepth` bits.
inline std::uint32_t expectedSample(const Picture& p, int c, std::uint64_t x, std::uint64_t y,
                                    int outBits) {
    const bool isAlpha = p.alpha && c == p.colors;
    const std::uint16_t v = sample16(c, x, y, isAlpha);
    const double unit = p.depth == Depth::U8 ? (v >> 8) / 255.0 : v / 65535.0;
    return static_cast<std::uint32_t>(unit * (outBits == 8 ? 255.0 : 65535.0) + 0.5);
}

struct ScratchDir {
    fs::path path;
    ScratchDir() : path(lv::test::scratchDir("imagewrite")) {}
    fs::path operator/(const std::string& file) const { return path / file; }
};

inline bool haveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; returns its standard output, *status the exit status.
inline std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int rc = ::pclose(pipe);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// "'" + std::string trips a false -Wrestrict at -O3 (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
inline std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}
#pragma GCC diagnostic pop

// Raw samples as ImageMagick decodes them: map is "gray", "graya", "rgb", "rgba" or "cmyk".
inline std::vector<std::uint32_t> magickSamples(const fs::path& file, const std::string& map,
                                                int bits) {
    const std::string raw = run("convert " + quoted(file) + " -depth " + std::to_string(bits) +
                                " -endian LSB " + map + ":-");
    std::vector<std::uint32_t> out;
    if (bits == 8) {
        for (unsigned char c : raw) out.push_back(c);
    } else {
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
            out.push_back(static_cast<unsigned char>(raw[i]) |
                          (static_cast<unsigned char>(raw[i + 1]) << 8));
    }
    return out;
}

inline std::uintmax_t fileSize(const fs::path& p) {
    std::error_code ec;
    return fs::file_size(p, ec);
}

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace lvtest
