// FNV-1a checksums: the published test vectors, feeding in pieces, and the 16-digit text form.
#include "util/Checksum.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(Fnv1a64, PublishedVectorsAndPieces) {
    struct Case {
        std::string bytes;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
        {std::string("\0", 1), 0xaf63bd4c8601b7dfull},  // a zero byte still changes the state
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        lv::Fnv1a64 whole;
        whole.update(c.bytes);
        EXPECT_EQ(whole.value(), c.expected);
        lv::Fnv1a64 pieces;
        for (char ch : c.bytes) pieces.update(std::string_view(&ch, 1));
        EXPECT_EQ(pieces.value(), c.expected);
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
