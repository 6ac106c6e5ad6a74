// The type-identifier table (sniffing, extensions, conformance) and the metadata mapping table
// (every exiv2 key exists; every dictionary is one of ours).
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <set>

#include "platform/imageio/MetadataMapping.hpp"
#include "platform/imageio/MetadataReader.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"

namespace {

namespace T = lvp::UTType;

// Copies the characters of s into a byte vector. The heads are std::string objects built with
// explicit lengths, so their embedded NUL bytes count in the size and reach typeForData.
std::vector<std::uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Each case pairs content with an extension that disagrees with it, and the expected type follows
// the content: a JPEG head named ".png" is still kJPEG, and a CR3 head named ".jpg" is kCR3. Only
// the plain TIFF heads leave the choice open, so ".NEF" and ".arw" pick those types, while ".jpg"
// on a TIFF head keeps kTIFF. Content that no case recognises gives an empty type whatever the
// extension, and so does empty data.
TEST(TypeIdentifiers, ContentDecidesAndTheExtensionOnlyBreaksTies) {
    struct Case {
        std::string head;
        const char* ext;
        std::string_view type;
    };
    // The explicit length of 10 keeps the NUL bytes, where the const char* constructor would stop
    // at the first one.
    const std::string tiffLE("II*\0\x08\0\0\0\0\0", 10), tiffBE("MM\0*\0\0\0\x08\0\0", 10);
    const Case cases[] = {
        {"\xFF\xD8\xFF\xE0", ".png", T::kJPEG},
        {"\x89PNG\r\n\x1a\n....", ".jpg", T::kPNG},
        {"GIF89a....", "", T::kGIF},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "", T::kWebP},
        {std::string("\0\0\0\x0cjP  \r\n\x87\n", 12), "", T::kJPEG2000},
        {"\xFF\x4F\xFF\x51", ".j2k", T::kJPEG2000},
        {std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), "", T::kBMP},
        {std::string("\0\0\0\x18"
                     "ftypheic\0\0\0\0mif1heic",
                     24),
         "", T::kHEIC},
        {std::string("\0\0\0\x18"
                     "ftypmif1\0\0\0\0mif1miaf",
                     24),
         "", T::kHEIF},
        {std::string("\0\0\0\x18"
                     "ftypcrx \0\0\0\x01"
                     "crx isom",
                     24),
         ".jpg", T::kCR3},
        {"FUJIFILMCCD-RAW 0201", "", T::kRAF},
        {std::string("IIRO\x08\0\0\0", 8), "", T::kORF},
        {std::string("IIU\0\x08\0\0\0", 8), "", T::kRW2},
        {std::string("II*\0\x10\0\0\0CR\x02\0", 12), ".tif", T::kCR2},
        {tiffLE, ".tif", T::kTIFF},
        {tiffLE, ".NEF", T::kNEF},
        {tiffBE, ".arw", T::kARW},
        {tiffBE, ".jpg", T::kTIFF},
        {"not an image at all", ".jpg", ""},
        {"", ".jpg", ""},
    };
    // The streamed head and extension identify the failing case; binary heads print as raw bytes.
    for (const Case& c : cases)
        EXPECT_EQ(lvp::typeForData(bytes(c.head), c.ext), c.type) << c.head << " " << c.ext;
    // A DNGVersion tag in IFD0 makes a TIFF a DNG whatever its name.
    std::string dng("II*\0\x08\0\0\0\x01\0\x12\xC6\x01\0\x04\0\0\0\x01\x04\0\0\0\0\0\0", 26);
    // The extension ".tif" on its own would give plain kTIFF, so kDNG can only come from the tag
    // inside IFD0.
    EXPECT_EQ(lvp::typeForData(bytes(dng), ".tif"), T::kDNG);
}

TEST(TypeIdentifiers, DescriptionsExtensionsAndConformance) {
    EXPECT_EQ(lvp::typeDescription(T::kJPEG), "JPEG image");
    EXPECT_EQ(lvp::typeExtensions(T::kJPEG),
              (std::vector<std::string>{"jpg", "jpeg", "jpe", "jfif"}));
    // typeForExtension ignores letter case and a leading dot, and gives an empty identifier for an
    // extension it does not know.
    EXPECT_EQ(lvp::typeForExtension("JPG"), T::kJPEG);
    EXPECT_EQ(lvp::typeForExtension(".tiff"), T::kTIFF);
    EXPECT_EQ(lvp::typeForExtension("cr3"), T::kCR3);
    EXPECT_EQ(lvp::typeForExtension("txt"), "");
    EXPECT_TRUE(lvp::typeConformsTo(T::kNEF, T::kCameraRawImage));
    EXPECT_TRUE(lvp::typeConformsTo(T::kNEF, T::kImage));
    EXPECT_TRUE(lvp::typeConformsTo(T::kHEIC, T::kHEIF));
    EXPECT_TRUE(lvp::typeConformsTo(T::kPNG, T::kData));
    EXPECT_FALSE(lvp::typeConformsTo(T::kJPEG, T::kCameraRawImage));
    EXPECT_FALSE(lvp::typeConformsTo("com.example.unknown", T::kImage));
    EXPECT_TRUE(lvp::isRawImageType(T::kDNG));
    // kCameraRawImage is the parent that NEF conforms to above, yet isRawImageType is false for it
    // and for kTIFF and true for the concrete kDNG.
    EXPECT_FALSE(lvp::isRawImageType(T::kCameraRawImage));
    EXPECT_FALSE(lvp::isRawImageType(T::kTIFF));
    // Every decodable type has a description, an extension and a path to public.image.
    const auto types = lvp::decodableTypeIdentifiers();
    // A lower bound on the count stops the loop below from passing vacuously on an empty list.
    EXPECT_GE(types.size(), 20u);
    for (const auto& t : types) {
        EXPECT_FALSE(lvp::typeDescription(t).empty()) << t;
        EXPECT_FALSE(lvp::typeExtensions(t).empty()) << t;
        EXPECT_TRUE(lvp::typeConformsTo(t, T::kImage)) << t;
    }
}

TEST(MetadataMapping, EveryExiv2KeyExistsAndEveryDictionaryIsOurs) {
    const std::set<std::string_view> dictionaries = {
        lvp::prop::kExifDictionary,        lvp::prop::kExifAuxDictionary,
        lvp::prop::kTIFFDictionary,        lvp::prop::kIPTCDictionary,
        lvp::prop::kGPSDictionary,         lvp::prop::kCIFFDictionary,
        lvp::prop::kMakerCanonDictionary,  lvp::prop::kMakerNikonDictionary,
        lvp::prop::kMakerFujiDictionary,   lvp::prop::kMakerOlympusDictionary,
        lvp::prop::kMakerPentaxDictionary, lvp::prop::kMakerMinoltaDictionary,
        lvp::prop::kXMPDictionary};
    // The key is the whole triple, so one exiv2 key may feed several dictionary entries, but a row
    // repeated exactly fails.
    std::set<std::tuple<std::string_view, std::string_view, std::string_view>> seen;
    for (const auto& row : lvp::metadata::metadataMapping()) {
        // A std::string copy is made because the Exiv2 key constructors below take one, and
        // starts_with is called on it.
        const std::string key(row.exiv2Key);
        EXPECT_TRUE(dictionaries.count(row.dictionary)) << row.dictionary;
        EXPECT_FALSE(row.entry.empty());
        // set::insert returns false in .second when the triple is already present, which marks a
        // duplicate row.
        EXPECT_TRUE(seen.insert({row.dictionary, row.entry, row.exiv2Key}).second)
            << "duplicate " << key;
        // Each Exiv2 key constructor throws on a key its family does not know, so building one
        // checks that the key exists. Keys outside the Exif, Iptc and Xmp families must be
        // maker-note look-ups, or the test fails.
        EXPECT_NO_THROW({
            if (key.starts_with("Exif."))
                Exiv2::ExifKey k(key);
            else if (key.starts_with("Iptc."))
                Exiv2::IptcKey k(key);
            else if (key.starts_with("Xmp."))
                Exiv2::XmpKey k(key);
            else if (!lvp::imageio::isMakerNoteLookup(key))
                ADD_FAILURE() << "unknown family: " << key;
        }) << key;
        // Maker-note look-ups and interpreted texts are read only.
        if (key.starts_with("Maker.") || row.kind == lvp::metadata::ValueKind::Interpreted) {
            // This is an equality test, so read-only rows may carry no use bit other than kRead.
            EXPECT_EQ(row.use, lvp::metadata::kRead) << key;
        }
        // Maker notes are never written back field by field.
        if (row.dictionary.starts_with("{Maker")) {
            // use is a bit set: only the kWrite bit has to be clear here, and other bits may be
            // set.
            EXPECT_FALSE(row.use & lvp::metadata::kWrite) << key;
        }
    }
}

}  // namespace
