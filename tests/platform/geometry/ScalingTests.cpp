// Tests of Lanczos-3 scaling against a direct double-precision reference and its properties:
// flat fields stay flat, reductions low-pass, 8-bit ringing clamps, alpha lends no colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/geometry/Geometry.hpp"
#include "platform/graphics/ImageFormat.hpp"

namespace {

using lvp::PixelBuffer;
using lvp::SampleType;
using lvp::ScaleImage;

// The Lanczos kernel with a = 3, written as 3·sin(πx)·sin(πx/3)/(πx)². It is 1 at zero and 0 for
// |x| ≥ 3.
double lanczos(double x) {
    x = std::fabs(x);
    if (x == 0) return 1;
    if (x >= 3) return 0;
    double p = std::numbers::pi * x;
    return 3 * std::sin(p) * std::sin(p / 3) / (p * p);
}

// The textbook definition, one output sample at a time: pixel centres at i + 0.5, window widened
// by the reduction factor, edges repeated, weights normalised.
std::vector<double> referenceWeights(std::int64_t in, std::int64_t out, std::int64_t i) {
    // fs widens the window only when reducing and stays 1 when enlarging. For example, 60→20 gives
    // scale 3, so the window spans ±9 source pixels, and output 0 is centred at source position
    // 1.5.
    double scale = double(in) / double(out), fs = std::max(1.0, scale);
    double c = (i + 0.5) * scale;
    std::vector<double> w(static_cast<std::size_t>(in), 0.0);
    double sum = 0;
    // Walks one extra tap past each end of the window. Those taps fall where the kernel is 0, and
    // the margin keeps any tap inside the window from being skipped. Taps beyond the image are
    // clamped onto the edge pixel, so the edge repeats. For example, 60→20 with i = 0 runs j from
    // -9 to 11, and every j below 0 adds to index 0.
    for (std::int64_t j = std::int64_t(std::floor(c - 3 * fs)) - 1; j <= c + 3 * fs + 1; ++j) {
        double v = lanczos((j + 0.5 - c) / fs);
        w[static_cast<std::size_t>(std::clamp<std::int64_t>(j, 0, in - 1))] += v;
        sum += v;
    }
    // Normalising makes the weights sum to 1, so a flat input stays flat.
    for (double& v : w) v /= sum;
    return w;
}

// Separable: horizontal weights are built once per output column and vertical weights once per
// output row. Source rows with zero vertical weight are skipped, which keeps the widest case
// affordable.
std::vector<double> referenceScale(const std::vector<double>& src, std::int64_t sw, std::int64_t sh,
                                   std::int64_t dw, std::int64_t dh) {
    std::vector<std::vector<double>> wxs;
    for (std::int64_t x = 0; x < dw; ++x) wxs.push_back(referenceWeights(sw, dw, x));
    // Output starts at zero because each source row adds its weighted share.
    std::vector<double> out(static_cast<std::size_t>(dw * dh));
    for (std::int64_t y = 0; y < dh; ++y) {
        const auto wy = referenceWeights(sh, dh, y);
        for (std::int64_t j = 0; j < sh; ++j) {
            if (wy[j] == 0) continue;
            // Each source row adds its horizontally filtered value, weighted, to the output row.
            for (std::int64_t x = 0; x < dw; ++x) {
                double acc = 0;
                for (std::int64_t i = 0; i < sw; ++i) acc += wxs[x][i] * src[j * sw + i];
                out[static_cast<std::size_t>(y * dw + x)] += wy[j] * acc;
            }
        }
    }
    return out;
}

// A smooth pattern with some detail, in 0..1.
double pattern(std::int64_t x, std::int64_t y) {
    // Values stay within 0.2–0.95. The integer division term alternates 0.15 in blocks 3 pixels
    // wide and 5 rows tall, which adds hard steps to the smooth part.
    return 0.5 + 0.3 * std::sin(x * 0.37) * std::cos(y * 0.23) + 0.15 * ((x / 3 + y / 5) % 2);
}

// A single float channel, 32 bits per pixel.
PixelBuffer floatPlane(std::uint64_t w, std::uint64_t h, double (*f)(std::int64_t, std::int64_t)) {
    PixelBuffer b = PixelBuffer::allocate(w, h, 32);
    for (std::uint64_t y = 0; y < h; ++y) {
        for (std::uint64_t x = 0; x < w; ++x) {
            b.row<float>(y)[x] = static_cast<float>(f(std::int64_t(x), std::int64_t(y)));
        }
    }
    return b;
}

// Both kernel builds (baseline and AVX2) must give the definition's result.
class ScaleKernels : public ::testing::TestWithParam<bool> {
  protected:
    // true forces the baseline kernels. TearDown lifts the restriction so later tests use the best
    // build.
    void SetUp() override { lvp::setScalingBaselineOnly(GetParam()); }
    void TearDown() override { lvp::setScalingBaselineOnly(false); }
};
INSTANTIATE_TEST_SUITE_P(BaselineAndBest, ScaleKernels, ::testing::Bool());

// Each case is scaled as one Float32 plane and compared with the double-precision reference. The
// worst absolute difference must stay under 2e-5.
TEST_P(ScaleKernels, MatchesTheDirectDefinition) {
    struct Case {
        std::uint64_t sw, sh, dw, dh;
    };
    // Reductions by whole and odd factors, enlargements, one axis each way, tiny results.
    // The last one reduces so strongly that bands scatter rows instead of keeping a ring.
    const Case cases[] = {{60, 40, 20, 10}, {61, 37, 17, 23}, {12, 9, 31, 20},   {30, 30, 7, 45},
                          {25, 1, 9, 1},    {8, 8, 1, 1},     {12000, 200, 3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        PixelBuffer src = floatPlane(c.sw, c.sh, pattern);
        PixelBuffer dst = PixelBuffer::allocate(c.dw, c.dh, 32);
        auto s = src.view(), d = dst.view();
        ASSERT_EQ(lvp::scaleLanczos3(ScaleImage::planar(&s, 1, SampleType::Float32),
                                     ScaleImage::planar(&d, 1, SampleType::Float32)),
                  lvp::ImageError::kNoError);
        std::vector<double> in;
        for (std::uint64_t y = 0; y < c.sh; ++y) {
            for (std::uint64_t x = 0; x < c.sw; ++x) in.push_back(src.row<float>(y)[x]);
        }
        auto ref = referenceScale(in, c.sw, c.sh, c.dw, c.dh);
        double worst = 0;
        for (std::uint64_t y = 0; y < c.dh; ++y) {
            for (std::uint64_t x = 0; x < c.dw; ++x) {
                worst = std::max(worst, std::fabs(ref[y * c.dw + x] - dst.row<float>(y)[x]));
            }
        }
        EXPECT_LT(worst, 2e-5);
    }
}

// At 4:1 the window spans ±12 source pixels, so the alternating 0/255 columns average to about
// 127.5, with 1.5 allowed for rounding.
TEST(Scale, ReductionsFilterStripes) {
    // One-pixel stripes reduced 4:1 must average out; a window that did not widen would alias.
    PixelBuffer src = PixelBuffer::allocate(400, 40, 8);
    for (std::uint64_t y = 0; y < 40; ++y) {
        for (std::uint64_t x = 0; x < 400; ++x) src.row(y)[x] = (x % 2) ? 255 : 0;
    }
    PixelBuffer dst = PixelBuffer::allocate(100, 10, 8);
    auto s = src.view(), d = dst.view();
    ASSERT_EQ(lvp::scaleLanczos3(ScaleImage::planar(&s, 1, SampleType::UInt8),
                                 ScaleImage::planar(&d, 1, SampleType::UInt8)),
              lvp::ImageError::kNoError);
    // The outermost results see the repeated edge pixel (0 on the left, 255 on the right).
    for (std::uint64_t y = 0; y < 10; ++y) {
        for (std::uint64_t x = 2; x < 98; ++x) {
            EXPECT_NEAR(dst.row(y)[x], 127.5, 1.5) << x << "," << y;
        }
    }
}

// Enlarges a hard 0|255 step 4× both as UInt8 and as Float32 from the same data. Every 8-bit
// sample must equal the float result clamped to 0..1 and rounded, and the float result must really
// leave that range. An undershoot therefore becomes 0 instead of wrapping to a large value.
TEST(Scale, EightBitRingingIsClampedNotWrapped) {
    // A hard black/white step enlarged: the lobes overshoot on both sides.
    PixelBuffer src = PixelBuffer::allocate(16, 2, 8);
    for (std::uint64_t y = 0; y < 2; ++y) {
        for (std::uint64_t x = 0; x < 16; ++x) src.row(y)[x] = x < 8 ? 0 : 255;
    }
    PixelBuffer dst = PixelBuffer::allocate(64, 2, 8);
    PixelBuffer fsrc = PixelBuffer::allocate(16, 2, 32);
    PixelBuffer fdst = PixelBuffer::allocate(64, 2, 32);
    for (std::uint64_t y = 0; y < 2; ++y) {
        // A float copy of the same step, scaled into 0..1.
        for (std::uint64_t x = 0; x < 16; ++x) fsrc.row<float>(y)[x] = src.row(y)[x] / 255.0f;
    }
    auto s = src.view(), d = dst.view(), fs = fsrc.view(), fd = fdst.view();
    ASSERT_EQ(lvp::scaleLanczos3(ScaleImage::planar(&s, 1, SampleType::UInt8),
                                 ScaleImage::planar(&d, 1, SampleType::UInt8)),
              lvp::ImageError::kNoError);
    ASSERT_EQ(lvp::scaleLanczos3(ScaleImage::planar(&fs, 1, SampleType::Float32),
                                 ScaleImage::planar(&fd, 1, SampleType::Float32)),
              lvp::ImageError::kNoError);
    float lowest = 1, highest = 0;
    for (std::uint64_t x = 0; x < 64; ++x) {
        float f = fdst.row<float>(0)[x];
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
        // Each 8-bit sample is the float result clamped and rounded.
        EXPECT_EQ(dst.row(0)[x], std::lround(std::clamp(f, 0.0f, 1.0f) * 255)) << x;
    }
    EXPECT_LT(lowest, 0.0f);  // the float result does overshoot
    EXPECT_GT(highest, 1.0f);
}

// Colour is red with alpha 1 for x < 17 and green with alpha 0 beyond, and channel 3 is passed as
// alpha. Green must stay 0 everywhere. Red must stay at full strength wherever alpha is visible.
// Alpha must stay within 0..1 despite ringing, and some pixels must be partly transparent.
TEST_P(ScaleKernels, AlphaLendsNoColour) {
    // Opaque red beside transparent green: no result pixel may pick up green.
    for (SampleType type : {SampleType::UInt8, SampleType::Float32}) {
        const bool u8 = type == SampleType::UInt8;
        const std::uint32_t bpp = u8 ? 32 : 128;
        PixelBuffer src = PixelBuffer::allocate(40, 12, bpp);
        for (std::uint64_t y = 0; y < 12; ++y) {
            for (std::uint64_t x = 0; x < 40; ++x) {
                const float px[4] = {x < 17 ? 1.0f : 0.0f, x < 17 ? 0.0f : 1.0f, 0.0f,
                                     x < 17 ? 1.0f : 0.0f};
                for (int c = 0; c < 4; ++c) {
                    if (u8) {
                        src.row(y)[x * 4 + c] = static_cast<std::uint8_t>(px[c] * 255);
                    } else {
                        src.row<float>(y)[x * 4 + c] = px[c];
                    }
                }
            }
        }
        for (auto [dw, dh] : {std::pair<int, int>{13, 5}, {97, 30}}) {
            PixelBuffer dst = PixelBuffer::allocate(dw, dh, bpp);
            ASSERT_EQ(lvp::scaleLanczos3(ScaleImage::interleaved(src.view(), 4, type, 3),
                                         ScaleImage::interleaved(dst.view(), 4, type, 3)),
                      lvp::ImageError::kNoError);
            int partly = 0;
            for (int y = 0; y < dh; ++y) {
                for (int x = 0; x < dw; ++x) {
                    float c[4];
                    for (int k = 0; k < 4; ++k) {
                        c[k] = u8 ? dst.row(y)[x * 4 + k] / 255.0f : dst.row<float>(y)[x * 4 + k];
                    }
                    if (c[3] > 0.0f && c[3] < 1.0f) ++partly;
                    // Colour is checked only where alpha is at least half an 8-bit step. Below
                    // that, the 8-bit red value cannot be checked.
                    if (c[3] * 255 >= 0.5f) {
                        EXPECT_NEAR(c[0], 1.0f, 1e-5) << x << "," << y;
                    }
                    EXPECT_NEAR(c[1], 0.0f, 1e-5) << x << "," << y;
                    EXPECT_GE(c[3], 0.0f);
                    EXPECT_LE(c[3], 1.0f);
                }
            }
            EXPECT_GT(partly, 0);  // the edge was really blended
        }
    }
}

// The same RGBA data is scaled interleaved, as four planes, and interleaved again with one thread.
// All three results must match byte for byte. RGB without alpha is then checked interleaved
// against three planes.
TEST_P(ScaleKernels, PlanarInterleavedAndThreadCountsAgree) {
    const std::uint64_t sw = 300, sh = 220, dw = 97, dh = 211;
    PixelBuffer inter = PixelBuffer::allocate(sw, sh, 32);
    std::array<PixelBuffer, 4> planes;
    for (auto& p : planes) p = PixelBuffer::allocate(sw, sh, 8);
    for (std::uint64_t y = 0; y < sh; ++y) {
        for (std::uint64_t x = 0; x < sw; ++x) {
            for (int c = 0; c < 4; ++c) {
                auto v = static_cast<std::uint8_t>(
                    pattern(std::int64_t(x + c * 11), std::int64_t(y)) * 255);
                // Right of x = 150 the alpha ramps as x % 256, so weighting by alpha varies across
                // the image.
                if (c == 3 && x > 150) v = static_cast<std::uint8_t>(x % 256);
                inter.row(y)[x * 4 + c] = v;
                planes[c].row(y)[x] = v;
            }
        }
    }
    PixelBuffer outInter = PixelBuffer::allocate(dw, dh, 32);
    PixelBuffer outSerial = PixelBuffer::allocate(dw, dh, 32);
    std::array<PixelBuffer, 4> outPlanes;
    for (auto& p : outPlanes) p = PixelBuffer::allocate(dw, dh, 8);
    lvp::PixelView pv[4], opv[4];
    for (int c = 0; c < 4; ++c) pv[c] = planes[c].view(), opv[c] = outPlanes[c].view();

    ASSERT_EQ(lvp::scaleLanczos3(ScaleImage::interleaved(inter.view(), 4, SampleType::UInt8, 3),
                                 ScaleImage::interleaved(outInter.view(), 4, SampleType::UInt8, 3)),
              lvp::ImageError::kNoError);
    ASSERT_EQ(lvp::scaleLanczos3(ScaleImage::planar(pv, 4, SampleType::UInt8, 3),
                                 ScaleImage::planar(opv, 4, SampleType::UInt8, 3)),
              lvp::ImageError::kNoError);
    {
        // The thread limit holds only inside this block, so the scaling within it runs on one
        // thread.
        lvp::ConcurrentApplyThreadLimit one(1);
        ASSERT_EQ(
            lvp::scaleLanczos3(ScaleImage::interleaved(inter.view(), 4, SampleType::UInt8, 3),
                               ScaleImage::interleaved(outSerial.view(), 4, SampleType::UInt8, 3)),
            lvp::ImageError::kNoError);
    }
    int mismatches = 0;
    for (std::uint64_t y = 0; y < dh; ++y) {
        for (std::uint64_t x = 0; x < dw; ++x) {
            for (int c = 0; c < 4; ++c) {
                auto v = outInter.row(y)[x * 4 + c];
                // Each sample adds up to 2: one for a mismatch with the planes and one for a
                // mismatch with the one-thread result.
                mismatches += v != outPlanes[c].row(y)[x];
                mismatches += v != outSerial.row(y)[x * 4 + c];
            }
        }
    }
    EXPECT_EQ(mismatches, 0);

    // Three channels without alpha (RGB) take their own paths in and out.
    PixelBuffer rgb = PixelBuffer::allocate(sw, sh, 24), outRgb = PixelBuffer::allocate(dw, dh, 24);
    for (std::uint64_t y = 0; y < sh; ++y) {
        for (std::uint64_t x = 0; x < sw; ++x) {
            for (int c = 0; c < 3; ++c) rgb.row(y)[x * 3 + c] = planes[c].row(y)[x];
        }
    }
    ASSERT_EQ(lvp::scaleLanczos3(ScaleImage::interleaved(rgb.view(), 3, SampleType::UInt8),
                                 ScaleImage::interleaved(outRgb.view(), 3, SampleType::UInt8)),
              lvp::ImageError::kNoError);
    ASSERT_EQ(lvp::scaleLanczos3(ScaleImage::planar(pv, 3, SampleType::UInt8),
                                 ScaleImage::planar(opv, 3, SampleType::UInt8)),
              lvp::ImageError::kNoError);
    for (std::uint64_t y = 0; y < dh; ++y) {
        for (std::uint64_t x = 0; x < dw; ++x) {
            for (int c = 0; c < 3; ++c)
                mismatches += outRgb.row(y)[x * 3 + c] != outPlanes[c].row(y)[x];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Rows read once, top to bottom (a decoder's output) give the stored image's result exactly, in
// every layout and in both the ring and the scatter band (a strong reduction); the reader is asked
// for each row at most once and in order, and a reader that stops fails the scaling.
TEST_P(ScaleKernels, SequentialRowsGiveTheStoredResult) {
    // The scatter band case reduces 4000→120 and 600→19. The enlarging gray case checks the
    // streamed path when enlarging.
    const struct {
        const char* name;
        int channels, alpha;
        SampleType type;
        std::uint64_t sw, sh, dw, dh;
        bool opaque;
    } cases[] = {
        {"RGBA, translucent", 4, 3, SampleType::UInt8, 300, 220, 97, 211, false},
        {"RGBA, opaque", 4, 3, SampleType::UInt8, 300, 220, 101, 70, true},
        {"RGB", 3, -1, SampleType::UInt8, 300, 220, 97, 33, true},
        {"gray", 1, -1, SampleType::UInt8, 300, 220, 640, 480, true},
        {"float RGBA", 4, 3, SampleType::Float32, 300, 220, 97, 211, false},
        {"scatter band", 4, 3, SampleType::UInt8, 4000, 600, 120, 19, true},
    };
    for (const auto& c : cases) {
        const std::uint32_t sampleBytes = c.type == SampleType::UInt8 ? 1 : 4;
        const std::uint32_t bits = 8 * sampleBytes * static_cast<std::uint32_t>(c.channels);
        PixelBuffer in = PixelBuffer::allocate(c.sw, c.sh, bits);
        for (std::uint64_t y = 0; y < c.sh; ++y) {
            for (std::uint64_t x = 0; x < c.sw; ++x) {
                for (int ch = 0; ch < c.channels; ++ch) {
                    double v = pattern(std::int64_t(x + ch * 11), std::int64_t(y));
                    // Opaque cases use alpha 1. Otherwise the left half (x ≤ sw/2) keeps 1 and the
                    // right half ramps as x % 97 / 96. For example, x = 200 gives 6/96 = 0.0625.
                    if (ch == c.alpha) v = c.opaque ? 1.0 : x > c.sw / 2 ? double(x % 97) / 96 : 1;
                    const std::uint64_t i = x * c.channels + ch;
                    if (c.type == SampleType::UInt8)
                        in.row(y)[i] = static_cast<std::uint8_t>(std::lround(v * 255));
                    else
                        in.row<float>(y)[i] = static_cast<float>(v);
                }
            }
        }
        PixelBuffer stored = PixelBuffer::allocate(c.dw, c.dh, bits);
        PixelBuffer streamed = PixelBuffer::allocate(c.dw, c.dh, bits);
        ASSERT_EQ(
            lvp::scaleLanczos3(ScaleImage::interleaved(in.view(), c.channels, c.type, c.alpha),
                               ScaleImage::interleaved(stored.view(), c.channels, c.type, c.alpha)),
            lvp::ImageError::kNoError)
            << c.name;
        // This source has no pixel view, only a reader. Each call must fill samples with the whole
        // row, sw*bits/8 bytes, and return true. The reader also logs each requested row.
        ScaleImage rows;
        rows.width = c.sw;
        rows.height = c.sh;
        rows.type = c.type;
        rows.channels = c.channels;
        rows.alphaChannel = c.alpha;
        std::vector<std::uint64_t> asked;
        rows.sequentialReader = [&](std::uint64_t y, void* samples) {
            asked.push_back(y);
            std::memcpy(samples, in.row(y), c.sw * bits / 8);
            return true;
        };
        const ScaleImage out =
            ScaleImage::interleaved(streamed.view(), c.channels, c.type, c.alpha);
        ASSERT_EQ(lvp::scaleLanczos3(rows, out), lvp::ImageError::kNoError) << c.name;
        // The requested rows must rise strictly: none is requested twice, and none out of order.
        for (std::size_t i = 1; i < asked.size(); ++i)
            ASSERT_LT(asked[i - 1], asked[i]) << c.name << ": rows asked again or out of order";
        std::uint64_t differing = 0;
        for (std::uint64_t y = 0; y < c.dh; ++y)
            differing += std::memcmp(stored.row(y), streamed.row(y), c.dw * bits / 8) != 0;
        EXPECT_EQ(differing, 0u) << c.name << ": rows that differ";

        // A reader that stops half way fails the scaling and is not asked again.
        std::uint64_t calls = 0;
        // Returns false from row sh/2 on. For example, with sh = 220, rows 0–109 succeed and row
        // 110 fails, so at most 111 calls may happen, which is sh/2 + 1.
        rows.sequentialReader = [&](std::uint64_t y, void* samples) {
            ++calls;
            std::memcpy(samples, in.row(y), c.sw * bits / 8);
            return y < c.sh / 2;
        };
        EXPECT_EQ(lvp::scaleLanczos3(rows, out), lvp::ImageError::kSourceRowsFailed) << c.name;
        EXPECT_LE(calls, c.sh / 2 + 1) << c.name;
    }
}

// In order, the checks are: an alpha index differing between source (3) and destination (-1); a
// Float32 destination whose rows hold only 20 bytes where 80 are needed; 5 channels in a 4-byte
// pixel; and an empty source view.
TEST(Scale, RefusesBadArguments) {
    PixelBuffer a = PixelBuffer::allocate(10, 10, 32);
    PixelBuffer b = PixelBuffer::allocate(5, 5, 32);
    using enum lvp::ImageError;
    auto ia = ScaleImage::interleaved(a.view(), 4, SampleType::UInt8, 3);
    auto ib = ScaleImage::interleaved(b.view(), 4, SampleType::UInt8, 3);
    EXPECT_EQ(lvp::scaleLanczos3(ia, ScaleImage::interleaved(b.view(), 4, SampleType::UInt8, -1)),
              kInvalidParameter);
    EXPECT_EQ(lvp::scaleLanczos3(ia, ScaleImage::interleaved(b.view(), 4, SampleType::Float32, 3)),
              kInvalidRowBytes);  // 5 float pixels of 4 samples do not fit a row of 8-bit RGBA
    EXPECT_EQ(lvp::scaleLanczos3(ia, ScaleImage::interleaved(b.view(), 5, SampleType::UInt8)),
              kInvalidParameter);
    EXPECT_EQ(lvp::scaleLanczos3(ScaleImage::interleaved({}, 4, SampleType::UInt8, 3), ib),
              kNullPointerArgument);
}

}  // namespace
