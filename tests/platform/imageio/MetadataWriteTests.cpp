// The photo's metadata written back: a camera JPEG's EXIF, IPTC and XMP (made with exiftool) read
// with ImageSource, written to each format that carries metadata, and read again with ImageSource
// and with exiv2's command line; removed entries stay removed; pixel-layout entries are restated.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <thread>

#include "WriteTestSupport.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvtest {
namespace {

using lvp::Dictionary;
using lvp::ImageDestination;
using lvp::Value;
namespace ImageType = lvp::ImageType;
namespace prop = lvp::prop;

// exiv2 -Pkv output (key, plain value) as a map; repeated keys joined with "|".
std::map<std::string, std::string> exiv2Tags(const fs::path& file) {
    // Collects every tag exiv2 prints for the file. A key that appears on several lines keeps its
    // values in exiv2's print order, joined with "|": three Keywords lines give one entry
    // "first|second|third".
    std::map<std::string, std::string> tags;
    // Reads the file through exiv2's command line rather than ImageSource, so the expectations do
    // not rest on our own reader.
    const std::string out = run("exiv2 -q -Pkv " + quoted(file));
    std::size_t start = 0;
    // Walks the output line by line. The last line counts even without a trailing newline, because
    // end then falls back to out.size(). After it, start becomes size+1 and the loop stops.
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        start = end + 1;
        // Lines with no space, such as an empty line, hold no value and are skipped.
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        std::string key = line.substr(0, space);
        // The value starts at the first non-space after the key, which drops exiv2's column
        // padding: "Exif.Image.Orientation    1" gives "1". A key followed only by spaces gets an
        // empty value, since substr starts at line.size().
        std::string value = line.substr(line.find_first_not_of(' ', space) == std::string::npos
                                            ? line.size()
                                            : line.find_first_not_of(' ', space));
        // On a duplicate key, emplace leaves the map unchanged and returns the existing entry,
        // which is then extended.
        auto [it, inserted] = tags.emplace(key, value);
        if (!inserted) it->second += "|" + value;
    }
    return tags;
}

// Gives the properties of image 0, or nullopt when the file cannot be opened as an image source.
std::optional<Dictionary> propertiesOf(const fs::path& file) {
    auto source = lvp::ImageSource::createWithPath(file);
    if (!source) return std::nullopt;
    return source->properties(0);
}

// Two-level lookup that yields null when either the sub-dictionary or the key is absent, so
// callers test a single pointer.
const Value* entry(const Dictionary& d, std::string_view dict, std::string_view key) {
    const Value* sub = d.find(dict);
    return sub ? sub->find(key) : nullptr;
}

// Returns the nested dictionary under key, creating it when missing and replacing any
// non-dictionary value with an empty one. This lets callers set or erase entries without checking
// first. The reference points into d.
Dictionary& sub(Dictionary& d, std::string_view key) {
    Value& v = d[key];
    if (!v.isDictionary()) v = Dictionary();
    return *v.dictionary();
}

// A camera JPEG: our own pixels, then the camera's and the photographer's metadata put in by
// exiftool (so that the source is not something our writer made).
fs::path makeCameraJpeg(const ScratchDir& dir) {
    // Written first by our own writer with no properties; exiftool then adds all the metadata. The
    // fixture's tags therefore do not come from the code under test.
    const fs::path file = dir / "camera.jpg";
    // Three 8-bit colour channels, no alpha, 64 × 48, matching the ExifImageWidth and
    // ExifImageHeight given to exiftool.
    const Picture p = makePicture(3, Depth::U8, false, 64, 48);
    EXPECT_TRUE(ImageDestination::write(file, ImageType::kJPEG, p.buffer.view(), p.format, {}));
    // A trailing '#' on a tag name makes exiftool take the number as written. CodedCharacterSet
    // marks the IPTC strings as UTF-8, so the non-ASCII keyword is stored as given.
    const std::string command =
        "exiftool -q -overwrite_original"
        " -EXIF:DateTimeOriginal='2021:07:14 09:30:00' -EXIF:CreateDate='2021:07:14 09:30:05'"
        " -EXIF:ModifyDate='2021:07:15 10:00:00' -EXIF:Make=Nikon -EXIF:Model='Z 6'"
        " -EXIF:ExposureTime=1/250 -EXIF:FNumber=2.8 -EXIF:ISO=400 -EXIF:FocalLength=35"
        " -EXIF:LensModel='NIKKOR Z 24-70mm f/4 S' -EXIF:Artist='Ada Lovelace'"
        " -EXIF:Copyright='(c) 2021 Ada Lovelace' -EXIF:Software='Camera 1.0'"
        " -EXIF:Orientation#=6 -EXIF:ColorSpace#=1 -EXIF:ExifImageWidth=64 -EXIF:ExifImageHeight=48"
        " -EXIF:GPSLatitude=48.858222 -EXIF:GPSLatitudeRef=N -EXIF:GPSLongitude=2.2945"
        " -EXIF:GPSLongitudeRef=E -EXIF:GPSAltitude=35.5 -EXIF:GPSAltitudeRef#=0"
        " -IPTC:Keywords=Paris -IPTC:Keywords=Tower -IPTC:Keywords='Z\xc3\xbcrich'"
        " -IPTC:CodedCharacterSet=UTF8"
        " -IPTC:CopyrightNotice='(c) 2021 Ada Lovelace' -IPTC:ObjectName=Evening"
        " -IPTC:By-line='Ada Lovelace' -XMP:Rating=4 " +
        quoted(file);
    // A failing exiftool run is reported without stopping. The file is still returned, and the
    // caller's later assertions show what is missing.
    int status = 0;
    run(command, &status);
    EXPECT_EQ(status, 0) << command;
    return file;
}

// Skips the current test when haveTool does not find the command.
#define REQUIRE_TOOL(name) \
    if (!haveTool(name)) GTEST_SKIP() << name << " is not installed"

// Each parameter pairs an ImageType identifier with the output file name.
class MetadataRoundTrip
    : public ::testing::TestWithParam<std::pair<std::string_view, const char*>> {};

TEST_P(MetadataRoundTrip, CameraJpegMetadataSurvives) {
    // exiftool builds the fixture; exiv2 reads the output back.
    REQUIRE_TOOL("exiftool");
    REQUIRE_TOOL("exiv2");
    ScratchDir dir;
    // The camera's properties as ImageSource reads them. This is both the input to the writer and
    // the baseline for comparison.
    const auto source = propertiesOf(makeCameraJpeg(dir));
    ASSERT_TRUE(source);
    // What the converter does before saving: the pixels are upright now.
    Dictionary props = *source;
    // Orientation is reset at the top level and in the TIFF dictionary, so neither place still
    // carries the camera's 6; exiv2 must then report 1.
    props.set(prop::kOrientation, 1);
    sub(props, prop::kTIFFDictionary).set(prop::tiff::kOrientation, 1);
    sub(props, prop::kTIFFDictionary).set(prop::tiff::kSoftware, "Lumivorant 0.1");
    // LZW strips must survive exiv2 rewriting the TIFF structure around them.
    sub(props, prop::kTIFFDictionary).set(prop::tiff::kCompression, 5);

    const auto [type, name] = GetParam();
    // 37 × 23 differs from the fixture's 64 × 48, so pixel dimensions copied from the source
    // instead of restated would show. Generic RGB rather than sRGB is what makes the ColorSpace
    // tag 65535 below.
    const Picture p = makePicture(3, Depth::U8, false, 37, 23, lvp::ColorSpace::genericRGB());
    const fs::path out = dir / name;
    LVError error;
    ASSERT_TRUE(ImageDestination::write(out, type, p.buffer.view(), p.format, props, &error))
        << error.failureReason;

    const auto written = propertiesOf(out);
    ASSERT_TRUE(written);
    struct Expect {
        std::string_view dict, key;
    };
    // Entries that must come back exactly equal to the source.
    const Expect same[] = {
        {prop::kExifDictionary, prop::exif::kDateTimeOriginal},
        {prop::kExifDictionary, prop::exif::kDateTimeDigitized},
        {prop::kExifDictionary, prop::exif::kISOSpeedRatings},
        {prop::kTIFFDictionary, prop::tiff::kMake},
        {prop::kTIFFDictionary, prop::tiff::kModel},
        {prop::kTIFFDictionary, prop::tiff::kArtist},
        {prop::kTIFFDictionary, prop::tiff::kCopyright},
        {prop::kTIFFDictionary, prop::tiff::kDateTime},
        {prop::kExifAuxDictionary, prop::exifAux::kLensModel},
        {prop::kGPSDictionary, prop::gps::kLatitudeRef},
        {prop::kGPSDictionary, prop::gps::kLongitudeRef},
        {prop::kGPSDictionary, prop::gps::kAltitudeRef},
        {prop::kIPTCDictionary, prop::iptc::kKeywords},
        {prop::kIPTCDictionary, prop::iptc::kStarRating},
        {prop::kIPTCDictionary, prop::iptc::kCopyrightNotice},
        {prop::kIPTCDictionary, prop::iptc::kObjectName},
        {prop::kIPTCDictionary, prop::iptc::kByline},
    };
    for (const Expect& e : same) {
        const Value* before = entry(*source, e.dict, e.key);
        // Checked first, so that an entry the fixture or reader never produced is not blamed on
        // the writer.
        ASSERT_NE(before, nullptr) << "the fixture lacks " << e.dict << e.key;
        const Value* after = entry(*written, e.dict, e.key);
        ASSERT_NE(after, nullptr) << name << " lost " << e.dict << e.key;
        EXPECT_EQ(*after, *before) << name << " " << e.dict << e.key << ": " << after->describe()
                                   << " vs " << before->describe();
    }
    // Entries compared as real numbers within 1e-6 rather than for exact equality.
    const Expect close[] = {
        {prop::kExifDictionary, prop::exif::kExposureTime},
        {prop::kExifDictionary, prop::exif::kFNumber},
        {prop::kExifDictionary, prop::exif::kFocalLength},
        {prop::kGPSDictionary, prop::gps::kLatitude},
        {prop::kGPSDictionary, prop::gps::kLongitude},
        {prop::kGPSDictionary, prop::gps::kAltitude},
    };
    for (const Expect& e : close) {
        const Value* before = entry(*source, e.dict, e.key);
        const Value* after = entry(*written, e.dict, e.key);
        ASSERT_TRUE(before && after) << name << " " << e.dict << e.key;
        // The fallbacks differ (-1 against -2), so an entry that is not a number on both sides
        // fails by 1 instead of matching.
        EXPECT_NEAR(after->realOr(-1), before->realOr(-2), 1e-6) << name << " " << e.key;
    }
    // Restated for the new pixels rather than copied.
    EXPECT_EQ(written->find(prop::kOrientation)->integerOr(0), 1);
    EXPECT_EQ(written->find(prop::kPixelWidth)->integerOr(0), 37);

    // An independent reader sees the same, including the XMP that photographers' tools read.
    const auto tags = exiv2Tags(out);
    // Yields "(missing)" for an absent tag, so a lost tag fails with a readable value instead of
    // an empty string.
    auto tag = [&](const std::string& key) {
        auto it = tags.find(key);
        return it == tags.end() ? std::string("(missing)") : it->second;
    };
    EXPECT_EQ(tag("Exif.Photo.DateTimeOriginal"), "2021:07:14 09:30:00") << name;
    EXPECT_EQ(tag("Exif.Image.Make"), "Nikon");
    EXPECT_EQ(tag("Exif.Image.Orientation"), "1");
    EXPECT_EQ(tag("Exif.Image.Software"), "Lumivorant 0.1");
    EXPECT_EQ(tag("Exif.Photo.PixelXDimension"), "37");
    EXPECT_EQ(tag("Exif.Photo.PixelYDimension"), "23");
    // 65535 is EXIF's uncalibrated ColorSpace value, which follows from writing generic RGB
    // pixels; the sRGB case below expects 1.
    EXPECT_EQ(tag("Exif.Photo.ColorSpace"), "65535") << "the pixels are not sRGB any more";
    EXPECT_EQ(tag("Exif.GPSInfo.GPSLatitudeRef"), "N");
    // Three Keywords lines joined by exiv2Tags in the order exiv2 printed them.
    EXPECT_EQ(tag("Iptc.Application2.Keywords"), "Paris|Tower|Z\xc3\xbcrich");
    EXPECT_EQ(tag("Iptc.Application2.Copyright"), "(c) 2021 Ada Lovelace");
    EXPECT_EQ(tag("Xmp.xmp.Rating"), "4");
    // The fixture sets subject, title, creator and rights only as IPTC entries. Their XMP forms
    // here are what the written file states, in exiv2's formatting (comma-joined bags,
    // language-tagged alternatives).
    EXPECT_EQ(tag("Xmp.dc.subject"), "Paris, Tower, Z\xc3\xbcrich");
    EXPECT_EQ(tag("Xmp.dc.title"), "lang=\"x-default\" Evening");
    EXPECT_EQ(tag("Xmp.dc.creator"), "Ada Lovelace");
    EXPECT_EQ(tag("Xmp.dc.rights"), "lang=\"x-default\" (c) 2021 Ada Lovelace");
    // Lossless pixels are intact after exiv2 rewrote the file.
    if (type == ImageType::kTIFF || type == ImageType::kPNG) {
        // 8-bit RGB samples decoded by ImageMagick: 37 × 23 × 3 = 2553 values.
        const auto samples = magickSamples(out, "rgb", 8);
        ASSERT_EQ(samples.size(), 37u * 23u * 3u);
        // Checks every 97th sample, about 27 in all. For i = 97 the code gives channel 1 at pixel
        // 32, which is x 32, y 0. For i = 194 it gives channel 2 at pixel 64, which is x 27, y 1.
        for (std::uint64_t i = 0; i < 37 * 23 * 3; i += 97)
            EXPECT_EQ(samples[i],
                      expectedSample(p, static_cast<int>(i % 3), (i / 3) % 37, (i / 3) / 37, 8));
    }
    // The colour profile is still there after exiv2 rewrote the file.
    EXPECT_EQ(run("exiftool -s3 -ICC_Profile:ProfileDescription " + quoted(out)),
              lvp::ColorSpace::genericRGB()->description() + "\n")
        << name;
}

// The generator names each case by the file extension, so "out.jp2" becomes the case jp2.
INSTANTIATE_TEST_SUITE_P(Formats, MetadataRoundTrip,
                         ::testing::Values(std::pair{ImageType::kJPEG, "out.jpg"},
                                           std::pair{ImageType::kTIFF, "out.tiff"},
                                           std::pair{ImageType::kPNG, "out.png"},
                                           std::pair{ImageType::kJPEG2000, "out.jp2"}),
                         [](const auto& info) {
                             std::string n = info.param.second;
                             return n.substr(n.find('.') + 1);
                         });

TEST(MetadataWrite, RemovedEntriesDoNotAppear) {
    REQUIRE_TOOL("exiftool");
    REQUIRE_TOOL("exiv2");
    ScratchDir dir;
    const auto source = propertiesOf(makeCameraJpeg(dir));
    ASSERT_TRUE(source);
    Dictionary props = *source;
    // The whole GPS dictionary goes, so any key starting with Exif.GPSInfo. counts as a failure.
    props.erase(prop::kGPSDictionary);
    // Keywords, rating and by-line go from IPTC and the artist from TIFF. Their XMP counterparts
    // (dc:subject, xmp:Rating, dc:creator) must be absent too.
    sub(props, prop::kIPTCDictionary).erase(prop::iptc::kKeywords);
    sub(props, prop::kIPTCDictionary).erase(prop::iptc::kStarRating);
    sub(props, prop::kTIFFDictionary).erase(prop::tiff::kArtist);
    sub(props, prop::kIPTCDictionary).erase(prop::iptc::kByline);
    const Picture p = makePicture(3, Depth::U8, false);
    for (auto [type, name] : {std::pair{ImageType::kJPEG, "r.jpg"},
                              {ImageType::kTIFF, "r.tiff"},
                              {ImageType::kPNG, "r.png"},
                              {ImageType::kJPEG2000, "r.jp2"}}) {
        const fs::path out = dir / name;
        ASSERT_TRUE(ImageDestination::write(out, type, p.buffer.view(), p.format, props));
        const auto tags = exiv2Tags(out);
        for (const auto& [key, value] : tags) {
            // rfind with position 0 is a starts-with test; npos means the key does not begin with
            // the GPS prefix.
            EXPECT_EQ(key.rfind("Exif.GPSInfo.", 0), std::string::npos) << name << " " << key;
            EXPECT_NE(key, "Iptc.Application2.Keywords") << name;
            EXPECT_NE(key, "Xmp.dc.subject") << name;
            EXPECT_NE(key, "Xmp.xmp.Rating") << name;
            EXPECT_NE(key, "Xmp.dc.creator") << name;
            EXPECT_NE(key, "Exif.Image.Artist") << name;
        }
        // Make must remain, so the loop cannot pass merely because no metadata was written at all.
        EXPECT_EQ(tags.count("Exif.Image.Make"), 1u) << name << ": the rest is still written";
    }
}

TEST(MetadataWrite, PixelLayoutEntriesAreStatedForTheNewPixels) {
    REQUIRE_TOOL("exiv2");
    ScratchDir dir;
    Dictionary props;
    // The top-level orientation 8 and the TIFF orientation 3 disagree; the expected tag is 8.
    // Likewise the top-level DPI of 240 and the TIFF XResolution of 72 end in 240/1.
    props.set(prop::kOrientation, 8);
    props.set(prop::kDPIWidth, 240.0);
    props.set(prop::kDPIHeight, 240.0);
    Dictionary& exif = sub(props, prop::kExifDictionary);
    // Stale dimensions and an uncalibrated colour space. The output must state 37, 23 and 1 (sRGB)
    // for the untagged picture instead.
    exif.set(prop::exif::kPixelXDimension, 6000);
    exif.set(prop::exif::kPixelYDimension, 4000);
    exif.set(prop::exif::kColorSpace, 65535);
    exif.set(prop::exif::kDateTimeOriginal, "2020:01:02 03:04:05");
    Dictionary& tiff = sub(props, prop::kTIFFDictionary);
    tiff.set(prop::tiff::kOrientation, 3);
    tiff.set(prop::tiff::kXResolution, 72.0);
    // The white point is given but must not be written.
    tiff.set(prop::tiff::kWhitePoint, Value(lvp::Array{Value(0.3127), Value(0.329)}));
    // Given as 1, but the expected IPTC value is derived from the new size and orientation.
    sub(props, prop::kIPTCDictionary).set(prop::iptc::kImageOrientation, 1);
    const Picture p = makePicture(3, Depth::U8, false, 37, 23);  // untagged: taken as sRGB
    const fs::path out = dir / "layout.jpg";
    ASSERT_TRUE(ImageDestination::write(out, ImageType::kJPEG, p.buffer.view(), p.format, props));
    const auto tags = exiv2Tags(out);
    auto tag = [&](const std::string& key) {
        auto it = tags.find(key);
        return it == tags.end() ? std::string("(missing)") : it->second;
    };
    EXPECT_EQ(tag("Exif.Image.Orientation"), "8");
    EXPECT_EQ(tag("Exif.Image.XResolution"), "240/1");
    EXPECT_EQ(tag("Exif.Photo.PixelXDimension"), "37");
    EXPECT_EQ(tag("Exif.Photo.PixelYDimension"), "23");
    EXPECT_EQ(tag("Exif.Photo.ColorSpace"), "1");
    EXPECT_EQ(tag("Exif.Image.WhitePoint"), "(missing)");
    // Shown turned a quarter (orientation 8), the 37 × 23 picture is a portrait.
    EXPECT_EQ(tag("Iptc.Application2.ImageOrientation"), "P");
}

TEST(MetadataWrite, PngTextEntriesBecomeTextChunks) {
    // pngcheck lists the PNG chunks and their keywords.
    REQUIRE_TOOL("pngcheck");
    ScratchDir dir;
    Dictionary props;
    Dictionary& png = sub(props, prop::kPNGDictionary);
    png.set(prop::png::kAuthor, "Ada Lovelace");
    png.set(prop::png::kTitle, "Caf\xc3\xa9");  // not Latin-1 safe as UTF-8: an iTXt chunk
    png.set(prop::png::kDescription, "Evening light");
    // An EXIF entry makes the file carry EXIF as well, so the text chunks must survive beside it.
    sub(props, prop::kExifDictionary).set(prop::exif::kDateTimeOriginal, "2020:01:02 03:04:05");
    const Picture p = makePicture(3, Depth::U8, false);
    const fs::path out = dir / "text.png";
    ASSERT_TRUE(ImageDestination::write(out, ImageType::kPNG, p.buffer.view(), p.format, props));
    const std::string chunks = run("pngcheck -v " + quoted(out));
    EXPECT_NE(chunks.find("tEXt at offset"), std::string::npos) << chunks;
    EXPECT_NE(chunks.find("keyword: Author"), std::string::npos) << chunks;
    EXPECT_NE(chunks.find("keyword: Description"), std::string::npos)
        << "exiv2 keeps the description when it adds EXIF: " << chunks;
    EXPECT_NE(chunks.find("keyword: Title"), std::string::npos) << chunks;
    EXPECT_NE(chunks.find("No errors detected"), std::string::npos) << chunks;
    // -t prints the text chunks' contents, where the author string must appear.
    EXPECT_NE(run("pngcheck -t " + quoted(out)).find("Ada Lovelace"), std::string::npos);
    // Runs only when ImageSource opens the file; each entry must then read back as the same UTF-8
    // string.
    if (auto back = propertiesOf(out)) {
        for (auto [key, text] : {std::pair{prop::png::kTitle, "Caf\xc3\xa9"},
                                 {prop::png::kDescription, "Evening light"},
                                 {prop::png::kAuthor, "Ada Lovelace"}}) {
            const Value* v = entry(*back, prop::kPNGDictionary, key);
            ASSERT_NE(v, nullptr) << key;
            EXPECT_EQ(v->stringOr(""), text);
        }
    }
}

// GIF, BMP and PDF are given IPTC keywords and an orientation. Only the success of each write is
// checked; the files are not read back.
TEST(MetadataWrite, FormatsWithoutMetadataStillWrite) {
    ScratchDir dir;
    Dictionary props;
    sub(props, prop::kIPTCDictionary).set(prop::iptc::kKeywords, Value(lvp::Array{Value("x")}));
    props.set(prop::kOrientation, 6);
    const Picture p = makePicture(3, Depth::U8, false);
    for (auto [type, name] : {std::pair{ImageType::kGIF, "m.gif"},
                              {ImageType::kBMP, "m.bmp"},
                              {ImageType::kPDF, "m.pdf"}}) {
        LVError error;
        EXPECT_TRUE(
            ImageDestination::write(dir / name, type, p.buffer.view(), p.format, props, &error))
            << name << ": " << error.failureReason;
    }
}

// Four threads each write and read eight JPEGs, 32 round trips in all. Every file name is unique
// per thread and index, so the only shared state is the read-only picture and properties plus the
// atomic counter.
TEST(MetadataWrite, ThreadsWriteAndReadXmpAtTheSameTime) {
    ScratchDir dir;
    const Picture p = makePicture(3, Depth::U8, false, 32, 32);
    Dictionary props;
    sub(props, prop::kIPTCDictionary).set(prop::iptc::kStarRating, 3);
    sub(props, prop::kIPTCDictionary)
        .set(prop::iptc::kKeywords, Value(lvp::Array{Value("a"), Value("b")}));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) {
                // "t" + std::string trips a false -Wrestrict at -O3 (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                const fs::path file =
                    dir / ("t" + std::to_string(t) + "_" + std::to_string(i) + ".jpg");
#pragma GCC diagnostic pop
                if (!ImageDestination::write(file, ImageType::kJPEG, p.buffer.view(), p.format,
                                             props)) {
                    // A failed write counts once and skips its read-back.
                    ++failures;
                    continue;
                }
                auto back = propertiesOf(file);
                const Value* rating =
                    back ? entry(*back, prop::kIPTCDictionary, prop::iptc::kStarRating) : nullptr;
                // A missing rating, or one other than the 3 written, counts as a failure.
                if (!rating || rating->integerOr(0) != 3) ++failures;
            }
        });
    // All threads are joined before the counter is read.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace lvtest
