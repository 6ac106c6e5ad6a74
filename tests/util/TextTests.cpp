// Tests of localisation lookup, template filling and Unicode case mapping.
#include "platform/foundation/UnicodeText.hpp"
#include "util/Localization.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Localization, EnglishUntilACatalogueIsInstalled) {
    EXPECT_EQ(lv::localized("Not defined"), "Not defined");
    lv::installLocalizationCatalogue(std::make_shared<const lv::LocalizationCatalogue>(
        lv::LocalizationCatalogue{{"Not defined", "Nicht definiert"}}));
    EXPECT_EQ(lv::localized("Not defined"), "Nicht definiert");
    EXPECT_EQ(lv::localized("Unknown"), "Unknown");  // no translation: English
    lv::installLocalizationCatalogue(nullptr);
    EXPECT_EQ(lv::localized("Not defined"), "Not defined");
}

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
    EXPECT_EQ(lvp::foldCase("\xC3\x84pfel STRASSE"), "\xC3\xA4pfel strasse");
}

}  // namespace
