// Tests of the text form of rename patterns: every token name, options, escapes, refusals, and
// writing patterns back as text.
#include <gtest/gtest.h>

#include "rename/LVBatchRenameFileItem.hpp"
#include "rename/LVBatchRenamePatternText.hpp"
#include "rename/LVBatchRenamer.hpp"
#include "util/Dates.hpp"

namespace {

using Pieces = std::vector<LVBatchRenamePiece>;

// Builds a token from its kind number and settings dictionary; with no settings the dictionary is
// empty.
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
    // Each text maps to the pieces the parser must produce: "{index:3}" reads the same as
    // "{counter:3}", "{counter}" has 0 digits and start 1, bare "{date}" gets date format 2 with
    // time format 0, "{ext}" adds no piece, and "{number}" and "{original-index}" are the same
    // token. In the C++ literals, "\\:" and "\\}" put a backslash before ':' and '}' in the
    // pattern, so they stay in the find and replace texts. "{{" and "}}" stand for single braces,
    // non-ASCII text passes through, and empty text gives no pieces.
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
        // An empty find (the token's state when inserted) leaves the name as it is.
        {"{replace::zzz}", {token(6, {{"RenameFindString", ""}, {"RenameReplaceString", "zzz"}})}},
        // A replacement that reads like a case is the replacement; the case is a third option.
        {"{replace:a:upper}",
         {token(6, {{"RenameFindString", "a"}, {"RenameReplaceString", "upper"}})}},
        {"{replace:a:upper:lower}",
         {token(6, {{"RenameCaseKind", 2},
                    {"RenameFindString", "a"},
                    {"RenameReplaceString", "upper"}})}},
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
        // A parse failure prints the failure reason, so a broken case shows why it was refused.
        ASSERT_TRUE(parsed) << c.text << ": " << error.failureReason;
        // The whole settings value is compared, so any extra or missing key in a token's
        // dictionary fails the case.
        EXPECT_EQ(*parsed, LVBatchRenameSettings(c.expected)) << c.text;
    }
}

TEST(LVBatchRenamePatternText, RefusesWhatIsNotAPatternSayingWhy) {
    // Each text is paired with the exact failure reason; an unclosed brace, a stray "}", an
    // unknown name, an unlisted date pattern, options a token does not take or too many of them,
    // and "{ext}" before other pieces are all refused.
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
        {"{replace:a:b:c:upper}", "The options of “{replace:a:b:c:upper}” are not understood."},
        {"{ext}_{counter}", "{ext} may only stand at the very end."},
    };
    for (const auto& [text, reason] : cases) {
        LVError error;
        EXPECT_FALSE(LVBatchRenamePatternText::parse(text, &error)) << text;
        // The description is the same sentence for every refusal with the pattern quoted, and only
        // failureReason differs.
        EXPECT_EQ(error.description,
                  std::string("The rename pattern “") + text + "” cannot be used.");
        EXPECT_EQ(error.failureReason, reason) << text;
    }
}

TEST(LVBatchRenamePatternText, WritesPatternsBackAsText) {
    // Each text is already in the form format writes, so parse then format must give it back
    // character for character, including escapes and a bare "{counter}" without digits.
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
    // Token kind 17 and a date token with date format 0 and no time format have no text form, so
    // format writes "{?kind}", which parse refuses.
    EXPECT_EQ(LVBatchRenamePatternText::format(odd), "{?17}{?1}");
    EXPECT_FALSE(LVBatchRenamePatternText::parse("{?17}"));
}

namespace {

// Every setting each kind of token can be stored with (as the rename editor and preset files
// keep them, absent keys included).
std::vector<LVBatchRenameToken> storedForms() {
    std::vector<LVBatchRenameToken> out;
    // nullopt leaves RenameCaseKind unset, and 9 is a value none of the case options in the parse
    // tests produce.
    const std::vector<std::optional<std::int64_t>> cases = {std::nullopt, 0, 1, 2, 3, 9};
    // Adds one token per case value, so each settings dictionary passed in yields six tokens.
    auto withCase = [&](std::int32_t kind, lvp::Dictionary settings) {
        for (const auto& c : cases) {
            lvp::Dictionary d = settings;
            if (c) d.set("RenameCaseKind", *c);
            out.emplace_back(kind, std::move(d));
        }
    };
    // Index: digits and start, either absent.
    for (const lvp::Dictionary& d :
         {lvp::Dictionary{}, lvp::Dictionary{{"RenameNumberOfDigits", 3}},
          lvp::Dictionary{{"RenameNumberOfDigits", 0}, {"RenameStartIndex", 1}},
          lvp::Dictionary{{"RenameNumberOfDigits", 4}, {"RenameStartIndex", 0}},
          lvp::Dictionary{{"RenameNumberOfDigits", 2}, {"RenameStartIndex", -7}},
          lvp::Dictionary{{"RenameNumberOfDigits", 300}, {"RenameStartIndex", 123456789012345}},
          lvp::Dictionary{{"RenameNumberOfDigits", -1}, {"RenameStartIndex", 5.0}}})
        out.emplace_back(LVBatchRenameTokenIndex, d);
    // Dates: every date and time format (but neither), and identifiers outside the tables.
    for (std::int32_t kind : {LVBatchRenameTokenCaptureDate, LVBatchRenameTokenCurrentDate}) {
        // Every pair of date and time format indexes except both 0, which the test above shows has
        // no text form.
        for (std::size_t d = 0; d < lv::dateFormats().size(); ++d)
            for (std::size_t t = 0; t < lv::timeFormats().size(); ++t)
                if (d || t)
                    out.emplace_back(kind,
                                     lvp::Dictionary{{"RenameDateFormatID", std::int64_t(d)},
                                                     {"RenameTimeFormatID", std::int64_t(t)}});
        withCase(kind, {{"RenameDateFormatID", 2}, {"RenameTimeFormatID", 0}});
        withCase(kind, {{"RenameDateFormatID", 5}, {"RenameTimeFormatID", 1}});
        // Date format 99 lies beyond the date format table.
        out.emplace_back(kind,
                         lvp::Dictionary{{"RenameDateFormatID", 99}, {"RenameTimeFormatID", 3}});
    }
    for (const lvp::Dictionary& d :
         {lvp::Dictionary{}, lvp::Dictionary{{"RenameFilenameTrimsIndex", false}},
          lvp::Dictionary{{"RenameFilenameTrimsIndex", true}}})
        withCase(LVBatchRenameTokenOriginalName, d);
    // Find and replace: texts with the characters the text form escapes, empty and absent ones,
    // and a replacement spelled like a case.
    for (const std::optional<std::string>& find :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"IMG"}, std::optional<std::string>{"a:b}c{d\\e"}})
        for (const std::optional<std::string>& replace :
             {std::optional<std::string>{}, std::optional<std::string>{"zzz"},
              std::optional<std::string>{"upper"}, std::optional<std::string>{":}"}}) {
            lvp::Dictionary d;
            if (find) d.set("RenameFindString", *find);
            if (replace) d.set("RenameReplaceString", *replace);
            withCase(LVBatchRenameTokenFindReplace, d);
        }
    for (std::int32_t kind :
         {LVBatchRenameTokenOriginalFolder, LVBatchRenameTokenColorProfile,
          LVBatchRenameTokenCameraMaker, LVBatchRenameTokenCameraModel, LVBatchRenameTokenLensModel,
          LVBatchRenameTokenKeywords, LVBatchRenameTokenCopyright, LVBatchRenameTokenOwner})
        withCase(kind, {});
    for (std::int32_t kind : {LVBatchRenameTokenOriginalIndex, LVBatchRenameTokenImageWidth,
                              LVBatchRenameTokenImageHeight, LVBatchRenameTokenImageDPI}) {
        out.emplace_back(kind);
        out.emplace_back(kind, lvp::Dictionary{{"RenameCaseKind", 1}});  // ignored
    }
    // And the forms the palette inserts.
    for (std::int32_t kind = 0; kind < kLVBatchRenameTokenKindCount; ++kind)
        out.push_back(LVBatchRenameToken::tokenForInsertion(kind));
    return out;
}

}  // namespace

// Printed and read back, every stored token is the token it was, as the renamer sees it: same
// normalised settings and the same name for a photo.
TEST(LVBatchRenamePatternText, EveryStoredTokenRoundTrips) {
    LVBatchRenameFileItem::Values values;
    values.captureDate = lv::dateFromExifString("2021:07:04 09:05:06");
    values.created = values.captureDate;
    values.width = 4000;
    values.height = 3000;
    values.resolution = 300;
    values.profileName = "Display P3";
    values.maker = "Nikon Corporation";
    values.model = "Z 6";
    values.lens = "24-70mm f/4";
    values.copyright = "Ann Example";
    values.owner = "ann";
    values.keywords = {"Beach", "sea"};
    // The path puts a colon, an underscore and non-ASCII letters in the file and folder names,
    // which the name, folder and replace tokens then have to carry into the new name.
    const auto item =
        LVBatchRenameFileItem::itemWithValues("/photos/Été 2021/IMG:x_0042.NEF", values);
    for (const LVBatchRenameToken& stored : storedForms()) {
        // A literal containing braces and ending in ':' sits before the token, so format has to
        // escape it and parse must not read it as part of the token.
        const LVBatchRenameSettings pattern(Pieces{std::string("a{b}:"), stored});
        const std::string text = LVBatchRenamePatternText::format(pattern);
        LVError error;
        const auto parsed = LVBatchRenamePatternText::parse(text, &error);
        ASSERT_TRUE(parsed) << text << ": " << error.failureReason;
        ASSERT_EQ(parsed->tokens().size(), 2u) << text;
        EXPECT_EQ(std::get<std::string>(parsed->tokens()[0]), "a{b}:") << text;
        const auto& read = std::get<LVBatchRenameToken>(parsed->tokens()[1]);
        // Tokens are compared after normalisation, because absent keys and ignored settings such
        // as a case on width can read back in another form.
        EXPECT_EQ(read.normalized(), stored.normalized())
            << text << " from " << lvp::Value(stored.dictionaryRepresentation()).describe();
        // Formatting the parsed pattern must give the same text again, so a second round trip
        // changes nothing.
        EXPECT_EQ(LVBatchRenamePatternText::format(*parsed), text);
        // Both patterns must give the same name for item index 6, so whatever the text form drops
        // or rewrites has no effect on renaming.
        EXPECT_EQ(LVBatchRenamer::provideName(*item, 6, *parsed),
                  LVBatchRenamer::provideName(*item, 6, pattern))
            << text;
    }
}
