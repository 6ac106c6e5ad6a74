// The converter's metadata policy: undoable setting, preset and user-defaults forms (older presets
// keep everything), and a converted photo that follows it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/LVConvertPreset.hpp"
#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVConvertRemovePrivateTags.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/graphics/PixelBuffer.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace fs = std::filesystem;
namespace prop = lvp::prop;

namespace {

using lvp::MetadataGroup;
using lvp::MetadataPolicy;

const MetadataPolicy kNoLocation{static_cast<std::uint32_t>(MetadataGroup::Location)};

// The converter starts with a keep-all policy, and setting a new one records a step on the
// converter's own undo manager, so a single undo brings keep-all back.
TEST(ConverterMetadataPolicy, IsAnUndoableOutputSetting) {
    LVBitmapConverter converter;
    EXPECT_TRUE(converter.metadataPolicy().keepsAll());
    converter.setMetadataPolicy(kNoLocation);
    EXPECT_EQ(converter.metadataPolicy(), kNoLocation);
    converter.undoManager().undo();
    EXPECT_TRUE(converter.metadataPolicy().keepsAll());
}

// A preset keeps the policy under kStripMetadata as an array of group names, where the Location
// group is "gps". It reads back into an equal policy, and isSettingsEqualToPreset compares it
// along with the other settings.
TEST(ConverterMetadataPolicy, PresetsArchiveItAndOlderPresetsKeepEverything) {
    LVBitmapConverter converter;
    const LVConvertPreset keepAll = LVConvertPreset::presetFromConverter("Web", converter);
    // A preset that keeps everything is written as before the policy existed.
    EXPECT_FALSE(keepAll.dictionaryRepresentation().contains(LVConvertPresetKey::kStripMetadata));

    converter.setMetadataPolicy(kNoLocation);
    const lvp::Dictionary archived =
        LVConvertPreset::presetFromConverter("Web", converter).dictionaryRepresentation();
    ASSERT_NE(archived.find(LVConvertPresetKey::kStripMetadata), nullptr);
    EXPECT_EQ(*archived.find(LVConvertPresetKey::kStripMetadata),
              lvp::Value(lvp::Array{lvp::Value("gps")}));
    const LVConvertPreset read = LVConvertPreset::presetFromDictionary(archived);
    EXPECT_EQ(read.metadataPolicy(), kNoLocation);
    EXPECT_TRUE(LVConvertPreset::isSettingsEqualToPreset(converter, read));
    // The converter now strips location, so it no longer matches the keep-all preset made before
    // the change.
    EXPECT_FALSE(LVConvertPreset::isSettingsEqualToPreset(converter, keepAll));

    LVBitmapConverter other;
    read.applyToConverter(other);
    EXPECT_EQ(other.metadataPolicy(), kNoLocation);
    // Applying a preset with no stored policy resets the policy to keep-all instead of keeping the
    // one an earlier preset set.
    keepAll.applyToConverter(other);
    EXPECT_TRUE(other.metadataPolicy().keepsAll());

    // A copy of the archive without the key stands for a preset written before the policy existed,
    // and it must read as keep-all.
    lvp::Dictionary older = archived;
    older.erase(LVConvertPresetKey::kStripMetadata);
    EXPECT_TRUE(LVConvertPreset::presetFromDictionary(older).metadataPolicy().keepsAll());
    // A value of the wrong type, here a bare string instead of an array, is ignored just like a
    // missing key, so the preset falls back to keep-all.
    older.set(LVConvertPresetKey::kStripMetadata, lvp::Value("gps"));  // mistyped
    EXPECT_TRUE(LVConvertPreset::presetFromDictionary(older).metadataPolicy().keepsAll());
}

TEST(ConverterMetadataPolicy, UserDefaultsKeepIt) {
    // The plist name carries the process id and the file is removed first, so stale values from
    // another run cannot be loaded.
    const fs::path file = fs::path(::testing::TempDir()) /
                          ("lv-mdpolicy-defaults-" + std::to_string(::getpid()) + ".plist");
    fs::remove(file);
    {
        // The braces end the UserDefaults object's lifetime before the file is deleted below.
        lvp::UserDefaults defaults(file);
        LVBitmapConverter converter;
        converter.setMetadataPolicy(MetadataPolicy::stripAll());
        converter.saveToUserDefaults(defaults);
        LVBitmapConverter loaded;
        loaded.loadFromUserDefaults(defaults);
        EXPECT_EQ(loaded.metadataPolicy(), MetadataPolicy::stripAll());
        converter.setMetadataPolicy(MetadataPolicy::keepAll());
        converter.saveToUserDefaults(defaults);
        // Keep-all is saved by leaving the key empty, the same way the preset leaves out its key.
        EXPECT_TRUE(defaults.value(LVConvertDefaultsKey::kStripMetadata).isNull());
    }
    fs::remove(file);
}

TEST(ConverterMetadataPolicy, AConvertedPhotoFollowsIt) {
    // The test is skipped when exiftool is not on the PATH, because it writes the tags the
    // converter must handle.
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no exiftool";
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("lv-mdpolicy-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path photo = dir / "photo.jpg";
    // A small 16 × 12, 24-bit sRGB JPEG is written first to give exiftool a file to tag.
    lvp::PixelBuffer pixels = lvp::PixelBuffer::allocate(16, 12, 24);
    lvp::ImageFormat format;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 24;
    format.colorSpace = lvp::ColorSpace::sRGB();
    ASSERT_TRUE(
        lvp::ImageDestination::write(photo, lvp::ImageType::kJPEG, pixels.view(), format, {}));
    // The latitude goes into both EXIF and XMP-exif. The read-back below checks only that no GPS
    // dictionary is left and that TIFF Make survives.
    ASSERT_EQ(std::system(("exiftool -q -overwrite_original -EXIF:Make=Nikon -EXIF:GPSLatitude=48.8"
                           " -EXIF:GPSLatitudeRef=N -XMP-exif:GPSLatitude=48.8 '" +
                           photo.string() + "'")
                              .c_str()),
              0);

    LVBitmapConverter converter;
    converter.setShouldAutorotate(true);
    converter.setMetadataPolicy(kNoLocation);
    const fs::path out = dir / "out.jpg";
    LVError error;
    ASSERT_TRUE(converter.convertFile(LVConvertFileItem(photo), out, &error)) << error.description;
    auto source = lvp::ImageSource::createWithPath(out);
    ASSERT_TRUE(source);
    const lvp::Dictionary props = source->properties(0).value_or(lvp::Dictionary{});
    // kNoLocation has to drop GPS without touching the other groups, so Make must still read
    // "Nikon".
    EXPECT_EQ(props.find(prop::kGPSDictionary), nullptr);
    ASSERT_NE(props.find(prop::kTIFFDictionary), nullptr);
    EXPECT_EQ(props.find(prop::kTIFFDictionary)->find(prop::tiff::kMake)->stringOr(""), "Nikon");
    fs::remove_all(dir);
}

// Remove Private Tags takes every serial number and owner out of the file, in every namespace
// that states them (EXIF, XMP aux: and exifEX:), and the lens with them.
TEST(ConverterMetadataPolicy, RemovePrivateTagsLeavesNoSerialOrOwnerAnywhere) {
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no exiftool";
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("lv-private-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path photo = dir / "photo.jpg";
    lvp::PixelBuffer pixels = lvp::PixelBuffer::allocate(16, 12, 24);
    lvp::ImageFormat format;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 24;
    format.colorSpace = lvp::ColorSpace::sRGB();
    ASSERT_TRUE(
        lvp::ImageDestination::write(photo, lvp::ImageType::kJPEG, pixels.view(), format, {}));
    // Serial numbers, owner and lens go into EXIF and into the XMP aux: and exifEX: namespaces.
    // CreatorTool is a non-private tag that has to survive the stage. The -m flag lets exiftool go
    // on past minor errors.
    ASSERT_EQ(std::system(("exiftool -q -m -overwrite_original -Make=Canon -SerialNumber=111"
                           " -LensSerialNumber=222 -OwnerName=Ann -XMP-aux:SerialNumber=333"
                           " -XMP-aux:OwnerName=Bo -XMP-exifEX:SerialNumber=444"
                           " -XMP-exifEX:LensSerialNumber=555 -XMP-exifEX:OwnerName=Cy"
                           " -XMP-exifEX:LensModel='RF50mm F1.8' -XMP-xmp:CreatorTool=Kept '" +
                           photo.string() + "'")
                              .c_str()),
              0);
    LVBitmapConverter converter;
    converter.addStage(std::make_shared<LVConvertRemovePrivateTags>());
    const fs::path out = dir / "out.jpg";
    LVError error;
    ASSERT_TRUE(converter.convertFile(LVConvertFileItem(photo), out, &error)) << error.description;
    std::string left;
    // exiftool prints one line for each tag left whose name contains Serial, Owner or Lens, plus
    // CreatorTool. Each line holds the tag's group and its value, and -q -q silences warnings.
    if (FILE* pipe = ::popen(("exiftool -q -q -a -s -s -s -G1 '-*Serial*' '-*Owner*' '-*Lens*'"
                              " -CreatorTool '" +
                              out.string() + "'")
                                 .c_str(),
                             "r")) {
        // fgets reads at most 255 characters per call; a longer line simply arrives in pieces, and
        // appending them rebuilds it unchanged.
        char buf[256];
        while (std::fgets(buf, sizeof buf, pipe)) left += buf;
        ::pclose(pipe);
    }
    // The whole output is compared, so any private tag still present in any namespace adds a line
    // and fails the test.
    EXPECT_EQ(left, "XMP-xmp Kept\n");  // only what is not private
    fs::remove_all(dir);
}

}  // namespace
