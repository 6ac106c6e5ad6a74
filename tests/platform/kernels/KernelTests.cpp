// The plane kernels against values worked out by hand, and the filters against naive references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/kernels/ColorKernels.hpp"
#include "platform/kernels/PlaneKernels.hpp"
#include "platform/kernels/Sweep.hpp"

using lvp::PixelBuffer;
using lvp::PixelView;

namespace {

// A plane of the given samples, row after row; its row padding is filled with a marker.
template <class T>
PixelBuffer makePlane(std::uint64_t width, std::uint64_t height, const std::vector<T>& samples) {
    // One sample per pixel, because bits per pixel is 8·sizeof(T). Rows may be padded beyond
    // width·sizeof(T) bytes.
    PixelBuffer plane = PixelBuffer::allocate(width, height, 8 * sizeof(T));
    // The whole buffer, padding included, is filled with the marker 0x5A before the samples
    // overwrite the pixel bytes. Only the padding keeps the marker, so tests can check that it was
    // neither changed nor counted.
    std::memset(plane.data(), 0x5A, plane.byteCount());
    // Samples are read row after row, so the vector must hold at least width·height values.
    for (std::uint64_t y = 0; y < height; ++y)
        for (std::uint64_t x = 0; x < width; ++x) plane.row<T>(y)[x] = samples[y * width + x];
    return plane;
}

// Reads only the first width samples of each row and skips the padding, so comparisons see pixels
// alone.
template <class T>
std::vector<T> samplesOf(const PixelBuffer& plane) {
    std::vector<T> out;
    for (std::uint64_t y = 0; y < plane.height(); ++y)
        for (std::uint64_t x = 0; x < plane.width(); ++x) out.push_back(plane.row<T>(y)[x]);
    return out;
}

// Three one-row planes holding the R, G and B of the given pixels.
template <class T>
struct RGBRow {
    PixelBuffer r, g, b;
    // Splits the pixels into three channel vectors and builds one single-row plane from each, with
    // width equal to the number of pixels.
    explicit RGBRow(const std::vector<std::array<T, 3>>& pixels) {
        std::vector<T> c[3];
        for (const auto& p : pixels)
            for (int i = 0; i < 3; ++i) c[i].push_back(p[i]);
        r = makePlane<T>(pixels.size(), 1, c[0]);
        g = makePlane<T>(pixels.size(), 1, c[1]);
        b = makePlane<T>(pixels.size(), 1, c[2]);
    }
    // Reassembles pixel i from the three planes after a kernel has edited them in place.
    std::array<T, 3> at(std::size_t i) const {
        return {r.row<T>(0)[i], g.row<T>(0)[i], b.row<T>(0)[i]};
    }
};

using Px8 = std::array<std::uint8_t, 3>;
using PxF = std::array<float, 3>;

// Sets the process-wide thread limit of concurrentApply for one scope. The destructor sets it back
// to 0, so the setting does not outlive the test that made it.
class ProcessThreadLimit {
  public:
    explicit ProcessThreadLimit(int n) { lvp::setConcurrentApplyThreadLimit(n); }
    ~ProcessThreadLimit() { lvp::setConcurrentApplyThreadLimit(0); }
};

}  // namespace

// --- The sweep ---

TEST(ParallelSweep, PlaneElementsCoverEveryByteOnceIncludingAPartialLastUnit) {
    ProcessThreadLimit limit(2);
    // With 7 bytes per row the rows are unpadded, and with 64 they carry padding, so the sweep
    // covers two different byte counts for the same 7 × 5 plane.
    for (std::uint64_t rowBytes : {7u, 64u}) {
        PixelBuffer plane = PixelBuffer::allocateWithRowBytes(7, 5, rowBytes, true);
        // The callback receives half-open byte ranges [b, e) and adds one to each byte. After the
        // sweep every byte must read 1, so an overlap between ranges shows as 2 and a gap as 0.
        lvp::sweepPlaneElements<std::uint8_t>(plane.view(), [&](std::uint64_t b, std::uint64_t e) {
            for (std::uint64_t i = b; i < e; ++i) ++static_cast<std::uint8_t*>(plane.data())[i];
        });
        // The check runs up to byteCount, so the padding bytes must be swept as well.
        for (std::uint64_t i = 0; i < plane.byteCount(); ++i)
            ASSERT_EQ(static_cast<std::uint8_t*>(plane.data())[i], 1) << "byte " << i;
    }
}

// --- Argument checks ---

TEST(PlaneKernels, RejectsMissingAndMismatchedPlanesWithoutChangingThem) {
    // a and b differ in width, which lets the matrix call below present mismatched planes.
    PixelBuffer a = makePlane<std::uint8_t>(2, 1, {10, 20});
    PixelBuffer b = makePlane<std::uint8_t>(3, 1, {10, 20, 30});
    std::uint8_t identity[256];
    // Maps i to 255 − i, so any call that wrongly went ahead would change a's samples, and the
    // check at the end would catch it.
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint8_t>(255 - i);
    EXPECT_EQ(lvp::tableLookup8(PixelView{}, identity), lvp::ImageError::kInvalidParameter);
    EXPECT_EQ(lvp::tableLookup8(a.view(), nullptr), lvp::ImageError::kNullPointerArgument);
    PixelView narrow = a.view();
    // One byte per row is less than the 2 bytes the plane's width needs.
    narrow.rowBytes = 1;
    EXPECT_EQ(lvp::tableLookup8(narrow, identity), lvp::ImageError::kInvalidRowBytes);
    const std::int16_t m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The three planes have widths 2, 3 and 2, and the call must refuse them.
    EXPECT_EQ(lvp::matrixMultiply8(a.view(), b.view(), a.view(), m, 1),
              lvp::ImageError::kInvalidParameter);
    // A divisor of 0 is refused.
    EXPECT_EQ(lvp::matrixMultiply8(a.view(), a.view(), a.view(), m, 0),
              lvp::ImageError::kInvalidParameter);
    // The same view passed as both source and destination is refused.
    EXPECT_EQ(lvp::boxBlur8(a.view(), a.view(), 1), lvp::ImageError::kInvalidParameter);
    // None of the refused calls may have written to a.
    EXPECT_EQ(samplesOf<std::uint8_t>(a), (std::vector<std::uint8_t>{10, 20}));
}

// --- Lookups, gains, gamma ---

TEST(PlaneKernels, TableLookupAndGainTables) {
    std::uint8_t table[256];
    // gainTable8 fills entry i with i × gain, rounded and clamped to 0–255.
    lvp::gainTable8(2.0f, table);
    EXPECT_EQ(table[100], 200);
    EXPECT_EQ(table[200], 255);  // clamped
    lvp::gainTable8(1.5f, table);
    EXPECT_EQ(table[1], 2);  // 1.5 rounds away from zero
    EXPECT_EQ(table[3], 5);  // 4.5 too
    // A negative gain drives every product below zero, and those products clamp to 0.
    lvp::gainTable8(-1.0f, table);
    EXPECT_EQ(table[10], 0);

    lvp::gainTable8(2.0f, table);
    // Through the gain-2 table, 127 becomes 254 and 128 would be 256, which clamps to 255 like 200
    // and 255.
    PixelBuffer p = makePlane<std::uint8_t>(3, 2, {0, 1, 127, 128, 200, 255});
    ASSERT_EQ(lvp::tableLookup8(p.view(), table), lvp::ImageError::kNoError);
    EXPECT_EQ(samplesOf<std::uint8_t>(p), (std::vector<std::uint8_t>{0, 2, 254, 255, 255, 255}));
}

// Long rows go through the lookup many samples at a time on processors that can: every value,
// at every offset within a row and past a whole number of vectors, maps through the table.
TEST(PlaneKernels, TableLookupOfLongRowsMapsEverySample) {
    std::uint8_t table[256];
    // Because 167 is odd, (i·167 + 13) mod 256 is a permutation of 0–255, so every entry differs
    // and a sample looked up at the wrong index gives a wrong byte.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>((i * 167 + 13) % 256);
    // 1000 and 4099 leave a remainder after any block size of 16 or more, and 64 divides evenly.
    for (std::uint64_t width : {64u, 1000u, 4099u}) {
        std::vector<std::uint8_t> in;
        for (std::uint64_t i = 0; i < width * 3; ++i)
            in.push_back(static_cast<std::uint8_t>(i * 31 % 256));
        PixelBuffer plane = makePlane<std::uint8_t>(width, 3, in);
        ASSERT_EQ(lvp::tableLookup8(plane.view(), table), lvp::ImageError::kNoError);
        const auto got = samplesOf<std::uint8_t>(plane);
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(got[i], table[in[i]]) << "width " << width << " sample " << i;
    }
}

// Interleaved RGBA: each colour through its own table (none: unchanged), alpha and the row
// padding never; widths around the vector size, odd widths ending in a lone pixel. The
// histograms of the same pixels count R, G and B, not alpha or padding.
TEST(PlaneKernels, InterleavedRGBALookupsAndHistograms) {
    std::uint8_t tables[3][256];
    // The multipliers 101, 151 and 201 are odd, so each channel's table is a different
    // permutation, and a colour sent through the wrong table shows.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            tables[c][i] = static_cast<std::uint8_t>((i * (101 + 50 * c) + 7 * c + 1) % 256);
    // Widths 15, 16 and 17 sit on either side of 16, and 1 and 1001 end in a lone pixel.
    for (std::uint64_t width : {1u, 15u, 16u, 17u, 1001u}) {
        for (bool blueUntouched : {false, true}) {
            SCOPED_TRACE(testing::Message() << width << " " << blueUntouched);
            const std::uint64_t height = 3;
            // Bytes 0–2 of each 4-byte pixel are R, G and B, and byte 3 is alpha.
            PixelBuffer pixels = PixelBuffer::allocate(width, height, 32);
            std::memset(pixels.data(), 0x5A, pixels.byteCount());
            std::uint64_t expected[3][256] = {};
            for (std::uint64_t y = 0; y < height; ++y)
                for (std::uint64_t i = 0; i < 4 * width; ++i) {
                    // Every byte of a row, alpha included, gets a value that depends on its
                    // position and row.
                    const auto v = static_cast<std::uint8_t>((i * 37 + y * 11) % 256);
                    pixels.row(y)[i] = v;
                    // Byte 3 of each pixel is alpha, so only bytes 0–2 are counted, into the
                    // histogram for their colour.
                    if (i % 4 != 3) ++expected[i % 4][v];
                }
            // A copy taken before the lookup gives the inputs from which the expected bytes are
            // computed.
            const PixelBuffer before = pixels.clone();
            std::uint64_t counted[3][256];
            // The histogram is taken before the lookup, so it counts the values just written.
            ASSERT_EQ(lvp::histogramRGBA8(pixels.view(), counted), lvp::ImageError::kNoError);
            for (int c = 0; c < 3; ++c)
                for (int v = 0; v < 256; ++v) ASSERT_EQ(counted[c][v], expected[c][v]) << c << v;

            // A null table pointer leaves that colour unchanged.
            const std::uint8_t* used[3] = {tables[0], tables[1],
                                           blueUntouched ? nullptr : tables[2]};
            ASSERT_EQ(lvp::tableLookupRGBA8(pixels.view(), used), lvp::ImageError::kNoError);
            for (std::uint64_t y = 0; y < height; ++y) {
                for (std::uint64_t i = 0; i < 4 * width; ++i) {
                    const std::uint8_t in = before.row(y)[i];
                    const int c = static_cast<int>(i % 4);
                    // Alpha, and any colour without a table, must keep its input byte.
                    const std::uint8_t want = c == 3 || !used[c] ? in : used[c][in];
                    ASSERT_EQ(pixels.row(y)[i], want) << "row " << y << " byte " << i;
                }
                // The padding after the 4·width pixel bytes must still hold the marker.
                for (std::uint64_t i = 4 * width; i < pixels.rowBytes(); ++i)
                    ASSERT_EQ(pixels.row(y)[i], 0x5A);
            }
        }
    }
}

TEST(PlaneKernels, InterpolatedLookupClampsAndInterpolates) {
    float table[256];
    // Entry i holds i², which is not linear, so a plain nearest-entry lookup would differ from
    // interpolation.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<float>(i * i);
    // A float input x addresses table position 255·x. −0.2 and 1.3 clamp to the ends, and
    // 127.5/255 lands half-way between entries 127 and 128, whose mean is 16256.5.
    PixelBuffer p = makePlane<float>(5, 1, {-0.2f, 0.0f, 127.5f / 255.0f, 1.0f, 1.3f});
    ASSERT_EQ(lvp::interpolatedLookupF(p.view(), table), lvp::ImageError::kNoError);
    const std::vector<float> want = {0, 0, (127 * 127 + 128 * 128) / 2.0f, 255 * 255, 255 * 255};
    const std::vector<float> got = samplesOf<float>(p);
    // A tolerance of 0.02 absorbs float rounding in the position and the interpolation.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], want[i], 0.02f) << i;
}

TEST(PlaneKernels, FloatGainCapsOnlyAbove) {
    PixelBuffer p = makePlane<float>(3, 1, {0.7f, 0.3f, -0.5f});
    // Each sample is doubled and then capped at 1: 0.7 → 1.4 → 1.0 and 0.3 → 0.6, while −0.5 →
    // −1.0 is not raised, since there is only an upper cap.
    ASSERT_EQ(lvp::multiplyMinF(p.view(), 2.0f, 1.0f), lvp::ImageError::kNoError);
    EXPECT_EQ(samplesOf<float>(p), (std::vector<float>{1.0f, 0.6f, -1.0f}));
}

TEST(PlaneKernels, Gamma) {
    PixelBuffer p = makePlane<std::uint8_t>(4, 1, {0, 128, 200, 255});
    // A gamma of 1 leaves every byte as it was.
    ASSERT_EQ(lvp::gamma8(p.view(), 1.0f), lvp::ImageError::kNoError);
    EXPECT_EQ(samplesOf<std::uint8_t>(p), (std::vector<std::uint8_t>{0, 128, 200, 255}));
    ASSERT_EQ(lvp::gamma8(p.view(), 2.0f), lvp::ImageError::kNoError);
    // (128/255)² × 255 = 64.25, (200/255)² × 255 = 156.86
    EXPECT_EQ(samplesOf<std::uint8_t>(p), (std::vector<std::uint8_t>{0, 64, 157, 255}));

    PixelBuffer f = makePlane<float>(3, 1, {0.25f, -0.25f, 1.0f});
    // A gamma of 0.5 is a square root: 0.25 → 0.5. The negative sample keeps its sign (−0.25 →
    // −0.5), and 1 stays 1.
    ASSERT_EQ(lvp::gammaF(f.view(), 0.5f), lvp::ImageError::kNoError);
    EXPECT_EQ(samplesOf<float>(f), (std::vector<float>{0.5f, -0.5f, 1.0f}));
}

// --- Matrix multiply ---

TEST(PlaneKernels, MatrixMultiplyRoundsHalfUpAndClamps) {
    struct Case {
        std::int16_t m[9];
        std::int32_t divisor;
        Px8 in, out;
    };
    // Sepia on white: 255 × 9370 / 10000 = 238.9 rounds to 239 for blue, and red and green pass
    // 255 and clamp. The third case gives −10 → 0, 400 → 255 and 310 → 255.
    const Case cases[] = {
        // Sepia at full strength on white: rows sum to 13510, 12030 and 9370 (of 10000).
        {{3930, 7690, 1890, 3490, 6860, 1680, 2720, 5340, 1310},
         10000,
         {255, 255, 255},
         {255, 255, 239}},
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 2, {5, 4, 3}, {3, 2, 2}},  // 2.5 → 3, 2, 1.5 → 2
        {{-1, 0, 0, 0, 2, 0, 1, 1, 1}, 1, {10, 200, 100}, {0, 255, 255}},
        // A divisor of 2^16 or more takes the 64-bit path: (350 × 32767 + 50000) / 100000.
        {{32767, 32767, 32767, 0, 0, 0, 0, 0, 0}, 100000, {200, 100, 50}, {115, 0, 0}},
    };
    for (const Case& c : cases) {
        // Each case runs on a two-pixel row, and both pixels must come out the same.
        RGBRow<std::uint8_t> px({c.in, c.in});
        ASSERT_EQ(lvp::matrixMultiply8(px.r.view(), px.g.view(), px.b.view(), c.m, c.divisor),
                  lvp::ImageError::kNoError);
        EXPECT_EQ(px.at(0), c.out);
        EXPECT_EQ(px.at(1), c.out);
    }
    // Gives r' = 0.5·0.2 + 0.5·0.4 = 0.3, g' = 2·0.4 = 0.8 and b' = −0.5.
    const float m[9] = {0.5f, 0.5f, 0, 0, 2, 0, 0, 0, -1};
    RGBRow<float> f({{0.2f, 0.4f, 0.5f}});
    ASSERT_EQ(lvp::matrixMultiplyF(f.r.view(), f.g.view(), f.b.view(), m),
              lvp::ImageError::kNoError);
    // NEAR, because the float sum 0.1 + 0.2 need not be exactly the float 0.3.
    EXPECT_NEAR(f.at(0)[0], 0.3f, 1e-7f);
    EXPECT_FLOAT_EQ(f.at(0)[1], 0.8f);  // no clamping
    EXPECT_FLOAT_EQ(f.at(0)[2], -0.5f);
}

// The 8-bit kernels divide without a division for divisors below 2^14; the floor stays exact
// where it comes closest to wrong: at a multiple of the divisor and just below one. Pixels
// (r, 1, 1) give the sums d·r, d·r − 1 and d·r − 2 for every byte r (the weight −d/2 on the
// last colour cancels the rounding half). A multiplication by the reciprocal would be wrong for
// the two largest divisors.
TEST(PlaneKernels, MatrixMultiplyFloorsExactlyAtMultiplesOfTheDivisor) {
    // The divisors include small ones, several just below 2^14 = 16384, 16384 itself and two above
    // it.
    for (std::int32_t d :
         {1, 3, 7, 100, 255, 256, 4095, 10000, 16381, 16383, 16384, 25796, 26071}) {
        const auto dw = static_cast<std::int16_t>(d);
        // Integer division, so for an odd d this is −(d − 1)/2. For d = 7 it is −3.
        const auto half = static_cast<std::int16_t>(-(d / 2));
        // Each output row takes d·r from the red sample plus a fixed 0, −1 or −2 from green, whose
        // sample is 1, and the half weight on blue, whose sample is also 1. For d = 3 and r = 1
        // the first row sums 3 − 1 = 2 before the rounding half, and the expected byte is
        // floor(3/3) = 1.
        const std::int16_t m[9] = {dw, 0, half, dw, -1, half, dw, -2, half};
        std::vector<Px8> pixels;
        // Green and blue are held at 1, so their weights add fixed offsets, and red alone sweeps
        // through all 256 values.
        for (int r = 0; r < 256; ++r) pixels.push_back({static_cast<std::uint8_t>(r), 1, 1});
        RGBRow<std::uint8_t> px(pixels);
        ASSERT_EQ(lvp::matrixMultiply8(px.r.view(), px.g.view(), px.b.view(), m, d),
                  lvp::ImageError::kNoError);
        for (int r = 0; r < 256; ++r) {
            // Negative sums give 0, and quotients above 255 clamp, matching the kernel's clamping.
            const auto floorOf = [&](std::int64_t s) {
                return static_cast<std::uint8_t>(
                    std::clamp<std::int64_t>(s < 0 ? 0 : s / d, 0, 255));
            };
            const std::int64_t base = std::int64_t{d} * r;
            EXPECT_EQ(px.at(r), (Px8{floorOf(base), floorOf(base - 1), floorOf(base - 2)}))
                << "divisor " << d << " r " << r;
        }
    }
}

// --- Histograms ---

TEST(PlaneKernels, HistogramsCountPixelsNotPadding) {
    // The 3 × 2 plane is padded with the marker 0x5A, and h[0x5A] must be 0 because padding is not
    // counted.
    PixelBuffer p = makePlane<std::uint8_t>(3, 2, {0, 0, 7, 255, 7, 7});
    std::uint64_t h[256];
    ASSERT_EQ(lvp::histogram8(p.view(), h), lvp::ImageError::kNoError);
    EXPECT_EQ(h[0], 2u);
    EXPECT_EQ(h[7], 3u);
    EXPECT_EQ(h[255], 1u);
    EXPECT_EQ(h[0x5A], 0u);  // the padding marker

    // Out-of-range floats clamp into the end bins: −1 and 0 go into bin 0, while 0.999, 1 and 2
    // all go into bin 255.
    PixelBuffer f = makePlane<float>(7, 1, {-1.0f, 0.0f, 1.0f / 256, 0.5f, 0.999f, 1.0f, 2.0f});
    ASSERT_EQ(lvp::histogramF(f.view(), h), lvp::ImageError::kNoError);
    EXPECT_EQ(h[0], 2u);
    EXPECT_EQ(h[1], 1u);
    EXPECT_EQ(h[128], 1u);
    EXPECT_EQ(h[255], 3u);
}

// --- Box blur ---

namespace {

// The definition: the mean over the part of the box inside the image.
std::vector<double> naiveBoxMeans(const std::vector<double>& in, int w, int h, int r) {
    std::vector<double> out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            int n = 0;
            // The loops clip the box to the image, and n counts only the samples inside it, so
            // edge outputs are means of fewer samples.
            for (int j = std::max(0, y - r); j <= std::min(h - 1, y + r); ++j)
                for (int i = std::max(0, x - r); i <= std::min(w - 1, x + r); ++i, ++n)
                    sum += in[j * w + i];
            out[y * w + x] = sum / n;
        }
    return out;
}

}  // namespace

TEST(BoxBlur, RadiusOneByHand) {
    // 3 × 3: the centre is the mean of all nine, each corner the mean of its 2 × 2 block.
    PixelBuffer src = makePlane<std::uint8_t>(3, 3, {0, 10, 20, 30, 40, 50, 60, 70, 81});
    // The destination is a separate buffer, because the blur refuses to work in place.
    PixelBuffer dst = PixelBuffer::allocate(3, 3, 8);
    ASSERT_EQ(lvp::boxBlur8(src.view(), dst.view(), 1), lvp::ImageError::kNoError);
    // Corners: (0+10+30+40)/4 = 20, (10+20+40+50)/4 = 30, (30+40+60+70)/4 = 50,
    // (40+50+70+81)/4 = 60.25; edges of six; centre 361/9 = 40.1.
    EXPECT_EQ(samplesOf<std::uint8_t>(dst),
              (std::vector<std::uint8_t>{20, 25, 30, 35, 40, 45, 50, 55, 60}));
    // With radius 0 the box is a single pixel, so the output is a copy of the source.
    ASSERT_EQ(lvp::boxBlur8(src.view(), dst.view(), 0), lvp::ImageError::kNoError);
    EXPECT_EQ(samplesOf<std::uint8_t>(dst), samplesOf<std::uint8_t>(src));
    // Half-way means round up: (1 + 2) / 2 in a 2 × 1 image.
    PixelBuffer two = makePlane<std::uint8_t>(2, 1, {1, 2});
    PixelBuffer twoOut = PixelBuffer::allocate(2, 1, 8);
    ASSERT_EQ(lvp::boxBlur8(two.view(), twoOut.view(), 1), lvp::ImageError::kNoError);
    // Both pixels see the same two samples, and 1.5 rounds up to 2.
    EXPECT_EQ(samplesOf<std::uint8_t>(twoOut), (std::vector<std::uint8_t>{2, 2}));
}

TEST(BoxBlur, MatchesTheDefinitionForEveryRadius) {
    const int w = 9, h = 6;
    std::vector<std::uint8_t> in8;
    std::vector<float> inF;
    std::vector<double> ref;
    for (int i = 0; i < w * h; ++i) {
        in8.push_back(static_cast<std::uint8_t>((i * 37 + (i / w) * 11) % 256));
        // The float plane holds the same bytes scaled to 0–1, so its result must be the 8-bit
        // reference divided by 255.
        inF.push_back(in8.back() / 255.0f);
        ref.push_back(in8.back());
    }
    PixelBuffer src8 = makePlane<std::uint8_t>(w, h, in8), dst8 = PixelBuffer::allocate(w, h, 8);
    PixelBuffer srcF = makePlane<float>(w, h, inF), dstF = PixelBuffer::allocate(w, h, 32);
    // With radius 1000000 every box clips to the whole 9 × 6 image, so each output is the mean of
    // all 54 samples.
    for (std::uint32_t r : {1u, 2u, 3u, 5u, 8u, 1000000u}) {
        const std::vector<double> want = naiveBoxMeans(ref, w, h, static_cast<int>(r));
        ASSERT_EQ(lvp::boxBlur8(src8.view(), dst8.view(), r), lvp::ImageError::kNoError);
        ASSERT_EQ(lvp::boxBlurF(srcF.view(), dstF.view(), r), lvp::ImageError::kNoError);
        const auto got8 = samplesOf<std::uint8_t>(dst8);
        const auto gotF = samplesOf<float>(dstF);
        for (int i = 0; i < w * h; ++i) {
            // The 8-bit result must equal the reference mean rounded half up.
            ASSERT_EQ(got8[i], static_cast<int>(std::floor(want[i] + 0.5)))
                << "r " << r << " i " << i;
            // The float result is compared without rounding, within 1e-6.
            ASSERT_NEAR(gotF[i], want[i] / 255.0, 1e-6) << "r " << r << " i " << i;
        }
    }
}

// Boxes of up to 181 × 181 pixels take the float quotient, larger ones the integer path; edge
// columns, whose box is clipped, always the integer one. Every radius gives the rounded mean.
TEST(BoxBlur, WideImagesAndLargeBoxesMatchTheDefinition) {
    // Radius 90 spans 2·90 + 1 = 181 pixels, the largest box on the float path, and radius 91
    // spans 183. A width of 230 keeps columns whose box is not clipped even at radius 100.
    const int w = 230, h = 7;
    std::vector<std::uint8_t> in8;
    std::vector<double> ref;
    for (int i = 0; i < w * h; ++i) {
        in8.push_back(static_cast<std::uint8_t>((i * 97 + (i / w) * 31 + (i % 13) * 7) % 256));
        ref.push_back(in8.back());
    }
    PixelBuffer src = makePlane<std::uint8_t>(w, h, in8), dst = PixelBuffer::allocate(w, h, 8);
    // 4 is small, 90 is the last radius on the float quotient, 91 is the first on the integer
    // path, and 100 is past it.
    for (int r : {4, 90, 91, 100}) {
        const std::vector<double> want = naiveBoxMeans(ref, w, h, r);
        ASSERT_EQ(lvp::boxBlur8(src.view(), dst.view(), static_cast<std::uint32_t>(r)),
                  lvp::ImageError::kNoError);
        const auto got = samplesOf<std::uint8_t>(dst);
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(got[i], static_cast<int>(std::floor(want[i] + 0.5)))
                << "r " << r << " i " << i;
    }
}

// --- 3 × 3 convolution ---

// Kernels whose eight neighbours share a weight (sharpening) are summed as a ring; any kernel
// gives the rounded, clamped weighted sum of the definition, on planes and on interleaved RGBA
// (each colour from its own neighbours, alpha and the outermost pixels copied). Rows span a few
// vectors and a remainder.
TEST(Convolution3x3, RingAndGeneralKernelsMatchTheDefinition) {
    const int w = 157, h = 4;
    // Sample c of pixel i (c = 3 for RGBA's alpha).
    auto sample = [](int i, int c) {
        // Adding c·91 makes each channel of a pixel differ, so a colour taken from the wrong
        // channel shows.
        return static_cast<std::uint8_t>((i * 53 + c * 91 + 17) % 256);
    };
    std::vector<std::uint8_t> in;
    for (int i = 0; i < w * h; ++i) in.push_back(sample(i, 0));
    PixelBuffer rgba = PixelBuffer::allocate(w, h, 32), rgbaOut = PixelBuffer::allocate(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) rgba.row(y)[4 * x + c] = sample(y * w + x, c);
    // Rings summing to 100 (sharpening, and its opposite) take a 16-bit path with divisor 100,
    // up to the strongest the action makes; the others are summed in float.
    const std::int16_t kernels[][9] = {
        {-25, -25, -25, -25, 300, -25, -25, -25, -25},
        {-300, -300, -300, -300, 2500, -300, -300, -300, -300},
        {-4083, -4083, -4083, -4083, 32764, -4083, -4083, -4083, -4083},
        {12, 12, 12, 12, 4, 12, 12, 12, 12},
        {4108, 4108, 4108, 4108, -32764, 4108, 4108, 4108, 4108},
        {-7, -7, -7, -7, 160, -7, -7, -7, -7},
        {1, 2, 1, 2, 4, 2, 1, 2, 1},
        {-3, 0, 5, -9, 40, 2, 0, -1, 4},
    };
    PixelBuffer src = makePlane<std::uint8_t>(w, h, in), dst = PixelBuffer::allocate(w, h, 8);
    for (const auto& k : kernels) {
        // Each kernel runs with divisor 100 and three others, so the rings summing to 100 are
        // checked both with the divisor the comment above ties to the 16-bit path and without it.
        // The sixth ring sums to 104, and the last two are not rings.
        for (std::int32_t divisor : {100, 16, 7, 16384}) {
            ASSERT_EQ(lvp::convolve3x3_8(src.view(), dst.view(), k, divisor),
                      lvp::ImageError::kNoError);
            ASSERT_EQ(lvp::convolve3x3RGBA8(rgba.view(), rgbaOut.view(), k, divisor),
                      lvp::ImageError::kNoError);
            const auto got = samplesOf<std::uint8_t>(dst);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c) {
                        // The default is the input itself, which is what alpha and the outermost
                        // pixels must keep.
                        std::int64_t want = sample(y * w + x, c);
                        if (c < 3 && y > 0 && y + 1 < h && x > 0 && x + 1 < w) {
                            // Starting the sum at divisor/2 makes the division round half up.
                            // Negative sums become 0 before dividing, because integer division
                            // truncates toward zero.
                            std::int64_t sum = divisor / 2;
                            for (int j = -1; j <= 1; ++j)
                                for (int i = -1; i <= 1; ++i)
                                    sum += k[(j + 1) * 3 + i + 1] *
                                           std::int64_t{sample((y + j) * w + x + i, c)};
                            want = std::clamp<std::int64_t>(sum < 0 ? 0 : sum / divisor, 0, 255);
                        }
                        // The single plane holds only channel-0 samples, so it is compared at c ==
                        // 0 alone.
                        if (c == 0) {
                            ASSERT_EQ(got[y * w + x], want)
                                << "kernel " << k[0] << " divisor " << divisor << " x " << x;
                        }
                        ASSERT_EQ(rgbaOut.row(y)[4 * x + c], want)
                            << "RGBA: kernel " << k[0] << " divisor " << divisor << " x " << x
                            << " sample " << c;
                    }
        }
    }
}

TEST(Convolution3x3, SharpenKernelKeepsFlatAreasAndCopiesEdges) {
    // The weights sum to 100, so with divisor 100 a flat area keeps its value.
    const std::int16_t sharpen[9] = {-100, -100, -100, -100, 900, -100, -100, -100, -100};
    PixelBuffer flat = makePlane<std::uint8_t>(4, 4, std::vector<std::uint8_t>(16, 77));
    PixelBuffer out = PixelBuffer::allocate(4, 4, 8);
    ASSERT_EQ(lvp::convolve3x3_8(flat.view(), out.view(), sharpen, 100), lvp::ImageError::kNoError);
    EXPECT_EQ(samplesOf<std::uint8_t>(out), std::vector<std::uint8_t>(16, 77));

    // A spike of 10 in a 5 × 5 field of 20: the spike gives (900×10 − 800×20 + 50) / 100 → 0,
    // its interior neighbours (900×20 − 700×20 − 100×10 + 50) / 100 = 30.5 → 30; edges copied.
    std::vector<std::uint8_t> in(25, 20);
    // Index 12 is the centre (2, 2), so all eight of its neighbours are interior pixels.
    in[12] = 10;
    PixelBuffer src = makePlane<std::uint8_t>(5, 5, in);
    PixelBuffer dst = PixelBuffer::allocate(5, 5, 8);
    ASSERT_EQ(lvp::convolve3x3_8(src.view(), dst.view(), sharpen, 100), lvp::ImageError::kNoError);
    std::vector<std::uint8_t> want(25, 20);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x) want[y * 5 + x] = 30;
    want[12] = 0;
    EXPECT_EQ(samplesOf<std::uint8_t>(dst), want);

    // The weights sum to 1 and there is no divisor; a flat area is kept without scaling.
    const float sharpenF[9] = {-1, -1, -1, -1, 9, -1, -1, -1, -1};
    std::vector<float> inF(25, 0.5f);
    inF[12] = 0.25f;
    PixelBuffer srcF = makePlane<float>(5, 5, inF), dstF = PixelBuffer::allocate(5, 5, 32);
    ASSERT_EQ(lvp::convolve3x3F(srcF.view(), dstF.view(), sharpenF), lvp::ImageError::kNoError);
    const auto gotF = samplesOf<float>(dstF);
    EXPECT_FLOAT_EQ(gotF[12], 9 * 0.25f - 8 * 0.5f);  // −1.75, not clamped
    // Pixel (1, 1) neighbours the spike: 9·0.5 − 7·0.5 − 0.25 = 0.75.
    EXPECT_FLOAT_EQ(gotF[6], 0.75f);
    // Corner pixels are copied unchanged.
    EXPECT_FLOAT_EQ(gotF[0], 0.5f);
}

// --- Colour kernels ---

TEST(ColorKernels, LuminanceContrast) {
    // Factor 1 leaves luminance as it was, but the round trip through luma may move a colour by
    // one step, hence the tolerance of 1 below.
    RGBRow<std::uint8_t> px({{0, 0, 0}, {100, 100, 100}, {200, 60, 30}, {255, 255, 255}});
    ASSERT_EQ(lvp::luminanceContrast8(px.r.view(), px.g.view(), px.b.view(), 1.0f, 127.5f),
              lvp::ImageError::kNoError);
    EXPECT_EQ(px.at(0), (Px8{0, 0, 0}));
    for (std::size_t i = 1; i < 4; ++i) {
        const Px8 want[] = {{}, {100, 100, 100}, {200, 60, 30}, {255, 255, 255}};
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(px.at(i)[c], want[i][c], 1) << i;
    }
    // Grey 100 with factor 2 around 102: Y' = (100 − 102) × 2 + 102 = 98.
    RGBRow<std::uint8_t> grey({{100, 100, 100}, {0, 0, 0}});
    // Black gives (0 − 102) × 2 + 102 = −102, which clamps, so it stays black.
    ASSERT_EQ(lvp::luminanceContrast8(grey.r.view(), grey.g.view(), grey.b.view(), 2.0f, 102.0f),
              lvp::ImageError::kNoError);
    EXPECT_EQ(grey.at(0), (Px8{98, 98, 98}));
    EXPECT_EQ(grey.at(1), (Px8{0, 0, 0}));

    // In float, 0.4 becomes (0.4 − 0.5)·2 + 0.5 = 0.3, and 0 becomes −0.5, which clamps to 0.
    RGBRow<float> f({{0.4f, 0.4f, 0.4f}, {0, 0, 0}, {0.9f, 0.9f, 0.9f}});
    ASSERT_EQ(lvp::luminanceContrastF(f.r.view(), f.g.view(), f.b.view(), 2.0f, 0.5f),
              lvp::ImageError::kNoError);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(f.at(0)[c], 0.3f, 1e-4f);
        EXPECT_EQ(f.at(1)[c], 0.0f);
        EXPECT_EQ(f.at(2)[c], 1.0f);  // 1.3 clamped
    }
}

TEST(ColorKernels, HSLEdits) {
    struct Case {
        float h, s, l;
        Px8 in, out;
    };
    const Case cases[] = {
        {0.5f, 1, 1, {255, 0, 0}, {0, 255, 255}},     // red turned half way is cyan
        {-0.5f, 1, 1, {255, 0, 0}, {0, 255, 255}},    // wraps the other way
        {1.0f / 3, 1, 1, {255, 0, 0}, {0, 255, 0}},   // a third: green
        {0, 1, 0, {128, 128, 128}, {64, 64, 64}},     // L 0.502 → 0.252
        {0, 0, 1, {200, 100, 52}, {126, 126, 126}},   // no saturation: grey at L
        {0, 1, 1, {200, 100, 51}, {200, 100, 51}},    // identity
        {0, 1, 2, {255, 255, 255}, {255, 255, 255}},  // lightening caps at 1
        {0, 2, 1, {150, 100, 100}, {175, 75, 75}},    // chroma doubled around L 125
    };
    // Each case runs on a fresh single-pixel row.
    for (const Case& c : cases) {
        RGBRow<std::uint8_t> px({c.in});
        ASSERT_EQ(lvp::adjustHSL8(px.r.view(), px.g.view(), px.b.view(), c.h, c.s, c.l),
                  lvp::ImageError::kNoError);
        EXPECT_EQ(px.at(0), c.out) << c.h << " " << c.s << " " << c.l;
    }
    RGBRow<float> f({{1, 0, 0}, {0.5f, 0.5f, 0.5f}});
    ASSERT_EQ(lvp::adjustHSLF(f.r.view(), f.g.view(), f.b.view(), 0.5f, 1, 0),
              lvp::ImageError::kNoError);
    EXPECT_NEAR(f.at(0)[0], 0.0f, 1e-6f);  // L 0.5 → 0.25: dark cyan
    EXPECT_NEAR(f.at(0)[1], 0.5f, 1e-6f);
    // The grey pixel has no chroma, so the hue turn does nothing, and only the lightness moves,
    // from 0.5 to 0.25.
    EXPECT_NEAR(f.at(1)[0], 0.25f, 1e-6f);
}

TEST(ColorKernels, HSVEdits) {
    struct Case {
        float h, s, v;
        Px8 in, out;
    };
    const Case cases[] = {
        {0, 1, 2, {100, 50, 25}, {200, 100, 50}},    // double value, same hue and saturation
        {0, 0, 1, {200, 100, 50}, {200, 200, 200}},  // no saturation: grey at V
        {0.5f, 1, 1, {255, 0, 0}, {0, 255, 255}},
        {0, 1, 1, {12, 200, 99}, {12, 200, 99}},
    };
    for (const Case& c : cases) {
        RGBRow<std::uint8_t> px({c.in});
        ASSERT_EQ(lvp::adjustHSV8(px.r.view(), px.g.view(), px.b.view(), c.h, c.s, c.v),
                  lvp::ImageError::kNoError);
        EXPECT_EQ(px.at(0), c.out) << c.h << " " << c.s << " " << c.v;
    }
    RGBRow<float> f({{0.8f, 0.4f, 0.2f}});
    // Doubling V = 0.8 gives 1.6, which is capped at 1; hue and saturation are kept, so all three
    // channels scale by 1/0.8, giving (1, 0.5, 0.25).
    ASSERT_EQ(lvp::adjustHSVF(f.r.view(), f.g.view(), f.b.view(), 0, 1, 2),
              lvp::ImageError::kNoError);
    EXPECT_FLOAT_EQ(f.at(0)[0], 1.0f);  // V capped at 1
    EXPECT_NEAR(f.at(0)[1], 0.5f, 1e-6f);
    EXPECT_NEAR(f.at(0)[2], 0.25f, 1e-6f);
}

TEST(ColorKernels, Colorize) {
    RGBRow<std::uint8_t> grey({{200, 100, 51}});
    // With saturation 0 the hue has no effect, and the pixel becomes grey at its lightness (200 +
    // 51)/2 = 125.5.
    ASSERT_EQ(lvp::colorize8(grey.r.view(), grey.g.view(), grey.b.view(), 0.3f, 0, 1),
              lvp::ImageError::kNoError);
    EXPECT_EQ(grey.at(0), (Px8{125, 125, 125}));  // trunc(125.5)

    struct Case {
        float h;
        PxF out;
    };
    // Grey 0.5 at full saturation: C = 1, m = 0.
    const Case cases[] = {
        {0.0f, {1, 0, 0}},     {1.0f / 6, {1, 1, 0}}, {1.0f / 3, {0, 1, 0}},     {0.5f, {0, 1, 1}},
        {2.0f / 3, {0, 0, 1}}, {5.0f / 6, {1, 0, 1}}, {1.0f / 12, {1, 0.5f, 0}},
    };
    // Each hue is applied to a fresh grey 0.5 pixel.
    for (const Case& c : cases) {
        RGBRow<float> f({{0.5f, 0.5f, 0.5f}});
        ASSERT_EQ(lvp::colorizeF(f.r.view(), f.g.view(), f.b.view(), c.h, 1, 1),
                  lvp::ImageError::kNoError);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.at(0)[i], c.out[i], 1e-5f) << c.h;
    }
}

TEST(ColorKernels, GreyMethods) {
    // The BT.601 luma weights, passed for the Weighted cases.
    const float bt601[3] = {0.299f, 0.587f, 0.114f};
    struct Case {
        lvp::GrayMethod method;
        Px8 in;
        std::uint8_t out;
    };
    const Case cases[] = {
        {lvp::GrayMethod::Average, {10, 20, 31}, 20},  // 61 / 3 = 20.33
        {lvp::GrayMethod::Average, {0, 1, 1}, 1},      // 0.67
        {lvp::GrayMethod::Minimum, {10, 20, 31}, 10},
        {lvp::GrayMethod::Maximum, {10, 20, 31}, 31},
        {lvp::GrayMethod::Lightness, {10, 20, 31}, 21},  // ceil(20.5)
        {lvp::GrayMethod::Lightness, {10, 20, 30}, 20},
        {lvp::GrayMethod::Weighted, {255, 0, 0}, 76},  // 76.245
        {lvp::GrayMethod::Weighted, {255, 255, 255}, 255},
    };
    for (const Case& c : cases) {
        RGBRow<std::uint8_t> px({c.in});
        ASSERT_EQ(lvp::gray8(px.r.view(), px.g.view(), px.b.view(), c.method, bt601),
                  lvp::ImageError::kNoError);
        EXPECT_EQ(px.at(0), (Px8{c.out, c.out, c.out})) << static_cast<int>(c.method);
    }
    RGBRow<float> f({{0.1f, 0.2f, 0.6f}});
    // Lightness is (max + min)/2 = (0.6 + 0.1)/2 = 0.35, written to all three channels.
    ASSERT_EQ(lvp::grayF(f.r.view(), f.g.view(), f.b.view(), lvp::GrayMethod::Lightness),
              lvp::ImageError::kNoError);
    EXPECT_FLOAT_EQ(f.at(0)[1], 0.35f);
    const float heavy[3] = {1, 1, 1};
    // The pixel already holds 0.35 in every channel from the call above, so weights of 1 give 3 ×
    // 0.35 = 1.05.
    ASSERT_EQ(lvp::grayF(f.r.view(), f.g.view(), f.b.view(), lvp::GrayMethod::Weighted, heavy),
              lvp::ImageError::kNoError);
    EXPECT_FLOAT_EQ(f.at(0)[2], 1.05f);  // not clamped
}

// The weighted grey with a gamma in one pass gives the bytes of its three steps one after the
// other: decode table, weighted grey, encode table.
TEST(ColorKernels, WeightedGreyThroughTablesEqualsItsSteps) {
    // The BT.709 luma weights.
    const float weights[3] = {0.2126f, 0.7152f, 0.0722f};
    std::uint8_t decode[256], encode[256];
    // The 2.2 table decodes, and the 1/2.2 table encodes back.
    lvp::gammaTable8(2.2f, decode);
    lvp::gammaTable8(1.0f / 2.2f, encode);
    std::vector<Px8> pixels;
    // The three channels advance at rates 1, 7 and 13, so the 4096 pixels cover many colour
    // combinations.
    for (int i = 0; i < 4096; ++i)
        pixels.push_back({static_cast<std::uint8_t>(i % 256),
                          static_cast<std::uint8_t>(i * 7 % 256),
                          static_cast<std::uint8_t>(i * 13 % 256)});
    // Two copies of the same pixels: one for the single-pass call and one for the three separate
    // steps.
    RGBRow<std::uint8_t> fused(pixels), steps(pixels);
    ASSERT_EQ(
        lvp::grayWeighted8(fused.r.view(), fused.g.view(), fused.b.view(), weights, decode, encode),
        lvp::ImageError::kNoError);
    // The step-by-step path: decode each plane through its table, take the weighted grey, then
    // encode each plane.
    for (const PixelBuffer* p : {&steps.r, &steps.g, &steps.b})
        ASSERT_EQ(lvp::tableLookup8(p->view(), decode), lvp::ImageError::kNoError);
    ASSERT_EQ(lvp::gray8(steps.r.view(), steps.g.view(), steps.b.view(), lvp::GrayMethod::Weighted,
                         weights),
              lvp::ImageError::kNoError);
    for (const PixelBuffer* p : {&steps.r, &steps.g, &steps.b})
        ASSERT_EQ(lvp::tableLookup8(p->view(), encode), lvp::ImageError::kNoError);
    // The single pass must match the separate steps byte for byte, so it has to round wherever
    // they do.
    for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(fused.at(i), steps.at(i)) << i;
    // Without tables it is gray8's weighted grey.
    RGBRow<std::uint8_t> plain(pixels), reference(pixels);
    // Null tables skip both the decode and the encode.
    ASSERT_EQ(lvp::grayWeighted8(plain.r.view(), plain.g.view(), plain.b.view(), weights, nullptr,
                                 nullptr),
              lvp::ImageError::kNoError);
    ASSERT_EQ(lvp::gray8(reference.r.view(), reference.g.view(), reference.b.view(),
                         lvp::GrayMethod::Weighted, weights),
              lvp::ImageError::kNoError);
    for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(plain.at(i), reference.at(i)) << i;
}

TEST(ColorKernels, AlphaToColor) {
    // The three pixels meet alphas 0, 255 and 128.
    RGBRow<std::uint8_t> px({{10, 20, 30}, {10, 20, 30}, {200, 100, 0}});
    PixelBuffer a = makePlane<std::uint8_t>(3, 1, {0, 255, 128});
    // A white fill with its own alpha of 0.5. Per the worked numbers below, each sample is the
    // fill weighted by 255 − alpha plus the pixel weighted by alpha, divided by 255.
    const float white[4] = {1, 1, 1, 0.5f};
    ASSERT_EQ(lvp::alphaToColor8(px.r.view(), px.g.view(), px.b.view(), a.view(), white),
              lvp::ImageError::kNoError);
    // The pixel's alpha becomes the fill's 0.5: (127 × 255 + 127)/255 = 127.5, which gives 127.
    EXPECT_EQ(px.at(0), (Px8{255, 255, 255}));  // transparent: the colour
    EXPECT_EQ(px.at(1), (Px8{10, 20, 30}));     // opaque: unchanged
    // 128: (255 × 127 + 200 × 128 + 127) / 255 = 227.9, (255 × 127 + 100 × 128 + 127) / 255 =
    // 177.7, (255 × 127 + 127) / 255 = 127.5 → 127.498; alpha (127 × 127 + 255 × 128 + 127) / 255 =
    // 191.7.
    EXPECT_EQ(px.at(2), (Px8{228, 178, 127}));
    EXPECT_EQ(samplesOf<std::uint8_t>(a), (std::vector<std::uint8_t>{127, 255, 192}));

    RGBRow<float> f({{0.2f, 0.4f, 0.6f}});
    // Over red with alpha 1 at alpha 0.25: r = 0.75 + 0.2·0.25 = 0.8, g = 0.4·0.25 = 0.1, b =
    // 0.6·0.25 = 0.15, and alpha = 0.75 + 0.25 = 1.
    PixelBuffer fa = makePlane<float>(1, 1, {0.25f});
    const float red[4] = {1, 0, 0, 1};
    ASSERT_EQ(lvp::alphaToColorF(f.r.view(), f.g.view(), f.b.view(), fa.view(), red),
              lvp::ImageError::kNoError);
    EXPECT_FLOAT_EQ(f.at(0)[0], 0.8f);
    EXPECT_FLOAT_EQ(f.at(0)[1], 0.1f);
    EXPECT_FLOAT_EQ(f.at(0)[2], 0.15f);
    EXPECT_FLOAT_EQ(fa.row<float>(0)[0], 1.0f);
}

TEST(ColorKernels, ColorToAlpha) {
    RGBRow<std::uint8_t> px({{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {255, 128, 0}});
    PixelBuffer a = makePlane<std::uint8_t>(4, 1, {255, 255, 255, 200});
    // White is the colour to be made transparent.
    const float white[3] = {1, 1, 1};
    ASSERT_EQ(lvp::colorToAlpha8(px.r.view(), px.g.view(), px.b.view(), a.view(), white),
              lvp::ImageError::kNoError);
    EXPECT_EQ(px.at(0), (Px8{255, 255, 255}));
    EXPECT_EQ(px.at(1), (Px8{0, 0, 0}));
    EXPECT_EQ(px.at(2), (Px8{0, 0, 0}));      // 50 % grey: black at half alpha
    // Its alpha of 200 stays, as the expected alpha plane below shows.
    EXPECT_EQ(px.at(3), (Px8{255, 128, 0}));  // the blue channel is already as far as it goes
    // White becomes fully transparent, black keeps 255, and grey 128 drops to 127.
    EXPECT_EQ(samplesOf<std::uint8_t>(a), (std::vector<std::uint8_t>{0, 255, 127, 200}));

    RGBRow<float> f({{0.5f, 0.5f, 0.5f}, {0.75f, 0.5f, 0.5f}});
    PixelBuffer fa = makePlane<float>(2, 1, {1, 0.5f});
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    ASSERT_EQ(lvp::colorToAlphaF(f.r.view(), f.g.view(), f.b.view(), fa.view(), grey),
              lvp::ImageError::kNoError);
    // A pixel equal to the grey key becomes fully transparent, and its colour is unchanged.
    EXPECT_EQ(fa.row<float>(0)[0], 0.0f);
    EXPECT_EQ(f.at(0), (PxF{0.5f, 0.5f, 0.5f}));
    // (0.75 − 0.5) / 0.5 = 0.5 away: red becomes 1, alpha 0.5 × 0.5.
    EXPECT_FLOAT_EQ(f.at(1)[0], 1.0f);
    EXPECT_FLOAT_EQ(fa.row<float>(0)[1], 0.25f);
}

// The first call shows the three planes are valid in themselves, so the refusal below comes only
// from passing one plane twice.
TEST(ColorKernels, RefuseOnePlaneGivenTwice) {
    RGBRow<std::uint8_t> px({{1, 2, 3}});
    ASSERT_EQ(lvp::gray8(px.r.view(), px.g.view(), px.b.view(), lvp::GrayMethod::Maximum),
              lvp::ImageError::kNoError);
    EXPECT_EQ(px.at(0), (Px8{3, 3, 3}));
    // The red plane is given as both red and green, and the call must refuse it.
    EXPECT_EQ(lvp::gray8(px.r.view(), px.r.view(), px.b.view(), lvp::GrayMethod::Maximum),
              lvp::ImageError::kInvalidParameter);
}
