// Tests of the batch renamer: names for every token kind, find and replace, dates in the user's
// locale, converter forecasts, safe names, the duplicate and size checks, and the background
// preview that each edit cancels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../support/ScratchDir.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/stages/LVConvertResolution.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "rename/LVBatchRenameFileItem.hpp"
#include "rename/LVBatchRenamePreview.hpp"
#include "rename/LVBatchRenamer.hpp"
#include "util/Dates.hpp"

namespace fs = std::filesystem;
namespace prop = lvp::prop;

namespace {

// Each test writes into its own folder under a shared scratch root, named after the test's data.
fs::path scratch(const std::string& name) {
    return lv::test::scratchDir("renamer/" + name);
}

using Pieces = std::vector<LVBatchRenamePiece>;
using Items = std::vector<std::shared_ptr<const LVBatchRenameItem>>;

// The kind is a raw integer, so tests can also build the out-of-range kinds 17 and -1.
LVBatchRenameToken token(std::int32_t kind, lvp::Dictionary settings = {}) {
    return LVBatchRenameToken(kind, std::move(settings));
}
LVBatchRenameToken index(int start, int digits) {
    return token(0, {{"RenameStartIndex", start}, {"RenameNumberOfDigits", digits}});
}
LVBatchRenameSettings pattern(Pieces pieces) {
    return LVBatchRenameSettings(std::move(pieces));
}

// A photo "/photos/Trip 2021/IMG_0012.JPG" with the metadata of a camera.
lvp::Dictionary cameraProperties() {
    // Metadata in the shape the renamer reads. Pixel size, DPI, orientation, profile and color
    // model sit at the top level, with nested TIFF, Exif and IPTC dictionaries. Orientation 6 is
    // what makes autorotation swap width and height later. The "/" in the model checks the
    // safe-name rule.
    return lvp::Dictionary{
        {std::string(prop::kPixelWidth), 4000},
        {std::string(prop::kPixelHeight), 3000},
        {std::string(prop::kDPIWidth), 300.0},
        {std::string(prop::kOrientation), 6},
        {std::string(prop::kProfileName), "Display P3"},
        {std::string(prop::kColorModel), "RGB"},
        {std::string(prop::kTIFFDictionary),
         lvp::Dictionary{{std::string(prop::tiff::kMake), "Canon"},
                         {std::string(prop::tiff::kModel), "EOS R/5"},
                         {std::string(prop::tiff::kArtist), "Ann Example"}}},
        {std::string(prop::kExifDictionary),
         lvp::Dictionary{{std::string(prop::exif::kDateTimeOriginal), "2021:07:04 09:08:07"},
                         {std::string(prop::exif::kLensModel), "RF24-105mm F4 L"}}},
        {std::string(prop::kIPTCDictionary),
         lvp::Dictionary{{std::string(prop::iptc::kKeywords), lvp::Array{"sea", "sun"}},
                         {std::string(prop::iptc::kCopyrightNotice), "© Ann"}}},
    };
}

std::shared_ptr<const LVBatchRenameItem> item(const std::string& path,
                                              lvp::Dictionary properties = {}) {
    return std::make_shared<LVBatchRenameFileItem>(path, properties);
}

// Sets LC_ALL for the scope of a test.
struct LocaleScope {
    // The previous LC_ALL is copied into a string before setenv runs. setenv may replace the
    // storage that getenv's pointer refers to.
    explicit LocaleScope(const char* locale) {
        if (const char* old = std::getenv("LC_ALL")) saved = old;
        ::setenv("LC_ALL", locale, 1);
    }
    ~LocaleScope() {
        if (saved)
            ::setenv("LC_ALL", saved->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }
    // An empty optional means LC_ALL was unset before, so the destructor unsets it rather than
    // restoring a value.
    std::optional<std::string> saved;
};

}  // namespace

// Each case gives the pieces, the item, its position in the batch and the expected name. Without a
// converter, the original extension is kept in its own case. For index(1,2) at position 99, 1+99 =
// 100 keeps three digits. index(0,4) at position 2 gives "0002". A bare token(0) starts at 0, so
// position 4 gives "4". An empty pattern, or a missing value, gives "<Unknown>". The en_US locale
// fixes the spelling of "JULY".
TEST(LVBatchRenamer, NamesForEveryTokenKind) {
    LocaleScope locale("en_US.UTF-8");
    auto photo = item("/photos/Trip 2021/IMG_0012.JPG", cameraProperties());
    auto bare = item("/photos/x/plain.png");
    struct Case {
        Pieces pieces;
        std::shared_ptr<const LVBatchRenameItem> photo;
        std::size_t index;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, photo, 0, "<Unknown>.JPG"},
        {{token(11)}, bare, 0, "<Unknown>.png"},  // absent camera maker
        {{index(0, 4)}, photo, 2, "0002.JPG"},
        {{index(1, 2)}, photo, 99, "100.JPG"},  // padding never truncates
        {{index(1, 3)}, photo, 9, "010.JPG"},
        {{token(0)}, photo, 4, "4.JPG"},  // no settings: start 0, no padding
        {{token(3, {{"RenameFilenameTrimsIndex", true}}), index(1, 3)}, photo, 0, "IMG_001.JPG"},
        {{token(3)}, photo, 0, "IMG_0012.JPG"},
        {{token(3, {{"RenameCaseKind", 2}})}, photo, 0, "img_0012.JPG"},
        {{token(4)}, photo, 0, "0012.JPG"},
        {{token(4), std::string("x")}, bare, 0, "x.png"},  // no digits: ""
        {{token(5, {{"RenameCaseKind", 1}})}, photo, 0, "TRIP 2021.JPG"},
        {{token(6, {{"RenameFindString", "img"}, {"RenameReplaceString", "Photo"}})},
         photo,
         0,
         "Photo_0012.JPG"},
        {{token(6, {{"RenameFindString", ""}, {"RenameReplaceString", "Photo"}})},
         photo,
         0,
         "IMG_0012.JPG"},
        {{token(7), std::string("x"), token(8)}, photo, 0, "4000x3000.JPG"},
        {{token(9)}, photo, 0, "300.JPG"},
        {{token(9)}, bare, 0, "72.png"},  // unknown resolution shows 72
        {{token(10, {{"RenameCaseKind", 3}})}, photo, 0, "Display P3.JPG"},
        {{token(11, {{"RenameCaseKind", 1}}), std::string(" "), token(12)},
         photo,
         0,
         "CANON EOS R_5.JPG"},  // "/" never leaves the folder
        {{token(13)}, photo, 0, "RF24-105mm F4 L.JPG"},
        {{token(14)}, photo, 0, "sea, sun.JPG"},
        {{token(15), std::string("-"), token(16, {{"RenameCaseKind", 2}})},
         photo,
         0,
         "© Ann-ann example.JPG"},
        {{token(1, {{"RenameDateFormatID", 5}, {"RenameTimeFormatID", 9}})},
         photo,
         0,
         "2021-07-04 09-08-07.JPG"},
        {{token(1, {{"RenameDateFormatID", 1}, {"RenameTimeFormatID", 0}, {"RenameCaseKind", 1}})},
         photo,
         0,
         "JULY 04, 2021.JPG"},
        {{std::string("a"), token(17), token(-1), std::string("b")}, photo, 0, "ab.JPG"},
        {{std::string("..")}, item("/photos/x/README"), 0, "_.."},
        {{std::string("a\nb")}, photo, 0, "a_b.JPG"},
    };
    // The expected name doubles as the failure label.
    for (const Case& c : cases)
        EXPECT_EQ(LVBatchRenamer::provideName(*c.photo, c.index, pattern(c.pieces)), c.expected)
            << c.expected;
}

// Date format 3 spells the month in the locale named by LC_ALL. Each scope closes before the next
// opens, so the locales restore in order.
TEST(LVBatchRenamer, DatesFollowTheUserLocale) {
    auto photo = item("/photos/IMG_1.jpg", cameraProperties());
    const auto month = pattern({token(1, {{"RenameDateFormatID", 3}, {"RenameTimeFormatID", 0}})});
    {
        LocaleScope locale("de_DE.UTF-8");
        EXPECT_EQ(LVBatchRenamer::provideName(*photo, 0, month), "04 Juli 2021.jpg");
    }
    {
        LocaleScope locale("fr_FR.UTF-8");
        EXPECT_EQ(LVBatchRenamer::provideName(*photo, 0, month), "04 juillet 2021.jpg");
    }
    // Without a capture date the file's creation date stands in; the current date is today.
    fs::path dir = scratch("dates");
    // Writing one byte creates the file, so it has a creation date on disk.
    std::ofstream(dir / "note.jpg") << "x";
    LVBatchRenameFileItem undated(dir / "note.jpg", {});
    // Without a creation date the comparison below could not be built, so the test stops here.
    ASSERT_TRUE(undated.filteredFileCreationDate());
    const auto iso = lvp::Dictionary{{"RenameDateFormatID", 5}, {"RenameTimeFormatID", 0}};
    // Both sides format with the same date and time IDs, so only the source of the date is tested.
    // The capture-date token (1) falls back to the file's creation date, and the current-date
    // token (2) uses now.
    EXPECT_EQ(LVBatchRenamer::provideName(undated, 0, pattern({token(1, iso)})),
              lv::stringFromDate(*undated.filteredFileCreationDate(), 5, 0) + ".jpg");
    EXPECT_EQ(LVBatchRenamer::provideName(undated, 0, pattern({token(2, iso)})),
              lv::stringFromDate(lvp::Date::now(), 5, 0) + ".jpg");
}

// Find is a literal, case-insensitive match, and every occurrence is replaced ("aAaA" gives
// "bbbb"). "." and "*" are not patterns. Case folding maps "ß" to "ss", so "STRASSE" matches
// "Straße". A find string longer than the name changes nothing. Only the base name is searched,
// since ".jpg" keeps its dot after removing "." from "a.b.c".
TEST(LVBatchRenamer, FindAndReplaceMatchesLiterallyIgnoringCase) {
    struct Case {
        const char* name;
        const char* find;
        const char* replace;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"IMG_0012", "img", "Photo", "Photo_0012"},
        {"aAaA", "a", "b", "bbbb"},
        {"Straße_1", "STRASSE", "Street", "Street_1"},  // Unicode case folding
        {"a.b.c", ".", "", "abc"},                      // literal, not a pattern
        {"x*y", "*", "-", "x-y"},
        {"abc", "abcd", "z", "abc"},
        {"Ünïcödé", "ÜNÏ", "u", "ucödé"},
    };
    for (const Case& c : cases) {
        auto photo = item(std::string("/p/") + c.name + ".jpg");
        auto p =
            pattern({token(6, {{"RenameFindString", c.find}, {"RenameReplaceString", c.replace}})});
        EXPECT_EQ(LVBatchRenamer::provideName(*photo, 0, p), std::string(c.expected) + ".jpg")
            << c.name;
    }
}

// With a converter, the extension follows the output format, so "JPG" becomes "jpg". The size
// tokens forecast the converted image: orientation 6 with autorotation gives 3000x4000, and
// without it 4000x3000. The resolution stage replaces the photo's 300 DPI with 150.
TEST(LVBatchRenamer, AConverterGivesExtensionSizeResolutionAndProfile) {
    auto photo = item("/photos/Trip 2021/IMG_0012.JPG", cameraProperties());
    LVBitmapConverter converter;
    converter.setShouldAutorotate(true);
    converter.setImageFormat(LVImageFormatJPEG);
    const auto trimmed = pattern({token(3, {{"RenameFilenameTrimsIndex", true}}), index(1, 3)});
    EXPECT_EQ(LVBatchRenamer::provideName(*photo, 0, trimmed, &converter), "IMG_001.jpg");

    // Orientation 6 turns the photo upright: 3000 wide.
    const auto size = pattern({token(7), std::string("x"), token(8), std::string("@"), token(9)});
    auto resolution = std::make_shared<LVConvertResolution>();
    resolution->setResolutionDPI(150);
    converter.addStage(resolution);
    EXPECT_EQ(LVBatchRenamer::provideName(*photo, 0, size, &converter), "3000x4000@150.jpg");
    converter.setShouldAutorotate(false);
    EXPECT_EQ(LVBatchRenamer::provideName(*photo, 0, size, &converter), "4000x3000@150.jpg");

    // The profile keeps the photo's own when the model stays, else the output model's generic one.
    const auto profile = pattern({token(10)});
    EXPECT_EQ(LVBatchRenamer::provideName(*photo, 0, profile, &converter), "Display P3.jpg");
    // Changing the output color model means the forecast profile is no longer the photo's own.
    converter.setImageColorModel(LVColorModelGray);
    EXPECT_NE(LVBatchRenamer::provideName(*photo, 0, profile, &converter), "Display P3.jpg");
}

// checkNames returns the name, fault and per-name count for every item, plus whether the names are
// unique and the sizes valid.
TEST(LVBatchRenamer, ChecksFindDuplicatesAndOutputSizesOutOfRange) {
    Items items = {item("/a/IMG_1.jpg", cameraProperties()), item("/b/IMG_1.jpg"),
                   item("/a/IMG_2.jpg", cameraProperties())};
    // Names only: the two IMG_1 collide (case-sensitive, exact).
    auto check = LVBatchRenamer::checkNames(items, pattern({token(3)}), nullptr);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->names, (std::vector<std::string>{"IMG_1.jpg", "IMG_1.jpg", "IMG_2.jpg"}));
    EXPECT_FALSE(check->namesUnique);
    EXPECT_TRUE(check->sizesValid);
    EXPECT_EQ(check->faults, (std::vector<LVBatchRenameFault>{LVBatchRenameFault::NotUniqueName,
                                                              LVBatchRenameFault::NotUniqueName,
                                                              LVBatchRenameFault::None}));
    EXPECT_EQ(check->warningText(), "Not unique file names");
    // An empty pattern: every name is "<Unknown>.jpg".
    check = LVBatchRenamer::checkNames(items, pattern({}), nullptr);
    // counts maps each name to how many items received it.
    EXPECT_EQ(check->counts.at("<Unknown>.jpg"), 3u);

    // With a converter scaling to 70000 pixels wide: too large; a photo of unknown size is too
    // small; names come from the titles with the converter's extension.
    LVBitmapConverter converter;
    converter.setShouldAutorotate(false);
    converter.setImageFormat(LVImageFormatPNG);
    // The stage factory returns a base pointer. The cast gives access to the scale settings, and a
    // wrong type would yield null and crash the test here.
    auto scale = std::dynamic_pointer_cast<LVConvertScale>(LVConvertStage::convertStageWithID(5));
    scale->setScaleMode(1);
    scale->setParameter(LVConvertScale::kScaleToEdge, 70000.0);
    converter.addStage(scale);
    check = LVBatchRenamer::checkNames(items, pattern({}), &converter);
    EXPECT_EQ(check->names, (std::vector<std::string>{"IMG_1.png", "IMG_1.png", "IMG_2.png"}));
    EXPECT_EQ(check->faults, (std::vector<LVBatchRenameFault>{LVBatchRenameFault::ImageTooLarge,
                                                              LVBatchRenameFault::ImageTooSmall,
                                                              LVBatchRenameFault::ImageTooLarge}));
    // Both warnings appear in one text, joined by "; ".
    EXPECT_EQ(check->warningText(),
              "Image sizes are too small or too large; not unique file names");
    EXPECT_EQ(LVBatchRenameCheck::faultText(check->faults[0]), "Image size is too large");
    // The converter's own pattern wins over the given one.
    converter.setRenameSettings(lvp::Value(pattern({index(1, 2)}).dictionaryRepresentation()));
    check = LVBatchRenamer::checkNames(items, pattern({token(3)}), &converter);
    EXPECT_EQ(check->names, (std::vector<std::string>{"01.png", "02.png", "03.png"}));
    EXPECT_TRUE(check->namesUnique);
    EXPECT_EQ(check->warningText(), "Image sizes are too small or too large");

    // Cancelled after the first item: no result.
    int polls = 0;
    // The cancel callback returns ++polls, and the first value, 1, counts as true. So the check
    // stops after one poll and returns an empty optional.
    EXPECT_FALSE(LVBatchRenamer::checkNames(items, pattern({}), nullptr, [&] { return ++polls; }));
    EXPECT_EQ(polls, 1);
}

// A RAW and the JPEG or HEIC beside it are one shot: one name, one counter value, the first
// one's date; a photo of the same name elsewhere, or a second RAW of that name, stays apart.
TEST(LVBatchRenamer, PhotosOfOneShotTakeOneName) {
    // p.set replaces the whole Exif dictionary, so these items keep only the capture date there.
    auto dated = [](const char* exif) {
        lvp::Dictionary p = cameraProperties();
        p.set(prop::kExifDictionary,
              lvp::Dictionary{{std::string(prop::exif::kDateTimeOriginal), exif}});
        return p;
    };
    // Only a RAW beside a JPEG or HEIC of the same folder and base name is grouped, and each group
    // takes one counter value. DSC_0042 JPG+NEF share 001, and IMG_7 HEIC+DNG share 003. The CR2
    // is a second RAW of that name and gets 004. The NEF in /other gets 005. The PNG beside
    // DSC_0043.JPG is not grouped and gets 006.
    Items items = {item("/card/DSC_0042.JPG", dated("2021:07:04 10:00:00")),
                   item("/card/DSC_0042.NEF"),  // no date of its own
                   item("/card/DSC_0043.JPG", dated("2021:07:05 10:00:00")),
                   item("/card/IMG_7.HEIC", dated("2021:07:06 10:00:00")),
                   item("/card/IMG_7.DNG", dated("2021:07:07 10:00:00")),
                   item("/card/IMG_7.CR2"),
                   item("/other/DSC_0042.NEF"),
                   item("/card/DSC_0043.png")};
    const LVBatchRenameSettings counter = pattern({std::string("trip_"), index(1, 3)});
    const std::vector<std::string> expected = {"trip_001.JPG",  "trip_001.NEF", "trip_002.JPG",
                                               "trip_003.HEIC", "trip_003.DNG", "trip_004.CR2",
                                               "trip_005.NEF",  "trip_006.png"};
    // resultNames and checkNames must agree. Grouped names differ in extension, so they do not
    // count as duplicates.
    EXPECT_EQ(LVBatchRenamer::resultNames(items, counter), expected);
    const auto check = LVBatchRenamer::checkNames(items, counter, nullptr);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->names, expected);
    EXPECT_TRUE(check->namesUnique);

    const LVBatchRenameSettings byDate =
        pattern({token(1, {{"RenameDateFormatID", 5}, {"RenameTimeFormatID", 0}}), std::string("_"),
                 index(1, 2)});
    const auto dates = LVBatchRenamer::checkNames(items, byDate, nullptr);
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->names[0], "2021-07-04_01.JPG");
    // The NEF has no date of its own and takes its JPEG's date and counter.
    EXPECT_EQ(dates->names[1], "2021-07-04_01.NEF");
    // Photos without a capture date are named by their file's date, and marked.
    EXPECT_EQ(dates->dateMissing,
              (std::vector<bool>{false, false, false, false, false, true, true, true}));
    // A conversion writes one type: each photo is an output of its own.
    LVBitmapConverter converter;
    converter.setImageFormat(LVImageFormatPNG);
    // With a single output type, the NEF is no longer paired, so it takes counter 002 and the png
    // extension.
    EXPECT_EQ(LVBatchRenamer::resultNames(items, counter, &converter)[1], "trip_002.png");
}

// The preview computes the check off the main thread and reports it on the main queue. Each update
// cancels the running computation, so only the last callback may run. The 20000 items make the
// first computation long enough for the second update to overtake it.
TEST(LVBatchRenamePreview, EachEditCancelsTheRunningComputationAndOnlyTheLastReports) {
    Items many;
    for (int i = 0; i < 20000; ++i) many.push_back(item("/p/IMG_" + std::to_string(i) + ".jpg"));
    LVBatchRenamePreview preview;
    std::atomic<int> calls{0};
    std::vector<std::string> firstNames;
    preview.update(many, pattern({token(3), token(2, {{"RenameDateFormatID", 14}})}), nullptr,
                   [&](const LVBatchRenameCheck&) { ++calls; });
    // The edit arrives while the first computation runs (or before it starts).
    preview.update(Items(many.begin(), many.begin() + 3), pattern({std::string("same")}), nullptr,
                   [&](const LVBatchRenameCheck& check) {
                       ++calls;
                       firstNames = check.names;
                   });
    // runUntil pumps the main queue until a callback runs or 20 seconds pass. runUntilIdle then
    // drains the rest, so a late first callback would raise the count above 1.
    ASSERT_TRUE(lvp::MainQueue::runUntil([&] { return calls > 0; }, std::chrono::seconds(20)));
    lvp::MainQueue::runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(firstNames, (std::vector<std::string>(3, "same.jpg")));

    // A result overtaken on its way to the main thread is dropped too.
    preview.update(many, pattern({}), nullptr, [&](const LVBatchRenameCheck&) { ++calls; });
    // cancel right after update must also drop a result that is already on its way to the main
    // thread, so the count stays 1.
    preview.cancel();
    lvp::MainQueue::runUntilIdle();
    EXPECT_EQ(calls, 1);
}

// The photo is made by running ImageMagick's convert and exiftool through the shell, so both must
// be installed. Each exit status must be 0. The item built from the path alone must read width,
// resolution and keywords from the file itself.
TEST(LVBatchRenameFileItem, ReadsTheMetadataOfARealPhoto) {
    fs::path dir = scratch("real");
    const fs::path photo = dir / "Holiday" / "DSC_0042.jpg";
    fs::create_directories(photo.parent_path());
    const std::string make = "convert -size 64x48 xc:steelblue '" + photo.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string tag =
        "exiftool -q -overwrite_original -Make=Nikon -Model='Z 6' -Artist='Bo Owner' "
        "'-DateTimeOriginal=2020:02:29 23:59:58' -XResolution=240 -YResolution=240 "
        "-ResolutionUnit=inches -Keywords=alps -Keywords=snow '-CopyrightNotice=(c) Bo' '" +
        photo.string() + "'";
    ASSERT_EQ(std::system(tag.c_str()), 0);

    // Here the file item reads its metadata from disk, unlike the items above, which receive it as
    // a dictionary.
    LVBatchRenameFileItem file(photo);
    EXPECT_EQ(file.browserItemImageWidth(), 64);
    EXPECT_EQ(file.browserItemImageResolution(), 240u);
    EXPECT_EQ(file.filteredKeywords(), (std::vector<std::string>{"alps", "snow"}));
    LocaleScope locale("en_US.UTF-8");
    auto p = pattern({token(5),
                      std::string("_"),
                      token(11),
                      std::string("_"),
                      token(12),
                      std::string("_"),
                      token(1, {{"RenameDateFormatID", 5}, {"RenameTimeFormatID", 1}}),
                      std::string("_"),
                      token(14),
                      std::string("_"),
                      token(15),
                      std::string("_"),
                      token(16),
                      std::string("_"),
                      token(7),
                      std::string("x"),
                      token(8),
                      std::string("_"),
                      token(9),
                      std::string("_"),
                      token(4)});
    // Token 5 gives the folder "Holiday" and token 4 the trailing digits "0042". Time format 1
    // keeps colons, whereas format 9 earlier gave hyphens. The leap-day date checks that February
    // 29 is read correctly.
    EXPECT_EQ(
        LVBatchRenamer::provideName(file, 0, p),
        "Holiday_Nikon_Z 6_2020-02-29 23:59:58_alps, snow_(c) Bo_Bo Owner_64x48_240_0042.jpg");
}
