// Reading a baseline JPEG scan's DC coefficients and stepping over its AC ones (reading them
// only for 4:2:0 chroma): the 1/8-scale decode thumbnails of camera JPEGs use.
#include "platform/imageio/JpegDcScan.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace lvp::imageio {

namespace {

// One frame as its header describes it: what the entropy decoder needs.
struct JpegDcFrame {
    struct Component {
        int h = 1, v = 1;                 // sampling factors
        const std::uint16_t* quant = {};  // quantisation steps, 64 in natural order
        // Huffman tables as the DHT segment stores them: code counts for lengths 1 … 16, then
        // the symbols in code order.
        std::span<const std::uint8_t> dcCounts, dcSymbols, acCounts, acSymbols;
        // 2 × 2 samples a block from a reduced inverse DCT, as libjpeg makes chroma that is
        // subsampled both ways by 2 at 1/8 scale; otherwise the mean alone.
        bool reduced = false;
    };
    std::uint32_t width = 0, height = 0;
    std::vector<Component> components;  // 1 … 4, in frame and scan order
    int hMax = 1, vMax = 1;             // the largest sampling factors, which all others divide
    std::uint32_t restartInterval = 0;  // MCUs; 0: no restart markers
};

// Each component's samples (0 … 255): one per 8 × 8 block (2 × 2 for a reduced component), row
// by row, the MCU grid's padding blocks included.
struct JpegDcPlanes {
    struct Plane {
        std::uint32_t width = 0, height = 0;
        std::vector<std::uint8_t> samples;
    };
    std::vector<Plane> planes;
};

enum class JpegDcColor { Gray, YCbCr, RGB };

std::atomic<std::uint64_t> made{0};

// Bits one table lookup peeks at. 11 keeps the two AC tables of a colour photo in 16 KiB (L1),
// and most pairs of small coefficients of a camera JPEG fit.
constexpr int kLookupBits = 11;
constexpr std::uint32_t kLookupSize = 1u << kLookupBits;
// Zero bytes behind the data: more than one MCU can read however damaged its codes are (10 blocks
// of 64 codes of at most 31 bits, and the reader's 8 bytes of lookahead), so the reader only has
// to be checked once per MCU.
constexpr std::size_t kPadding = 4096;
constexpr int kEndOfBlock = 64;  // an advance that ends the block whatever the position

// A Huffman table as canonical codes: for every length the largest code and where its symbols
// start. Used where the lookup tables give up (codes longer than kLookupBits).
struct CanonicalCodes {
    std::int32_t maxCode[17];  // per length 1 … 16; -1 when there is no code of that length
    std::int32_t offset[17];   // symbol index = code + offset[length]
    std::uint8_t symbols[256];

    // Reads the table; false when libjpeg would reject it too (more than 256 symbols, a code
    // set that overflows or uses the all-ones code, a DC symbol above 15).
    bool build(std::span<const std::uint8_t> counts, std::span<const std::uint8_t> values,
               bool dc) {
        if (counts.size() < 16) return false;
        std::size_t total = 0;
        for (int i = 0; i < 16; ++i) total += counts[i];
        if (total > 256 || values.size() < total) return false;
        std::int32_t code = 0, index = 0;
        for (int length = 1; length <= 16; ++length) {
            const int n = counts[length - 1];
            maxCode[length] = n ? code + n - 1 : -1;
            offset[length] = index - code;
            code += n;
            index += n;
            if (code >= (std::int32_t{1} << length)) return false;
            code <<= 1;
        }
        std::copy_n(values.begin(), total, symbols);
        if (dc && std::any_of(symbols, symbols + total, [](std::uint8_t s) { return s > 15; }))
            return false;
        return true;
    }

    // The code at the top of `next16` (the next 16 bits of the stream): its length, 0 when these
    // bits start no code, and its symbol.
    int decode(std::uint32_t next16, int& symbol) const {
        for (int length = 1; length <= 16; ++length) {
            const std::int32_t code = std::int32_t(next16 >> (16 - length));
            if (code <= maxCode[length]) {
                symbol = symbols[code + offset[length]];
                return length;
            }
        }
        return 0;
    }

    // The code at the top of the `available` (≤ 16) bits of `next16` and the value bits behind
    // it: their length together, 0 when they are no code or do not fit, its symbol and the value.
    int decodeWithValue(std::uint32_t next16, int available, int& symbol, int& value) const;
};

// The value `bits` (of `size` bits) stands for: JPEG's sign-magnitude extension.
inline int extend(std::uint32_t bits, int size) {
    return size == 0 ? 0 : bits < (1u << (size - 1)) ? int(bits) - (1 << size) + 1 : int(bits);
}

int CanonicalCodes::decodeWithValue(std::uint32_t next16, int available, int& symbol,
                                    int& value) const {
    const int length = decode(next16 & 0xFFFF, symbol);
    const int size = symbol & 15;
    if (length == 0 || length + size > available) return 0;
    value = extend((next16 >> (16 - length - size)) & ((1u << size) - 1), size);
    return length + size;
}

// Lookup tables for one component. An AC entry steps over one code and its value bits, or over
// two when both fit the peeked bits: bytes are total bits, total advance in the block, then the
// first code's bits and advance (a block can end after it). A DC entry holds the code's and the
// value's bits together and the difference it codes. 0 sends the decoder to the canonical codes.
//
// A reduced component needs its AC values: an acValue entry holds one code with its value bits,
// as bits (byte 0), symbol (byte 1: size in bits 8 … 11, run in bits 12 … 15) and value (bits
// 16 … 31).
struct ComponentTables {
    CanonicalCodes dcCodes, acCodes;
    std::uint32_t dc[kLookupSize];
    std::uint32_t ac[kLookupSize];
    std::uint32_t acValue[kLookupSize];

    bool build(const JpegDcFrame::Component& c) {
        if (!dcCodes.build(c.dcCounts, c.dcSymbols, true) ||
            !acCodes.build(c.acCounts, c.acSymbols, false))
            return false;
        for (std::uint32_t i = 0; i < kLookupSize; ++i) {
            dc[i] = dcEntry(i);
            ac[i] = acEntry(i);
            if (c.reduced) acValue[i] = acValueEntry(i);
        }
        return true;
    }

  private:
    std::uint32_t dcEntry(std::uint32_t bits) const {
        int size = 0, value = 0;
        const int used =
            dcCodes.decodeWithValue(bits << (16 - kLookupBits), kLookupBits, size, value);
        return used ? std::uint32_t(std::uint16_t(value)) << 16 | std::uint32_t(used) : 0;
    }

    // Bits and advance of the code at the top of the `available` bits of `bits`; 0 bits when it
    // does not fit.
    void acStep(std::uint32_t bits, int available, int& used, int& advance) const {
        int symbol = 0;
        const int length = acCodes.decode((bits << (16 - kLookupBits)) & 0xFFFF, symbol);
        const int size = symbol & 15, run = symbol >> 4;
        used = length && length + size <= available ? length + size : 0;
        advance = size ? run + 1 : run == 15 ? 16 : kEndOfBlock;
    }

    std::uint32_t acValueEntry(std::uint32_t bits) const {
        int symbol = 0, value = 0;
        const int used =
            acCodes.decodeWithValue(bits << (16 - kLookupBits), kLookupBits, symbol, value);
        return used ? std::uint32_t(std::uint16_t(value)) << 16 | std::uint32_t(symbol) << 8 |
                          std::uint32_t(used)
                    : 0;
    }

    std::uint32_t acEntry(std::uint32_t bits) const {
        int used1 = 0, advance1 = 0;
        acStep(bits, kLookupBits, used1, advance1);
        if (used1 == 0) return 0;
        int used = used1, advance = advance1;
        if (advance1 < kEndOfBlock) {
            int used2 = 0, advance2 = 0;
            acStep(bits << used1, kLookupBits - used1, used2, advance2);
            if (used2) {
                used += used2;
                advance += advance2;
            }
        }
        return std::uint32_t(used) | std::uint32_t(advance) << 8 | std::uint32_t(used1) << 16 |
               std::uint32_t(advance1) << 24;
    }
};

// A big-endian bit reader over data padded with zeros. After refill() at least 56 bits are
// ready; the bits behind them are the stream's too, so a lookup may peek past the count.
struct BitReader {
    const std::uint8_t* next;  // the byte the next refill loads from
    std::uint64_t buffer = 0;  // ready bits at the top, zeros below them
    unsigned count = 0;

    void refill() {
        std::uint64_t word;
        std::memcpy(&word, next, 8);
        buffer |= __builtin_bswap64(word) >> count;
        next += (63 - count) >> 3;
        count |= 56;
    }
    std::uint32_t peek(int bits) const { return std::uint32_t(buffer >> (64 - bits)); }
    void drop(unsigned bits) {
        buffer <<= bits;
        count -= bits;
    }
    // Bits consumed since `base`.
    std::uint64_t position(const std::uint8_t* base) const {
        return std::uint64_t(next - base) * 8 - count;
    }
};

// The code at the reader and its value bits, where the lookup tables gave up: at most 31 bits, so
// right after a refill. False when they are no code.
inline bool readCode(BitReader& bits, const CanonicalCodes& codes, int& symbol, int& value) {
    const int length = codes.decode(bits.peek(16), symbol);
    if (length == 0) return false;
    bits.drop(length);
    const int size = symbol & 15;
    value = size ? extend(bits.peek(size), size) : 0;
    bits.drop(size);
    return true;
}

// A block's DC difference added to `dc`, right after a refill; false on a code that is no code
// or a DC value out of any photo's range. `fast` tells whether the lookup table served it (at
// most kLookupBits read).
inline bool decodeDc(BitReader& bits, const ComponentTables& t, int& dc, bool& fast) {
    const std::uint32_t e = t.dc[bits.peek(kLookupBits)];
    fast = e & 0xFF;
    if (fast) {
        bits.drop(e & 0xFF);
        dc += std::int16_t(e >> 16);
    } else {
        int size = 0, value = 0;
        if (!readCode(bits, t.dcCodes, size, value)) return false;
        dc += value;
    }
    // 8-bit photos stay within ±2^11; this bound keeps damaged data from overflowing.
    return dc >= -32768 && dc <= 32767;
}

// One block: the DC difference added to `dc`, the AC codes stepped over. False on a code that
// is no code or a DC value out of any photo's range.
inline bool decodeBlock(BitReader& bits, const ComponentTables& t, int& dc) {
    // A refill gives 56 bits: five lookups of at most kLookupBits each.
    static_assert(5 * kLookupBits <= 56);
    bits.refill();
    bool fast = false;
    if (!decodeDc(bits, t, dc, fast)) return false;
    int budget = fast ? 4 : 0;
    unsigned k = 1;
    for (;;) {
        if (budget-- == 0) {
            bits.refill();
            budget = 4;
        }
        const std::uint32_t a = t.ac[bits.peek(kLookupBits)];
        if (a) {
            if (k + (a >> 24) >= 64) {  // the first code ends the block
                bits.drop((a >> 16) & 0xFF);
                return true;
            }
            bits.drop(a & 0xFF);
            k += (a >> 8) & 0xFF;
        } else {
            bits.refill();
            budget = 0;
            int symbol = 0, value = 0;
            if (!readCode(bits, t.acCodes, symbol, value)) return false;
            const int size = symbol & 15, run = symbol >> 4;
            k += size ? run + 1 : run == 15 ? 16 : kEndOfBlock;
        }
        if (k >= 64) return true;
    }
}

// A sample from libjpeg's scalar inverse DCTs: level-shifted and clamped within ±384 of the
// centre, wrapped beyond (its range table repeats every 1024), which only damaged data reaches.
// Kept so that such data gives libjpeg's pixels too.
inline std::uint8_t idctRangeLimit(std::int64_t x) {
    const int m = int(x & 1023);
    return std::uint8_t(m < 128 ? m + 128 : m < 512 ? 255 : m < 896 ? 0 : m - 896);
}

// Zigzag position → natural (row-major) position; positions past the last, which damaged data
// can reach, land on the last as in libjpeg.
constexpr std::uint8_t kNaturalOrder[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// One block of a reduced component with its coefficients (natural order) into `block`, which
// is all zeros before; false as decodeBlock.
inline bool decodeCoefficients(BitReader& bits, const ComponentTables& t, int& dc,
                               std::int16_t block[64]) {
    bits.refill();
    bool fast = false;
    if (!decodeDc(bits, t, dc, fast)) return false;
    block[0] = std::int16_t(dc);
    int budget = fast ? 4 : 0;  // lookups left before a refill, as in decodeBlock
    for (unsigned k = 1; k < 64; ++k) {
        if (budget-- == 0) {
            bits.refill();
            budget = 4;
        }
        const std::uint32_t e = t.acValue[bits.peek(kLookupBits)];
        if (e) {
            bits.drop(e & 0xFF);
            const unsigned size = (e >> 8) & 15, run = (e >> 12) & 15;
            if (size) {
                k += run;
                block[kNaturalOrder[k]] = std::int16_t(e >> 16);
            } else if (run == 15) {
                k += 15;
            } else {
                break;  // end of block
            }
            continue;
        }
        bits.refill();
        budget = 0;
        int symbol = 0, value = 0;
        if (!readCode(bits, t.acCodes, symbol, value)) return false;
        const int run = symbol >> 4, size = symbol & 15;
        if (size) {
            k += run;
            block[kNaturalOrder[k]] = std::int16_t(value);
        } else if (run == 15) {
            k += 15;
        } else {
            break;
        }
    }
    return true;
}

// libjpeg's 2 × 2 reduced inverse DCT (integer, 13 fraction bits, 2 more between the passes),
// so that the samples equal its 1/8-scale decode: each pass takes the DC term and the odd terms
// 1, 3, 5 and 7 of the rows or columns. libjpeg-turbo's SIMD version of it, which x86-64 runs,
// saturates out-of-range samples: so does this.
void inverseDct2x2(const std::int16_t block[64], const std::uint16_t* quant, std::uint8_t* out,
                   std::size_t stride) {
    constexpr std::int64_t k1 = 29692, k3 = -10426, k5 = 6967, k7 = -5906;
    const auto descale = [](std::int64_t x, int n) {
        return (x + (std::int64_t{1} << (n - 1))) >> n;
    };
    std::int64_t work[2][8];
    for (int col : {0, 1, 3, 5, 7}) {
        const auto q = [&](int row) {
            return std::int64_t(block[row * 8 + col]) * quant[row * 8 + col];
        };
        // Mostly so in chroma: the same result without the multiplications.
        if (!block[8 + col] && !block[24 + col] && !block[40 + col] && !block[56 + col]) {
            work[0][col] = work[1][col] = q(0) * 4;
            continue;
        }
        const std::int64_t even = q(0) * (1 << 15);
        const std::int64_t odd = k7 * q(7) + k5 * q(5) + k3 * q(3) + k1 * q(1);
        work[0][col] = descale(even + odd, 13);
        work[1][col] = descale(even - odd, 13);
    }
    for (int row = 0; row < 2; ++row) {
        const std::int64_t* w = work[row];
        const std::int64_t even = w[0] * (1 << 15);
        const std::int64_t odd = k7 * w[7] + k5 * w[5] + k3 * w[3] + k1 * w[1];
        out[row * stride] =
            std::uint8_t(std::clamp<std::int64_t>(descale(even + odd, 20) + 128, 0, 255));
        out[row * stride + 1] =
            std::uint8_t(std::clamp<std::int64_t>(descale(even - odd, 20) + 128, 0, 255));
    }
}

// The scan's data with stuffed bytes undone and restart markers taken out (`segments` holds
// where each restart interval starts), followed by kPadding zeros. False when the scan does not
// end in EOI or its restart markers are out of order.
bool unstuff(std::span<const std::uint8_t> scan, std::unique_ptr<std::uint8_t[]>& out,
             std::size_t& size, std::vector<std::size_t>& segments) {
    out = std::make_unique_for_overwrite<std::uint8_t[]>(scan.size() + kPadding);
    segments.assign(1, 0);
    const std::uint8_t *p = scan.data(), *end = p + scan.size();
    std::size_t n = 0;
    for (;;) {
        const auto* ff = static_cast<const std::uint8_t*>(std::memchr(p, 0xFF, end - p));
        if (!ff) return false;  // the file ends inside the scan
        std::memcpy(out.get() + n, p, ff - p);
        n += ff - p;
        const std::uint8_t* m = ff + 1;
        while (m < end && *m == 0xFF) ++m;  // fill bytes
        if (m == end) return false;
        if (*m == 0) {
            out[n++] = 0xFF;
        } else if (*m >= 0xD0 && *m <= 0xD7) {
            if ((*m & 7) != (segments.size() - 1) % 8) return false;
            segments.push_back(n);
        } else {
            // More scans, DNL, or data behind the picture: libjpeg's business.
            if (*m != 0xD9) return false;
            break;
        }
        p = m + 1;
    }
    std::memset(out.get() + n, 0, kPadding);
    size = n;
    return true;
}

// Decodes the entropy-coded data that starts at `scan` and runs to the marker that ends it.
bool decodeJpegDcPlanes(const JpegDcFrame& frame, std::span<const std::uint8_t> scan,
                        JpegDcPlanes& out) {
    const std::size_t count = frame.components.size();
    if (count < 1 || count > 4 || frame.width == 0 || frame.height == 0) return false;
    int blocksPerMcu = 0;
    for (const auto& c : frame.components) blocksPerMcu += c.h * c.v;
    if (blocksPerMcu > 10) return false;
    // A lone component is coded block by block whatever its sampling factors say.
    const bool interleaved = count > 1;
    const int mcuWidth = interleaved ? 8 * frame.hMax : 8;
    const int mcuHeight = interleaved ? 8 * frame.vMax : 8;
    const std::uint32_t mcusPerRow = (frame.width + mcuWidth - 1) / mcuWidth;
    const std::uint32_t mcuRows = (frame.height + mcuHeight - 1) / mcuHeight;

    std::vector<std::unique_ptr<ComponentTables>> tables;
    std::vector<const ComponentTables*> tableOf(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& c = frame.components[i];
        for (std::size_t j = 0; j < i && !tableOf[i]; ++j) {
            const auto& o = frame.components[j];
            // A reduced component's tables hold its AC values too.
            if (o.dcCounts.data() == c.dcCounts.data() &&
                o.dcSymbols.data() == c.dcSymbols.data() &&
                o.acCounts.data() == c.acCounts.data() &&
                o.acSymbols.data() == c.acSymbols.data() && o.reduced == c.reduced)
                tableOf[i] = tableOf[j];
        }
        if (tableOf[i]) continue;
        tables.push_back(std::make_unique<ComponentTables>());
        if (!tables.back()->build(c)) return false;
        tableOf[i] = tables.back().get();
    }

    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
    std::vector<std::size_t> segments;
    if (!unstuff(scan, data, size, segments)) return false;
    const std::uint64_t mcus = std::uint64_t(mcusPerRow) * mcuRows;
    const std::uint32_t interval = frame.restartInterval;
    const std::uint64_t intervals = interval ? (mcus + interval - 1) / interval : 1;
    if (segments.size() != intervals) return false;

    out.planes.assign(count, {});
    for (std::size_t i = 0; i < count; ++i) {
        auto& plane = out.planes[i];
        const auto& c = frame.components[i];
        const int samples = c.reduced ? 2 : 1;
        plane.width = mcusPerRow * (interleaved ? c.h : 1) * samples;
        plane.height = mcuRows * (interleaved ? c.v : 1) * samples;
        plane.samples.resize(std::size_t(plane.width) * plane.height);
    }

    const std::uint8_t* base = data.get();
    // The reader may look 8 bytes ahead of what it has consumed, and an MCU reads less than the
    // padding: past this, the data has run out.
    const std::uint8_t* limit = base + size + 8;
    BitReader bits{base};
    std::size_t segment = 0;
    std::uint32_t leftInInterval = interval;
    int dc[4] = {};
    const auto segmentEnd = [&] {
        return segment + 1 < segments.size() ? segments[segment + 1] : size;
    };
    for (std::uint32_t my = 0; my < mcuRows; ++my) {
        for (std::uint32_t mx = 0; mx < mcusPerRow; ++mx) {
            if (interval && leftInInterval == 0) {
                if (bits.position(base) > segmentEnd() * 8) return false;
                ++segment;
                bits = BitReader{base + segments[segment]};
                std::fill_n(dc, 4, 0);
                leftInInterval = interval;
            }
            if (bits.next > limit) return false;
            for (std::size_t i = 0; i < count; ++i) {
                const auto& c = frame.components[i];
                auto& plane = out.planes[i];
                const int h = interleaved ? c.h : 1, v = interleaved ? c.v : 1;
                for (int by = 0; by < v; ++by) {
                    if (c.reduced) {
                        const std::size_t stride = plane.width;
                        std::uint8_t* row = plane.samples.data() +
                                            std::size_t(my * v + by) * 2 * stride + mx * h * 2;
                        for (int bx = 0; bx < h; ++bx) {
                            // Only rows 0, 1, 3, 5 and 7 are read back.
                            std::int16_t block[64];
                            for (int r : {0, 1, 3, 5, 7}) std::memset(block + 8 * r, 0, 16);
                            if (!decodeCoefficients(bits, *tableOf[i], dc[i], block)) return false;
                            inverseDct2x2(block, c.quant, row + 2 * bx, stride);
                        }
                        continue;
                    }
                    std::uint8_t* row =
                        plane.samples.data() + std::size_t(my * v + by) * plane.width + mx * h;
                    for (int bx = 0; bx < h; ++bx) {
                        if (!decodeBlock(bits, *tableOf[i], dc[i])) return false;
                        // libjpeg's 1 × 1 inverse DCT: the dequantised DC over 8, level-shifted.
                        row[bx] = idctRangeLimit((std::int64_t(dc[i]) * c.quant[0] + 4) >> 3);
                    }
                }
            }
            --leftInInterval;
        }
    }
    return bits.position(base) <= segmentEnd() * 8;
}

// The 1/8-scale picture from the planes (see jpegBlockMeans).
PixelBuffer jpegDcPixels(const JpegDcFrame& frame, const JpegDcPlanes& planes, JpegDcColor color,
                         int samplesPerPixel) {
    const std::uint32_t width = (frame.width + 7) / 8, height = (frame.height + 7) / 8;
    const std::size_t count = planes.planes.size();
    if (count != frame.components.size() || count == 0) return {};
    if (color == JpegDcColor::Gray ? samplesPerPixel != 1 : count != 3 || samplesPerPixel < 3)
        return {};
    PixelBuffer buffer = PixelBuffer::allocate(width, height, 8u * samplesPerPixel);
    if (buffer.empty()) return buffer;
    // Output pixel x takes sample x · h / hMax of a component (twice that when reduced; all
    // samples when it is alone).
    int hStep[3] = {1, 1, 1}, vStep[3] = {1, 1, 1};
    for (std::size_t i = 0; i < count && count > 1; ++i) {
        const int samples = frame.components[i].reduced ? 2 : 1;
        hStep[i] = frame.hMax / frame.components[i].h / samples;
        vStep[i] = frame.vMax / frame.components[i].v / samples;
    }
    // libjpeg's YCbCr → RGB in 16-bit fixed point (jdcolor.c), so results match it.
    constexpr std::int32_t kCrR = 91881, kCbB = 116130, kCbG = 22554, kCrG = 46802, kHalf = 1 << 15;
    const auto clamp8 = [](std::int32_t v) { return std::uint8_t(std::clamp(v, 0, 255)); };
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* o = buffer.row(y);
        const std::uint8_t* rows[3] = {};
        for (std::size_t i = 0; i < count && i < 3; ++i)
            rows[i] = planes.planes[i].samples.data() +
                      std::size_t(y / vStep[i]) * planes.planes[i].width;
        if (color == JpegDcColor::Gray) {
            std::memcpy(o, rows[0], width);
            continue;
        }
        for (std::uint32_t x = 0; x < width; ++x, o += samplesPerPixel) {
            const int a = rows[0][x / hStep[0]], b = rows[1][x / hStep[1]],
                      c = rows[2][x / hStep[2]];
            if (color == JpegDcColor::RGB) {
                o[0] = std::uint8_t(a), o[1] = std::uint8_t(b), o[2] = std::uint8_t(c);
            } else {
                const std::int32_t cb = b - 128, cr = c - 128;
                o[0] = clamp8(a + ((kCrR * cr + kHalf) >> 16));
                o[1] = clamp8(a + ((-kCbG * cb + kHalf - kCrG * cr) >> 16));
                o[2] = clamp8(a + ((kCbB * cb + kHalf) >> 16));
            }
            if (samplesPerPixel == 4) o[3] = 255;
        }
    }
    return buffer;
}

}  // namespace

PixelBuffer jpegBlockMeans(const jpeg_decompress_struct& c, std::span<const std::uint8_t> data,
                           int samplesPerPixel) {
    JpegDcColor color;
    switch (c.jpeg_color_space) {
        case JCS_GRAYSCALE:
            color = JpegDcColor::Gray;
            break;
        case JCS_YCbCr:
            color = JpegDcColor::YCbCr;
            break;
        case JCS_RGB:
            color = JpegDcColor::RGB;
            break;
        default:
            return {};
    }
    if (c.progressive_mode || c.arith_code || c.data_precision != 8 ||
        c.comps_in_scan != c.num_components || c.Ss != 0 || c.Se != DCTSIZE2 - 1 || c.Ah || c.Al)
        return {};
    JpegDcFrame frame;
    frame.width = c.image_width;
    frame.height = c.image_height;
    frame.restartInterval = c.restart_interval;
    for (int i = 0; i < c.comps_in_scan; ++i) {
        const jpeg_component_info* comp = c.cur_comp_info[i];
        if (comp != &c.comp_info[i]) return {};  // scan order differs from frame order
        // The header reader takes table numbers as they come; libjpeg checks them only when it
        // starts decoding.
        const auto within = [](int n, int count) { return n >= 0 && n < count; };
        if (!within(comp->quant_tbl_no, NUM_QUANT_TBLS) ||
            !within(comp->dc_tbl_no, NUM_HUFF_TBLS) || !within(comp->ac_tbl_no, NUM_HUFF_TBLS))
            return {};
        const JQUANT_TBL* quant = c.quant_tbl_ptrs[comp->quant_tbl_no];
        const JHUFF_TBL* dc = c.dc_huff_tbl_ptrs[comp->dc_tbl_no];
        const JHUFF_TBL* ac = c.ac_huff_tbl_ptrs[comp->ac_tbl_no];
        if (!quant || !dc || !ac) return {};  // libjpeg supplies the standard tables
        frame.components.push_back({comp->h_samp_factor, comp->v_samp_factor, quant->quantval,
                                    std::span(dc->bits + 1, 16), std::span(dc->huffval),
                                    std::span(ac->bits + 1, 16), std::span(ac->huffval)});
    }
    for (const auto& comp : frame.components) {
        if (comp.h < 1 || comp.h > 4 || comp.v < 1 || comp.v > 4) return {};
        frame.hMax = std::max(frame.hMax, comp.h);
        frame.vMax = std::max(frame.vMax, comp.v);
    }
    for (auto& comp : frame.components) {
        if (frame.hMax % comp.h || frame.vMax % comp.v) return {};
        // libjpeg makes a component subsampled by 2 both ways at 2 × 2 a block rather than
        // repeat its mean (by 4, at 4 × 4: not done here).
        const int across = frame.hMax / comp.h, down = frame.vMax / comp.v;
        if (frame.components.size() > 1 && across % 2 == 0 && down % 2 == 0) {
            if (across % 4 == 0 && down % 4 == 0) return {};
            comp.reduced = true;
        }
    }
    const std::uint8_t* scan = c.src ? c.src->next_input_byte : nullptr;
    if (!scan || scan < data.data() || scan > data.data() + data.size()) return {};
    JpegDcPlanes planes;
    if (!decodeJpegDcPlanes(frame, data.subspan(scan - data.data()), planes)) return {};
    PixelBuffer pixels = jpegDcPixels(frame, planes, color, samplesPerPixel);
    if (!pixels.empty()) ++made;
    return pixels;
}

std::uint64_t jpegBlockMeansMade() {
    return made;
}

}  // namespace lvp::imageio
