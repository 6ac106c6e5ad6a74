// Metadata fidelity: EXIF values read by their TIFF type (extremes included), a converted file that
// starts from the source's blocks with the edits on top, IPTC text encodings, and the JPEG 2000
// resolution box. Fixtures are made here with exiftool and exiv2 and read back with both.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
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

// Expands to an unbraced if whose body is GTEST_SKIP, so it must stand as a whole statement at the
// top of a test body; the test is skipped when any one of exiftool, exiv2 or ImageMagick's convert
// is missing.
#define REQUIRE_TOOLS()                                                      \
    if (!haveTool("exiftool") || !haveTool("exiv2") || !haveTool("convert")) \
    GTEST_SKIP() << "exiftool, exiv2 or ImageMagick is not installed"

// Opens the file and returns the properties of image 0. A file that cannot be opened records a
// non-fatal failure and yields an empty dictionary, as does an absent property set, so the calling
// test keeps running and fails on its own lookups.
Dictionary propertiesOf(const fs::path& file) {
    auto source = lvp::ImageSource::createWithPath(file);
    EXPECT_TRUE(source) << file;
    return source ? source->properties(0).value_or(Dictionary{}) : Dictionary{};
}

// Two-level lookup that returns null when either the sub-dictionary or the key is missing, so
// callers can test against nullptr or with EXPECT_FALSE.
const Value* entry(const Dictionary& d, std::string_view dict, std::string_view key) {
    const Value* sub = d.find(dict);
    return sub ? sub->find(key) : nullptr;
}

// Returns a writable sub-dictionary, creating it when the key is absent and replacing any
// non-dictionary value stored there, so set and erase always have a target.
Dictionary& sub(Dictionary& d, std::string_view key) {
    Value& v = d[key];
    if (!v.isDictionary()) v = Dictionary();
    return *v.dictionary();
}

// Removes trailing newlines only, so multi-line tool output such as "Archive\nFamily" keeps its
// inner line breaks.
std::string chomp(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// The stored value of one tag as exiftool reads it (-n: numbers as stored, no print conversion).
std::string exiftoolValue(const fs::path& file, const std::string& tag) {
    // -s3 prints the bare value. The tag is pasted into the command unquoted, so it must be a
    // plain tag name. Without -f, a missing tag gives an empty string rather than "-".
    return chomp(run("exiftool -q -q -n -s3 -" + tag + " " + quoted(file)));
}

// Several tags in one run (exiftool starts slowly): "-" for a missing one.
std::vector<std::string> exiftoolValues(const fs::path& file,
                                        const std::vector<std::string>& tags) {
    // Builds a print format of one $Tag per tag, joined by the 0x1F byte so that values containing
    // commas or spaces stay whole; for example {"ISO", "Make"} gives "$ISO\x1f$Make".
    std::string format;
    for (const std::string& t : tags) format += (format.empty() ? "$" : "\x1f$") + t;
    // The format is single-quoted so the shell leaves the $ signs alone; -f makes exiftool print
    // "-" for a missing tag, which keeps one field per tag.
    const std::string out = chomp(run("exiftool -q -q -n -f -p '" + format + "' " + quoted(file)));
    std::vector<std::string> values;
    std::size_t start = 0;
    // Each separator closes one value and the text after the last one is the final value, so N
    // tags give N values as long as no value contains the separator byte.
    for (std::size_t end; (end = out.find('\x1f', start)) != std::string::npos; start = end + 1)
        values.push_back(out.substr(start, end - start));
    values.push_back(out.substr(start));
    return values;
}

// -Pv prints only the value of the -K key; rationals come out as numerator/denominator, which lets
// the tests compare the stored terms exactly.
std::string exiv2Value(const fs::path& file, const std::string& key) {
    return chomp(run("exiv2 -q -Pv -K " + key + " " + quoted(file)));
}

// Builds a 48x32 gradient JPEG with ImageMagick, then applies the exiftool arguments, then the
// exiv2 commands, in that order. Every exit-status check is non-fatal, so the returned path may
// name a fixture that is missing some of its tags.
fs::path makeJpeg(const ScratchDir& dir, const std::string& name, const std::string& exiftoolArgs,
                  const std::vector<std::string>& exiv2Commands = {}) {
    const fs::path file = dir / name;
    int status = 0;
    // run stores the command's exit status in status, and the same variable is reused for each
    // later step.
    run("convert -size 48x32 gradient:navy-orange " + quoted(file), &status);
    EXPECT_EQ(status, 0);
    if (!exiftoolArgs.empty()) {
        run("exiftool -q -q -m -overwrite_original " + exiftoolArgs + " " + quoted(file), &status);
        EXPECT_EQ(status, 0) << exiftoolArgs;
    }
    if (!exiv2Commands.empty()) {
        const fs::path commands = dir / (name + ".exiv2");
        // Writes the command file with one exiv2 command per line; the temporary stream is flushed
        // and closed at the end of this statement, before exiv2 reads the file.
        std::ofstream(commands) << [&] {
            std::string all;
            for (const std::string& c : exiv2Commands) all += c + "\n";
            return all;
        }();
        // -m names the command file and mo runs those commands as modifications of the image in
        // place.
        run("exiv2 -q -m " + quoted(commands) + " mo " + quoted(file), &status);
        EXPECT_EQ(status, 0);
    }
    return file;
}

// What the converter does before saving, then the save.
fs::path convertLikeTheConverter(const ScratchDir& dir, const Dictionary& props,
                                 std::string_view type, const std::string& name) {
    // Works on a copy, so the caller's dictionary is left as it was. Orientation is reset to 1
    // both at the top level and in the TIFF dictionary, and Software is replaced; the tests treat
    // these as the converter's own changes.
    Dictionary p = props;
    p.set(prop::kOrientation, 1);
    sub(p, prop::kTIFFDictionary).set(prop::tiff::kOrientation, 1);
    sub(p, prop::kTIFFDictionary).set(prop::tiff::kSoftware, "Lumivorant test");
    // Fresh pixels of the fixture's 48x32 size, so only metadata carries over from the source.
    const Picture picture = makePicture(3, Depth::U8, false, 48, 32);
    const fs::path out = dir / name;
    LVError error;
    // A failed write is a non-fatal failure and the path is still returned, so later reads of the
    // missing file fail their own checks.
    EXPECT_TRUE(
        ImageDestination::write(out, type, picture.buffer.view(), picture.format, p, &error))
        << error.failureReason;
    return out;
}

// One field written with an exact TIFF type. exiv2Set writes it, exiftoolTag reads it back after
// conversion, and dict and key say where the read dictionary shows it.
struct TypedCase {
    const char* exiv2Set;  // exiv2 -M command
    const char* exiftoolTag;
    std::string_view dict, key;
    std::optional<double> expected;  // the dictionary's value; nullopt: no value
};

// Terms at and above 2^31 in unsigned rationals, the signed extremes, zero denominators, counts
// above one, UNDEFINED bytes and IPTC digits.
const TypedCase kTypedCases[] = {
    {"set Exif.Photo.ExposureTime Rational 167772160/3791912960", "ExposureTime",
     prop::kExifDictionary, prop::exif::kExposureTime, 167772160.0 / 3791912960.0},
    {"set Exif.Photo.FocalLength Rational 4294967295/1", "FocalLength", prop::kExifDictionary,
     prop::exif::kFocalLength, 4294967295.0},
    {"set Exif.Photo.ApertureValue Rational 3000000000/1000000000", "ApertureValue",
     prop::kExifDictionary, prop::exif::kApertureValue, 3.0},
    {"set Exif.Photo.ExposureBiasValue SRational -2147483648/2147483647", "ExposureCompensation",
     prop::kExifDictionary, prop::exif::kExposureBiasValue, -2147483648.0 / 2147483647.0},
    {"set Exif.Photo.BrightnessValue SRational 2147483647/-1", "BrightnessValue",
     prop::kExifDictionary, prop::exif::kBrightnessValue, -2147483647.0},
    {"set Exif.Photo.FNumber Rational 5/0", "FNumber", prop::kExifDictionary, prop::exif::kFNumber,
     std::nullopt},
    {"set Exif.Photo.SubjectDistance Rational 0/0", "SubjectDistance", prop::kExifDictionary,
     prop::exif::kSubjectDistance, std::nullopt},
    {"set Exif.Photo.StandardOutputSensitivity Long 4294967295", "StandardOutputSensitivity",
     prop::kExifDictionary, prop::exif::kStandardOutputSensitivity, 4294967295.0},
    {"set Exif.Photo.FocalLengthIn35mmFilm Short 65535", "FocalLengthIn35mmFormat",
     prop::kExifDictionary, prop::exif::kFocalLenIn35mmFilm, 65535.0},
    {"set Exif.GPSInfo.GPSAltitude Rational 4294967295/2", "GPSAltitude", prop::kGPSDictionary,
     prop::gps::kAltitude, 4294967295.0 / 2.0},
    {"set Exif.Photo.FileSource Undefined 3", "FileSource", prop::kExifDictionary,
     prop::exif::kFileSource, 3.0},
};

// Reads each typed field from one fixture, checks the values, then writes the dictionary to four
// formats and requires exiftool to print the same stored values for every output as for the
// source.
TEST(MetadataFidelity, ExifValuesAreReadByTheirTypeAndWrittenBackUnchanged) {
    REQUIRE_TOOLS();
    ScratchDir dir;
    std::vector<std::string> commands;
    // All typed cases go into a single fixture. ISO is added apart from them because it holds two
    // Shorts and must come back as an array, not a scalar.
    for (const TypedCase& c : kTypedCases) commands.emplace_back(c.exiv2Set);
    commands.emplace_back("set Exif.Photo.ISOSpeedRatings Short 65535 100");
    const fs::path source = makeJpeg(dir, "typed.jpg", "-IPTC:Urgency=5", commands);
    const Dictionary props = propertiesOf(source);

    for (const TypedCase& c : kTypedCases) {
        const Value* v = entry(props, c.dict, c.key);
        // Zero denominators (5/0 and 0/0) must produce no entry at all rather than an infinite or
        // NaN number.
        if (!c.expected) {
            EXPECT_EQ(v, nullptr) << c.exiv2Set << " has no value";
            continue;
        }
        ASSERT_NE(v, nullptr) << c.exiv2Set;
        // The tolerance is relative: for 4294967295 it is about 0.004, so reading the term as a
        // signed -1 fails. realOr(-1) makes a non-numeric value fail too. In 167772160/3791912960
        // the denominator is above 2^31, so a signed read would turn the quotient (about 0.0442)
        // negative.
        EXPECT_NEAR(v->realOr(-1), *c.expected, std::fabs(*c.expected) * 1e-12) << c.exiv2Set;
    }
    const Value* iso = entry(props, prop::kExifDictionary, prop::exif::kISOSpeedRatings);
    ASSERT_TRUE(iso && iso->array());
    // Both counts must come back, in order, as exact integers.
    EXPECT_EQ(*iso, Value(lvp::Array{Value(65535), Value(100)}));
    const Value* urgency = entry(props, prop::kIPTCDictionary, prop::iptc::kUrgency);
    ASSERT_NE(urgency, nullptr);
    EXPECT_EQ(urgency->integerOr(0), 5) << "the digit, not its character code";

    // ISO and Urgency sit at indices 0 and 1, and the typed cases follow in kTypedCases order; the
    // two checks below rely on that layout.
    std::vector<std::string> tags{"ISO", "IPTC:Urgency"};
    for (const TypedCase& c : kTypedCases) tags.emplace_back(c.exiftoolTag);
    // The whole list is compared, so whatever exiftool prints for the source, including for the
    // zero-denominator fields, each output must print the same.
    const std::vector<std::string> before = exiftoolValues(source, tags);
    ASSERT_EQ(before.size(), tags.size());
    EXPECT_EQ(before[0], "65535 100");
    EXPECT_EQ(before[1], "5");
    for (std::string_view type :
         {ImageType::kJPEG, ImageType::kTIFF, ImageType::kPNG, ImageType::kJPEG2000}) {
        const fs::path out = convertLikeTheConverter(
            dir, props, type, "out." + ImageDestination::preferredExtension(type));
        EXPECT_EQ(exiftoolValues(out, tags), before) << out.filename();
        // The fraction reduces to 128/2893, so this exact match shows the stored terms are copied
        // as they were, not recomputed from the double.
        EXPECT_EQ(exiv2Value(out, "Exif.Photo.ExposureTime"), "167772160/3791912960")
            << out.filename();
    }
}

// A photo with blocks the mapping does not know, twins that disagree, and the edits a metadata
// action makes: the output has everything else unchanged and the edits applied.
TEST(MetadataFidelity, OutputStartsFromTheSourceAndAppliesTheEdits) {
    REQUIRE_TOOLS();
    ScratchDir dir;
    // The fixture has EXIF, IPTC and XMP twins that disagree (a short IPTC By-line against a
    // longer XMP Creator, two IPTC keywords against three XMP subjects), GPS tags with no
    // dictionary mapping, and a PrintImageMatching block written as raw bytes through exiv2.
    const fs::path source = makeJpeg(
        dir, "edits.jpg",
        "-Make=Canon -Model='EOS R6' -ImageDescription='A harbour at dusk'"
        " -Copyright='(c) Jens' -Artist=Jens -GPSLatitude=53.5 -GPSLatitudeRef=N"
        " -GPSProcessingMethod=GPS -GPSAreaInformation=Hamburg -IPTC:Keywords=sea"
        " -IPTC:Keywords=ship -XMP-dc:Subject=sea -XMP-dc:Subject=ship"
        " -XMP-dc:Subject=lighthouse -IPTC:City=Hamburg -XMP-photoshop:City=Hamburg"
        " -IPTC:By-line=Jens -XMP-dc:Creator='Jens Truebiger' -XMP-xmpRights:Marked=True"
        " -XMP-iptcCore:Location=Landungsbruecken -FileSource=3 -SceneType=1",
        {"set Exif.Image.PrintImageMatching Undefined 80 114 105 110 116 73 77 0 48 51 48 48"});
    Dictionary props = propertiesOf(source);
    // The source-metadata dictionary must be present, since the output is built from the source's
    // blocks.
    ASSERT_TRUE(props.find(prop::kSourceMetadataDictionary));
    // The longer XMP twin is what the dictionary shows.
    EXPECT_EQ(*entry(props, prop::kIPTCDictionary, prop::iptc::kByline),
              Value(lvp::Array{Value("Jens Truebiger")}));

    // Dropping the whole GPS dictionary must also remove the unmapped GPS tags (ProcessingMethod,
    // AreaInformation), as the expected "-" values below show.
    props.erase(prop::kGPSDictionary);                                // Remove Private Tags
    sub(props, prop::kTIFFDictionary).erase(prop::tiff::kCopyright);  // … owner and copyright
    // Add Keywords: the list as read (XMP's, which wins) and one more.
    sub(props, prop::kIPTCDictionary)
        .set(prop::iptc::kKeywords,
             lvp::Array{Value("sea"), Value("ship"), Value("lighthouse"), Value("harbour")});
    // City is edited only in the IPTC dictionary, yet both IPTC:City and XMP-photoshop:City are
    // expected to change, so one edit must reach both twins.
    sub(props, prop::kIPTCDictionary).set(prop::iptc::kCity, "Cuxhaven");

    for (std::string_view type : {ImageType::kJPEG, ImageType::kTIFF}) {
        const fs::path out = convertLikeTheConverter(
            dir, props, type, "out." + ImageDestination::preferredExtension(type));
        const std::string name = out.filename().string();
        // The order of these tags matches the order of the expected values below.
        const std::vector<std::string> edited{
            "GPSLatitude",    "GPSProcessingMethod", "GPSAreaInformation",
            "IFD0:Copyright", "IPTC:Keywords",       "XMP-dc:Subject",
            "IPTC:City",      "XMP-photoshop:City",  "Software"};
        // GPS gone with its unmapped tags; the IPTC list keeps its own items and gets the added
        // one.
        EXPECT_EQ(exiftoolValues(out, edited),
                  (std::vector<std::string>{"-", "-", "-", "-", "sea, ship, harbour",
                                            "sea, ship, lighthouse, harbour", "Cuxhaven",
                                            "Cuxhaven", "Lumivorant test"}))
            << name;
        // Tags the edits do not touch, including XMP-only fields and PrintIMVersion from the raw
        // block, must print as they do in the source. A tag missing from both files prints "-" on
        // both sides and also passes.
        const std::vector<std::string> kept{"ImageDescription",
                                            "Artist",
                                            "Make",
                                            "FileSource",
                                            "SceneType",
                                            "IPTC:By-line",
                                            "XMP-dc:Creator",
                                            "XMP-xmpRights:Marked",
                                            "XMP-iptcCore:Location",
                                            "PrintIMVersion"};
        EXPECT_EQ(exiftoolValues(out, kept), exiftoolValues(source, kept)) << name;
    }
}

TEST(MetadataFidelity, LegacyIptcTextBecomesUtf8) {
    REQUIRE_TOOLS();
    ScratchDir dir;
    // No character set declared, Latin-1 bytes, as older software wrote them.
    const fs::path source = makeJpeg(dir, "latin1.jpg",
                                     "-charset iptc=Latin -IPTC:By-line='Jens Trübiger'"
                                     " -IPTC:Keywords=Straße -IPTC:City=Köln");
    const Dictionary props = propertiesOf(source);
    // The dictionary must hold the decoded text, not the raw Latin-1 bytes.
    EXPECT_EQ(*entry(props, prop::kIPTCDictionary, prop::iptc::kCity), Value("Köln"));

    const fs::path out = convertLikeTheConverter(dir, props, ImageType::kJPEG, "out.jpg");
    const std::vector<std::string> tags{"IPTC:CodedCharacterSet", "IPTC:By-line", "IPTC:Keywords",
                                        "IPTC:City"};
    // ESC % G declares UTF-8.
    EXPECT_EQ(exiftoolValues(source, tags),
              (std::vector<std::string>{"-", "Jens Trübiger", "Straße", "Köln"}));
    // The output declares its character set while the text prints exactly as it does for the
    // source.
    EXPECT_EQ(exiftoolValues(out, tags),
              (std::vector<std::string>{"\x1b%G", "Jens Trübiger", "Straße", "Köln"}));

    // Plain ASCII text keeps the source's (absent) declaration.
    const fs::path ascii = makeJpeg(dir, "ascii.jpg", "-IPTC:City=Koeln");
    const fs::path asciiOut =
        convertLikeTheConverter(dir, propertiesOf(ascii), ImageType::kJPEG, "ascii-out.jpg");
    EXPECT_EQ(exiftoolValues(asciiOut, {"IPTC:CodedCharacterSet", "IPTC:City"}),
              (std::vector<std::string>{"-", "Koeln"}));
}

TEST(MetadataFidelity, Jpeg2000CarriesTheResolution) {
    REQUIRE_TOOLS();
    ScratchDir dir;
    // Runs once with only the DPI and once with another metadata entry beside it, so the
    // resolution box is checked in both cases.
    for (const bool withMetadata : {false, true}) {
        Dictionary props;
        // The two axes get different DPI values, so swapped axes would fail the checks.
        props.set(prop::kDPIWidth, 300.0);
        props.set(prop::kDPIHeight, 150.0);
        if (withMetadata) sub(props, prop::kTIFFDictionary).set(prop::tiff::kMake, "Canon");
        const Picture p = makePicture(3, Depth::U8, false, 20, 10);
        const fs::path out = dir / (withMetadata ? "meta.jp2" : "plain.jp2");
        ASSERT_TRUE(
            ImageDestination::write(out, ImageType::kJPEG2000, p.buffer.view(), p.format, props));
        // exiftool -n gives grid points per centimetre: 300 dpi = 118.11
        EXPECT_NEAR(std::stod(exiftoolValue(out, "DisplayXResolution")), 300 / 2.54, 0.01);
        EXPECT_NEAR(std::stod(exiftoolValue(out, "DisplayYResolution")), 150 / 2.54, 0.01);
        EXPECT_NEAR(std::stod(exiftoolValue(out, "CaptureXResolution")), 300 / 2.54, 0.01);
        if (withMetadata) {
            // Other metadata must be carried next to the resolution box.
            EXPECT_EQ(exiftoolValue(out, "Make"), "Canon");
        }
    }
}

// IPTC as a scan tool wrote it by hand, in a Photoshop APP13 segment: a time without its zone and
// a dataset meant to occur once given twice. Both reach the output as they were, in order, beside
// an edit of another dataset.
TEST(MetadataFidelity, IptcTravelsAsRecorded) {
    REQUIRE_TOOLS();
    ScratchDir dir;
    const fs::path source = makeJpeg(dir, "scan.jpg", "-Make=EPSON");
    // Builds one record-2 IIM dataset: the 0x1C marker, record 2, the dataset number, then a
    // two-byte big-endian length whose high byte is always 0. Values must therefore be shorter
    // than 256 bytes.
    const auto dataset = [](int number, const std::string& value) {
        return std::string{'\x1C', '\x02', static_cast<char>(number), 0,
                           static_cast<char>(value.size())} +
               value;
    };
    // The stream gives dataset 110 twice ("Archive", then "Family"), a date 55, a time 60 with no
    // zone offset, and a city 90, in that order.
    const std::string iim = dataset(0, std::string("\0\x04", 2)) + dataset(110, "Archive") +
                            dataset(55, "20090506") + dataset(60, "070809") + dataset(90, "Kiel") +
                            dataset(110, "Family");
    // The 14-byte header includes its terminating NUL; it is followed by an 8BIM resource with id
    // 0x0404 and an empty name padded to two bytes.
    std::string ps = std::string("Photoshop 3.0", 14) + "8BIM" + std::string("\x04\x04\0\0", 4);
    // Four-byte big-endian size with only the low byte set, so the IIM stream must stay under 256
    // bytes; the line below pads odd-sized data to an even length.
    ps += std::string{0, 0, 0, static_cast<char>(iim.size())} + iim;
    if (iim.size() % 2) ps += '\0';
    {
        // Reads the whole JPEG and inserts the new APP13 segment at offset 2, right after the SOI
        // marker.
        std::ifstream in(source, std::ios::binary);
        std::string jpeg{std::istreambuf_iterator<char>(in), {}};
        // A JPEG segment length counts its own two length bytes but not the marker.
        const std::size_t length = ps.size() + 2;
        jpeg.insert(2, std::string{'\xFF', '\xED', static_cast<char>(length >> 8),
                                   static_cast<char>(length & 0xFF)} +
                           ps);
        std::ofstream(source, std::ios::binary) << jpeg;
    }
    // -a prints duplicate tags, so both Credit values come out, one per line.
    const auto credits = [](const fs::path& f) {
        return chomp(run("exiftool -q -q -a -s3 -IPTC:Credit " + quoted(f)));
    };
    // Checks that the hand-made fixture reads as written before the conversion.
    ASSERT_EQ(credits(source), "Archive\nFamily");

    Dictionary props = propertiesOf(source);
    // The edit touches a different dataset from the ones under test.
    sub(props, prop::kIPTCDictionary).set(prop::iptc::kCity, "Lübeck");
    const fs::path out = convertLikeTheConverter(dir, props, ImageType::kJPEG, "out.jpg");
    EXPECT_EQ(credits(out), "Archive\nFamily");
    // The time keeps its missing zone ("07:08:09") rather than gaining an offset.
    EXPECT_EQ(exiftoolValues(out, {"IPTC:TimeCreated", "IPTC:DateCreated", "IPTC:City"}),
              (std::vector<std::string>{"07:08:09", "2009:05:06", "Lübeck"}));
}

// A lens known only from the maker note, taken away with the camera facts, is not read again from
// the output; an unchanged one travels in the note.
TEST(MetadataFidelity, MakerNoteFactsFollowTheirEntries) {
    REQUIRE_TOOLS();
    ScratchDir dir;
    // Only the maker-note lens type is set; the library derives the lens model shown below from
    // it.
    const fs::path source =
        makeJpeg(dir, "powershot.jpg", "-Make=Canon '-Model=Canon PowerShot G9'",
                 {"set Exif.CanonCs.LensType Short 1", "set Exif.CanonSi.ISOSpeed Short 160"});
    Dictionary props = propertiesOf(source);
    ASSERT_EQ(*entry(props, prop::kExifAuxDictionary, prop::exifAux::kLensModel),
              Value("Canon EF 50mm f/1.8"));
    // With no edit, the lens model must be read again from the maker note copied into the output.
    const fs::path kept = convertLikeTheConverter(dir, props, ImageType::kJPEG, "kept.jpg");
    EXPECT_EQ(*entry(propertiesOf(kept), prop::kExifAuxDictionary, prop::exifAux::kLensModel),
              Value("Canon EF 50mm f/1.8"));

    // Erasing the derived lens model must remove the maker-note entry it came from.
    sub(props, prop::kExifAuxDictionary).erase(prop::exifAux::kLensModel);
    const fs::path removed = convertLikeTheConverter(dir, props, ImageType::kJPEG, "removed.jpg");
    const Dictionary after = propertiesOf(removed);
    EXPECT_FALSE(entry(after, prop::kExifAuxDictionary, prop::exifAux::kLensModel));
    // The maker-note lens type is gone while Make, from the main EXIF block, stays.
    EXPECT_EQ(exiftoolValues(removed, {"Canon:LensType", "Make"}),
              (std::vector<std::string>{"-", "Canon"}));
}

// An entry the dictionary changed that its tag cannot hold is left out and said; the file keeps
// every other entry.
TEST(MetadataFidelity, EntriesNoTagCanHoldAreReported) {
    REQUIRE_TOOLS();
    ScratchDir dir;
    // The fixture holds valid values for both fields that the test then replaces.
    const fs::path source =
        makeJpeg(dir, "src.jpg", "-Make=Canon -IPTC:Urgency=3 -ExposureTime=0.01");
    Dictionary props = propertiesOf(source);
    // Neither value fits its tag: Urgency takes digits only, and ExposureTime takes a rational,
    // not text.
    sub(props, prop::kIPTCDictionary).set(prop::iptc::kUrgency, "very");  // digits only
    sub(props, prop::kExifDictionary).set(prop::exif::kExposureTime, "fast");
    // A valid edit that must still be written beside the two rejected ones.
    sub(props, prop::kIPTCDictionary).set(prop::iptc::kCity, "Kiel");
    const Picture picture = makePicture(3, Depth::U8, false, 48, 32);
    const fs::path out = dir / "out.jpg";
    // The exact warning texts, with typographic quotes, Exif first and IPTC second.
    const std::vector<std::string> expected{
        "The metadata entry \u201c{Exif} ExposureTime\u201d could not be written.",
        "The metadata entry \u201c{IPTC} Urgency\u201d could not be written."};
    lvp::ImageWriteWarnings gathered;  // as a conversion gathers them around its save
    {
        // Warnings go only to the innermost live gatherer, so inner receives them and the outer
        // gatherer receives nothing.
        lvp::ImageWriteWarnings inner;  // only the innermost gatherer hears
        auto destination = ImageDestination::create(out, ImageType::kJPEG);
        ASSERT_TRUE(destination);
        ASSERT_TRUE(destination->addImage(picture.buffer.view(), picture.format, props));
        LVError error;
        ASSERT_TRUE(destination->finalize(&error)) << error.failureReason;
        // The destination keeps its own list of the same warnings.
        EXPECT_EQ(destination->warnings(), expected);
        // take() hands over what was gathered.
        EXPECT_EQ(inner.take(), expected);
    }
    // The outer gatherer stays empty even after the inner one is destroyed.
    EXPECT_TRUE(gathered.take().empty());
    // Rejected entries keep the source's values ("3", "0.01") instead of vanishing, and the valid
    // City edit is written.
    EXPECT_EQ(exiftoolValues(out, {"Make", "IPTC:City", "IPTC:Urgency", "ExposureTime"}),
              (std::vector<std::string>{"Canon", "Kiel", "3", "0.01"}));
}

// Puts `packet` into the JPEG as its XMP segment, as it is (exiftool and exiv2 write only
// packets they would read).
void insertXmp(const fs::path& jpeg, const std::string& packet) {
    std::ifstream in(jpeg, std::ios::binary);
    std::string data{std::istreambuf_iterator<char>(in), {}};
    // The XMP identifier string is 28 characters plus its terminating NUL, hence the explicit
    // length of 29.
    const std::string payload = std::string("http://ns.adobe.com/xap/1.0/", 29) + packet;
    // The length counts its own two bytes; with a two-byte field the payload must stay under 65534
    // bytes.
    const std::size_t length = payload.size() + 2;
    std::string segment{'\xFF', '\xE1', static_cast<char>(length >> 8),
                        static_cast<char>(length & 0xFF)};
    // Inserted at offset 2, right after SOI, ahead of every segment already in the file.
    data.insert(2, segment + payload);
    std::ofstream(jpeg, std::ios::binary) << data;
}

// XMP that exiv2's toolkit refuses whole for one property written twice (as Photoshop 7 wrote
// some) reaches the converted file with everything else; a packet beyond repair is named in the
// warnings instead of disappearing.
TEST(MetadataFidelity, XmpWithAPropertyTwiceIsCarried) {
    REQUIRE_TOOLS();
    ScratchDir dir;
    // One description holds a subject bag, a title, and photoshop:ColorMode given twice; tail
    // closes the packet.
    const std::string head =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
        "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'>"
        "<dc:subject><rdf:Bag><rdf:li>carrier</rdf:li><rdf:li>ship</rdf:li></rdf:Bag>"
        "</dc:subject><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Underway</rdf:li>"
        "</rdf:Alt></dc:title><photoshop:ColorMode>3</photoshop:ColorMode>"
        "<photoshop:ColorMode>3</photoshop:ColorMode>";
    const std::string tail = "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    const fs::path twice = makeJpeg(dir, "twice.jpg", "-Make=NIKON");
    insertXmp(twice, head + tail);
    const fs::path broken = makeJpeg(dir, "broken.jpg", "-Make=NIKON");
    // The same packet with an element that is opened and never closed.
    insertXmp(broken, head + "<dc:rights>" + tail);  // an element never closed
    const Picture picture = makePicture(3, Depth::U8, false, 48, 32);
    // Writes the source's properties onto new pixels as a JPEG and returns the destination's
    // warnings. Failures are non-fatal, so both cases run.
    const auto convert = [&](const fs::path& source, const fs::path& out) {
        auto destination = ImageDestination::create(out, ImageType::kJPEG);
        EXPECT_TRUE(destination);
        EXPECT_TRUE(
            destination->addImage(picture.buffer.view(), picture.format, propertiesOf(source)));
        LVError error;
        EXPECT_TRUE(destination->finalize(&error)) << error.failureReason;
        return destination->warnings();
    };
    // The duplicated property produces no warning, and the packet's other properties must arrive.
    EXPECT_TRUE(convert(twice, dir / "twice-out.jpg").empty());
    EXPECT_EQ(exiftoolValues(dir / "twice-out.jpg", {"XMP-dc:Subject", "XMP-dc:Title", "Make"}),
              (std::vector<std::string>{"carrier, ship", "Underway", "NIKON"}));
    // The broken packet yields exactly one warning naming the XMP block, and EXIF from the same
    // source is still written.
    EXPECT_EQ(
        convert(broken, dir / "broken-out.jpg"),
        (std::vector<std::string>{
            "The metadata entry \u201cXMP block of the original\u201d could not be written."}));
    EXPECT_EQ(exiftoolValue(dir / "broken-out.jpg", "Make"), "NIKON");
}

// The XMP toolkit under exiv2 is not safe on two threads: reading and writing XMP-rich photos on
// several threads at once must give what one thread gives, every time (a batch with --jobs lost
// whole packets or single properties now and then).
TEST(MetadataFidelity, SeveralThreadsReadAndWriteWhatOneThreadDoes) {
    REQUIRE_TOOLS();
    ScratchDir dir;
    // An XMP-heavy fixture covering several namespaces.
    std::string args =
        "-XMP-xmp:Rating=4 -XMP-xmp:Label=Red -XMP-xmp:CreateDate=2019:10:16T19:01:02+02:00 "
        "-XMP-photoshop:City=Kiel -XMP-photoshop:Headline=Harbour "
        "-XMP-dc:Title=Boats -XMP-dc:Description=Evening -XMP-dc:Creator=Ann "
        "-XMP-lr:HierarchicalSubject='places|Kiel' -XMP-iptcCore:Location=Pier "
        "-XMP-exif:DateTimeOriginal=2019:10:16T19:01:02 -XMP-tiff:Make=Canon";
    // Thirty subjects make the packet large.
    for (int k = 0; k < 30; ++k) args += " -XMP-dc:Subject=keyword" + std::to_string(k);
    const fs::path source = makeJpeg(dir, "rich.jpg", args);
    // The reference is read on the main thread before any worker starts.
    const Dictionary reference = propertiesOf(source);
    // The XMP subjects must show up as keywords, so the comparison covers XMP reading.
    ASSERT_TRUE(entry(reference, prop::kIPTCDictionary, prop::iptc::kKeywords));
    // Written once. Every threaded write must produce identical bytes, which holds only if writing
    // the same input always gives the same file.
    const fs::path written = convertLikeTheConverter(dir, reference, ImageType::kJPEG, "ref.jpg");
    std::ifstream in(written, std::ios::binary);
    const std::string referenceBytes{std::istreambuf_iterator<char>(in), {}};
    // Checks that XMP survived into the reference output.
    ASSERT_NE(exiftoolValue(written, "XMP:Rating"), "");

    // Four threads of twelve rounds each: 48 reads and 48 writes.
    constexpr int kThreads = 4, kRounds = 12;
    // Each thread touches only its own slot, so the counters need no locking; they are read after
    // join.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value so each thread keeps its own index; everything else is captured
        // by reference.
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                auto src = lvp::ImageSource::createWithPath(source);
                // A failed open and any property that differs from the reference both count as
                // wrong.
                if (!src || src->properties(0).value_or(Dictionary{}) != reference) ++wrong[t];
                // A distinct name per thread and round, so no two writes share a path.
                const fs::path out = dir / (std::to_string(t) + "_" + std::to_string(r) + ".jpg");
                // Repeats convertLikeTheConverter's preparation; any difference from it would
                // change the bytes and fail the comparison against referenceBytes.
                Dictionary p = reference;
                p.set(prop::kOrientation, 1);
                sub(p, prop::kTIFFDictionary).set(prop::tiff::kOrientation, 1);
                sub(p, prop::kTIFFDictionary).set(prop::tiff::kSoftware, "Lumivorant test");
                // A new picture each round, which must match the reference's pixels for the bytes
                // to be equal.
                const Picture picture = makePicture(3, Depth::U8, false, 48, 32);
                if (!ImageDestination::write(out, ImageType::kJPEG, picture.buffer.view(),
                                             picture.format, p, nullptr)) {
                    ++wrong[t];
                    // A failed write skips the byte comparison for that round.
                    continue;
                }
                std::ifstream o(out, std::ios::binary);
                if (std::string(std::istreambuf_iterator<char>(o), {}) != referenceBytes)
                    ++wrong[t];
            }
        });
    }
    // All threads are joined before wrong is read.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace lvtest
