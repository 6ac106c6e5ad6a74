// Tests of rename tokens and patterns: archive form, reading damaged archives, display names,
// equality, deep copies, the clipboard form and the field's joining rule.
#include "platform/value/PropertyList.hpp"
#include "rename/LVBatchRenameSettings.hpp"
#include "rename/LVBatchRenameToken.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Pieces = std::vector<LVBatchRenamePiece>;

// Builds an index token (kind 0) holding exactly the two settings given. Unlike tokenForInsertion,
// it adds no default settings, so tests can set any start and digit count, including zero.
LVBatchRenameToken indexToken(int start, int digits) {
    return LVBatchRenameToken(LVBatchRenameTokenIndex,
                              {{"RenameStartIndex", start}, {"RenameNumberOfDigits", digits}});
}

// IMG_<Index:001>-<Capture Date:MMM dd, yyyy>
LVBatchRenameSettings samplePattern() {
    // The capture-date token comes from tokenForInsertion, so it carries default date and time
    // format IDs 2 and 0. The archive test below expects exactly those values in its settings.
    return LVBatchRenameSettings(
        Pieces{std::string("IMG_"), indexToken(1, 3), std::string("-"),
               LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenCaptureDate)});
}

// Compares the whole archive with a literal dictionary, so any extra, missing or renamed key
// fails. Literal pieces archive as bare strings in the "Tokens" array. Tokens archive as a
// dictionary holding an integer "kind" (0 for the index, 1 for the capture date) and a "settings"
// dictionary.
TEST(LVBatchRenameSettings, ArchiveFormHasExactlyTheKeys) {
    const lvp::Dictionary archive = samplePattern().dictionaryRepresentation();
    const lvp::Dictionary expected{
        {"Tokens", lvp::Array{
                       "IMG_",
                       lvp::Dictionary{{"kind", 0},
                                       {"settings", lvp::Dictionary{{"RenameStartIndex", 1},
                                                                    {"RenameNumberOfDigits", 3}}}},
                       "-",
                       lvp::Dictionary{{"kind", 1},
                                       {"settings", lvp::Dictionary{{"RenameDateFormatID", 2},
                                                                    {"RenameTimeFormatID", 0}}}},
                   }}};
    // Wrapping both sides in lvp::Value gives one equality check, and describe() prints the actual
    // archive only when it fails.
    EXPECT_EQ(lvp::Value(archive), lvp::Value(expected)) << lvp::Value(archive).describe();
    // A token without settings still writes an (empty) settings dictionary.
    EXPECT_EQ(LVBatchRenameToken(LVBatchRenameTokenImageWidth).dictionaryRepresentation(),
              (lvp::Dictionary{{"kind", 7}, {"settings", lvp::Dictionary{}}}));
}

TEST(LVBatchRenameSettings, RoundTripsThroughPropertyListFiles) {
    const LVBatchRenameSettings pattern = samplePattern();
    // Both the XML and the binary encoding must carry the archive without loss. Reading the result
    // back must give a pattern equal to the original.
    for (auto format : {lvp::PropertyListFormat::Xml, lvp::PropertyListFormat::Binary}) {
        LVError error;
        const auto bytes = lvp::PropertyList::serialize(
            lvp::Value(pattern.dictionaryRepresentation()), format, &error);
        // An ASSERT inside the loop ends the whole test, so a failed XML write also skips the
        // binary round trip.
        ASSERT_TRUE(bytes) << error.description;
        const auto value = lvp::PropertyList::parse(*bytes, &error);
        ASSERT_TRUE(value) << error.description;
        // settingsFromDictionary takes a parsed lvp::Value, not a dictionary. It must therefore
        // also cope with a top-level value that is not a dictionary, as a later test checks.
        EXPECT_EQ(LVBatchRenameSettings::settingsFromDictionary(*value), pattern);
    }
}

TEST(LVBatchRenameSettings, ReadsAHandWrittenPreset) {
    // As a text editor or another tool may leave it: a real number where an integer is expected,
    // a boolean, and a missing "kind".
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>Tokens</key>
  <array>
    <dict>
      <key>settings</key>
      <dict><key>RenameNumberOfDigits</key><real>3</real><key>RenameStartIndex</key><integer>1</integer></dict>
    </dict>
    <string>_</string>
    <dict>
      <key>kind</key><integer>3</integer>
      <key>settings</key><dict><key>RenameFilenameTrimsIndex</key><true/></dict>
    </dict>
  </array>
</dict>
</plist>
)";
    // PropertyList::parse reads a byte span, so the string's characters are viewed as unsigned
    // bytes without being copied.
    const auto value = lvp::PropertyList::parse(
        std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()));
    ASSERT_TRUE(value);
    // The entry without "kind" reads as kind 0, the index. The real 3 reads as a digit count of 3,
    // and the <true/> reads as a value equal to 1.
    const auto pattern = LVBatchRenameSettings::settingsFromDictionary(*value);
    const LVBatchRenameSettings expected(Pieces{
        indexToken(1, 3), std::string("_"),
        LVBatchRenameToken(LVBatchRenameTokenOriginalName, {{"RenameFilenameTrimsIndex", 1}})});
    // This passes even though the expected token stores the integer 1 where the file holds a
    // boolean, because settings compare by value.
    EXPECT_EQ(pattern, expected);
    const auto& trims = std::get<LVBatchRenameToken>(pattern.tokens()[2]);
    // boolSetting still reports true for a value that was read from <true/>.
    EXPECT_TRUE(trims.boolSetting("RenameFilenameTrimsIndex"));
    // "<Index:001>" shows the real number was read as a whole digit count of 3, padding start
    // index 1.
    EXPECT_EQ(std::get<LVBatchRenameToken>(pattern.tokens()[0]).displayTokenName(), "<Index:001>");
}

// Each case gives the kind and settings expected after reading one damaged dictionary. A missing
// or mistyped kind falls back to 0, and mistyped settings become an empty dictionary. A negative
// kind is kept as -4 and is not clamped. For 1<<32 = 4294967296, cutting to 32 bits would give 0,
// the index kind. The reader yields INT32_MAX instead.
TEST(LVBatchRenameToken, ReadingDamagedTokenDictionaries) {
    struct Case {
        const char* what;
        lvp::Dictionary dictionary;
        std::int32_t kind;
        lvp::Dictionary settings;
    };
    const lvp::Dictionary some{{"RenameCaseKind", 2}};
    const Case cases[] = {
        {"missing kind reads as the index", {{"settings", some}}, 0, some},
        {"kind of the wrong type", {{"kind", "3"}, {"settings", some}}, 0, some},
        {"settings of the wrong type", {{"kind", 5}, {"settings", lvp::Array{1, 2}}}, 5, {}},
        {"nothing at all", {}, 0, {}},
        {"kind beyond 32 bits never aliases a real kind", {{"kind", 1ll << 32}}, INT32_MAX, {}},
        {"negative kind", {{"kind", -4}}, -4, {}},
    };
    // Streaming c.what names the failing case, since all cases share these two EXPECT lines.
    for (const Case& c : cases) {
        const auto token = LVBatchRenameToken::tokenFromDictionary(c.dictionary);
        EXPECT_EQ(token.kind(), c.kind) << c.what;
        EXPECT_EQ(token.settings(), c.settings) << c.what;
    }

    // Pattern level: a missing or mistyped "Tokens" is an empty pattern; odd elements are dropped.
    EXPECT_TRUE(LVBatchRenameSettings::settingsFromDictionary(lvp::Dictionary{}).tokens().empty());
    EXPECT_TRUE(LVBatchRenameSettings::settingsFromDictionary(lvp::Dictionary{{"Tokens", "x"}})
                    .tokens()
                    .empty());
    // A top-level value that is not a dictionary at all also reads as an empty pattern.
    EXPECT_TRUE(LVBatchRenameSettings::settingsFromDictionary(lvp::Value("x")).tokens().empty());
    // Only strings and dictionaries become pieces, so 42 and the date are dropped. The dictionary
    // with kind 4 and no settings becomes a settings-free token of kind 4,
    // LVBatchRenameTokenOriginalIndex.
    const auto mixed = LVBatchRenameSettings::settingsFromDictionary(lvp::Dictionary{
        {"Tokens", lvp::Array{"a", 42, lvp::Dictionary{{"kind", 4}}, lvp::Date{0}, "b"}}});
    EXPECT_EQ(mixed.tokens(),
              (Pieces{std::string("a"), LVBatchRenameToken(LVBatchRenameTokenOriginalIndex),
                      std::string("b")}));
}

// A display name is "<Name>" for a token with no settings, and "<Name:summary>" when settings
// exist. An unknown date format ID (99) leaves the summary empty, as in "<Current Date:>". Find &
// Replace settings without strings give empty brackets. Original Name and Owner ignore their
// settings. The out-of-range kinds 17 and -1 give an empty name.
TEST(LVBatchRenameToken, DisplayNames) {
    struct Case {
        LVBatchRenameToken token;
        const char* name;
    };
    const Case cases[] = {
        {indexToken(1, 3), "<Index:001>"},
        {indexToken(1, 0), "<Index:1>"},
        {LVBatchRenameToken(LVBatchRenameTokenIndex), "<Index>"},
        {LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenCaptureDate),
         "<Capture Date:MMM dd, yyyy>"},
        {LVBatchRenameToken(LVBatchRenameTokenCurrentDate,
                            {{"RenameDateFormatID", 5}, {"RenameTimeFormatID", 3}}),
         "<Current Date:yyyy-MM-dd HH:mm>"},
        {LVBatchRenameToken(LVBatchRenameTokenCurrentDate, {{"RenameDateFormatID", 99}}),
         "<Current Date:>"},
        {LVBatchRenameToken(LVBatchRenameTokenCaptureDate), "<Capture Date>"},
        {LVBatchRenameToken(LVBatchRenameTokenFindReplace,
                            {{"RenameFindString", "img"}, {"RenameReplaceString", "Photo"}}),
         "<Find & Replace:[img]\xE2\x86\x92[Photo]>"},
        {LVBatchRenameToken(LVBatchRenameTokenFindReplace, {{"RenameCaseKind", 1}}),
         "<Find & Replace:[]\xE2\x86\x92[]>"},
        {LVBatchRenameToken(LVBatchRenameTokenFindReplace), "<Find & Replace>"},
        {LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenOriginalName), "<Original Name>"},
        {LVBatchRenameToken(LVBatchRenameTokenImageDPI), "<Image DPI>"},
        {LVBatchRenameToken(LVBatchRenameTokenOwner, {{"RenameCaseKind", 2}}), "<Owner>"},
        {LVBatchRenameToken(17), ""},
        {LVBatchRenameToken(-1, {{"RenameCaseKind", 2}}), ""},
    };
    // The failure message shows the kind, because each case holds a token rather than a label.
    for (const Case& c : cases)
        EXPECT_EQ(c.token.displayTokenName(), c.name) << "kind " << c.token.kind();

    // Descriptions are a separate text from display names. Kind 17 gets an empty description too.
    EXPECT_EQ(LVBatchRenameToken(LVBatchRenameTokenIndex).displayTokenDescription(),
              "Number sequence");
    EXPECT_EQ(LVBatchRenameToken(LVBatchRenameTokenCurrentDate).displayTokenDescription(),
              "Today's date");
    EXPECT_EQ(LVBatchRenameToken(LVBatchRenameTokenLensModel).displayTokenDescription(),
              "EXIF: Lens Model");
    EXPECT_EQ(LVBatchRenameToken(17).displayTokenDescription(), "");
}

// tokenForInsertion fills the default settings that a newly inserted token of each kind gets, and
// editor() picks the editor for it. Both date kinds (1 and 2) default to date format 2 and time
// format 0. Kinds 4, 7, 8, 9 and 17 get no settings and no editor. Kinds 3, 5, 10, 13 and 16 get
// only a case kind of 0.
TEST(LVBatchRenameToken, InsertionSettingsAndEditors) {
    using E = LVBatchRenameTokenEditor;
    const lvp::Dictionary caseOnly{{"RenameCaseKind", 0}};
    struct Case {
        std::int32_t kind;
        lvp::Dictionary settings;
        E editor;
    };
    const Case cases[] = {
        {0, {{"RenameNumberOfDigits", 0}, {"RenameStartIndex", 1}}, E::Index},
        {1, {{"RenameDateFormatID", 2}, {"RenameTimeFormatID", 0}}, E::Date},
        {2, {{"RenameDateFormatID", 2}, {"RenameTimeFormatID", 0}}, E::Date},
        {3, caseOnly, E::OriginalName},
        {4, {}, E::None},
        {5, caseOnly, E::ChangeCase},
        {6, {{"RenameFindString", ""}, {"RenameReplaceString", ""}}, E::FindReplace},
        {7, {}, E::None},
        {8, {}, E::None},
        {9, {}, E::None},
        {10, caseOnly, E::ChangeCase},
        {13, caseOnly, E::ChangeCase},
        {16, caseOnly, E::ChangeCase},
        {17, {}, E::None},
    };
    for (const Case& c : cases) {
        const auto token = LVBatchRenameToken::tokenForInsertion(c.kind);
        EXPECT_EQ(token.settings(), c.settings) << "kind " << c.kind;
        // hasSettings must be true exactly when the default settings dictionary is non-empty,
        // checked for every case.
        EXPECT_EQ(token.hasSettings(), !c.settings.empty()) << "kind " << c.kind;
        EXPECT_EQ(token.editor(), c.editor) << "kind " << c.kind;
    }
}

// indexString zero-pads up to the digit count and never cuts a longer number, so 1000 with 3
// digits stays "1000". A zero or negative digit count means no padding. The minus sign counts
// toward the width, so -5 with 3 digits gives "-05". A digit count of a billion is capped, and the
// result is 255 characters long.
TEST(LVBatchRenameToken, IndexStringPadsButNeverTruncates) {
    struct Case {
        std::int64_t number, digits;
        std::string expected;
    };
    const Case cases[] = {
        {1, 3, "001"},     {10, 3, "010"},
        {1000, 3, "1000"}, {0, 4, "0000"},
        {5, 0, "5"},       {5, -2, "5"},
        {-5, 3, "-05"},    {7, 1'000'000'000, std::string(254, '0') + "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LVBatchRenameToken::indexString(c.number, c.digits), c.expected)
            << c.number << " with " << c.digits;
}

// Tokens are equal only when both kind and settings match.
TEST(LVBatchRenameToken, Equality) {
    const auto base = indexToken(1, 3);
    EXPECT_EQ(base, indexToken(1, 3));
    EXPECT_NE(base, indexToken(1, 4));  // one setting differs
    // Same settings but a different kind gives an unequal token.
    EXPECT_NE(base, LVBatchRenameToken(LVBatchRenameTokenCaptureDate, base.settings()));
    // A token with settings is unequal to the same kind with none.
    EXPECT_NE(base, LVBatchRenameToken(LVBatchRenameTokenIndex));
    // Key order does not matter; numbers compare by value, as archives may store either form.
    EXPECT_EQ(base,
              LVBatchRenameToken(0, {{"RenameNumberOfDigits", 3.0}, {"RenameStartIndex", 1}}));
    EXPECT_NE(base,
              LVBatchRenameToken(0, {{"RenameNumberOfDigits", 3.5}, {"RenameStartIndex", 1}}));
    EXPECT_EQ(LVBatchRenameToken(3, {{"RenameFilenameTrimsIndex", true}}),
              LVBatchRenameToken(3, {{"RenameFilenameTrimsIndex", 1}}));
    EXPECT_NE(LVBatchRenameToken(6, {{"RenameFindString", "1"}}),
              LVBatchRenameToken(6, {{"RenameFindString", 1}}));

    // Patterns differing only in one token's settings are different patterns.
    auto other = samplePattern();
    // tokens() is copied into a local vector. Editing that vector changes the pattern only after
    // setTokens stores it back.
    auto pieces = other.tokens();
    pieces[1] = indexToken(2, 3);
    other.setTokens(pieces);
    EXPECT_NE(other, samplePattern());
    // Patterns compare piece by piece without joining strings, so a trailing empty string makes
    // them differ.
    EXPECT_NE(LVBatchRenameSettings(Pieces{std::string("a")}),
              LVBatchRenameSettings(Pieces{std::string("a"), std::string("")}));
}

// After a pattern is copied, editing one token of the copy must leave the original's digit count
// at 3.
TEST(LVBatchRenameSettings, CopiesAreDeep) {
    const LVBatchRenameSettings original = samplePattern();
    LVBatchRenameSettings copy = original;
    auto pieces = copy.tokens();
    // settings() on a non-const token returns its dictionary for editing in place. Here that
    // changes only the piece held in the local vector.
    std::get<LVBatchRenameToken>(pieces[1]).settings().set("RenameNumberOfDigits", 6);
    copy.setTokens(pieces);
    EXPECT_EQ(
        std::get<LVBatchRenameToken>(original.tokens()[1]).integerSetting("RenameNumberOfDigits"),
        3);
    EXPECT_NE(copy, original);

    // A token keeps its own copy of the dictionary it was made from.
    lvp::Dictionary source{{"RenameCaseKind", 1}};
    LVBatchRenameToken token(LVBatchRenameTokenOwner, source);
    token.settings().set("RenameCaseKind", 2);
    // The token copied the dictionary it was constructed from, so the source still holds 1.
    EXPECT_EQ(source.find("RenameCaseKind")->integerOr(-1), 1);
}

// clipboardData stores the pieces as a property-list array in the archived form.
// piecesFromClipboard reads them back and then ignores its text argument. If the data holds an
// empty array or cannot be parsed, it returns the text as a single piece. With no data and empty
// text, it returns no pieces.
TEST(LVBatchRenameSettings, ClipboardForm) {
    const Pieces pieces = samplePattern().tokens();
    const auto data = LVBatchRenameSettings::clipboardData(pieces);
    ASSERT_TRUE(data);
    // The clipboard holds a property-list array in the archived form.
    const auto value = lvp::PropertyList::parse(*data);
    // The && short-circuits, so array() is called only when parsing succeeded.
    ASSERT_TRUE(value && value->array());
    EXPECT_EQ(*value->array(), LVBatchRenameSettings::archivedPieces(pieces));

    EXPECT_EQ(LVBatchRenameSettings::piecesFromClipboard(*data, "ignored"), pieces);
    const auto emptyArray =
        lvp::PropertyList::serialize(lvp::Value(lvp::Array{}), lvp::PropertyListFormat::Binary);
    ASSERT_TRUE(emptyArray);
    EXPECT_EQ(LVBatchRenameSettings::piecesFromClipboard(*emptyArray, "text"),
              (Pieces{std::string("text")}));
    // The bytes begin like a binary property-list header but are cut short, so parsing fails and
    // the fallback text is used.
    const std::vector<std::uint8_t> garbage{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xFF, 0x01};
    EXPECT_EQ(LVBatchRenameSettings::piecesFromClipboard(garbage, "text"),
              (Pieces{std::string("text")}));
    EXPECT_TRUE(LVBatchRenameSettings::piecesFromClipboard(std::nullopt, "").empty());
}

// joiningStrings merges adjacent strings and drops empty ones, and each token stays its own piece.
// So "a", "", "b", token, "c", "d" becomes "ab", token, "cd". Empty strings around tokens vanish,
// leaving two adjacent tokens, and an empty list stays empty.
TEST(LVBatchRenameSettings, JoiningStrings) {
    const auto token = LVBatchRenameToken(LVBatchRenameTokenImageWidth);
    struct Case {
        Pieces in, out;
    };
    const Case cases[] = {
        {{std::string("a"), std::string(""), std::string("b"), token, std::string("c"),
          std::string("d")},
         {std::string("ab"), token, std::string("cd")}},
        {{std::string(""), token, std::string(""), token}, {token, token}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(LVBatchRenameSettings::joiningStrings(c.in), c.out);
}

}  // namespace
