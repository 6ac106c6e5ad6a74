// Tests of the text form of rename patterns: every token name, options, escapes, refusals, and
// writing patterns back as text.
#include <gtest/gtest.h>

#include "rename/LVBatchRenamePatternText.hpp"

namespace {

using Pieces = std::vector<LVBatchRenamePiece>;

LVBatchRenameToken token(std::int32_t kind, lvp::Dictionary settings = {}) {
    return LVBatchRenameToken(kind, std::move(settings));
}

}  // namespace

TEST(LVBatchRenamePatternText, ReadsEveryTokenAndItsOptions) {
    const lvp::Dictionary counter3{{"RenameNumberOfDigits", 3}, {"RenameStartIndex", 1}};
    struct Case {
        const char* text;
        Pieces expected;
    };
    const std::vector<Case> cases = {
        {"{date:yyyy-MM-dd}_{counter:3}{ext}",
         {token(1, {{"RenameDateFormatID", 5}, {"RenameTimeFormatID", 0}}), std::string("_"),
          token(0, counter3)}},
        {"{index:3}", {token(0, counter3)}},
        {"{counter}", {token(0, {{"RenameNumberOfDigits", 0}, {"RenameStartIndex", 1}})}},
        {"{counter:2:0}", {token(0, {{"RenameNumberOfDigits", 2}, {"RenameStartIndex", 0}})}},
        {"{date}", {token(1, {{"RenameDateFormatID", 2}, {"RenameTimeFormatID", 0}})}},
        {"{now:yyyy-MM-dd HH:mm:ss:upper}",
         {token(2, {{"RenameCaseKind", 1}, {"RenameDateFormatID", 5}, {"RenameTimeFormatID", 1}})}},
        {"{date:HH-mm}", {token(1, {{"RenameDateFormatID", 0}, {"RenameTimeFormatID", 11}})}},
        {"{name}", {token(3)}},
        {"{name:trim:lower}",
         {token(3, {{"RenameCaseKind", 2}, {"RenameFilenameTrimsIndex", true}})}},
        {"{number}{original-index}", {token(4), token(4)}},
        {"{folder:capitalized}", {token(5, {{"RenameCaseKind", 3}})}},
        {"{replace:IMG\\:x:Photo\\}}",
         {token(6, {{"RenameFindString", "IMG:x"}, {"RenameReplaceString", "Photo}"}})}},
        {"{replace:img:}", {token(6, {{"RenameFindString", "img"}, {"RenameReplaceString", ""}})}},
        {"{width}x{height}@{dpi}",
         {token(7), std::string("x"), token(8), std::string("@"), token(9)}},
        {"{profile}{maker}{model}{lens}{keywords}{copyright}{owner}",
         {token(10), token(11), token(12), token(13), token(14), token(15), token(16)}},
        {"{{literal}} ü", {std::string("{literal} ü")}},
        {"", {}},
    };
    for (const Case& c : cases) {
        LVError error;
        auto parsed = LVBatchRenamePatternText::parse(c.text, &error);
        ASSERT_TRUE(parsed) << c.text << ": " << error.failureReason;
        EXPECT_EQ(*parsed, LVBatchRenameSettings(c.expected)) << c.text;
    }
}

TEST(LVBatchRenamePatternText, RefusesWhatIsNotAPatternSayingWhy) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"{counter", "“{counter” is not closed by “}”."},
        {"a}b", "A “}” has no “{” before it; write “}}” for a brace."},
        {"{colour}", "“{colour}” names no token."},
        {"{date:yyyy/MM}", "“yyyy/MM” is not one of the date and time patterns."},
        {"{counter:x}", "The options of “{counter:x}” are not understood."},
        {"{counter:300}", "The options of “{counter:300}” are not understood."},
        {"{counter:1:2:3}", "The options of “{counter:1:2:3}” are not understood."},
        {"{width:upper}", "The options of “{width:upper}” are not understood."},
        {"{name:cut}", "The options of “{name:cut}” are not understood."},
        {"{replace:only}", "The options of “{replace:only}” are not understood."},
        {"{replace::x}", "The options of “{replace::x}” are not understood."},
        {"{ext}_{counter}", "{ext} may only stand at the very end."},
    };
    for (const auto& [text, reason] : cases) {
        LVError error;
        EXPECT_FALSE(LVBatchRenamePatternText::parse(text, &error)) << text;
        EXPECT_EQ(error.description,
                  std::string("The rename pattern “") + text + "” cannot be used.");
        EXPECT_EQ(error.failureReason, reason) << text;
    }
}

TEST(LVBatchRenamePatternText, WritesPatternsBackAsText) {
    for (const char* text :
         {"{date:yyyy-MM-dd}_{counter:3}", "{counter:2:0}", "{counter}", "{name:trim:lower}-{{x}}",
          "{replace:a\\:b:c\\\\d:upper}", "{now:dd MMM yyyy hh-mm a}", "{date}",
          "{width}x{height}{dpi}{profile}{maker}{model}{lens}{keywords}{copyright}{owner}"
          "{number}{folder}"}) {
        auto parsed = LVBatchRenamePatternText::parse(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(LVBatchRenamePatternText::format(*parsed), text);
    }
    // What the text form cannot say is written so that reading it back fails loudly.
    LVBatchRenameSettings odd(Pieces{token(17), token(1, {{"RenameDateFormatID", 0}})});
    EXPECT_EQ(LVBatchRenamePatternText::format(odd), "{?17}{?1}");
    EXPECT_FALSE(LVBatchRenamePatternText::parse("{?17}"));
}
