// Tests of mirroring and quarter-turn rotation against the pixel mapping worked out by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/geometry/Geometry.hpp"
#include "platform/graphics/ImageFormat.hpp"

namespace {

using lvp::PixelBuffer;

// A buffer whose pixels are all different: bytes encode (x, y, byte index).
PixelBuffer numbered(std::uint64_t w, std::uint64_t h, std::size_t pixelBytes) {
    // Each byte is x*7 + y*13 + k*101 cut to 8 bits. For example, pixel (2,1) has byte 0 = 14+13 =
    // 27 and byte 1 = 27+101 = 128.
    PixelBuffer b = PixelBuffer::allocate(w, h, static_cast<std::uint32_t>(pixelBytes * 8));
    for (std::uint64_t y = 0; y < h; ++y) {
        for (std::uint64_t x = 0; x < w; ++x) {
            for (std::size_t k = 0; k < pixelBytes; ++k) {
                b.row(y)[x * pixelBytes + k] = static_cast<std::uint8_t>(x * 7 + y * 13 + k * 101);
            }
        }
    }
    return b;
}

// Compares the n bytes of pixel (ax,ay) in a with pixel (bx,by) in b. row() accounts for each
// buffer's row stride.
bool samePixel(const PixelBuffer& a, std::uint64_t ax, std::uint64_t ay, const PixelBuffer& b,
               std::uint64_t bx, std::uint64_t by, std::size_t n) {
    return std::memcmp(a.row(ay) + ax * n, b.row(by) + bx * n, n) == 0;
}

// Only width*n bytes of each row are compared, so padding after the last pixel is ignored.
bool equal(const PixelBuffer& a, const PixelBuffer& b, std::size_t n) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (std::uint64_t y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.row(y), b.row(y), a.width() * n) != 0) return false;
    }
    return true;
}

// Sizes that cross the tile edges (16, 32, 64) and odd ones.
struct Size {
    std::uint64_t w, h;
};
const Size kSizes[] = {{1, 1}, {40, 30}, {5, 3}, {131, 67}, {64, 200}};
// Pixel sizes from 1 to 16 bytes. The byte count is passed separately as the last argument of each
// geometry call.
const std::size_t kPixelBytes[] = {1, 2, 4, 8, 16};

// The destination swaps width and height for odd turn counts. One turn sends (x,y) to (y, w-1-x),
// so in a 40x30 source the top-left pixel lands at (0,39), the bottom-left of the 30x40 result.
TEST(Rotate, QuarterTurnsMoveEveryPixelWhereExpected) {
    for (std::size_t n : kPixelBytes) {
        for (Size s : kSizes) {
            SCOPED_TRACE(testing::Message() << n << " bytes, " << s.w << "x" << s.h);
            PixelBuffer src = numbered(s.w, s.h, n);
            for (int turns = 0; turns < 4; ++turns) {
                const bool odd = turns % 2 == 1;
                PixelBuffer dst = PixelBuffer::allocate(odd ? s.h : s.w, odd ? s.w : s.h,
                                                        static_cast<std::uint32_t>(n * 8));
                ASSERT_EQ(lvp::rotateQuarterTurns(src.view(), dst.view(), turns, n),
                          lvp::ImageError::kNoError);
                bool ok = true;
                for (std::uint64_t y = 0; y < s.h && ok; ++y) {
                    for (std::uint64_t x = 0; x < s.w && ok; ++x) {
                        std::uint64_t dx = x, dy = y;
                        // The comma operator sets both coordinates in each branch. For example,
                        // for a 40x30 source, three turns send (0,0) to (29,0).
                        if (turns == 1) dx = y, dy = s.w - 1 - x;
                        if (turns == 2) dx = s.w - 1 - x, dy = s.h - 1 - y;
                        if (turns == 3) dx = s.h - 1 - y, dy = x;
                        ok = samePixel(src, x, y, dst, dx, dy, n);
                    }
                }
                EXPECT_TRUE(ok) << "turns " << turns;
            }
        }
    }
}

// Source row 0, column x, must land in column 0 at row 39-x. For example, x = 0 lands on the
// bottom row, so the top row reads upward.
TEST(Rotate, OneTurnOf40x30PutsTheTopRowOnTheLeftReadUpwards) {
    PixelBuffer src = numbered(40, 30, 1);
    PixelBuffer dst = PixelBuffer::allocate(30, 40, 8);
    ASSERT_EQ(lvp::rotateQuarterTurns(src.view(), dst.view(), 1, 1), lvp::ImageError::kNoError);
    for (std::uint64_t x = 0; x < 40; ++x) {
        EXPECT_EQ(dst.row(39 - x)[0], src.row(0)[x]);
    }
}

TEST(Rotate, FourTurnsAndBothMirrorsAreConsistent) {
    PixelBuffer src = numbered(131, 67, 4);
    // a (131x67) and b (67x131) swap roles on each call, so each call gets a correctly shaped
    // destination. Four single turns must return the original.
    PixelBuffer a = src.clone(), b = PixelBuffer::allocate(67, 131, 32);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(lvp::rotateQuarterTurns(a.view(), b.view(), 1, 4), lvp::ImageError::kNoError);
        ASSERT_EQ(lvp::rotateQuarterTurns(b.view(), a.view(), 1, 4), lvp::ImageError::kNoError);
    }
    EXPECT_TRUE(equal(a, src, 4));

    // Mirroring both ways equals a half turn, in place or not.
    PixelBuffer half = PixelBuffer::allocate(131, 67, 32);
    ASSERT_EQ(lvp::rotateQuarterTurns(src.view(), half.view(), 2, 4), lvp::ImageError::kNoError);
    PixelBuffer m = PixelBuffer::allocate(131, 67, 32);
    ASSERT_EQ(lvp::mirrorHorizontally(src.view(), m.view(), 4), lvp::ImageError::kNoError);
    // Mirroring accepts the same view as source and destination, while rotation refuses that (see
    // the first check of the last test).
    ASSERT_EQ(lvp::mirrorVertically(m.view(), m.view(), 4), lvp::ImageError::kNoError);
    EXPECT_TRUE(equal(m, half, 4));
    PixelBuffer inPlace = src.clone();
    ASSERT_EQ(lvp::mirrorVertically(inPlace.view(), inPlace.view(), 4), lvp::ImageError::kNoError);
    ASSERT_EQ(lvp::mirrorHorizontally(inPlace.view(), inPlace.view(), 4),
              lvp::ImageError::kNoError);
    EXPECT_TRUE(equal(inPlace, half, 4));
}

// A horizontal mirror sends x to w-1-x, and a vertical mirror sends y to h-1-y. For example, at
// width 5, x = 1 goes to x = 3.
TEST(Mirror, EveryPixelMovesAcross) {
    for (std::size_t n : kPixelBytes) {
        for (Size s : kSizes) {
            PixelBuffer src = numbered(s.w, s.h, n);
            PixelBuffer h = PixelBuffer::allocate(s.w, s.h, static_cast<std::uint32_t>(n * 8));
            PixelBuffer v = PixelBuffer::allocate(s.w, s.h, static_cast<std::uint32_t>(n * 8));
            ASSERT_EQ(lvp::mirrorHorizontally(src.view(), h.view(), n), lvp::ImageError::kNoError);
            ASSERT_EQ(lvp::mirrorVertically(src.view(), v.view(), n), lvp::ImageError::kNoError);
            bool ok = true;
            for (std::uint64_t y = 0; y < s.h; ++y) {
                for (std::uint64_t x = 0; x < s.w; ++x) {
                    ok = ok && samePixel(src, x, y, h, s.w - 1 - x, y, n) &&
                         samePixel(src, x, y, v, x, s.h - 1 - y, n);
                }
            }
            EXPECT_TRUE(ok) << n << " bytes, " << s.w << "x" << s.h;
        }
    }
}

// Rotation refuses any in-place call, even a half turn that keeps the size. It also refuses an
// unswapped destination, a turn count of 4 and a 3-byte pixel. An empty view is treated as a null
// pointer.
TEST(Geometry, RefusesBadArguments) {
    PixelBuffer a = numbered(8, 4, 4);
    PixelBuffer wrong = PixelBuffer::allocate(8, 4, 32);
    PixelBuffer rotated = PixelBuffer::allocate(4, 8, 32);
    lvp::PixelView empty;
    lvp::PixelView shortRows = a.view();
    // 8 row bytes hold only 2 of the row's 8 four-byte pixels, where 32 are needed.
    shortRows.rowBytes = 8;
    using enum lvp::ImageError;
    EXPECT_EQ(lvp::rotateQuarterTurns(a.view(), a.view(), 2, 4), kOutOfPlaceOperationRequired);
    EXPECT_EQ(lvp::rotateQuarterTurns(a.view(), wrong.view(), 1, 4), kInvalidParameter);
    EXPECT_EQ(lvp::rotateQuarterTurns(a.view(), rotated.view(), 4, 4), kInvalidParameter);
    EXPECT_EQ(lvp::rotateQuarterTurns(a.view(), rotated.view(), 1, 3), kInvalidParameter);
    EXPECT_EQ(lvp::rotateQuarterTurns(empty, rotated.view(), 1, 4), kNullPointerArgument);
    EXPECT_EQ(lvp::mirrorHorizontally(shortRows, wrong.view(), 4), kInvalidRowBytes);
    EXPECT_EQ(lvp::mirrorVertically(a.view(), rotated.view(), 4), kInvalidParameter);
}

}  // namespace
