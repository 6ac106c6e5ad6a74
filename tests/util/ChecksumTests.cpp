// XXH64 checksums: the reference values (whose low 32 bits are also zstd's frame checksums), fed
// whole and in uneven pieces across the 32-byte stripes, and the 16-digit text form.
#include "util/Checksum.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Bytes (31·i + 7) mod 256: no run of equal bytes hides a lane or a tail mix-up.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 31 + 7) % 256);
    return s;
}

TEST(Xxh64, ReferenceValuesWholeAndInPieces) {
    struct Case {
        std::string bytes;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"", 0xef46db3751d8e999ull},
        {"a", 0xd24ec4f1a98c6e5bull},
        {"abc", 0x44bc2cf5ad770999ull},
        {pattern(45), 0xaa6aeb7198c8c81cull},    // one stripe, then 8-, 4- and 1-byte tails
        {pattern(1000), 0x99594f4828043d35ull},  // many stripes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        lv::Xxh64 whole;
        whole.update(c.bytes);
        EXPECT_EQ(whole.value(), c.expected);
        for (std::size_t piece : {1, 3, 7, 31, 33}) {
            SCOPED_TRACE(piece);
            lv::Xxh64 pieces;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                pieces.update(std::string_view(c.bytes).substr(at, piece));
            EXPECT_EQ(pieces.value(), c.expected);
        }
    }
}

TEST(ChecksumText, SixteenHexDigitsBothWays) {
    EXPECT_EQ(lv::checksumText(0), "0000000000000000");
    EXPECT_EQ(lv::checksumText(0xaf63dc4c8601ec8cull), "af63dc4c8601ec8c");
    EXPECT_EQ(lv::checksumFromText("af63dc4c8601ec8c"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(lv::checksumFromText("AF63DC4C8601EC8C"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(lv::checksumFromText("ffffffffffffffff"), ~std::uint64_t(0));
    for (const char* bad : {"", "af63dc4c8601ec8", "af63dc4c8601ec8c0", "af63dc4c8601ec8g",
                            " af63dc4c8601ec8", "-f63dc4c8601ec8c"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(lv::checksumFromText(bad));
    }
}

}  // namespace
