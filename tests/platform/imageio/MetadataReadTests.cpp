// Reading metadata the mapping table alone would miss: facts that cameras keep only in their maker
// notes (through exiv2's easy access), IPTC as the file stores it, and the XMP item of a HEIF
// file that ends with a NUL. Fixtures are made here with ImageMagick, exiftool, exiv2 and
// heif-enc, in the shapes of exiv2's own test data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "ImageTestSupport.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/MetadataIptc.hpp"
#include "platform/imageio/MetadataMakerNotes.hpp"
#include "platform/imageio/MetadataReader.hpp"
#include "platform/imageio/MetadataText.hpp"
#include "platform/imageio/MetadataXmp.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/value/PropertyList.hpp"

namespace lvtest {
namespace {

using lvp::Dictionary;
using lvp::ImageSource;
using lvp::Value;
namespace prop = lvp::prop;

std::string capture(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A small JPEG of a camera: exiftool writes IFD0, exiv2 builds the maker note from its commands.
fs::path cameraJpeg(const fs::path& dir, const std::string& name, const std::string& exiftoolArgs,
                    const std::string& exiv2Commands) {
    const fs::path file = dir / name;
    run("convert -size 48x32 gradient:navy-orange -quality 90 " + q(file));
    run("exiftool -q -q -m -overwrite_original " + exiftoolArgs + " " + q(file));
    if (!exiv2Commands.empty()) {
        const fs::path commands = dir / (name + ".exiv2");
        std::ofstream(commands) << exiv2Commands;
        run("exiv2 -q -m " + q(commands) + " mo " + q(file));
    }
    return file;
}

Dictionary propertiesOf(const fs::path& file) {
    auto source = ImageSource::createWithPath(file);
    EXPECT_TRUE(source) << file;
    return source ? source->properties(0).value_or(Dictionary{}) : Dictionary{};
}

const Value* entry(const Dictionary& d, std::string_view dictionary, std::string_view key) {
    const Value* sub = d.find(dictionary);
    return sub ? sub->find(key) : nullptr;
}

std::string textOf(const Value* v) {
    return v && v->string() ? *v->string() : std::string("(none)");
}

// Cameras that keep ISO, lens, exposure program, metering, white balance or serial number only in
// their maker notes: each fact comes out as exiv2 reads the tag (its interpreted text, checked
// against the exiv2 program too), where that is the photo's fact (tests/engine/metadata/
// maker_agreement.py holds ISO and lens to exiftool's reading).
TEST(MakerNotes, FactsKeptOnlyThereAreRead) {
    struct Fact {
        std::string_view dictionary, entry, exiv2Key, expected;
        std::string_view exiv2Text = {};  // exiv2's text when it differs from ours ("100/1")
    };
    struct Camera {
        const char* name;
        const char* exiftool;
        const char* exiv2;
        std::vector<Fact> facts;
    };
    const std::string_view kExif = prop::kExifDictionary, kAux = prop::kExifAuxDictionary;
    const std::string_view iso = prop::exif::kISOSpeedRatings, lens = prop::exifAux::kLensModel;
    const Camera cameras[] = {
        {"nikon-d100.jpg",
         "-Make='NIKON CORPORATION' '-Model=NIKON D100' -ExposureTime=1/60",
         "set Exif.Nikon3.ISOSpeed Short 0 200\n"
         "set Exif.Nikon3.LensData Undefined 48 49 48 48 0 0 6 84 83 83 36 36 6\n"
         "set Exif.Nikon3.LensType Byte 0\n"
         "set Exif.Nikon3.SerialNumber Ascii 1234567\n"
         "set Exif.Nikon3.WhiteBalance Ascii SUNNY\n",
         {{kExif, iso, "Exif.Nikon3.ISOSpeed", "200"},
          {kAux, lens, "Exif.NikonLd1.LensIDNumber", "Nikon AF Micro-Nikkor 55mm f/2.8"},
          {kAux, prop::exifAux::kSerialNumber, "Exif.Nikon3.SerialNumber", "1234567"},
          {kAux, prop::exifAux::kWhiteBalance, "Exif.Nikon3.WhiteBalance", "SUNNY"}}},
        // Without lens data, the lens the maker note describes by its range.
        {"nikon-d70.jpg",
         "-Make='NIKON CORPORATION' '-Model=NIKON D70'",
         "set Exif.Nikon3.ISOSpeed Short 0 400\n"
         "set Exif.Nikon3.Lens Rational 24/1 85/1 28/10 40/10\n",
         {{kExif, iso, "Exif.Nikon3.ISOSpeed", "400"},
          {kAux, lens, "Exif.Nikon3.Lens", "24-85mm F2.8-4"}}},
        {"canon-powershot.jpg",
         "-Make=Canon '-Model=Canon PowerShot G9'",
         "set Exif.CanonSi.ISOSpeed Short 160\n"
         "set Exif.CanonCs.LensType Short 1\n"
         "set Exif.CanonCs.MeteringMode Short 3\n"
         "set Exif.CanonCs.ExposureProgram Short 3\n"
         "set Exif.CanonSi.WhiteBalance Short 1\n",
         {{kExif, iso, "Exif.CanonSi.ISOSpeed", "100"},
          {kAux, lens, "Exif.CanonCs.LensType", "Canon EF 50mm f/1.8"},
          {kAux, prop::exifAux::kMeteringMode, "Exif.CanonCs.MeteringMode", "Evaluative"},
          {kAux, prop::exifAux::kExposureProgram, "Exif.CanonCs.ExposureProgram",
           "Aperture priority (Av)"},
          {kAux, prop::exifAux::kWhiteBalance, "Exif.CanonSi.WhiteBalance", "Daylight"}}},
        {"pentax.jpg",
         "-Make='PENTAX Corporation' '-Model=PENTAX *ist D'",
         "set Exif.Pentax.ISO Short 6\nset Exif.Pentax.LensType Byte 3 17\n",
         {{kExif, iso, "Exif.Pentax.ISO", "100"},
          {kAux, lens, "Exif.Pentax.LensType", "smc PENTAX-FA SOFT 85mm F2.8"}}},
        // Olympus's 0x1001 is an APEX value (exiftool's ISOValue: 5 is ISO 100) that exiv2
        // prints as if it were the speed: no ISO comes from it.
        {"olympus.jpg",
         "-Make='OLYMPUS OPTICAL CO.,LTD' -Model=C5050Z",
         "set Exif.Olympus.ISOSpeed Rational 5/1\n",
         {{kExif, iso, "Exif.Olympus.ISOSpeed", "(none)", "5/1"}}},
        {"sony.jpg",
         "-Make=SONY -Model=DSLR-A100",
         "set Exif.Sony1.LensID Long 2\nset Exif.Sony1.WhiteBalance Long 16\n",
         {{kAux, lens, "Exif.Sony1.LensID", "Minolta AF 28-70mm F2.8 G"},
          {kAux, prop::exifAux::kWhiteBalance, "Exif.Sony1.WhiteBalance", "Daylight"}}},
        // A lens in words, spelt as lens names are (as exiftool prints it).
        {"panasonic.jpg",
         "-Make=Panasonic -Model=DMC-G1",
         "set Exif.Panasonic.LensType Ascii LUMIX G VARIO 14-45/F3.5-5.6\n",
         {{kAux, lens, "Exif.Panasonic.LensType", "LUMIX G VARIO 14-45mm F3.5-5.6",
           "LUMIX G VARIO 14-45/F3.5-5.6"}}},
        {"fujifilm.jpg",
         "-Make=FUJIFILM '-Model=FinePix S5000'",
         "set Exif.Fujifilm.SerialNumber Ascii FPX 123456\n",
         {{kAux, prop::exifAux::kSerialNumber, "Exif.Fujifilm.SerialNumber", "FPX 123456"}}},
    };
    const fs::path dir = scratchDir();
    for (const Camera& camera : cameras) {
        const fs::path file = cameraJpeg(dir, camera.name, camera.exiftool, camera.exiv2);
        const Dictionary p = propertiesOf(file);
        for (const Fact& f : camera.facts) {
            // The fixture holds what we think it holds: exiv2's own reading of the tag.
            EXPECT_EQ(capture("exiv2 -q -Pt -K " + std::string(f.exiv2Key) + " " + q(file)),
                      f.exiv2Text.empty() ? f.expected : f.exiv2Text)
                << camera.name << " " << f.exiv2Key;
            const Value* v = entry(p, f.dictionary, f.entry);
            if (f.entry == iso && f.expected == "(none)") {
                EXPECT_FALSE(v) << camera.name;
            } else if (f.entry == iso) {
                ASSERT_TRUE(v && v->array() && v->array()->size() == 1) << camera.name;
                EXPECT_EQ(std::to_string(v->array()->front().integerOr(0)), f.expected)
                    << camera.name;
            } else {
                EXPECT_EQ(textOf(v), f.expected) << camera.name << " " << f.entry;
            }
        }
    }
}

// What the EXIF IFD says wins; a code exiv2 has no words for gives nothing.
TEST(MakerNotes, ExifFieldsComeFirst) {
    const fs::path file = cameraJpeg(
        scratchDir(), "both.jpg",
        "-Make=Canon '-Model=Canon EOS 5D' -ISO=800 -EXIF:MeteringMode#=5 '-LensModel=EF24-105mm'",
        "set Exif.CanonSi.ISOSpeed Short 160\n"
        "set Exif.CanonCs.LensType Short 1\n"
        "set Exif.CanonCs.MeteringMode Short 3\n"
        "set Exif.CanonCs.ExposureProgram Short 99\n");
    const Dictionary p = propertiesOf(file);
    EXPECT_EQ(*entry(p, prop::kExifDictionary, prop::exif::kISOSpeedRatings),
              Value(lvp::Array{800}));
    EXPECT_EQ(textOf(entry(p, prop::kExifAuxDictionary, prop::exifAux::kLensModel)), "EF24-105mm");
    EXPECT_FALSE(entry(p, prop::kExifAuxDictionary, prop::exifAux::kMeteringMode));
    EXPECT_FALSE(entry(p, prop::kExifAuxDictionary, prop::exifAux::kExposureProgram));
}

// Writes `iim` as the IPTC of a JPEG in a Photoshop APP13 segment, as exiftool and exiv2 cannot:
// a second copy of a dataset that may occur once, and a time without its zone.
void insertSegment(const fs::path& jpeg, unsigned char marker, const std::string& payload) {
    std::string data = readAll(jpeg);
    const std::size_t length = payload.size() + 2;
    std::string segment{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                        static_cast<char>(length & 0xFF)};
    segment += payload;
    data.insert(2, segment);
    std::ofstream(jpeg, std::ios::binary) << data;
}

std::string dataset(int record, int number, const std::string& value) {
    std::string d{'\x1C', static_cast<char>(record), static_cast<char>(number),
                  static_cast<char>(value.size() >> 8), static_cast<char>(value.size() & 0xFF)};
    return d + value;
}

std::string photoshopIptc(const std::string& iim) {
    std::string ps = std::string("Photoshop 3.0", 14) + "8BIM" + std::string("\x04\x04\0\0", 4);
    const std::size_t n = iim.size();
    ps += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
           static_cast<char>(n)};
    ps += iim;
    if (n % 2) ps += '\0';
    return ps;
}

// Two Photoshop blocks with IPTC each (two programs' APP13 segments): the first is the photo's,
// as exiftool and exiv2 show it; the second (exiftool's "IPTC2") is not carried over it.
TEST(StoredIptc, TheFirstOfTwoPhotoshopBlocksIsThePhotos) {
    const fs::path dir = scratchDir();
    const fs::path file = dir / "two-blocks.jpg";
    run("convert -size 48x32 xc:gray " + q(file));
    const std::string first = dataset(2, 0, std::string("\0\x04", 2)) + dataset(2, 90, "Kiel");
    const std::string second = dataset(2, 0, std::string("\0\x04", 2)) + dataset(2, 90, "Bonn");
    insertSegment(file, 0xED, photoshopIptc(second));
    insertSegment(file, 0xED, photoshopIptc(first));  // inserted first: ends up in front
    const Dictionary p = propertiesOf(file);
    EXPECT_EQ(textOf(entry(p, prop::kIPTCDictionary, prop::iptc::kCity)), "Kiel");
    const Value* stored = entry(p, prop::kSourceMetadataDictionary, prop::sourceMetadata::kIPTC);
    ASSERT_TRUE(stored && stored->data());
    EXPECT_EQ(std::string(stored->data()->begin(), stored->data()->end()), first);
}

TEST(StoredIptc, IsKeptAsStoredAndTimesWithoutAZoneStayLocal) {
    const fs::path dir = scratchDir();
    const fs::path file = dir / "scan.jpg";
    run("convert -size 48x32 xc:gray " + q(file));
    const std::string iim = dataset(2, 0, std::string("\0\x04", 2)) + dataset(2, 110, "Agency A") +
                            dataset(2, 55, "20090506") + dataset(2, 60, "070809") +
                            dataset(2, 110, "Agency B");
    insertSegment(file, 0xED, photoshopIptc(iim));
    // The block as the file holds it, datasets in order.
    const std::string bytes = readAll(file);
    const lvp::Data block = lvp::imageio::jpegIptcBlock(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_EQ(std::string(block.begin(), block.end()), iim);
    const auto sets = lvp::imageio::iimDatasets(block);
    ASSERT_EQ(sets.size(), 5u);
    EXPECT_EQ(std::string(sets[4].bytes.begin(), sets[4].bytes.end()), "Agency B");

    const Dictionary p = propertiesOf(file);
    EXPECT_EQ(textOf(entry(p, prop::kIPTCDictionary, prop::iptc::kTimeCreated)), "07:08:09");
    EXPECT_EQ(textOf(entry(p, prop::kIPTCDictionary, prop::iptc::kDateCreated)), "2009-05-06");
    const Value* kept = entry(p, prop::kSourceMetadataDictionary, prop::sourceMetadata::kIPTC);
    ASSERT_TRUE(kept && kept->data());
    EXPECT_EQ(std::string(kept->data()->begin(), kept->data()->end()), iim);
}

// Damaged IIM gives what precedes the damage, never a read past the block.
TEST(StoredIptc, DamagedBlocksStopAtTheDamage) {
    const std::string good = dataset(2, 120, "Caption");
    const std::string cases[] = {
        good + std::string("\x1C\x02\x05\x00\x40short", 10),  // length past the end
        good + std::string("\x1C\x02\x05\x80\x00", 5),        // extended length of no bytes
        good + "\x1D garbage",                                // no tag marker
    };
    for (const std::string& c : cases) {
        const auto sets =
            lvp::imageio::iimDatasets({reinterpret_cast<const std::uint8_t*>(c.data()), c.size()});
        ASSERT_EQ(sets.size(), 1u) << c;
        EXPECT_EQ(sets[0].number, 120);
    }
    // The APP13 segment of a JPEG: a last resource of odd size without its pad byte, and one
    // longer than the segment.
    const auto jpegWith = [](const std::string& resources) {
        const std::string payload = std::string("Photoshop 3.0", 14) + resources;
        const std::size_t length = payload.size() + 2;
        return std::string("\xFF\xD8\xFF\xED", 4) + static_cast<char>(length >> 8) +
               static_cast<char>(length & 0xFF) + payload + std::string("\xFF\xD9", 2);
    };
    const std::string odd = dataset(2, 5, "x!");  // 7 bytes: a pad byte would follow
    const std::string resource("8BIM\x04\x04\0\0\0\0\0", 11);
    const std::pair<std::string, std::string> jpegs[] = {
        {jpegWith(resource + "\x07" + odd), odd},
        {jpegWith(resource + "\x40" + odd), ""},
    };
    for (const auto& [jpeg, expected] : jpegs) {
        const lvp::Data block = lvp::imageio::jpegIptcBlock(
            {reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()});
        EXPECT_EQ(std::string(block.begin(), block.end()), expected);
    }
}

// Phones end the XMP item of a HEIF photo with a NUL: the packet is read all the same, and the
// properties still make a property list (`lumivorant info --plist` failed on such photos).
TEST(HeifXmp, ItemEndingWithANulIsRead) {
    const fs::path dir = scratchDir();
    const fs::path jpeg = dir / "phone.jpg";
    run("convert -size 64x48 gradient:red-blue -quality 90 " + q(jpeg));
    run("exiftool -q -overwrite_original -Make=Apple '-Model=iPhone 15 Pro' -XMP-dc:Title=Harbour "
        "'-XMP-photoshop:DateCreated=2024:05:06 07:08:09+02:00' " +
        q(jpeg));
    // heif-enc copies the JPEG's XMP segment as it is: a NUL after the packet goes along.
    std::string data = readAll(jpeg);
    const std::string header("http://ns.adobe.com/xap/1.0/\0", 29);
    const std::size_t at = data.find(header);
    ASSERT_NE(at, std::string::npos);
    const std::size_t length =
        (static_cast<unsigned char>(data[at - 2]) << 8 | static_cast<unsigned char>(data[at - 1])) +
        1;
    data[at - 2] = static_cast<char>(length >> 8);
    data[at - 1] = static_cast<char>(length & 0xFF);
    data.insert(at - 2 + length - 1, 1, '\0');
    std::ofstream(jpeg, std::ios::binary) << data;
    const fs::path heic = dir / "phone.heic";
    ASSERT_TRUE(run("heif-enc -q 60 " + q(jpeg) + " -o " + q(heic)));
    ASSERT_NE(readAll(heic).find(std::string("</x:xmpmeta>", 12)), std::string::npos);

    const Dictionary p = propertiesOf(heic);
    EXPECT_EQ(textOf(entry(p, prop::kIPTCDictionary, prop::iptc::kObjectName)), "Harbour");
    EXPECT_EQ(textOf(entry(p, prop::kXMPDictionary, prop::xmp::kDateCreated)),
              "2024-05-06T07:08:09+02:00");
    const std::string packet =
        textOf(entry(p, prop::kSourceMetadataDictionary, prop::sourceMetadata::kXMP));
    EXPECT_EQ(packet.find('\0'), std::string::npos);
    LVError error;
    EXPECT_TRUE(lvp::PropertyList::serialize(Value(p), lvp::PropertyListFormat::Xml, &error))
        << error.failureReason;
}

// Bytes that only look like UTF-8 (an encoded surrogate, an overlong form) are legacy text, read as
// Windows-1252 like any other: they reached property lists as "UTF-8" and sank the whole list.
TEST(MetadataText, NearUtf8IsReadAsLegacyText) {
    const fs::path file = cameraJpeg(scratchDir(), "artist.jpg", "-Make=Test",
                                     "set Exif.Image.Artist Ascii Jos\xED\xA0\x80\n"
                                     "set Exif.Image.Copyright Ascii \xE0\x80\xAF 2024\n");
    const Dictionary p = propertiesOf(file);
    EXPECT_EQ(textOf(entry(p, prop::kTIFFDictionary, prop::tiff::kArtist)),
              "Jos\xC3\xAD\xC2\xA0\xE2\x82\xAC");
    EXPECT_EQ(textOf(entry(p, prop::kTIFFDictionary, prop::tiff::kCopyright)),
              "\xC3\xA0\xE2\x82\xAC\xC2\xAF 2024");
    EXPECT_TRUE(lvp::PropertyList::serialize(Value(p), lvp::PropertyListFormat::Binary));
}

// exiv2's XMP toolkit is not safe on two threads: a packet parsed while another thread parses one
// (and registers a namespace it has not seen) lost properties or came back empty. Every packet
// here brings a namespace of its own, as photos from unknown programs do.
TEST(MetadataText, PacketsParsedOnSeveralThreadsKeepEveryProperty) {
    constexpr int kThreads = 4, kRounds = 150, kProperties = 40;
    // The namespace prefix of thread t's round r.
    auto prefixOf = [](int t, int r) {
        return std::string(1, 't')
            .append(std::to_string(t))
            .append(1, 'r')
            .append(std::to_string(r));
    };
    auto packet = [&](int t, int r) {
        const std::string ns = prefixOf(t, r);
        std::string p =
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
            "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
            "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
            "xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:" +
            ns + "='http://example.com/" + ns + "/' xmp:Rating='4'>";
        for (int k = 0; k < kProperties; ++k)
            p += "<" + ns + ":p" + std::to_string(k) + ">v" + std::to_string(k) + "</" + ns + ":p" +
                 std::to_string(k) + ">";
        p += "<dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></dc:subject>";
        return p + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    };
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                const auto props = lvp::xmpPropertyTexts(packet(t, r));
                const std::string prefix = prefixOf(t, r);
                bool ok = props.size() == kProperties + 2;
                for (int k = 0; ok && k < kProperties; ++k) {
                    const std::string name = prefix + ":p" + std::to_string(k);
                    const auto it = std::find_if(props.begin(), props.end(),
                                                 [&](const auto& p) { return p.first == name; });
                    ok = it != props.end() &&
                         it->second == std::string(1, 'v').append(std::to_string(k));
                }
                if (!ok) ++wrong[t];
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

// A simple XMP text is one value, whatever its length: "Red" once, not "Red, Red, Red" (a text's
// count() is its length in bytes); arrays give their items.
TEST(MetadataText, SimpleTextsAreOneValue) {
    const std::string packet =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
        "xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:own='http://example.org/own/' "
        "xmp:Label='Red' own:Version='v0'>"
        "<dc:subject>harbour</dc:subject>"
        "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bo</rdf:li></rdf:Seq></dc:creator>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>";
    const auto props = lvp::xmpPropertyTexts(packet);
    const auto text = [&](const std::string& name) {
        const auto it = std::find_if(props.begin(), props.end(),
                                     [&](const auto& p) { return p.first == name; });
        return it == props.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(text("xmp:Label"), "Red");
    EXPECT_EQ(text("own:Version"), "v0");
    EXPECT_EQ(text("dc:creator"), "Ann, Bo");

    // The same packet read for the photo's facts: one keyword, the label.
    Dictionary p;
    std::string error;
    ASSERT_TRUE(lvp::imageio::readMetadataBlocks({}, packet, false, p, error)) << error;
    EXPECT_EQ(*entry(p, prop::kIPTCDictionary, prop::iptc::kKeywords),
              Value(lvp::Array{Value("harbour")}));
    EXPECT_EQ(textOf(entry(p, prop::kXMPDictionary, prop::xmp::kLabel)), "Red");
}

// A lens a maker note's code names is taken only when it can be the photo's.
TEST(MakerNotes, LensNamesFitThePhoto) {
    struct Case {
        const char* name;
        double focal, fNumber, rangeMin, rangeMax;
        bool fits;
    };
    const Case cases[] = {
        {"Canon EF 28mm f/2.8", 5.8, 2.8, 5.8, 17.4, false},  // a compact's lens range
        {"Canon EF 28mm f/2.8", 28, 2.8, 28, 28, true},
        {"Canon EF-S 24mm f/2.8 STM", 24, 4, 0, 0, true},
        {"smc PENTAX-F 35-70mm F3.5-4.5", 400, 5.6, 0, 0, false},  // taken at 400 mm
        {"Sigma 18-50mm F2.8-4.5 HSM OS", 50, 16, 0, 0, true},
        {"Sigma 70-300mm F4-5.6 Macro", 200, 2.8, 0, 0, false},  // wider than the lens opens
        {"Sony E PZ 16-50mm F3.5-5.6 OSS", 30, 5, 0, 0, true},
        {"18.0 - 55.0 mm", 18, 3.5, 18, 55, true},
        {"Sigma Lens", 50, 4, 0, 0, false},                     // no focal length: no lens
        {"Sigma 150-600mm F5-6.3 + 1.4x", 840, 9, 0, 0, true},  // a converter lengthens
        {"EF100mm f/2.8L Macro IS USM", 100, 2.8, 0, 0, true},
        {"AF-S Nikkor 85mm f/1.8G", 0, 0, 0, 0, true},  // nothing known to hold it against
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            lvp::imageio::lensNameFitsPhoto(c.name, c.focal, c.fNumber, c.rangeMin, c.rangeMax),
            c.fits)
            << c.name << " at " << c.focal;
}

// Packets exiv2's toolkit refuses whole for one fault are read as exiftool reads them: the first
// of two copies of a property stays, an element that is no XML goes, the rest is kept.
TEST(MetadataXmp, RefusedPacketsAreRepaired) {
    const std::string head =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
    const std::string tail = "</rdf:RDF></x:xmpmeta>";
    const std::string dc =
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
        "<dc:subject><rdf:Bag><rdf:li>ship</rdf:li><rdf:li>sea</rdf:li>"
        "</rdf:Bag></dc:subject></rdf:Description>";
    struct Case {
        const char* what;
        std::string packet;
        bool repaired;
        const char* label;  // xmp:Label after reading
    };
    const Case cases[] = {
        {"a property twice, in two descriptions",
         head + dc +
             "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
             "<xmp:Label>Red</xmp:Label></rdf:Description>"
             "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
             "<xmp:Label>Blue</xmp:Label></rdf:Description>" +
             tail,
         true, "Red"},
        {"as an attribute and as an element",
         head + dc +
             "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
             "xmp:Label='Green'><xmp:Label>Blue</xmp:Label></rdf:Description>" +
             tail,
         true, "Green"},
        {"an element whose name is no XML name",
         head + dc +
             "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
             "xmlns:exif='http://ns.adobe.com/exif/1.0/'><exif:TIFF/EPStandardID>0x01"
             "</exif:TIFF/EPStandardID><xmp:Label>Purple</xmp:Label></rdf:Description>" +
             tail,
         true, "Purple"},
        {"a struct's field named as a property is no copy of it",
         head + dc +
             "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
             "xmlns:s='http://example.org/s/'><xmp:Label>Yellow</xmp:Label><s:Box "
             "rdf:parseType='Resource'><xmp:Label>inner</xmp:Label></s:Box></rdf:Description>" +
             tail,
         false, "Yellow"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lvp::imageio::repairedXmpPacket(c.packet).has_value(), c.repaired) << c.what;
        Dictionary p;
        std::string error;
        ASSERT_TRUE(lvp::imageio::readMetadataBlocks({}, c.packet, false, p, error)) << c.what;
        EXPECT_EQ(textOf(entry(p, prop::kXMPDictionary, prop::xmp::kLabel)), c.label) << c.what;
        EXPECT_EQ(*entry(p, prop::kIPTCDictionary, prop::iptc::kKeywords),
                  Value(lvp::Array{Value("ship"), Value("sea")}))
            << c.what;
    }
}

}  // namespace
}  // namespace lvtest
