// The metadata snapshot: fields read from property dictionaries, display strings, panel rows, and
// the values of real photos compared with exiftool's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "LibraryTestSupport.hpp"
#include "library/LVFileInfo.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/Dates.hpp"

namespace {

namespace prop = lvp::prop;
using lvp::Dictionary;
using lvp::Value;

// Wraps the entries in the {Exif} group under the key name from the property constants, as the
// reader would nest them.
Dictionary exif(Dictionary entries) {
    return Dictionary{{std::string(prop::kExifDictionary), Value(std::move(entries))}};
}

Dictionary aux(Dictionary entries) {
    return Dictionary{{std::string(prop::kExifAuxDictionary), Value(std::move(entries))}};
}

// Adds an {ExifAux} group beside what the dictionary already holds, for cases where an EXIF code
// and a maker's word compete.
Dictionary withAux(Dictionary d, Dictionary entries) {
    d.set(prop::kExifAuxDictionary, Value(std::move(entries)));
    return d;
}

// A new info object is made for each call, so no values carry over from one case to the next.
std::shared_ptr<const LVFileInfo::Values> load(const Dictionary& d) {
    LVFileInfo info(1);
    info.reloadAllProperties(d);
    return info.values();
}

TEST(LVFileInfo, DisplayStringsOfTheDocumentedCases) {
    struct Case {
        const char* what;
        Dictionary properties;
        std::function<std::string(const LVFileInfo::Values&)> string;
        std::string expected;
    };
    // Worked values: 0.004 s is 1/250. ApertureValue 3.0 is an APEX value, √2³ ≈ 2.83, shown as
    // f/2.8. Orientation 6 swaps 4000x3000 to 3000x4000. Latitude 48.75 gives 0.75×60 = 45
    // minutes. "S" and "W" make the map's coordinates negative. A focal length equal to its 35 mm
    // equivalent is shown without the equivalent.
    const Case cases[] = {
        {"exposure with f-number", exif({{"ExposureTime", 0.004}, {"FNumber", 2.8}}),
         &LVFileInfo::Values::exposureString, "1/250 sec at f/2.8"},
        {"exposure time row", exif({{"ExposureTime", 0.004}}),
         &LVFileInfo::Values::exposureTimeString, "1 / 250 sec"},
        {"long exposure alone", exif({{"ExposureTime", 0.5}}), &LVFileInfo::Values::exposureString,
         "0.50 sec"},
        {"aperture fallback", exif({{"ApertureValue", 3.0}}), &LVFileInfo::Values::exposureString,
         "f/2.8"},
        {"aperture out of range", exif({{"ApertureValue", 20000.0}}),
         &LVFileInfo::Values::exposureString, "Not defined"},
        {"flash 16", exif({{"Flash", 16}}), &LVFileInfo::Values::flashString,
         "Flash did not fire, compulsory flash mode"},
        {"flash 16 fired", exif({{"Flash", 16}}), &LVFileInfo::Values::flashFiredString, "No"},
        {"flash 16 mode", exif({{"Flash", 16}}), &LVFileInfo::Values::flashModeString,
         "Compulsory flash suppression"},
        {"flash 16 return", exif({{"Flash", 16}}), &LVFileInfo::Values::flashReturnString,
         "No strobe return detection function"},
        {"flash outside the table", exif({{"Flash", 2}}), &LVFileInfo::Values::flashString,
         "Unknown"},
        {"rotated size",
         Dictionary{{"PixelWidth", 4000}, {"PixelHeight", 3000}, {"Orientation", 6}},
         &LVFileInfo::Values::imageSizeString, "3000x4000"},
        {"no size", Dictionary{}, &LVFileInfo::Values::imageSizeString, "Not defined"},
        {"no resolution", Dictionary{}, &LVFileInfo::Values::imageDPIString, "72.0x72.0"},
        {"float depth", Dictionary{{"Depth", 16}, {"IsFloat", true}},
         &LVFileInfo::Values::depthString, "16 bpc (Floating point)"},
        {"indexed depth", Dictionary{{"Depth", 8}, {"IsIndexed", true}},
         &LVFileInfo::Values::depthString, "8 bpc (Indexed)"},
        {"alpha", Dictionary{{"ColorModel", "RGB"}, {"HasAlpha", true}},
         &LVFileInfo::Values::colorModelString, "RGB + Alpha"},
        {"rating 0", Dictionary{{"{IPTC}", Value(Dictionary{{"StarRating", 0}})}},
         &LVFileInfo::Values::ratingString, "Not defined"},
        {"rating 6", Dictionary{{"{IPTC}", Value(Dictionary{{"StarRating", 6}})}},
         &LVFileInfo::Values::ratingString, "Not defined"},
        {"rating 3", Dictionary{{"{IPTC}", Value(Dictionary{{"StarRating", 3}})}},
         &LVFileInfo::Values::ratingString, "★★★"},
        {"latitude",
         Dictionary{{"{GPS}", Value(Dictionary{{"Latitude", 48.75}, {"LatitudeRef", "N"}})}},
         &LVFileInfo::Values::GPSLatitudeString, "48° 45' 0.00'' N"},
        {"latitude without reference",
         Dictionary{{"{GPS}", Value(Dictionary{{"Latitude", 48.75}})}},
         &LVFileInfo::Values::GPSLatitudeString, "Not defined"},
        {"altitude below",
         Dictionary{{"{GPS}", Value(Dictionary{{"Altitude", 12.5}, {"AltitudeRef", 1}})}},
         &LVFileInfo::Values::GPSAltitudeString, "12.50 m below sea level"},
        {"PNG author is the owner", Dictionary{{"{PNG}", Value(Dictionary{{"Author", "Ann"}})}},
         &LVFileInfo::Values::ownerString, "Ann"},
        {"ISO is the last rating", exif({{"ISOSpeedRatings", Value(lvp::Array{100, 800})}}),
         &LVFileInfo::Values::ISOSpeedRatingString, "ISO 800"},
        {"focal length 0", exif({{"FocalLength", 0.0}}), &LVFileInfo::Values::focalLengthString,
         "Unknown"},
        {"light source en dash", exif({{"LightSource", 12}}),
         &LVFileInfo::Values::lightSourceString, "Daylight fluorescent (D 5700 – 7100K)"},
        {"metering 0", exif({{"MeteringMode", 0}}), &LVFileInfo::Values::meteringModeString,
         "Unknown"},
        {"keywords",
         Dictionary{{"{IPTC}", Value(Dictionary{{"Keywords", Value(lvp::Array{"a", "b"})}})}},
         &LVFileInfo::Values::keywordsString, "a, b"},
        // Files are not to be trusted: a wrong type reads as absent, never as garbage.
        {"text where a number belongs", exif({{"ExposureTime", "fast"}}),
         &LVFileInfo::Values::exposureTimeString, "Not defined"},
        {"number where a dictionary belongs", Dictionary{{"{Exif}", 5}},
         &LVFileInfo::Values::exposureString, "Not defined"},
        // A phone's focal length means little without its 35 mm equivalent.
        {"focal length with its equivalent",
         exif({{"FocalLength", 6.765}, {"FocalLenIn35mmFilm", 24}}),
         &LVFileInfo::Values::focalLengthString, "6.8 mm (35 mm equivalent: 24 mm)"},
        {"full-frame focal length", exif({{"FocalLength", 50.0}, {"FocalLenIn35mmFilm", 50}}),
         &LVFileInfo::Values::focalLengthString, "50.0 mm"},
        // The maker note's words stand in for EXIF codes a camera did not write, never over them.
        {"maker's program", aux({{"ExposureProgram", "Aperture priority (Av)"}}),
         &LVFileInfo::Values::exposureProgramString, "Aperture priority (Av)"},
        {"EXIF program before the maker's",
         withAux(exif({{"ExposureProgram", 2}}), {{"ExposureProgram", "Program"}}),
         &LVFileInfo::Values::exposureProgramString, "Normal program"},
        {"maker's metering", aux({{"MeteringMode", "Evaluative"}}),
         &LVFileInfo::Values::meteringModeString, "Evaluative"},
        {"white balance", exif({{"WhiteBalance", 1}}), &LVFileInfo::Values::whiteBalanceString,
         "Manual"},
        {"maker's white balance says more",
         withAux(exif({{"WhiteBalance", 0}}), {{"WhiteBalance", "Daylight"}}),
         &LVFileInfo::Values::whiteBalanceString, "Daylight"},
        {"map link, south and west",
         Dictionary{{"{GPS}", Value(Dictionary{{"Latitude", 33.8568},
                                               {"LatitudeRef", "S"},
                                               {"Longitude", 151.2153},
                                               {"LongitudeRef", "W"}})}},
         &LVFileInfo::Values::GPSMapString,
         "https://www.openstreetmap.org/?mlat=-33.856800&mlon=-151.215300#map=16/-33.856800/"
         "-151.215300"},
        {"no map without a reference",
         Dictionary{{"{GPS}", Value(Dictionary{{"Latitude", 33.8568}, {"Longitude", 151.2}})}},
         &LVFileInfo::Values::GPSMapString, "Not defined"},
    };
    // Each case's string is a member function pointer held in a std::function and called on the
    // loaded values; the description is printed when a case fails.
    for (const Case& c : cases) EXPECT_EQ(c.string(*load(c.properties)), c.expected) << c.what;
}

TEST(LVFileInfo, CaptureDateFallsBackToTheTIFFDateOnly) {
    const Dictionary tiffOnly{{"{TIFF}", Value(Dictionary{{"DateTime", "2020:01:02 03:04:05"}})}};
    auto v = load(tiffOnly);
    // With only a TIFF DateTime, that date fills the original date and never the digitized one.
    ASSERT_TRUE(v->dateTimeOriginal);
    EXPECT_FALSE(v->dateTimeDigitized);
    // An all-zero date is read as absent, not as a real time.
    const Dictionary garbage = exif({{"DateTimeOriginal", "0000:00:00 00:00:00"}});
    EXPECT_FALSE(load(garbage)->dateTimeOriginal);
}

// After EXIF's original date come the creation dates XMP and IPTC state (a scan's date of the
// photograph), then TIFF's DateTime, which says when the file was last changed.
TEST(LVFileInfo, CaptureDateSources) {
    // Every date is the time written, read as the local time of the process as EXIF's is; a zone
    // offset stays beside it and shows in the panel's row.
    const auto at = [](const char* exifText) { return lv::dateFromExifString(exifText); };
    // The TIFF modification date is the lowest-ranked source; cases add it to show that every
    // higher source wins over it.
    const Value modified(Dictionary{{"DateTime", "2023:03:04 10:00:00"}});
    struct Case {
        const char* what;
        Dictionary properties;
        std::optional<lvp::Date> expected;
        std::optional<std::int64_t> offset = std::nullopt;
    };
    // The offset is the written zone in seconds: +02:00 gives 7200, -05:00 gives -18000 and Z
    // gives 0, while the time itself is read as local. A year alone ("2009") means 1 January at
    // 00:00, and a fractional ".5" second adds 0.5 to the Unix seconds.
    const Case cases[] = {
        {"EXIF original first",
         Dictionary{{"{Exif}", Value(Dictionary{{"DateTimeOriginal", "2001:02:03 04:05:06"}})},
                    {"{XMP}", Value(Dictionary{{"DateCreated", "2009-05-06"}})}},
         at("2001:02:03 04:05:06")},
        {"XMP DateCreated before the file's date",
         Dictionary{{"{XMP}", Value(Dictionary{{"DateCreated", "2009-05-06T07:08:09+02:00"}})},
                    {"{TIFF}", modified}},
         at("2009:05:06 07:08:09"), 7200},
        {"IPTC date and time with a zone",
         Dictionary{{"{IPTC}", Value(Dictionary{{"DateCreated", "2009-05-06"},
                                                {"TimeCreated", "07:08:09-05:00"}})},
                    {"{TIFF}", modified}},
         at("2009:05:06 07:08:09"), -18000},
        {"IPTC time without a zone is local time",
         Dictionary{{"{IPTC}", Value(Dictionary{{"DateCreated", "2009-05-06"},
                                                {"TimeCreated", "07:08:09"}})}},
         at("2009:05:06 07:08:09")},
        {"IPTC date alone",
         Dictionary{{"{IPTC}", Value(Dictionary{{"DateCreated", "2009-05-06"}})}},
         at("2009:05:06 00:00:00")},
        {"XMP DateCreated before IPTC",
         Dictionary{{"{IPTC}", Value(Dictionary{{"DateCreated", "2011-01-01"}})},
                    {"{XMP}", Value(Dictionary{{"DateCreated", "2009"}})}},
         at("2009:01:01 00:00:00")},
        {"IPTC before xmp:CreateDate",
         Dictionary{{"{IPTC}", Value(Dictionary{{"DateCreated", "2009-05-06"}})},
                    {"{XMP}", Value(Dictionary{{"CreateDate", "2023-01-01T00:00:00Z"}})}},
         at("2009:05:06 00:00:00")},
        {"xmp:CreateDate before the file's date",
         Dictionary{{"{XMP}", Value(Dictionary{{"CreateDate", "2015-06-07T08:09:10.5Z"}})},
                    {"{TIFF}", modified}},
         lvp::Date::fromUnixSeconds(at("2015:06:07 08:09:10")->unixSeconds() + 0.5), 0},
        {"unreadable XMP date falls through",
         Dictionary{{"{XMP}", Value(Dictionary{{"DateCreated", "last summer"}})},
                    {"{TIFF}", modified}},
         at("2023:03:04 10:00:00")},
        {"nothing", Dictionary{}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto values = load(c.properties);
        const auto date = values->dateTimeOriginal;
        ASSERT_EQ(date.has_value(), c.expected.has_value()) << c.what;
        if (date) {
            EXPECT_DOUBLE_EQ(date->unixSeconds(), c.expected->unixSeconds()) << c.what;
        }
        // The offset stays empty whenever the chosen source wrote no zone, for example an IPTC
        // time without one.
        EXPECT_EQ(values->captureDateOffset, c.offset) << c.what;
        const std::string row = values->dateTimeOriginalString();
        // A row for a +02:00 offset ends with " (UTC+02:00)"; a date without an offset shows no
        // "UTC" at all.
        if (c.offset == 7200) EXPECT_TRUE(row.ends_with(" (UTC+02:00)")) << row;
        if (!c.offset) EXPECT_EQ(row.find("UTC"), std::string::npos) << row;
    }
}

TEST(LVFileInfo, ReloadsReplaceTheirGroupOnly) {
    LVFileInfo info(7);
    info.reloadAllProperties(Dictionary{
        {"PixelWidth", 10},
        {"{TIFF}", Value(Dictionary{{"Make", "Canon"}})},
    });
    // Only the main group (size and similar entries) is replaced; the {TIFF} maker from the full
    // load stays.
    info.reloadMainProperties(Dictionary{{"PixelWidth", 20}});
    EXPECT_EQ(info.values()->width, 20);
    EXPECT_EQ(info.values()->cameraMaker, "Canon");  // extra group untouched
    // An empty extra group clears the camera maker but keeps the width the main reload set.
    info.reloadExtraProperties(Dictionary{});
    EXPECT_FALSE(info.values()->cameraMaker);
    EXPECT_EQ(info.values()->width, 20);
    // An unreadable file empties the group instead of keeping stale values.
    EXPECT_FALSE(info.reloadAllProperties(lvtest::scratchDir() / "missing.jpg"));
    EXPECT_FALSE(info.values()->width);
}

TEST(LVFileInfo, PanelRowsInOrderAndComplete) {
    const LVInfoRows rows = load(Dictionary{})->properties();
    // The panel always has 35 rows whatever the file holds, with "Image size" first and "Map" last
    // at index 34.
    ASSERT_EQ(rows.count(), 35u);
    EXPECT_EQ(*rows.firstKey(), "Image size");
    EXPECT_EQ(*rows.keyAtIndex(33), "GPS Longitude");
    EXPECT_EQ(*rows.lastKey(), "Map");
    EXPECT_EQ(*rows.objectForKey("Flash fired"), "Not defined");
    // Every row of a photo without metadata is one the panel hides by default.
    for (std::size_t i = 0; i < rows.count(); ++i) {
        // This row is skipped because it falls back to 72.0x72.0 instead of an empty value.
        if (*rows.keyAtIndex(i) == "Image DPI") continue;  // 72 when the file says nothing
        EXPECT_TRUE(LVFileInfo::isEmptyRowValue(*rows.objectAtIndex(i))) << *rows.keyAtIndex(i);
    }
}

// `lumivorant info`'s values: what photographers read, from the dictionary as stored.
TEST(LVFileInfo, ReadablePropertyValues) {
    // Siblings are the other entries of the same dictionary that a value needs: the 35 mm
    // equivalent for a focal length, and the reference letters for GPS.
    const Dictionary exifSiblings{{"FocalLenIn35mmFilm", 24}};
    const Dictionary gpsSiblings{{"LatitudeRef", "N"}, {"AltitudeRef", 1}};
    struct Case {
        std::string_view dictionary, entry;
        Value value;
        const Dictionary* siblings;
        std::string expected;
    };
    const Dictionary none;
    // Worked values: ShutterSpeedValue 7.965784 is APEX, 2^7.966 ≈ 250, so 1/250 s.
    // MaxApertureValue 1.0 gives √2 ≈ 1.41, so f/1.4. -2/3 EV rounds to -0.7. f/4.0 loses its
    // trailing zero while 4.5 keeps it. The empty dictionary name stands for the top level, where
    // Orientation sits.
    const Case cases[] = {
        {"{Exif}", "ExposureTime", 1.0 / 30, &none, "1/30 s"},
        {"{Exif}", "ExposureTime", 0.3, &none, "0.3 s"},
        {"{Exif}", "ExposureTime", 2.0, &none, "2 s"},
        {"{Exif}", "ShutterSpeedValue", 7.965784, &none, "1/250 s"},
        {"{Exif}", "FNumber", 4.5, &none, "f/4.5"},
        {"{Exif}", "FNumber", 4.0, &none, "f/4"},
        {"{Exif}", "ApertureValue", 3.0, &none, "f/2.8"},
        {"{Exif}", "FocalLength", 6.765, &exifSiblings, "6.8 mm (35 mm equivalent: 24 mm)"},
        {"{Exif}", "ExposureBiasValue", -2.0 / 3, &none, "-0.7 EV"},
        {"{Exif}", "ISOSpeedRatings", Value(lvp::Array{800}), &none, "800"},
        {"{Exif}", "Flash", 24, &none, "Flash did not fire, auto mode"},
        {"{Exif}", "MeteringMode", 3, &none, "Spot"},
        {"{Exif}", "ExposureProgram", 3, &none, "Aperture priority"},
        {"{Exif}", "WhiteBalance", 0, &none, "Auto"},
        // exiv2's words where the panel has no table of its own.
        {"{Exif}", "Contrast", 0, &none, "Normal"},
        {"{Exif}", "ExposureBiasValue", 0.0, &none, "0 EV"},
        {"{GPS}", "Latitude", 53.5, &gpsSiblings, "53° 30' 0.00'' N"},
        {"{GPS}", "Altitude", 12.5, &gpsSiblings, "12.50 m below sea level"},
        {"{ExifAux}", "LensInfo", Value(lvp::Array{24.0, 70.0, 4.0, 4.0}), &none, "24-70 mm f/4"},
        {"{ExifAux}", "LensInfo", Value(lvp::Array{18.0, 55.0, 3.5, 5.6}), &none,
         "18-55 mm f/3.5-5.6"},
        {"", "Orientation", 6, &none, "6 (Rotated 90° CCW)"},
        {"{TIFF}", "Make", "Canon", &none, "Canon"},
        {"{IPTC}", "Keywords", Value(lvp::Array{"Alps", "Lake"}), &none, "Alps, Lake"},
        {"{Exif}", "MaxApertureValue", 1.0, &none, "f/1.4"},
    };
    // Every case passes its own sibling dictionary, so a value never sees the siblings of another
    // case.
    for (const Case& c : cases)
        EXPECT_EQ(LVFileInfo::readablePropertyValue(c.dictionary, c.entry, c.value, *c.siblings),
                  c.expected)
            << c.dictionary << " " << c.entry;
}

// A real photo made by ImageMagick and tagged by exiftool: the fields of the information panel
// agree with exiftool's own reading of the file.
TEST(LVFileInfo, RealPhotoMatchesExiftool) {
    const auto dir = lvtest::scratchDir();
    const auto jpg = dir / "photo.jpg";
    // Makes a 320x200 JPEG with a density of 300 pixels per inch, the value the resolution check
    // below expects.
    ASSERT_TRUE(
        lvtest::run("convert -size 320x200 gradient:navy-orange -density 300 -units "
                    "PixelsPerInch -quality 90 " +
                    lvtest::q(jpg)));
    // The "#=" form writes the numeric code instead of a printed word. Orientation 6 makes the
    // panel swap the size to 200x320.
    ASSERT_TRUE(
        lvtest::run("exiftool -q -overwrite_original -Make=NIKON '-Model=NIKON D850' "
                    "'-DateTimeOriginal=2023:07:14 18:30:05' '-CreateDate=2023:07:14 18:30:06' "
                    "-ExposureTime=0.004 -FNumber=5.6 -ISO=400 -FocalLength=35 -EXIF:Flash#=16 "
                    "-ExposureProgram#=3 "
                    "-MeteringMode#=5 -Orientation#=6 -Rating=4 -Keywords=Alps -Keywords=Lake "
                    "'-LensModel=24-70mm f/2.8' -Software=Darktable -Copyright=Ann -Artist=Bob "
                    "-GPSLatitude=46.5 -GPSLatitudeRef=N -GPSLongitude=8.25 -GPSLongitudeRef=E "
                    "-GPSAltitude=1200 -GPSAltitudeRef=0 " +
                    lvtest::q(jpg)));
    // One exiftool run: "-Tag=value" lines, numbers unformatted.
    std::map<std::string, std::string> tags;
    // -n keeps numbers unformatted and -args prints each tag as "-Name=value", so each value can
    // be compared with the raw field.
    std::istringstream lines(
        lvtest::output("exiftool -s -n -args -EXIF:all -XMP:Rating "
                       "-GPS:GPSLatitude -GPS:GPSLongitude -GPS:GPSAltitude -IPTC:all "
                       "-File:ImageWidth -File:ImageHeight " +
                       lvtest::q(jpg)));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t eq = line.find('=');
        // substr(1, eq - 1) drops the leading '-' and keeps the name up to '='; lines without '='
        // are skipped.
        if (line.size() > 1 && eq != std::string::npos)
            tags[line.substr(1, eq - 1)] = line.substr(eq + 1);
    }
    // A tag exiftool did not print reads as an empty string through operator[], so that comparison
    // fails instead of throwing.
    auto tool = [&](const std::string& tag) { return tags[tag]; };
    LVFileInfo info(1);
    ASSERT_TRUE(info.reloadAllProperties(jpg));
    const auto v = info.values();
    // Integers are compared as text, in the same decimal form exiftool printed.
    EXPECT_EQ(std::to_string(*v->width), tool("ImageWidth"));
    EXPECT_EQ(std::to_string(*v->height), tool("ImageHeight"));
    EXPECT_EQ(std::to_string(*v->orientation), tool("Orientation"));
    EXPECT_EQ(*v->cameraMaker, tool("Make"));
    EXPECT_EQ(*v->cameraModel, tool("Model"));
    EXPECT_EQ(*v->cameraLensModel, tool("LensModel"));
    EXPECT_EQ(*v->editingSoftware, tool("Software"));
    EXPECT_EQ(*v->copyright, tool("Copyright"));
    EXPECT_EQ(*v->owner, tool("Artist"));
    EXPECT_DOUBLE_EQ(*v->exposureTime, std::stod(tool("ExposureTime")));
    EXPECT_DOUBLE_EQ(*v->FNumber, std::stod(tool("FNumber")));
    EXPECT_DOUBLE_EQ(*v->focalLength, std::stod(tool("FocalLength")));
    EXPECT_DOUBLE_EQ(*v->ISOSpeedRating, std::stod(tool("ISO")));
    EXPECT_EQ(std::to_string(*v->flash), tool("Flash"));
    EXPECT_EQ(std::to_string(*v->rating), tool("Rating"));
    EXPECT_EQ(v->keywordsString(),
              lvtest::output("exiftool -s3 -sep ', ' -Keywords " + lvtest::q(jpg)));
    // A tolerance is allowed here because the written coordinates may not read back to exactly the
    // same double.
    EXPECT_NEAR(*v->GPSLatitude, std::stod(tool("GPSLatitude")), 1e-9);
    EXPECT_NEAR(*v->GPSLongitude, std::stod(tool("GPSLongitude")), 1e-9);
    EXPECT_NEAR(*v->GPSAltitude, std::stod(tool("GPSAltitude")), 1e-9);
    EXPECT_DOUBLE_EQ(*v->resolutionX, 300.0);  // the density ImageMagick wrote
    ASSERT_TRUE(v->dateTimeOriginal);
    // exifString turns the local-time date back into EXIF text, so this checks the round trip
    // against the text exiftool wrote.
    EXPECT_EQ(lv::exifString(*v->dateTimeOriginal), tool("DateTimeOriginal"));
    EXPECT_EQ(lv::exifString(*v->dateTimeDigitized), tool("CreateDate"));
    // The panel's own texts for the same photo.
    EXPECT_EQ(v->imageSizeString(), "200x320");
    EXPECT_EQ(v->exposureString(), "1/250 sec at f/5.6");
    EXPECT_EQ(v->ratingString(), "★★★★");
    EXPECT_EQ(v->exposureProgramString(), "Aperture priority");
    // The code 5 written above shows as "Pattern" in the panel's own table.
    EXPECT_EQ(v->meteringModeString(), "Pattern");
    EXPECT_EQ(v->GPSAltitudeString(), "1200.00 m above sea level");
    EXPECT_EQ(v->orientationString(), "6 (Rotated 90° CCW)");
}

TEST(LVFileInfo, HostileFilesLeaveEverythingAbsent) {
    const auto dir = lvtest::scratchDir();
    {
        std::ofstream noise(dir / "noise.jpg", std::ios::binary);
        // A fixed seed gives the same bytes on every run, and only bits 16 and up of each step are
        // written.
        std::uint32_t x = 12345;
        // The JPEG start bytes make the reader treat the file as a JPEG and parse the noise that
        // follows.
        noise.put(char(0xFF)), noise.put(char(0xD8)), noise.put(char(0xFF));  // a JPEG's start
        for (int i = 0; i < 3000; ++i) noise.put(char((x = x * 1103515245 + 12345) >> 16));
    }
    // A whole 100x100 JPEG whose first 300 bytes become the cut-off file.
    ASSERT_TRUE(lvtest::run("convert -size 100x100 xc:gray " + lvtest::q(dir / "whole.jpg")));
    {
        std::ifstream whole(dir / "whole.jpg", std::ios::binary);
        std::string head(300, '\0');
        whole.read(head.data(), 300);
        std::ofstream(dir / "truncated.jpg", std::ios::binary) << head;
    }
    // Both the noise file and the file that does not exist must fail to load and leave the size
    // row "Not defined".
    for (const char* name : {"noise.jpg", "missing.jpg"}) {
        LVFileInfo info(1);
        EXPECT_FALSE(info.reloadAllProperties(dir / name));
        EXPECT_EQ(info.values()->imageSizeString(), "Not defined") << name;
    }
    // A cut-off file keeps what its header says, or nothing; never anything else.
    LVFileInfo truncated(1);
    truncated.reloadAllProperties(dir / "truncated.jpg");
    const std::string size = truncated.values()->imageSizeString();
    // The header alone may give 100x100; any other size would mean values read from bytes that are
    // not there.
    EXPECT_TRUE(size == "100x100" || size == "Not defined") << size;
}

}  // namespace
