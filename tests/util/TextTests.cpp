// Tests of localisation lookup, template filling and Unicode case mapping.
#include "platform/foundation/UnicodeText.hpp"
#include "util/Localization.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The installed catalogue is shared global state, so the test ends by installing nullptr to leave
// English for later tests.
TEST(Localization, EnglishUntilACatalogueIsInstalled) {
    EXPECT_EQ(lv::localized("Not defined"), "Not defined");
    // The catalogue maps an English text to its translation and is held through a shared pointer
    // to const.
    lv::installLocalizationCatalogue(std::make_shared<const lv::LocalizationCatalogue>(
        lv::LocalizationCatalogue{{"Not defined", "Nicht definiert"}}));
    EXPECT_EQ(lv::localized("Not defined"), "Nicht definiert");
    // A text missing from an installed catalogue still comes back in English.
    EXPECT_EQ(lv::localized("Unknown"), "Unknown");  // no translation: English
    lv::installLocalizationCatalogue(nullptr);
    EXPECT_EQ(lv::localized("Not defined"), "Not defined");
}

// The cases show each %@ taking the next argument; a missing argument leaves an empty gap and
// spare arguments are ignored. %% becomes one %, other % sequences stay as written, and inserted
// arguments are not expanded again.
TEST(Localization, FormatTextFillsPlaceholdersInOrder) {
    struct Case {
        const char* format;
        std::initializer_list<std::string_view> arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"<Index:%@>", {"001"}, "<Index:001>"},
        {"%@ \xE2\x86\x92 %@", {"a.jpg", "b.png"}, "a.jpg \xE2\x86\x92 b.png"},
        {"<Find & Replace:[%@]\xE2\x86\x92[%@]>", {"img"}, "<Find & Replace:[img]\xE2\x86\x92[]>"},
        {"100%% of %@", {"%@"}, "100% of %@"},  // arguments are not expanded again
        {"%d and %", {"x"}, "%d and %"},
        {"no placeholders", {"unused"}, "no placeholders"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lv::formatText(c.format, c.arguments), c.expected) << c.format;
}

// upperCase uses full mapping, so ß becomes SS, while lowerCase leaves ß as it is. capitalized
// upper-cases the first letter of each word and lower-cases the rest.
TEST(UnicodeText, CaseMapping) {
    struct Case {
        const char *text, *upper, *lower, *capitalized;
    };
    const Case cases[] = {
        {"hello wORLD", "HELLO WORLD", "hello world", "Hello World"},
        {"stra\xC3\x9F"
         "e",
         "STRASSE",
         "stra\xC3\x9F"
         "e",
         "Stra\xC3\x9F"
         "e"},
        {"\xC3\xA9t\xC3\xA9 \xC3\x80 PARIS", "\xC3\x89T\xC3\x89 \xC3\x80 PARIS",
         "\xC3\xA9t\xC3\xA9 \xC3\xA0 paris", "\xC3\x89t\xC3\xA9 \xC3\x80 Paris"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lvp::upperCase(c.text), c.upper);
        EXPECT_EQ(lvp::lowerCase(c.text), c.lower);
        EXPECT_EQ(lvp::capitalized(c.text), c.capitalized);
    }
    // foldCase lower-cases for comparison, so the two differently cased spellings both come out in
    // lower case.
    EXPECT_EQ(lvp::foldCase("\xC3\x84pfel STRASSE"), "\xC3\xA4pfel strasse");
}

// The one UTF-8 check of the program (property lists, metadata text, preset names). Its three
// forerunners disagreed on overlong forms, surrogates and values past U+10FFFF; text they let
// through as UTF-8 could not be written to a property list.
TEST(UnicodeText, Utf8IsCheckedStrictly) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    // Valid inputs run from empty to the largest code point; invalid ones cover stray, cut and
    // overlong sequences, surrogates, values past U+10FFFF and lead bytes that cannot start a
    // sequence.
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "Hafen 1", true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7", true},
        {"the last code point", "\xF4\x8F\xBF\xBF", true},
        {"Latin-1 byte", "Caf\xE9", false},
        {"stray continuation", "\x80", false},
        {"cut sequence", "\xE2\x82", false},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"UTF-16 surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead byte F5", "\xF5\x80\x80\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(lvp::isValidUtf8(c.text), c.valid) << c.what;
    // Sequence by sequence, as file-name sanitising walks a name.
    const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7\xFF";
    // One length per sequence in mixed: one, two, three and four bytes, then 0 for the final 0xFF,
    // which starts no valid sequence.
    const std::size_t lengths[] = {1, 2, 3, 4, 0};
    std::size_t at = 0;
    for (std::size_t n : lengths) {
        EXPECT_EQ(lvp::utf8SequenceLength(mixed, at), n) << at;
        at += n;
    }
    // A position at the end of the text also gives 0, so a walker stops there.
    EXPECT_EQ(lvp::utf8SequenceLength(mixed, mixed.size()), 0u);
}

}  // namespace
