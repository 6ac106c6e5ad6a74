// Properties read for browsing leave the metadata blocks out; properties read for converting keep
// them, whatever was read from the same source before. Fixtures are tagged with exiftool.
#include <gtest/gtest.h>

#include <string>

#include "ImageTestSupport.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvtest {
namespace {

using lvp::Dictionary;
using lvp::ImageSource;
using lvp::Value;
using Blocks = ImageSource::SourceBlocks;
namespace prop = lvp::prop;

// One parameter of the suite: the extension chooses the format ImageMagick converts to and the
// photo's file name, and iptc decides both whether the IPTC City tag is written and whether an
// IPTC block is expected after a Keep read.
struct Format {
    const char* extension;  // what ImageMagick writes
    bool iptc;              // whether exiftool can put an IPTC block into it
};

// gtest uses this to print a parameter in failure messages, so only the extension is shown.
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.extension;
}

class SourceBlocks : public ::testing::TestWithParam<Format> {
  protected:
    // A small picture with EXIF, XMP and (where the format has it) IPTC.
    fs::path taggedPhoto() {
        const fs::path dir = scratchDir();
        writePnm(dir / "p.ppm", 48, 32, [](int x, int y) { return Pixel{x * 5, y * 7, 90, 255}; });
        const fs::path photo = dir / (std::string("photo.") + GetParam().extension);
        // EXPECT rather than ASSERT: a failed conversion is recorded, but the helper still returns
        // the path and the test goes on.
        EXPECT_TRUE(run("convert " + q(dir / "p.ppm") + " " + q(photo)));
        // The two Subject values are expected back as the IPTC keywords "harbour,dusk" in that
        // order, and "harbour" must also appear in the XMP block.
        std::string tags =
            "-Make=Sony -Model=NEX-3N '-DateTimeOriginal=2024:05:06 07:08:09' -ISO=200"
            " -XMP-dc:Subject=harbour -XMP-dc:Subject=dusk";
        if (GetParam().iptc) tags += " -IPTC:City=Hamburg";
        EXPECT_TRUE(run("exiftool -q -overwrite_original " + tags + " " + q(photo)));
        return photo;
    }

    // Reads the properties of image 0 under the given block policy; a failed read is recorded and
    // gives an empty dictionary, so later comparisons fail instead of dereferencing nothing.
    static Dictionary read(const ImageSource& source, Blocks blocks) {
        LVError error;
        std::optional<Dictionary> props = source.properties(0, &error, blocks);
        EXPECT_TRUE(props) << error.description << " " << error.failureReason;
        return props.value_or(Dictionary{});
    }

    // Flattens one entry of a sub-dictionary to text: "-" when the sub-dictionary or key is
    // absent, a string as it is, an array joined by commas with "?" for non-string items,
    // otherwise the integer or -1.
    static std::string text(const Dictionary& d, std::string_view dict, std::string_view key) {
        const Value* sub = d.find(dict);
        const Value* v = sub ? sub->find(key) : nullptr;
        if (!v) return "-";
        if (const std::string* s = v->string()) return *s;
        if (const lvp::Array* a = v->array()) {
            std::string all;
            for (const Value& item : *a) {
                if (!all.empty()) all += ',';
                all += item.stringOr("?");
            }
            return all;
        }
        return std::to_string(v->integerOr(-1));
    }

    // The mapped entries a browser shows, one line.
    static std::string mapped(const Dictionary& d) {
        // Four fields joined by "|", for example "Sony|NEX-3N|2024:05:06 07:08:09|harbour,dusk";
        // an absent entry shows as "-", so a dropped field changes the string.
        return text(d, prop::kTIFFDictionary, prop::tiff::kMake) + "|" +
               text(d, prop::kTIFFDictionary, prop::tiff::kModel) + "|" +
               text(d, prop::kExifDictionary, prop::exif::kDateTimeOriginal) + "|" +
               text(d, prop::kIPTCDictionary, prop::iptc::kKeywords);
    }

    // Gives a raw block by key, or null when the source-metadata sub-dictionary is missing, as it
    // must be after a Skip read.
    static const Value* block(const Dictionary& d, std::string_view key) {
        const Value* blocks = d.find(prop::kSourceMetadataDictionary);
        return blocks ? blocks->find(key) : nullptr;
    }
};

TEST_P(SourceBlocks, BrowsingSkipsTheBlocksAndConvertingKeepsThem) {
    const fs::path photo = taggedPhoto();
    // Two separate sources on the same file, so neither reading can take over state left by the
    // other.
    auto browsing = ImageSource::createWithPath(photo);
    auto converting = ImageSource::createWithPath(photo);
    ASSERT_TRUE(browsing && converting);

    const Dictionary browsed = read(*browsing, Blocks::Skip);
    EXPECT_EQ(mapped(browsed), "Sony|NEX-3N|2024:05:06 07:08:09|harbour,dusk");
    EXPECT_FALSE(browsed.find(prop::kSourceMetadataDictionary));

    const Dictionary full = read(*converting, Blocks::Keep);
    EXPECT_EQ(mapped(full), mapped(browsed));
    const Value* exif = block(full, prop::sourceMetadata::kExif);
    ASSERT_TRUE(exif && exif->data());
    EXPECT_FALSE(exif->data()->empty());
    const Value* xmp = block(full, prop::sourceMetadata::kXMP);
    ASSERT_TRUE(xmp && xmp->string());
    EXPECT_NE(xmp->string()->find("harbour"), std::string::npos);
    // PNG is instantiated with iptc false, so its Keep read must carry no IPTC block while JPEG
    // and TIFF must.
    EXPECT_EQ(block(full, prop::sourceMetadata::kIPTC) != nullptr, GetParam().iptc);

    // Apart from the blocks, the two readings are the same dictionary.
    Dictionary withoutBlocks = full;
    // Once the blocks are removed, the Keep reading must equal the Skip reading, so skipping the
    // blocks removes nothing else.
    withoutBlocks.erase(prop::kSourceMetadataDictionary);
    EXPECT_TRUE(withoutBlocks == browsed);
}

// A source read for browsing first (a thumbnail, the photo list) still gives the converter every
// block, and one read for converting first gives the browser none.
TEST_P(SourceBlocks, EarlierReadingsOfTheSameSourceDoNotChangeWhatIsGiven) {
    const fs::path photo = taggedPhoto();
    auto reference = ImageSource::createWithPath(photo);
    ASSERT_TRUE(reference);
    const Dictionary full = read(*reference, Blocks::Keep);
    ASSERT_TRUE(full.find(prop::kSourceMetadataDictionary));

    auto browsedFirst = ImageSource::createWithPath(photo);
    ASSERT_TRUE(browsedFirst);
    lvp::DecodedImage thumbnail;
    // The thumbnail and the Skip read come first, so whatever they leave on this source is in
    // place before the Keep read is compared with the reference.
    ASSERT_TRUE(browsedFirst->createThumbnail(0, 16, thumbnail));
    EXPECT_FALSE(read(*browsedFirst, Blocks::Skip).find(prop::kSourceMetadataDictionary));
    EXPECT_TRUE(read(*browsedFirst, Blocks::Keep) == full);

    auto convertedFirst = ImageSource::createWithPath(photo);
    ASSERT_TRUE(convertedFirst);
    // Keep, then Skip, then Keep again: the Skip read in between must not strip blocks from what
    // the later Keep read returns.
    EXPECT_TRUE(read(*convertedFirst, Blocks::Keep) == full);
    const Dictionary browsed = read(*convertedFirst, Blocks::Skip);
    EXPECT_FALSE(browsed.find(prop::kSourceMetadataDictionary));
    EXPECT_EQ(mapped(browsed), mapped(full));
    EXPECT_TRUE(read(*convertedFirst, Blocks::Keep) == full);
}

// The name generator turns each instance into its extension, giving test names ending in jpg, tif
// and png.
INSTANTIATE_TEST_SUITE_P(Formats, SourceBlocks,
                         ::testing::Values(Format{"jpg", true}, Format{"tif", true},
                                           Format{"png", false}),
                         [](const auto& info) { return std::string(info.param.extension); });

}  // namespace
}  // namespace lvtest
