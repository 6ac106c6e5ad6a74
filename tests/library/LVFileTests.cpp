// The photo record: identity, file-system facts, labels from tags, capture dates, browser, group
// and filter values, and the information panel's file rows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "LibraryTestSupport.hpp"
#include "library/LVFile.hpp"
#include "library/LVFileContainer.hpp"
#include "util/Dates.hpp"
#include "util/Strings.hpp"

namespace {

using lvp::Dictionary;
using lvp::Value;

LVFileRef recordWith(const Dictionary& properties, std::string path = "/photos/a/b.jpg") {
    auto f = LVFile::fileWithID(42, std::move(path));
    f->fileInfo().reloadAllProperties(properties);
    return f;
}

TEST(LVFile, IdentityAndPathParts) {
    auto f = LVFileContainer::newFileWithPath("/home/ann/Pictures/IMG_1.JPG");
    auto g = LVFileContainer::newFileWithPath("/home/ann/Pictures/IMG_1.JPG");
    EXPECT_LT(f->fileID(), g->fileID());  // identifiers grow with creation order
    EXPECT_EQ(f->fileInfo().fileID(), f->fileID());
    LVFileRef copy = f;
    EXPECT_EQ(copy.get(), f.get());
    EXPECT_EQ(f->fileName(), "IMG_1.JPG");
    EXPECT_EQ(f->folderPath(), "/home/ann/Pictures");
    EXPECT_EQ(f->displayFilePathDepth(), 5u);  // "/", home, ann, Pictures, IMG_1.JPG
    EXPECT_EQ(f->browserItemUUID(), std::to_string(f->fileID()));
    EXPECT_EQ(f->filterValue("filteredParentFolderName"), Value("Pictures"));
}

TEST(LVFile, LabelsFromFreedesktopTags) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"", std::nullopt}, {"Red", 1},        {"holiday, green", 4}, {" GREY ", 7},
        {"family,work", 0}, {"orange,red", 2}, {",,", std::nullopt},  {"Purple\0", 6},
    };
    for (const auto& [tags, label] : cases) EXPECT_EQ(LVFile::labelFromTags(tags), label) << tags;
}

TEST(LVFile, ReloadFileInfoReadsTheFileSystem) {
    const auto dir = lvtest::scratchDir();
    const auto jpg = dir / "named-wrongly.png";  // JPEG content under a PNG name
    ASSERT_TRUE(lvtest::run("convert -size 40x30 xc:gray jpg:" + lvtest::q(jpg)));
    auto f = LVFileContainer::newFileWithPath(jpg);
    ASSERT_TRUE(f->reloadFileInfo());
    struct stat st {};
    ASSERT_EQ(::stat(jpg.c_str(), &st), 0);
    EXPECT_EQ(f->fileType(), "public.jpeg");
    EXPECT_EQ(f->fileSize(), static_cast<std::uint64_t>(st.st_size));
    ASSERT_TRUE(f->fileModificationDate());
    EXPECT_NEAR(f->fileModificationDate()->unixSeconds(), double(st.st_mtim.tv_sec), 1.0);
    EXPECT_FALSE(f->fileLabel());  // no tags
    EXPECT_EQ(f->fileLabelString(), "Not defined");

    if (::setxattr(jpg.c_str(), "user.xdg.tags", "trip,red", 8, 0) == 0) {
        ASSERT_TRUE(f->reloadFileInfo());
        EXPECT_EQ(f->fileLabel(), 1);
        EXPECT_EQ(f->fileLabelString(), "\"Red\"");
    } else {
        EXPECT_TRUE(errno == ENOTSUP || errno == EPERM) << "setxattr: " << errno;
    }

    // A query that fails leaves the facts as they were.
    std::filesystem::remove(jpg);
    LVError error;
    EXPECT_FALSE(f->reloadFileInfo(&error));
    EXPECT_EQ(f->fileType(), "public.jpeg");
    EXPECT_FALSE(error.description.empty());
    auto folder = LVFileContainer::newFileWithPath(dir);
    EXPECT_FALSE(folder->reloadFileInfo());
}

TEST(LVFile, GroupAndFilterValues) {
    auto f =
        recordWith(Dictionary{{"PixelWidth", 4000}, {"PixelHeight", 3000}, {"Orientation", 6}});
    EXPECT_EQ(f->filterValue("filteredImageWidth"), Value(3000));
    EXPECT_EQ(f->filterValue("filteredImageHeight"), Value(4000));
    EXPECT_EQ(f->filterValue("filteredCanvasFormat"), Value(1));
    EXPECT_EQ(f->filterValue("filteredImageDPI"), Value(72.0));
    EXPECT_EQ(f->groupItemMegapixels(), 12.0);
    EXPECT_DOUBLE_EQ(
        recordWith(Dictionary{{"PixelWidth", 3000}, {"PixelHeight", 2000}})->groupItemMegapixels(),
        6.0);
    EXPECT_DOUBLE_EQ(
        recordWith(Dictionary{{"PixelWidth", 3001}, {"PixelHeight", 2000}})->groupItemMegapixels(),
        6.1);

    // Every key answers, and none with null, even on an empty record.
    auto empty = LVFile::fileWithID(1, "");
    for (const auto& key : LVFile::filterKeys())
        EXPECT_FALSE(empty->filterValue(key.name).isNull()) << key.name;
    EXPECT_EQ(empty->filterValue("filteredCaptureDate"), Value(kLVDistantPast));
    EXPECT_EQ(empty->filterValue("filteredImageColorMode"), Value("RGB"));
    EXPECT_EQ(empty->filterValue("filteredImageColorDepth"), Value(8));
    EXPECT_TRUE(empty->filterValue("noSuchKey").isNull());
    auto fnumber =
        recordWith(Dictionary{{"{Exif}", Value(Dictionary{{"FNumber", 2.8284}, {"Flash", 25}})}});
    EXPECT_EQ(fnumber->filterValue("filteredImageFNumber"), Value(2.8));
    EXPECT_EQ(fnumber->filterValue("filteredImageIsFlashFired"), Value(true));
}

TEST(LVFile, CaptureDateIsCachedAndComputedOnDemand) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    auto f = recordWith(
        Dictionary{{"{Exif}", Value(Dictionary{{"DateTimeOriginal", "2021:12:31 23:15:00"}})}});
    // Never computed: the filter still sees the photo's date.
    EXPECT_EQ(f->filterValue("filteredCaptureDate"),
              Value(*lv::dateFromExifString("2021:12:31 23:15:00")));
    EXPECT_EQ(f->groupItemCaptureYear(), 2021);
    EXPECT_EQ(f->groupItemCaptureMonth(), 12);
    EXPECT_EQ(f->groupItemCaptureDay(), 31);
    EXPECT_EQ(f->groupItemCaptureHour(), 23);
    EXPECT_NE(f->filterValue("filteredCaptureDate"), Value(kLVDistantPast));
    // The date disappears from the file: the date goes, the components stay.
    f->fileInfo().reloadAllProperties(Dictionary{});
    f->updateCaptureDate();
    EXPECT_FALSE(f->captureDate());
    EXPECT_EQ(f->groupItemCaptureYear(), 2021);
    EXPECT_FALSE(recordWith(Dictionary{})->groupItemCaptureYear());
}

TEST(LVFile, SubtitleAndPanelRows) {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    const auto dir = lvtest::scratchDir();
    const auto jpg = dir / "p.jpg";
    ASSERT_TRUE(lvtest::run("convert -size 40x30 xc:gray " + lvtest::q(jpg)));
    auto f = LVFileContainer::newFileWithPath(jpg);
    ASSERT_TRUE(f->reloadFileInfo());
    f->fileInfo().reloadAllProperties(Dictionary{
        {"PixelWidth", 4000},
        {"PixelHeight", 3000},
        {"{Exif}", Value(Dictionary{{"DateTimeOriginal", "2024:03:03 10:00:00"}})},
        {"{IPTC}", Value(Dictionary{{"StarRating", 3}})},
    });
    const std::string size = lv::stringFromFileSize(*f->fileSize(), 1);
    EXPECT_EQ(f->browserItemSubtitle(), "Mar 3, 2024  4000x3000  " + size);
    EXPECT_EQ(f->browserItemSubtitle(kLVSubtitleRating | kLVSubtitleImageSize), "4000x3000  3★");
    const LVInfoRows rows = f->browserItemMetadata();
    EXPECT_EQ(rows.allKeys()[0], "File name");
    EXPECT_EQ(*rows.objectForKey("File name"), "p.jpg");
    EXPECT_EQ(*rows.objectForKey("Document type"), "JPEG image");
    EXPECT_EQ(*rows.objectForKey("Image size"), "4000x3000");
    EXPECT_EQ(rows.count(), 6u + 35u);  // the file rows, then the photo's (with White balance, Map)
    EXPECT_EQ(LVFile::fileWithID(1, "")->fileSizeString(), "Unknown");
    EXPECT_EQ(LVFile::fileWithID(1, "")->fileTypeString(), "Unknown");
}

// Ratings, labels and keywords set by other programs: XMP's win over IPTC and the file manager's
// tags, and a sidecar's (where culling keeps them, the photo untouched) over the photo's own, read
// again with the file-system facts; the metadata cache keeps the photo's own values only.
TEST(LVFile, XmpMarksWinOverIptcTagsAndThePhoto) {
    const auto dir = lvtest::scratchDir();
    const auto jpg = dir / "pick.jpg";
    ASSERT_TRUE(lvtest::run("convert -size 40x30 xc:gray " + lvtest::q(jpg)));
    ASSERT_TRUE(
        lvtest::run("exiftool -q -overwrite_original -IPTC:Keywords=old "
                    "-XMP-dc:Subject=new -XMP-xmp:Label=Red -XMP-xmp:Rating=2 " +
                    lvtest::q(jpg)));
    const bool tagged = ::setxattr(jpg.c_str(), "user.xdg.tags", "blue", 4, 0) == 0;
    auto f = LVFileContainer::newFileWithPath(jpg);
    ASSERT_TRUE(f->reloadFileInfo());
    ASSERT_TRUE(f->reloadMetadata());
    EXPECT_EQ(f->fileLabel(), 1);  // XMP's Red, not the tag's blue
    EXPECT_EQ(f->fileLabelString(), "\"Red\"");
    EXPECT_EQ(f->browserItemRating(), 2);
    EXPECT_EQ(f->filterValue("filteredKeywords"), Value(lvp::Array{Value("new")}));

    // A sidecar's marks win, and are read again with the file's facts.
    std::ofstream(dir / "pick.jpg.xmp") << R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:dc="http://purl.org/dc/elements/1.1/" xmp:Rating="5" xmp:Label="Green">
   <dc:subject><rdf:Bag><rdf:li>picked</rdf:li></rdf:Bag></dc:subject>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)";
    ASSERT_TRUE(f->reloadFileInfo());
    EXPECT_EQ(f->fileLabel(), 4);
    EXPECT_EQ(f->filterValue("filteredLabel"), Value(4));
    EXPECT_EQ(f->filterValue("filteredRating"), Value(5));
    EXPECT_EQ(f->filterValue("filteredKeywords"), Value(lvp::Array{Value("picked")}));
    EXPECT_EQ(f->fileInfo().fileValues()->rating, 2);  // what the cache keeps
    // The marks stay over a reload of the photo's metadata.
    ASSERT_TRUE(f->reloadMetadata());
    EXPECT_EQ(f->browserItemRating(), 5);

    // Without the sidecar the photo's own marks are back; without XMP, the tag's.
    std::filesystem::remove(dir / "pick.jpg.xmp");
    ASSERT_TRUE(f->reloadFileInfo());
    EXPECT_EQ(f->fileLabel(), 1);
    EXPECT_EQ(f->browserItemRating(), 2);
    ASSERT_TRUE(lvtest::run("exiftool -q -overwrite_original -XMP:all= " + lvtest::q(jpg)));
    ASSERT_TRUE(f->reloadMetadata());
    EXPECT_EQ(f->filterValue("filteredKeywords"), Value(lvp::Array{Value("old")}));
    // (exiftool wrote a new file: the tags are set again.)
    if (tagged && ::setxattr(jpg.c_str(), "user.xdg.tags", "blue", 4, 0) == 0) {
        ASSERT_TRUE(f->reloadFileInfo());
        EXPECT_EQ(f->fileLabel(), 5);
    }
    // A label that names no colour (Lightroom lets people name their own) is label 0.
    f->fileInfo().reloadAllProperties(
        Dictionary{{"{XMP}", Value(Dictionary{{"Label", "To Review"}})}});
    EXPECT_EQ(f->fileLabel(), 0);
}

// A photo without a capture date is dated by its file, by one rule for the subtitle, the date
// groups, the capture-date filter and the panel, which says so.
TEST(LVFile, AnUndatedPhotoIsDatedByItsFileEverywhere) {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    const auto dir = lvtest::scratchDir();
    const auto jpg = dir / "scan.jpg";
    ASSERT_TRUE(lvtest::run("convert -size 40x30 xc:gray " + lvtest::q(jpg)));
    ASSERT_TRUE(lvtest::run("touch -d '2019-10-16 19:01:00' " + lvtest::q(jpg)));
    auto f = LVFileContainer::newFileWithPath(jpg);
    ASSERT_TRUE(f->reloadFileInfo());
    ASSERT_TRUE(f->reloadMetadata());
    const auto date = f->photoDate();
    ASSERT_TRUE(date);
    EXPECT_TRUE(date->isFileDate());
    const lvp::Date expected =
        f->fileCreationDate() ? *f->fileCreationDate() : *f->fileModificationDate();
    EXPECT_EQ(date->date.unixSeconds(), expected.unixSeconds());
    EXPECT_EQ(f->browserItemDate()->unixSeconds(), expected.unixSeconds());
    EXPECT_EQ(f->filterValue("filteredCaptureDate"), Value(expected));
    const std::time_t t = static_cast<std::time_t>(expected.unixSeconds());
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ(f->groupItemCaptureYear(), tm.tm_year + 1900);
    EXPECT_EQ(f->groupItemCaptureHour(), tm.tm_hour);
    const LVInfoRows rows = f->browserItemMetadata();
    EXPECT_NE(rows.objectForKey("Date time original")->find("the file's date is used"),
              std::string::npos);
    // With a capture date, that one.
    f->fileInfo().reloadAllProperties(
        Dictionary{{"{Exif}", Value(Dictionary{{"DateTimeOriginal", "2001:02:03 04:05:06"}})}});
    EXPECT_FALSE(f->photoDate()->isFileDate());
    EXPECT_EQ(f->browserItemDate(), lv::dateFromExifString("2001:02:03 04:05:06"));
}

}  // namespace
