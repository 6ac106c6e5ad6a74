// Tests of the one reading of a photo's facts: the camera's name, the lens by its sources, the
// owner and copyright by theirs, and the colour label's words.
#include "util/PhotoFacts.hpp"

#include <gtest/gtest.h>

#include "util/TokenText.hpp"

namespace {

using lvp::Dictionary;
using lvp::Value;

// The expected names show the maker shortened (FUJI PHOTO FILM CO., LTD. to FUJI, Eastman Kodak
// Company to Eastman Kodak) and left out when the model already starts with one of its words,
// compared without case. An empty model gives the shortened maker alone, and a blank maker with an
// empty model gives no name.
TEST(PhotoFacts, CameraNamesDoNotRepeatTheMaker) {
    struct Case {
        const char* maker;
        const char* model;
        std::optional<std::string> camera;
    };
    const Case cases[] = {
        {"Canon", "Canon PowerShot S40", "Canon PowerShot S40"},
        {"EASTMAN KODAK COMPANY", "KODAK EASYSHARE C330 ZOOM DIGITAL CAMERA",
         "KODAK EASYSHARE C330 ZOOM DIGITAL CAMERA"},
        {"NIKON CORPORATION", "NIKON D70", "NIKON D70"},
        {"NIKON CORPORATION", "E990", "NIKON E990"},
        {"OLYMPUS OPTICAL CO.,LTD", "C2500L", "OLYMPUS C2500L"},
        {"FUJI PHOTO FILM CO., LTD.", "SLP800", "FUJI SLP800"},
        {"Leica Camera AG", "LEICA Q2", "LEICA Q2"},
        {"RICOH IMAGING COMPANY, LTD.", "RICOH GR III", "RICOH GR III"},
        {"Eastman Kodak Company", "DC210 Zoom (V05.00)", "Eastman Kodak DC210 Zoom (V05.00)"},
        {"Apple", "iPhone 15 Pro", "Apple iPhone 15 Pro"},
        {"SONY", "DSC-HX5V", "SONY DSC-HX5V"},
        {"Canon", "", "Canon"},
        {"NIKON CORPORATION", "", "NIKON"},
        {"", "E-M5", "E-M5"},
        {" ", "", std::nullopt},
    };
    // The streamed maker and model name the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(lv::cameraName(c.maker, c.model), c.camera) << c.maker << " + " << c.model;
}

// A specification holds four numbers: shortest and longest focal length, then widest and narrowest
// f-number. Equal values collapse to one, a zero aperture prints as "f/?", integers are accepted
// like doubles, and the string form is four rationals separated by spaces. All zeros, fewer than
// four numbers or an unparsable string give no text.
TEST(PhotoFacts, LensSpecificationAsExiftoolPrintsIt) {
    struct Case {
        Value specification;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {Value(lvp::Array{Value(17.0), Value(35.0), Value(2.8), Value(2.8)}), "17-35mm f/2.8"},
        {Value(lvp::Array{Value(24), Value(105), Value(3.5), Value(5.6)}), "24-105mm f/3.5-5.6"},
        {Value(lvp::Array{Value(50.0), Value(50.0), Value(1.8), Value(1.8)}), "50mm f/1.8"},
        {Value(lvp::Array{Value(6.0), Value(72.0), Value(0.0), Value(0.0)}), "6-72mm f/?"},
        {Value("17/1 35/1 28/10 28/10"), "17-35mm f/2.8"},  // XMP aux:LensInfo
        {Value("6/1 72/1 0/0 0/0"), "6-72mm f/?"},
        {Value(lvp::Array{Value(0.0), Value(0.0), Value(0.0), Value(0.0)}), std::nullopt},
        {Value(lvp::Array{Value(17.0), Value(35.0)}), std::nullopt},
        {Value("17 35 2.8"), std::nullopt},
        {Value("wide"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lv::lensSpecificationText(c.specification), c.text) << c.specification.describe();
}

TEST(PhotoFacts, EachFactByItsSources) {
    // Keys are the metadata group names, each mapping to a dictionary of that group's properties.
    const Dictionary photo{
        {"{TIFF}", Value(Dictionary{{"Make", "NIKON CORPORATION"},
                                    {"Model", "NIKON D1"},
                                    {"Artist", "Tiff Artist"},
                                    {"Copyright", "Tiff Copyright"}})},
        {"{ExifAux}", Value(Dictionary{{"LensInfo", Value(lvp::Array{Value(28), Value(105),
                                                                     Value(3.5), Value(4.5)})},
                                       {"OwnerName", "Aux Owner"}})},
        {"{IPTC}", Value(Dictionary{{"CopyrightNotice", ""},
                                    {"Keywords", Value(lvp::Array{Value("a"), Value("")})},
                                    {"ObjectName", "Title"},
                                    {"StarRating", -1}})},
        {"{XMP}", Value(Dictionary{{"Label", "grey"}})},
        {"{PNG}", Value(Dictionary{{"Author", "Png Author"}})},
    };
    const lv::PhotoFacts f = lv::photoFacts(photo);
    EXPECT_EQ(f.camera, "NIKON D1");
    // LensInfo 28, 105, 3.5, 4.5 formats exactly as in the specification cases above.
    EXPECT_EQ(f.lens, "28-105mm f/3.5-4.5");  // no lens model: the lens information
    // ExifAux OwnerName wins over both TIFF Artist and PNG Author.
    EXPECT_EQ(f.owner, "Aux Owner");
    EXPECT_EQ(f.copyright, "Tiff Copyright");  // an empty text counts as absent
    EXPECT_EQ(f.title, "Title");
    // The empty keyword is dropped while "a" is kept.
    EXPECT_EQ(f.keywords, std::vector<std::string>{"a"});
    // A rating of -1 comes back unchanged, not clamped to zero.
    EXPECT_EQ(f.rating, -1);
    // The XMP label "grey" goes through the same word lookup as the ColorLabelWords cases and maps
    // to 7.
    EXPECT_EQ(f.label, 7);
    // None of the groups holds a date, so captureDate stays absent.
    EXPECT_FALSE(f.captureDate);

    Dictionary withLens = photo;
    // set replaces the whole ExifAux group, so LensInfo and OwnerName are gone and only LensModel
    // remains.
    withLens.set("{ExifAux}", Value(Dictionary{{"LensModel", "AF-S Nikkor 28-105mm"}}));
    withLens.set("{IPTC}", Value(Dictionary{{"CopyrightNotice", "Iptc"}}));
    const lv::PhotoFacts g = lv::photoFacts(withLens);
    EXPECT_EQ(g.lens, "AF-S Nikkor 28-105mm");
    // Without OwnerName the owner falls back to TIFF Artist, ahead of PNG Author.
    EXPECT_EQ(g.owner, "Tiff Artist");
    EXPECT_EQ(g.copyright, "Iptc");
    // The replaced IPTC group has no Keywords, so the list is absent rather than empty.
    EXPECT_FALSE(g.keywords);
    // A PNG-only dictionary has no TIFF maker or model, so there is no camera, yet its Author
    // still supplies the owner.
    EXPECT_FALSE(lv::photoFacts(Dictionary{{"{PNG}", Value(Dictionary{{"Author", "P"}})}}).camera);
    EXPECT_EQ(lv::photoFacts(Dictionary{{"{PNG}", Value(Dictionary{{"Author", "P"}})}}).owner, "P");
}

TEST(PhotoFacts, ColorLabelWords) {
    // The cases show matching that ignores case and surrounding spaces but needs the whole text to
    // be one word; "none" means 0, and unknown, empty or two-word texts give no label.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"Red", 1},  {"orange", 2}, {"YELLOW", 3}, {"Green", 4},     {"Blue", 5}, {"Purple", 6},
        {"Gray", 7}, {"Grey", 7},   {" none ", 0}, {"Approved", {}}, {"", {}},    {"Red Hot", {}}};
    for (const auto& [word, label] : cases) EXPECT_EQ(lv::colorLabelFromName(word), label) << word;
    // Every listed name must map back to its own position, so the order of colorLabelNames is the
    // label numbering.
    for (std::size_t i = 0; i < lv::colorLabelNames().size(); ++i)
        EXPECT_EQ(lv::colorLabelFromName(lv::colorLabelNames()[i]), std::int64_t(i));
}

// Rename patterns and watermark text read their token names from one list, so no name means two
// things or is spelt twice.
TEST(TextTokens, OneNameOneToken) {
    // Each entry's name and optional alias resolve to its token, and the token maps back to the
    // entry's name, never to the alias.
    for (const lv::TextTokenName& a : lv::textTokenNames()) {
        EXPECT_EQ(lv::textTokenNamed(a.name), a.token) << a.name;
        if (!a.alias.empty()) EXPECT_EQ(lv::textTokenNamed(a.alias), a.token) << a.alias;
        EXPECT_EQ(lv::textTokenName(a.token).name, a.name);
    }
    // Unknown and empty names resolve to no token.
    EXPECT_FALSE(lv::textTokenNamed("Date"));
    EXPECT_FALSE(lv::textTokenNamed(""));
}

}  // namespace
