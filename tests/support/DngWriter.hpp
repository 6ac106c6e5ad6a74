// A small DNG as cameras lay them out: the directories first, then the embedded preview (8-bit
// RGB, IFD0) and the raw Bayer mosaic (16-bit, a SubIFD) — so cutting the file short leaves the
// directories readable while the pixels they point at lie past the end, as in a copy cut off.
// Written by hand (little-endian TIFF), no library needed; LibRaw reads it as any DNG.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace lv::test {

struct DngContent {
    int rawWidth = 256, rawHeight = 192;
    int previewWidth = 128, previewHeight = 96;
    int orientation = 1;
    std::uint16_t rawLevel = 12000;           // the even grey of the mosaic
    std::uint8_t preview[3] = {230, 10, 10};  // the preview's one colour
    // The mosaic as lossless JPEG (compression 7), as most cameras and phones store it, instead
    // of plain 16-bit samples.
    bool losslessJpeg = false;
};

// The offsets of the parts, for tests that cut the file at a chosen place.
struct DngLayout {
    std::uint64_t previewOffset = 0, previewBytes = 0;
    std::uint64_t rawOffset = 0, rawBytes = 0;
    std::uint64_t fileSize = 0;
};

namespace dng {

class TiffBuilder {
  public:
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count;
        std::vector<std::uint8_t> data;  // the value's bytes
    };
    // Little-endian bytes, pushed one by one (GCC 12 warns falsely on inserting short lists).
    static std::vector<std::uint8_t> shorts(std::initializer_list<std::uint16_t> v) {
        std::vector<std::uint8_t> out;
        for (auto x : v)
            for (int b = 0; b < 2; ++b) out.push_back(std::uint8_t(x >> (8 * b)));
        return out;
    }
    static std::vector<std::uint8_t> longs(std::initializer_list<std::uint32_t> v) {
        std::vector<std::uint8_t> out;
        for (auto x : v)
            for (int b = 0; b < 4; ++b) out.push_back(std::uint8_t(x >> (8 * b)));
        return out;
    }
    static Entry shortEntry(std::uint16_t tag, std::initializer_list<std::uint16_t> v) {
        return {tag, 3, std::uint32_t(v.size()), shorts(v)};
    }
    static Entry longEntry(std::uint16_t tag, std::initializer_list<std::uint32_t> v) {
        return {tag, 4, std::uint32_t(v.size()), longs(v)};
    }
    static Entry bytesEntry(std::uint16_t tag, std::vector<std::uint8_t> v) {
        return {tag, 1, std::uint32_t(v.size()), std::move(v)};
    }
    static Entry textEntry(std::uint16_t tag, const std::string& s) {
        std::vector<std::uint8_t> v(s.begin(), s.end());
        v.push_back(0);
        return {tag, 2, std::uint32_t(v.size()), std::move(v)};
    }
    // (numerator, denominator) pairs; signed for SRATIONAL (type 10).
    static Entry rationalEntry(std::uint16_t tag, bool isSigned,
                               std::initializer_list<std::pair<std::int32_t, std::int32_t>> v) {
        std::vector<std::uint8_t> data;
        for (auto [n, d] : v) {
            const auto more = longs({std::uint32_t(n), std::uint32_t(d)});
            data.insert(data.end(), more.begin(), more.end());
        }
        return {tag, std::uint16_t(isSigned ? 10 : 5), std::uint32_t(v.size()), std::move(data)};
    }
};

// Lays out one directory at `at` (entries sorted by tag), its out-of-line values after it; the
// result is the directory's bytes, `next` the offset of the next directory (0: none).
inline std::vector<std::uint8_t> directory(std::vector<TiffBuilder::Entry> entries,
                                           std::uint32_t at, std::uint32_t next = 0) {
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.tag < b.tag; });
    const std::uint32_t tableSize = 2 + 12 * std::uint32_t(entries.size()) + 4;
    std::vector<std::uint8_t> table = TiffBuilder::shorts({std::uint16_t(entries.size())}), extra;
    for (const auto& e : entries) {
        auto put = TiffBuilder::shorts({e.tag, e.type});
        table.insert(table.end(), put.begin(), put.end());
        put = TiffBuilder::longs({e.count});
        table.insert(table.end(), put.begin(), put.end());
        if (e.data.size() <= 4) {
            std::vector<std::uint8_t> inline4 = e.data;
            inline4.resize(4, 0);
            table.insert(table.end(), inline4.begin(), inline4.end());
        } else {
            put = TiffBuilder::longs({at + tableSize + std::uint32_t(extra.size())});
            table.insert(table.end(), put.begin(), put.end());
            extra.insert(extra.end(), e.data.begin(), e.data.end());
            if (extra.size() % 2) extra.push_back(0);
        }
    }
    const auto link = TiffBuilder::longs({next});
    table.insert(table.end(), link.begin(), link.end());
    table.insert(table.end(), extra.begin(), extra.end());
    return table;
}

// Lossless JPEG (SOF3, predictor 1, one component, 16 bits) of `samples` (width × height): what
// DNG's compression 7 holds. Every difference category 0…16 gets a 5-bit Huffman code.
inline std::vector<std::uint8_t> losslessJpeg(const std::vector<std::uint16_t>& samples, int width,
                                              int height) {
    std::vector<std::uint8_t> out = {0xFF, 0xD8};
    auto marker = [&](std::uint8_t m, std::vector<std::uint8_t> body) {
        const std::size_t length = body.size() + 2;
        for (std::uint8_t b :
             {std::uint8_t(0xFF), m, std::uint8_t(length >> 8), std::uint8_t(length)})
            out.push_back(b);
        out.insert(out.end(), body.begin(), body.end());
    };
    std::vector<std::uint8_t> dht = {0x00};  // DC table 0
    for (int length = 1; length <= 16; ++length) dht.push_back(length == 5 ? 17 : 0);
    for (std::uint8_t category = 0; category <= 16; ++category) dht.push_back(category);
    marker(0xC4, dht);
    marker(0xC3, {16, std::uint8_t(height >> 8), std::uint8_t(height), std::uint8_t(width >> 8),
                  std::uint8_t(width), 1, 1, 0x11, 0});
    marker(0xDA, {1, 1, 0x00, 1, 0, 0});
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](std::uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            bits = bits << 1 | ((value >> i) & 1);
            if (++count == 8) {
                out.push_back(std::uint8_t(bits));
                if (std::uint8_t(bits) == 0xFF) out.push_back(0);  // byte stuffing
                bits = 0;
                count = 0;
            }
        }
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int here = samples[std::size_t(y) * width + x];
            const int predicted = x > 0   ? samples[std::size_t(y) * width + x - 1]
                                  : y > 0 ? samples[std::size_t(y - 1) * width]
                                          : 1 << 15;
            int diff = here - predicted;
            int category = 0;
            while (category < 16 && (std::abs(diff) >> category) != 0) ++category;
            put(std::uint32_t(category), 5);
            if (category > 0 && category < 16)
                put(std::uint32_t(diff < 0 ? diff - 1 : diff) & ((1u << category) - 1), category);
        }
    if (count) put(0x7F, 8 - count);  // pad with ones
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

}  // namespace dng

// Writes the DNG and returns where its parts lie.
inline DngLayout writeDng(const std::filesystem::path& path, const DngContent& s = {}) {
    using B = dng::TiffBuilder;
    const std::uint32_t previewBytes = std::uint32_t(s.previewWidth) * s.previewHeight * 3;
    std::vector<std::uint8_t> mosaic;
    if (s.losslessJpeg) {
        mosaic = dng::losslessJpeg(
            std::vector<std::uint16_t>(std::size_t(s.rawWidth) * s.rawHeight, s.rawLevel),
            s.rawWidth, s.rawHeight);
    } else {
        for (int i = 0; i < s.rawWidth * s.rawHeight; ++i)
            for (int b = 0; b < 2; ++b) mosaic.push_back(std::uint8_t(s.rawLevel >> (8 * b)));
    }
    const std::uint32_t rawBytes = std::uint32_t(mosaic.size());
    // Directories fit in the first 4 KiB; the preview follows, then the mosaic.
    constexpr std::uint32_t kIfd0 = 8, kSubIfd = 2048, kPreview = 4096;
    const std::uint32_t rawAt = kPreview + previewBytes;
    const std::vector<B::Entry> ifd0 = {
        B::longEntry(254, {1}),  // a reduced-resolution image
        B::longEntry(256, {std::uint32_t(s.previewWidth)}),
        B::longEntry(257, {std::uint32_t(s.previewHeight)}),
        B::shortEntry(258, {8, 8, 8}),
        B::shortEntry(259, {1}),
        B::shortEntry(262, {2}),
        B::textEntry(271, "Lumivorant"),
        B::textEntry(272, "Test Body"),
        B::longEntry(273, {kPreview}),
        B::shortEntry(274, {std::uint16_t(s.orientation)}),
        B::shortEntry(277, {3}),
        B::longEntry(278, {std::uint32_t(s.previewHeight)}),
        B::longEntry(279, {previewBytes}),
        B::shortEntry(284, {1}),
        B::longEntry(330, {kSubIfd}),
        B::bytesEntry(50706, {1, 4, 0, 0}),
        B::bytesEntry(50707, {1, 1, 0, 0}),
        B::textEntry(50708, "Lumivorant Test Body"),
        B::rationalEntry(50721, true,
                         {{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}}),
        B::rationalEntry(50728, false, {{1, 1}, {1, 1}, {1, 1}}),
        B::shortEntry(50778, {21}),
    };
    const std::vector<B::Entry> raw = {
        B::longEntry(254, {0}),
        B::longEntry(256, {std::uint32_t(s.rawWidth)}),
        B::longEntry(257, {std::uint32_t(s.rawHeight)}),
        B::shortEntry(258, {16}),
        B::shortEntry(259, {std::uint16_t(s.losslessJpeg ? 7 : 1)}),
        B::shortEntry(262, {32803}),  // colour filter array
        B::longEntry(273, {rawAt}),
        B::shortEntry(277, {1}),
        B::longEntry(278, {std::uint32_t(s.rawHeight)}),
        B::longEntry(279, {rawBytes}),
        B::shortEntry(284, {1}),
        B::shortEntry(33421, {2, 2}),
        B::bytesEntry(33422, {0, 1, 1, 2}),
        B::longEntry(50717, {65535}),
    };
    std::vector<std::uint8_t> file = {'I', 'I', 42, 0, kIfd0, 0, 0, 0};
    const auto first = dng::directory(ifd0, kIfd0);
    file.insert(file.end(), first.begin(), first.end());
    file.resize(kSubIfd, 0);
    const auto second = dng::directory(raw, kSubIfd);
    file.insert(file.end(), second.begin(), second.end());
    file.resize(kPreview, 0);
    for (std::uint32_t i = 0; i < previewBytes; ++i) file.push_back(s.preview[i % 3]);
    file.insert(file.end(), mosaic.begin(), mosaic.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return {kPreview, previewBytes, rawAt, rawBytes, file.size()};
}

}  // namespace lv::test
