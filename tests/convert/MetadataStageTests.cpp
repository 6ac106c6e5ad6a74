// Tests of the metadata stages on the working properties dictionary: keyword merging, calendar
// shifts, creation dates from the file's birth time, which tags each switch removes, and the
// defaults that fill absent values.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "bitmap/LVBitmap.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/stages/LVConvertAddKeyword.hpp"
#include "convert/stages/LVConvertRemovePrivateTags.hpp"
#include "convert/stages/LVConvertSetCaptureDate.hpp"
#include "convert/stages/LVConvertSetCaptureDateFromCreated.hpp"
#include "convert/stages/LVConvertSetCopyrightAndOwner.hpp"
#include "convert/stages/LVConvertSetRating.hpp"
#include "convert/stages/LVConvertShiftCaptureDate.hpp"
#include "convert/stages/LVStageSupport.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/Dates.hpp"

namespace {

using lvp::Value;
namespace fs = std::filesystem;
namespace prop = lvp::prop;

// This builds a properties dictionary holding only an IPTC sub-dictionary, whose Keywords entry is
// an array of the given strings in the order given.
lvp::Dictionary withKeywords(std::initializer_list<const char*> keywords) {
    lvp::Array a;
    for (const char* k : keywords) a.emplace_back(k);
    return {{std::string(prop::kIPTCDictionary),
             lvp::Dictionary{{std::string(prop::iptc::kKeywords), Value(a)}}}};
}

// The IPTC keywords come back as strings. The result is empty when the IPTC dictionary or the
// Keywords entry is missing, or when the entry is not an array, and a non-string element reads as
// "".
std::vector<std::string> keywordsOf(const lvp::Dictionary& metadata) {
    std::vector<std::string> out;
    const lvp::Dictionary* iptc =
        LVStageSupport::findSubDictionary(metadata, prop::kIPTCDictionary);
    const Value* k = iptc ? iptc->find(prop::iptc::kKeywords) : nullptr;
    if (k && k->array())
        for (const Value& v : *k->array()) out.push_back(v.stringOr(""));
    return out;
}

std::string entry(const lvp::Dictionary& m, std::string_view dictionary, std::string_view key) {
    return LVStageSupport::stringEntry(m, dictionary, key).value_or("<none>");
}

// A file in the test's scratch folder, created now (its birth time is now).
fs::path scratchFile(const std::string& name) {
    // The folder comes from LV_TEST_TMPDIR when that is set and /tmp otherwise. Removing the file
    // before writing it makes it a new file whose birth time is now, not the time of an earlier
    // run.
    const char* base = std::getenv("LV_TEST_TMPDIR");
    fs::path dir = fs::path(base ? base : "/tmp") / "metadata-stages";
    fs::create_directories(dir);
    fs::path p = dir / name;
    fs::remove(p);
    std::ofstream(p) << "x";
    return p;
}

}  // namespace

// Existing "travel" matches "Travel" regardless of case, so it is not added twice and keeps its
// old spelling. With removesExisting on, the new list replaces the old one. Repeats within the new
// list are both kept.
TEST(AddKeywordStage, MergesWithoutRegardToCaseAndKeepsRepeats) {
    struct Case {
        lvp::Dictionary metadata;
        const char* keywords;
        bool removesExisting;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {withKeywords({"travel"}), "Travel,Sea", false, {"travel", "Sea"}},
        {withKeywords({"travel"}), "Travel,Sea", true, {"Travel", "Sea"}},
        {{}, "Sea,Sea", false, {"Sea", "Sea"}},
        // White space is skipped at the start of a piece and kept at its end; empty pieces drop.
        {{}, "  a ,, b,", false, {"a ", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keywords);
        LVConvertAddKeyword stage;
        stage.setKeywords(std::string(c.keywords));
        stage.setRemovesExistingKeywords(c.removesExisting);
        lvp::Dictionary m = c.metadata;
        LVBitmap bitmap;
        // Only the dictionary matters here, so the stage runs on an empty bitmap with null for its
        // last two arguments.
        ASSERT_TRUE(stage.convertBitmap(bitmap, m, nullptr, nullptr));
        EXPECT_EQ(keywordsOf(m), c.expected);
    }
    // An empty list removes the entry.
    LVConvertAddKeyword empty;
    empty.setKeywords(std::string());
    empty.setRemovesExistingKeywords(true);
    lvp::Dictionary m = withKeywords({"old"});
    LVBitmap bitmap;
    ASSERT_TRUE(empty.convertBitmap(bitmap, m, nullptr, nullptr));
    EXPECT_EQ(
        LVStageSupport::findSubDictionary(m, prop::kIPTCDictionary)->find(prop::iptc::kKeywords),
        nullptr);
}

// Units are added largest first, and a day past a month's end is clamped to its last day. In the
// fifth case, 2020-03-01 minus 13 months gives 2019-02-01, minus a day 2019-01-31, and minus a
// minute 2019-01-30 23:59. Subtracting the day first would land on 2019-01-28 instead. In the
// third case, 2024-02-29 plus a year clamps to 2025-02-28, and the extra hour crosses into March.
TEST(ShiftCaptureDateStage, AddsCalendarUnitsOneAfterTheOther) {
    struct Case {
        const char* from;
        std::int64_t years, months, days, hours, minutes, seconds;
        const char* to;
    };
    const Case cases[] = {
        {"2023:01:31 10:00:00", 0, 1, 0, 0, 0, 0, "2023:02:28 10:00:00"},
        {"2024:01:31 10:00:00", 0, 1, 1, 0, 0, 0, "2024:03:01 10:00:00"},
        {"2024:02:29 23:30:00", 1, 0, 0, 1, 0, 0, "2025:03:01 00:30:00"},
        {"2020:12:31 23:59:59", 0, 0, 0, 0, 0, 1, "2021:01:01 00:00:00"},
        {"2020:03:01 00:00:00", 0, -13, -1, 0, -1, 0, "2019:01:30 23:59:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        LVConvertShiftCaptureDate stage;
        using S = LVConvertShiftCaptureDate;
        stage.setAmount(S::kYears, c.years);
        stage.setAmount(S::kMonths, c.months);
        stage.setAmount(S::kDays, c.days);
        stage.setAmount(S::kHours, c.hours);
        stage.setAmount(S::kMinutes, c.minutes);
        stage.setAmount(S::kSeconds, c.seconds);
        lvp::Dictionary m{{std::string(prop::kExifDictionary),
                           lvp::Dictionary{{std::string(prop::exif::kDateTimeOriginal), c.from}}}};
        LVBitmap bitmap;
        ASSERT_TRUE(stage.convertBitmap(bitmap, m, nullptr, nullptr));
        // A single shift writes the same result to the EXIF original and digitized dates and to
        // the TIFF date-time.
        EXPECT_EQ(entry(m, prop::kExifDictionary, prop::exif::kDateTimeOriginal), c.to);
        EXPECT_EQ(entry(m, prop::kExifDictionary, prop::exif::kDateTimeDigitized), c.to);
        EXPECT_EQ(entry(m, prop::kTIFFDictionary, prop::tiff::kDateTime), c.to);
    }
}

// The test is skipped where the file system reports no birth time. With no capture date in the
// dictionary, the stage writes the file's birth time as DateTimeOriginal, and the five-day shift
// is not added to it.
TEST(ShiftCaptureDateStage, WithoutACaptureDateUsesTheFileCreationUnshifted) {
    const fs::path file = scratchFile("shift.jpg");
    LVConvertFileItem item(file);
    const std::optional<lvp::Date> born = item.browserItemFileCreatedDate();
    if (!born) GTEST_SKIP() << "the file system keeps no birth time";
    LVConvertShiftCaptureDate stage;
    stage.setAmount(LVConvertShiftCaptureDate::kDays, 5);
    LVBitmap bitmap;
    lvp::Dictionary m;
    ASSERT_TRUE(stage.convertBitmap(bitmap, m, &item, nullptr));
    EXPECT_EQ(entry(m, prop::kExifDictionary, prop::exif::kDateTimeOriginal),
              lv::exifString(*born));
    // Without the switch nothing is written (but the EXIF dictionary exists).
    stage.setUsesCreatedDateIfMissing(false);
    lvp::Dictionary none;
    ASSERT_TRUE(stage.convertBitmap(bitmap, none, &item, nullptr));
    EXPECT_EQ(entry(none, prop::kExifDictionary, prop::exif::kDateTimeOriginal), "<none>");
    EXPECT_NE(LVStageSupport::findSubDictionary(none, prop::kExifDictionary), nullptr);
}

TEST(FileCreationStage, WritesTheBirthTimeUnlessADateExists) {
    const fs::path file = scratchFile("created.jpg");
    LVConvertFileItem item(file);
    const std::optional<lvp::Date> born = item.browserItemFileCreatedDate();
    if (!born) GTEST_SKIP() << "the file system keeps no birth time";
    struct statx st {};
    // statx is asked for the birth time directly, to check that the item reports the same whole
    // second the kernel keeps.
    ASSERT_EQ(statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &st), 0);
    EXPECT_EQ(std::int64_t(born->unixSeconds()), std::int64_t(st.stx_btime.tv_sec));

    LVConvertSetCaptureDateFromCreated stage;
    LVBitmap bitmap;
    // A photo with only a TIFF date-time keeps it while setsOnlyIfMissing is on.
    lvp::Dictionary tiffOnly{
        {std::string(prop::kTIFFDictionary),
         lvp::Dictionary{{std::string(prop::tiff::kDateTime), "2001:02:03 04:05:06"}}}};
    lvp::Dictionary m = tiffOnly;
    ASSERT_TRUE(stage.convertBitmap(bitmap, m, &item, nullptr));
    EXPECT_EQ(entry(m, prop::kTIFFDictionary, prop::tiff::kDateTime), "2001:02:03 04:05:06");
    EXPECT_EQ(entry(m, prop::kExifDictionary, prop::exif::kDateTimeOriginal), "<none>");
    // With the switch off, the birth time overwrites the TIFF date-time and also fills the EXIF
    // digitized date.
    stage.setSetsOnlyIfMissing(false);
    ASSERT_TRUE(stage.convertBitmap(bitmap, m, &item, nullptr));
    EXPECT_EQ(entry(m, prop::kTIFFDictionary, prop::tiff::kDateTime), lv::exifString(*born));
    EXPECT_EQ(entry(m, prop::kExifDictionary, prop::exif::kDateTimeDigitized),
              lv::exifString(*born));
}

TEST(RemovePrivateTagsStage, EachSwitchRemovesItsOwnTags) {
    // Each of the four switches has at least one tag here. ExposureTime is one that no switch
    // touches.
    const lvp::Dictionary photo{
        {std::string(prop::kGPSDictionary),
         lvp::Dictionary{{std::string(prop::gps::kLatitude), 48.5}}},
        {std::string(prop::kTIFFDictionary),
         lvp::Dictionary{{std::string(prop::tiff::kMake), "Canon"},
                         {std::string(prop::tiff::kModel), "EOS"},
                         {std::string(prop::tiff::kArtist), "Ann"},
                         {std::string(prop::tiff::kCopyright), "(c) Ann"}}},
        {std::string(prop::kExifDictionary),
         lvp::Dictionary{{std::string(prop::exif::kBodySerialNumber), "123"},
                         {std::string(prop::exif::kUserComment), "hello"},
                         {std::string(prop::exif::kExposureTime), 0.01}}},
        {std::string(prop::kExifAuxDictionary),
         lvp::Dictionary{{std::string(prop::exifAux::kLensModel), "50mm"},
                         {std::string(prop::exifAux::kOwnerName), "Ann"}}},
        {std::string(prop::kIPTCDictionary),
         lvp::Dictionary{{std::string(prop::iptc::kCopyrightNotice), "(c) Ann"},
                         {std::string(prop::iptc::kCity), "Paris"}}},
        {std::string(prop::kMakerCanonDictionary),
         lvp::Dictionary{{std::string(prop::maker::kFirmware), "1.0"}}},
    };
    using S = LVConvertRemovePrivateTags;
    LVBitmap bitmap;

    LVConvertRemovePrivateTags ownerOnly;
    for (S::Parameter p : {S::kRemovesGPS, S::kRemovesCameraInfo, S::kRemovesIPTC})
        ownerOnly.setRemoves(p, false);
    lvp::Dictionary m = photo;
    ASSERT_TRUE(ownerOnly.convertBitmap(bitmap, m, nullptr, nullptr));
    EXPECT_NE(m.find(prop::kGPSDictionary), nullptr);
    EXPECT_EQ(entry(m, prop::kTIFFDictionary, prop::tiff::kMake), "Canon");
    EXPECT_EQ(entry(m, prop::kTIFFDictionary, prop::tiff::kModel), "EOS");
    EXPECT_EQ(entry(m, prop::kTIFFDictionary, prop::tiff::kArtist), "<none>");
    EXPECT_EQ(entry(m, prop::kTIFFDictionary, prop::tiff::kCopyright), "<none>");
    EXPECT_EQ(entry(m, prop::kExifDictionary, prop::exif::kUserComment), "<none>");
    EXPECT_EQ(entry(m, prop::kExifDictionary, prop::exif::kBodySerialNumber), "123");
    EXPECT_EQ(entry(m, prop::kExifAuxDictionary, prop::exifAux::kOwnerName), "<none>");
    EXPECT_EQ(entry(m, prop::kExifAuxDictionary, prop::exifAux::kLensModel), "50mm");
    EXPECT_EQ(entry(m, prop::kIPTCDictionary, prop::iptc::kCopyrightNotice), "<none>");
    EXPECT_EQ(entry(m, prop::kIPTCDictionary, prop::iptc::kCity), "Paris");
    EXPECT_NE(m.find(prop::kMakerCanonDictionary), nullptr);

    // A default stage has every switch on. It removes the GPS, IPTC and maker dictionaries whole,
    // along with Make and the lens model, but keeps exposure facts.
    LVConvertRemovePrivateTags all;
    m = photo;
    ASSERT_TRUE(all.convertBitmap(bitmap, m, nullptr, nullptr));
    for (std::string_view gone :
         {prop::kGPSDictionary, prop::kIPTCDictionary, prop::kMakerCanonDictionary})
        EXPECT_EQ(m.find(gone), nullptr) << gone;
    EXPECT_EQ(entry(m, prop::kTIFFDictionary, prop::tiff::kMake), "<none>");
    EXPECT_EQ(entry(m, prop::kExifAuxDictionary, prop::exifAux::kLensModel), "<none>");
    // Exposure facts are not private.
    EXPECT_NE(LVStageSupport::findSubDictionary(m, prop::kExifDictionary)
                  ->find(prop::exif::kExposureTime),
              nullptr);
}

TEST(CopyrightAndRatingStages, WriteEveryDictionaryAndFillAbsentValues) {
    LVConvertSetCopyrightAndOwner stage;
    EXPECT_EQ(stage.copyright(), "All rights reserved");
    EXPECT_EQ(stage.owner(), LVConvertSetCopyrightAndOwner::userFullName());
    stage.setOwner(std::nullopt);
    stage.setCopyright(std::string("(c) Ann"));
    lvp::Dictionary m;
    LVBitmap bitmap;
    ASSERT_TRUE(stage.convertBitmap(bitmap, m, nullptr, nullptr));
    EXPECT_EQ(entry(m, prop::kIPTCDictionary, prop::iptc::kCopyrightNotice), "(c) Ann");
    EXPECT_EQ(entry(m, prop::kPNGDictionary, prop::png::kCopyright), "(c) Ann");
    EXPECT_EQ(entry(m, prop::kTIFFDictionary, prop::tiff::kCopyright), "(c) Ann");
    // An absent owner writes empty strings (stringEntry reads "" as absent).
    for (auto [d, k] : {std::pair{prop::kTIFFDictionary, prop::tiff::kArtist},
                        std::pair{prop::kPNGDictionary, prop::png::kAuthor},
                        std::pair{prop::kExifAuxDictionary, prop::exifAux::kOwnerName}}) {
        const Value* v = LVStageSupport::findSubDictionary(m, d)->find(k);
        ASSERT_NE(v, nullptr) << k;
        EXPECT_EQ(v->stringOr("x"), "") << k;
    }

    LVConvertSetRating rating;
    rating.setRating(2);
    ASSERT_TRUE(rating.convertBitmap(bitmap, m, nullptr, nullptr));
    EXPECT_EQ(LVStageSupport::findSubDictionary(m, prop::kIPTCDictionary)
                  ->find(prop::iptc::kStarRating)
                  ->integerOr(-1),
              2);

    // Set Capture Date writes TIFF only where that dictionary exists; a missing archive date is
    // the epoch.
    auto fromArchive =
        LVConvertStage::stageWithDictionary({{"stageID", 26}, {"stageIsActive", true}});
    // The archive dictionary has only an id and the active flag, so the stage falls back to its
    // defaults.
    lvp::Dictionary noTiff;
    ASSERT_TRUE(fromArchive->convertBitmap(bitmap, noTiff, nullptr, nullptr));
    EXPECT_EQ(entry(noTiff, prop::kExifDictionary, prop::exif::kDateTimeOriginal),
              lv::exifString(lvp::Date::fromUnixSeconds(0)));
    EXPECT_EQ(noTiff.find(prop::kTIFFDictionary), nullptr);
}

TEST(MetadataStages, InactiveStagesChangeNothing) {
    // Each listed stage is switched off, and it must still report success and leave the
    // dictionary, keywords included, exactly as it was.
    for (int id : {3, 26, 28, 29, 30, 31, 32}) {
        auto stage = LVConvertStage::convertStageWithID(id);
        stage->setActive(false);
        lvp::Dictionary m = withKeywords({"a"});
        const lvp::Dictionary before = m;
        LVBitmap bitmap;
        EXPECT_TRUE(stage->convertBitmap(bitmap, m, nullptr, nullptr)) << id;
        EXPECT_EQ(m, before) << id;
    }
}
