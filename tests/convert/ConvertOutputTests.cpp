// Further outputs of a conversion: one decode and one run of the shared actions giving what
// separate conversions give, their preset-file form (old presets, malformed lists), and what a
// converted file must not inherit from its source.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/ScratchDir.hpp"
#include "SourceDir.hpp"
#include "convert/LVBatchConversion.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/LVConvertPreset.hpp"
#include "convert/LVConvertPresetStore.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "convert/stages/LVConvertSepia.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/value/PropertyList.hpp"
#include "util/LVPathManager.hpp"
#include "util/LVPresetFolder.hpp"

namespace fs = std::filesystem;
namespace prop = lvp::prop;

namespace {

// Each test writes into its own folder below "outputs/", so the files of one test never meet those
// of another.
fs::path scratch(const std::string& name) {
    return lv::test::scratchDir("outputs/" + name);
}

// A 240 × 180 JPEG with texture, so that resampling and tone changes show in every pixel.
void writePhoto(const fs::path& path) {
    // ImageMagick's plasma fractal with a fixed seed gives the same picture on every run. Its
    // output is discarded, so only the exit status counts.
    const std::string command = "convert -seed 3 -size 240x180 plasma:fractal -quality 92 " +
                                path.string() + " >/dev/null 2>&1";
    // A failed ASSERT here returns only from writePhoto. The calling test goes on and then fails
    // on the missing file.
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Reads frame 0. On failure the test is marked failed, but a default-constructed image is still
// returned, so callers keep running.
lvp::DecodedImage decode(const fs::path& path) {
    lvp::DecodedImage image;
    auto source = lvp::ImageSource::createWithPath(path);
    EXPECT_TRUE(source && source->createImage(0, image)) << path;
    return image;
}

// The largest difference between two samples of images of one size and layout (bytes, or 16-bit
// words); -1 when sizes or layouts differ.
int largestDifference(const lvp::DecodedImage& a, const lvp::DecodedImage& b) {
    // Only images of equal width, height and sample layout are compared. Returning -1 lets callers
    // tell a layout mismatch from a real difference, which is why the tests check that the result
    // is at least 0.
    if (a.buffer.width() != b.buffer.width() || a.buffer.height() != b.buffer.height() ||
        a.format.bitsPerPixel != b.format.bitsPerPixel ||
        a.format.bitsPerComponent != b.format.bitsPerComponent)
        return -1;
    const bool words = a.format.bitsPerComponent == 16;
    // Only the pixel bytes of a row are walked, never any padding past them: 240 pixels of 24 bits
    // give 720 bytes.
    const std::uint64_t rowBytes = a.buffer.width() * a.format.bitsPerPixel / 8;
    int largest = 0;
    for (std::uint64_t y = 0; y < a.buffer.height(); ++y) {
        const auto* ra = static_cast<const std::uint8_t*>(a.buffer.row(y));
        const auto* rb = static_cast<const std::uint8_t*>(b.buffer.row(y));
        // In 16-bit images the index steps a whole word at a time, so each sample is compared
        // once.
        for (std::uint64_t i = 0; i < rowBytes; i += words ? 2 : 1) {
            // Each sample starts as its first byte. For 16-bit images memcpy replaces it with the
            // whole word in native byte order, without an unaligned read.
            std::uint16_t va = ra[i], vb = rb[i];
            if (words) {
                std::memcpy(&va, ra + i, 2);
                std::memcpy(&vb, rb + i, 2);
            }
            // Differences are taken in int, so 0x12 against 0x10 gives 2 whichever image holds
            // which.
            largest = std::max(largest, std::abs(int(va) - int(vb)));
        }
    }
    return largest;
}

// Mode 1 scales the long edge to `edge` and keeps the aspect ratio: a 240 × 180 photo scaled to
// 100 comes out 100 × 75, as the first test checks.
std::shared_ptr<LVConvertStage> scaleToLongEdge(double edge) {
    auto scale = LVConvertStage::convertStageWithID(LVConvertScale::kStageID);
    // The stage made for kStageID is used as an LVConvertScale to reach its setters.
    auto* s = static_cast<LVConvertScale*>(scale.get());
    s->setScaleMode(1);
    s->setScaleToEdge(edge);
    return scale;
}

// Alpha is always off and quality keeps the default of LVConvertOutputSettings, so two settings
// made here differ only in format and depth.
LVConvertOutputSettings settings(std::int32_t format, std::int32_t depth) {
    LVConvertOutputSettings s;
    s.format = format;
    s.colorDepth = depth;
    s.hasAlpha = false;
    return s;
}

// Every converter in a comparison goes through this same set-up, so the converted files can differ
// only by the outputs and actions under test.
void setUp(LVBitmapConverter& c, const LVConvertOutputSettings& s) {
    c.setShouldAutorotate(true);
    c.setAlphaColor(lvp::Color::rgb(1, 1, 1, 1));
    c.setImageFormat(s.format);
    c.setImageColorDepth(s.colorDepth);
    c.setImageHasAlpha(s.hasAlpha);
    c.setImageQuality(s.quality);
}

}  // namespace

TEST(ConvertOutputs, OneDecodeGivesWhatSeparateConversionsGive) {
    // Beside a 16-bit output the shared action runs in float and the 8-bit output takes its result
    // rounded: one level apart at most from that output converted alone, in 8 bits throughout.
    const struct {
        const char* name;
        LVConvertOutputSettings main, extra;
        // The largest sample difference allowed between the further output and the same output
        // converted on its own. Only the 8-bit output beside a 16-bit main output is allowed 1.
        int extraTolerance;
    } cases[] = {
        {"PNG and a small PNG", settings(LVImageFormatPNG, LVColorDepth8),
         settings(LVImageFormatPNG, LVColorDepth8), 0},
        {"16-bit TIFF and a small 16-bit PNG", settings(LVImageFormatTIFF, LVColorDepth16),
         settings(LVImageFormatPNG, LVColorDepth16), 0},
        {"16-bit TIFF and a small 8-bit PNG", settings(LVImageFormatTIFF, LVColorDepth16),
         settings(LVImageFormatPNG, LVColorDepth8), 1},
    };
    const fs::path dir = scratch("together");
    // One photo serves all cases. Each case writes files named by its own extensions, so cases
    // sharing an extension overwrite the earlier files.
    writePhoto(dir / "photo.jpg");
    const LVConvertFileItem item(dir / "photo.jpg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mainExt = LVConvertOutputSettings::fileExtensionForFormat(c.main.format);
        const std::string extraExt =
            LVConvertOutputSettings::fileExtensionForFormat(c.extra.format);

        // One converter with sepia as the shared action and a further output that scales
        // afterwards: the photo is decoded once and both files come from it.
        LVBitmapConverter together;
        setUp(together, c.main);
        together.addStage(LVConvertStage::convertStageWithID(LVConvertSepia::kStageID));
        LVConvertOutput web;
        web.settings = c.extra;
        // The further output's own stages run after the shared sepia, so the separate conversion
        // below adds the scale after the sepia, in the same order.
        web.stages = {scaleToLongEdge(100)};
        together.setAdditionalOutputs({web});
        LVError error;
        bool lossless = true;
        // The last argument gives one destination, a path and a name, for each further output in
        // the order the outputs were set.
        ASSERT_TRUE(together.convertFile(item, dir / ("main." + mainExt), &error, {}, &lossless,
                                         {{dir / ("web." + extraExt), "web." + extraExt}}))
            << error.description;
        // lossless starts true, so the test can show that convertFile sets it to false for this
        // conversion.
        EXPECT_FALSE(lossless);

        // Reference files: the main output converted alone, and the further output converted alone
        // with sepia and then scale.
        LVBitmapConverter alone;
        setUp(alone, c.main);
        alone.addStage(LVConvertStage::convertStageWithID(LVConvertSepia::kStageID));
        ASSERT_TRUE(alone.convertFile(item, dir / ("alone." + mainExt), &error));
        LVBitmapConverter small;
        setUp(small, c.extra);
        small.addStage(LVConvertStage::convertStageWithID(LVConvertSepia::kStageID));
        small.addStage(scaleToLongEdge(100));
        ASSERT_TRUE(small.convertFile(item, dir / ("small." + extraExt), &error));

        // The main output must match its separate conversion exactly, sample for sample.
        EXPECT_EQ(largestDifference(decode(dir / ("main." + mainExt)),
                                    decode(dir / ("alone." + mainExt))),
                  0);
        const lvp::DecodedImage webImage = decode(dir / ("web." + extraExt));
        // 180 × 100 / 240 = 75, so the further output keeps the photo's aspect ratio.
        EXPECT_EQ(webImage.buffer.width(), 100u);
        EXPECT_EQ(webImage.buffer.height(), 75u);
        const int difference = largestDifference(webImage, decode(dir / ("small." + extraExt)));
        // At least 0 rules out a size or layout mismatch; at most the case's tolerance bounds the
        // rounding from the float path.
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.extraTolerance);
    }
}

// A further output without a destination writes nothing, and destinations that do not line up with
// the outputs stop the whole conversion.
TEST(ConvertOutputs, WithoutDestinationsOnlyTheMainOutputIsWritten) {
    const fs::path dir = scratch("main-only");
    writePhoto(dir / "photo.jpg");
    LVBitmapConverter converter;
    setUp(converter, settings(LVImageFormatPNG, LVColorDepth8));
    LVConvertOutput web;
    web.settings = settings(LVImageFormatJPEG, LVColorDepth8);
    converter.setAdditionalOutputs({web});
    LVError error;
    ASSERT_TRUE(converter.convertFile(LVConvertFileItem(dir / "photo.jpg"), dir / "a.png", &error));
    // Two entries, the photo and a.png: no file was made for the JPEG output.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    // Destinations that do not match the outputs are refused, not guessed.
    EXPECT_FALSE(converter.convertFile(LVConvertFileItem(dir / "photo.jpg"), dir / "b.png", &error,
                                       {}, nullptr,
                                       {{dir / "1.jpg", "1.jpg"}, {dir / "2.jpg", ""}}));
    // The refusal gives a description, and the next check shows that not even the main output
    // b.png was written.
    EXPECT_FALSE(error.description.empty());
    EXPECT_FALSE(fs::exists(dir / "b.png"));
}

TEST(ConvertOutputs, PresetsKeepTheirOutputsAndOldPresetsStayOneOutput) {
    // Arguments in order: name, an unset value, format, color model, depth, alpha, quality, TIFF
    // compression and an empty stage list.
    LVConvertPreset preset(std::string("Web and print"), std::nullopt, LVImageFormatTIFF,
                           LVColorModelRGB, LVColorDepth16, false, 0.8, LVTIFFCompressionLZW, {});
    LVConvertOutput web;
    web.settings = settings(LVImageFormatJPEG, LVColorDepth8);
    web.settings.quality = 0.7;
    // Subfolder and suffix shape the further output's file from the main file's stem: "a" becomes
    // "web/small/a-2048.jpg".
    web.subfolder = "web/small";
    web.suffix = "-2048";
    web.stages = {scaleToLongEdge(2048)};
    preset.setAdditionalOutputs({web});

    const lvp::Dictionary d = preset.dictionaryRepresentation();
    // The main output's keys stay where older versions read them.
    EXPECT_EQ(d.find("format")->integerOr(0), LVImageFormatTIFF);
    LVError error;
    // The strict reading returns nothing and fills error on any fault. Its result must equal the
    // preset field for field.
    std::optional<LVConvertPreset> back = LVConvertPreset::presetFromDictionary(d, nullptr, &error);
    ASSERT_TRUE(back) << error.failureReason;
    ASSERT_EQ(back->additionalOutputs().size(), 1u);
    EXPECT_TRUE(back->additionalOutputs()[0].isEqual(web));
    EXPECT_EQ(back->additionalOutputs()[0].relativePathForStem("a"), "web/small/a-2048.jpg");

    LVBitmapConverter converter;
    // Applying the read-back preset must leave the converter equal to the preset it came from,
    // outputs included.
    back->applyToConverter(converter);
    EXPECT_TRUE(LVConvertPreset::isSettingsEqualToPreset(converter, preset));
    // The output's own action works for its format, not the main output's.
    EXPECT_EQ(converter.additionalOutputs()[0].stages[0]->targetFormat(), LVImageFormatJPEG);
    // A preset taken from that converter writes the same "outputs" value as the original, so a
    // round trip through the converter keeps the list intact.
    const lvp::Dictionary snapshot =
        LVConvertPreset::presetFromConverter("x", converter).dictionaryRepresentation();
    ASSERT_TRUE(snapshot.find("outputs"));
    EXPECT_EQ(*snapshot.find("outputs"), *d.find("outputs"));
    // Clearing the further outputs breaks equality, so the outputs take part in the comparison.
    converter.setAdditionalOutputs({});
    EXPECT_FALSE(LVConvertPreset::isSettingsEqualToPreset(converter, preset));

    // A preset file from before further outputs existed: one output, nothing added on saving.
    const fs::path shipped = fs::path(LV_SOURCE_DIR) /
                             "resources/DefaultPresets/Convert/001_Web JPEG 2048 px.convertpreset";
    // The shipped file is read from the source tree, so this checks the file as it is kept there.
    std::optional<LVConvertPreset> old = LVConvertPresetStore::presetFromFile(shipped, &error);
    ASSERT_TRUE(old) << error.description;
    // The old file has actions but no outputs, and writing it back adds no "outputs" key.
    EXPECT_TRUE(old->additionalOutputs().empty());
    EXPECT_FALSE(old->stages().empty());
    EXPECT_EQ(old->dictionaryRepresentation().find("outputs"), nullptr);
}

TEST(ConvertOutputs, MalformedOutputListsAreRefusedAndKeptAsRead) {
    const lvp::Dictionary good{{"format", 4}};
    // Builds a one-element output list from a copy of `entry` with `key` set to `v`, so each case
    // changes exactly one key of an otherwise valid entry.
    auto with = [](lvp::Dictionary entry, std::string_view key, lvp::Value v) {
        entry.set(key, std::move(v));
        return lvp::Value(lvp::Array{lvp::Value(std::move(entry))});
    };
    const struct {
        const char* name;
        lvp::Value outputs;
        const char* reason;  // part of the error's reason
    } cases[] = {
        {"not a list", lvp::Value("web"), "“outputs” entry is not a list"},
        {"entry not a dictionary", lvp::Value(lvp::Array{lvp::Value(4)}),
         "Output 1: it is not a dictionary"},
        {"no format", lvp::Value(lvp::Array{lvp::Value(lvp::Dictionary{{"quality", 0.5}})}),
         "Output 1: it has no “format”"},
        {"unknown format", with(good, "format", lvp::Value(99)),
         "“format” 99 is no format we write"},
        {"depth as text", with(good, "colorDepth", lvp::Value("16")), "“colorDepth”"},
        {"quality above 1", with(good, "quality", lvp::Value(2.0)), "“quality”"},
        {"alpha as number", with(good, "hasAlpha", lvp::Value(1)), "“hasAlpha”"},
        {"subfolder going up", with(good, "subfolder", lvp::Value("web/../../x")),
         "does not stay inside"},
        {"absolute subfolder", with(good, "subfolder", lvp::Value("/tmp")), "does not stay inside"},
        {"suffix with a folder", with(good, "suffix", lvp::Value("a/b")), "holds a “/”"},
        {"stages not a list", with(good, "stages", lvp::Value("scale")), "“stages” entry"},
        {"same file as the main output",
         lvp::Value(lvp::Array{lvp::Value(lvp::Dictionary{{"format", 1}})}),
         "would write the main output’s file"},
        {"two outputs on one file",
         lvp::Value(lvp::Array{lvp::Value(good), lvp::Value(lvp::Dictionary{{"format", 4}})}),
         "Outputs 1 and 2 would write the same file"},
    };
    // All cases share one folder, and p.plist is rewritten each time.
    const fs::path dir = scratch("malformed");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The main output is a JPEG with quality 0.9, so the lenient read below can be seen to
        // keep it.
        lvp::Dictionary d{{"format", LVImageFormatJPEG}, {"quality", 0.9}};
        d.set("outputs", c.outputs);
        LVError error;
        // The strict read refuses the whole preset for any fault in the list, with a reason naming
        // that fault.
        EXPECT_FALSE(LVConvertPreset::presetFromDictionary(d, nullptr, &error));
        EXPECT_NE(error.failureReason.find(c.reason), std::string::npos) << error.failureReason;

        // The lenient reading (the preset list) keeps the main output and writes the list back
        // untouched, so saving the list loses nothing.
        const LVConvertPreset lenient = LVConvertPreset::presetFromDictionary(d);
        // The lenient read drops the further outputs but keeps the main quality, and it writes the
        // list back exactly as it was read.
        EXPECT_TRUE(lenient.additionalOutputs().empty());
        EXPECT_EQ(lenient.quality(), 0.9);
        EXPECT_EQ(*lenient.dictionaryRepresentation().find("outputs"), c.outputs);

        // A stages file holding it leaves the converter as it was.
        ASSERT_TRUE(lvp::PropertyList::writeFile(lvp::Value(d), dir / "p.plist",
                                                 lvp::PropertyListFormat::Xml));
        LVBitmapConverter converter;
        // PNG is set beforehand, so the check after the refused load shows the format was not
        // touched.
        converter.setImageFormat(LVImageFormatPNG);
        LVError loadError;
        EXPECT_FALSE(
            LVBatchConversion::loadStagesFile(dir / "p.plist", converter, nullptr, &loadError));
        // The description names only the file.
        EXPECT_EQ(loadError.description, "The stages file “p.plist” cannot be used.");
        EXPECT_EQ(converter.imageFormat(), LVImageFormatPNG);
    }

    // A well-formed list beside refused stages is kept as read too.
    const lvp::Value list(lvp::Array{lvp::Value(good)});
    // Here the list is valid and "stages" is a string, so the strict read fails on the stages
    // alone.
    lvp::Dictionary d{{"format", LVImageFormatJPEG}, {"stages", "scale"}};
    d.set("outputs", list);
    LVError error;
    EXPECT_FALSE(LVConvertPreset::presetFromDictionary(d, nullptr, &error));
    EXPECT_NE(error.failureReason.find("“stages” entry"), std::string::npos);
    // The lenient read still writes the outputs back exactly as they were read.
    const lvp::Dictionary saved =
        LVConvertPreset::presetFromDictionary(d).dictionaryRepresentation();
    const lvp::Value* kept = saved.find("outputs");
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, list);
}

TEST(ConvertOutputs, ThePresetListKeepsAPresetWithAMalformedListAndSavesItAsRead) {
    const fs::path root = scratch("store");
    // The path manager and user defaults live under the scratch folder, so the store reads and
    // writes nothing outside it.
    LVPathManager paths(root / "data", root / "config", root / "cache", root / "resources");
    lvp::UserDefaults defaults(root / "config" / "settings.plist");
    defaults.registerDefaults(LVBitmapConverter::userDefaultsDictionary());
    // With the first-use flag cleared, the store reads the user folder as it is instead of copying
    // the shipped presets into it.
    defaults.set(LVConvertDefaultsKey::kPresetsIsDefault, lvp::Value(false));
    // The format given as text is what makes this list malformed.
    const lvp::Value outputs(lvp::Array{lvp::Value(lvp::Dictionary{{"format", "png"}})});
    lvp::Dictionary damaged{{"name", "Damaged"}, {"format", LVImageFormatJPEG}};
    damaged.set("outputs", outputs);
    const std::vector<LVPresetFolder::Entry> files{{"Damaged", damaged}};
    // The folder save names files by position, number first, so this preset lands in
    // "001_Damaged.convertpreset".
    ASSERT_TRUE(LVPresetFolder(paths.convertPresetsFolder(), "convertpreset").save(files));

    LVConvertPresetStore store(paths, defaults);
    ASSERT_TRUE(store.loadPresetsFromUserDefaults());
    ASSERT_EQ(store.userPresets().size(), 1u);
    // The preset loads with its main output only, and one warning carries the strict reader's
    // reason.
    EXPECT_TRUE(store.userPresets()[0].additionalOutputs().empty());
    ASSERT_EQ(store.loadWarnings().size(), 1u);
    EXPECT_NE(store.loadWarnings()[0].find("Output 1: its “format” is not a number"),
              std::string::npos)
        << store.loadWarnings()[0];
    // Saving the list (here by adding a preset) writes the damaged entry back untouched.
    LVBitmapConverter converter;
    // Adding a preset makes the store write its list, the damaged preset included. Rereading that
    // file shows the "outputs" value was written back unchanged.
    ASSERT_TRUE(store.saveAsNewPreset("Another", converter));
    std::optional<lvp::Value> reread =
        lvp::PropertyList::readFile(paths.convertPresetsFolder() / "001_Damaged.convertpreset");
    ASSERT_TRUE(reread && reread->dictionary());
    ASSERT_TRUE(reread->dictionary()->find("outputs"));
    EXPECT_EQ(*reread->dictionary()->find("outputs"), outputs);
}

TEST(ConvertOutputs, StagesFilesAndPresetsReadOneWay) {
    // A stages file holding a preset gives the converter what applying the preset gives.
    const fs::path dir = scratch("one-way");
    // The preset has no name, a PNG main output and two stages. A third, unknown stage is appended
    // to its dictionary below.
    LVConvertPreset preset(std::nullopt, std::nullopt, LVImageFormatPNG, LVColorModelGray,
                           LVColorDepth16, true, 0.5, LVTIFFCompressionNone,
                           {scaleToLongEdge(300), LVConvertStage::convertStageWithID(22)});
    lvp::Dictionary d = preset.dictionaryRepresentation();
    lvp::Array stages = *d.find("stages")->array();
    stages.emplace_back(lvp::Dictionary{{"stageID", 99}});  // no such kind: left out, reported
    d.set("stages", std::move(stages));
    // A one-output list, a JPEG built by an immediately called lambda, is archived into the
    // dictionary.
    d.set("outputs", LVConvertOutput::archiveOfList({[] {
              LVConvertOutput o;
              o.settings = settings(LVImageFormatJPEG, LVColorDepth8);
              return o;
          }()}));
    ASSERT_TRUE(
        lvp::PropertyList::writeFile(lvp::Value(d), dir / "p.plist", lvp::PropertyListFormat::Xml));
    LVBitmapConverter viaFile;
    std::vector<std::string> warnings;
    LVError error;
    // Loading the file succeeds with warnings: the unknown stage is left out rather than the file
    // being refused.
    ASSERT_TRUE(LVBatchConversion::loadStagesFile(dir / "p.plist", viaFile, &warnings, &error))
        << error.failureReason;
    // Actions are counted from 1, so the appended stage, third in the list, is "Action 3".
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"Action 3 names no known action; it is left out."}));
    // The preset read straight from the same dictionary is what the file load must match, outputs
    // included.
    LVConvertPreset expected = *LVConvertPreset::presetFromDictionary(d, nullptr, nullptr);
    EXPECT_TRUE(LVConvertPreset::isSettingsEqualToPreset(viaFile, expected));
    EXPECT_EQ(viaFile.additionalOutputs().size(), 1u);
    // Two stages remain, because the unknown third one was dropped.
    EXPECT_EQ(viaFile.numberOfStages(), 2u);
}

TEST(ConvertOutputs, ThumbnailCacheKeysOfASourcePngAreNotCopied) {
    const fs::path dir = scratch("thumb-keys");
    // A 16 × 8 image of 24-bit pixels. memset fills all 8 rows with the value 90, so the picture
    // is one flat color.
    lvp::PixelBuffer buffer = lvp::PixelBuffer::allocate(16, 8, 24, true);
    std::memset(buffer.view().data, 90, buffer.view().rowBytes * 8);
    lvp::ImageFormat format;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 24;
    format.colorSpace = lvp::ColorSpace::sRGB();
    // The source's PNG text holds four thumbnail cache keys and a title. The conversion must drop
    // the first four and keep the title.
    const lvp::Dictionary text{{std::string(prop::png::kThumbURI), "file:///elsewhere/a.png"},
                               {std::string(prop::png::kThumbMTime), "1700000000"},
                               {std::string(prop::png::kThumbSize), "1234"},
                               {std::string(prop::png::kThumbMimetype), "image/png"},
                               {std::string(prop::png::kTitle), "Harbour"}};
    ASSERT_TRUE(lvp::ImageDestination::write(dir / "in.png", lvp::ImageType::kPNG, buffer.view(),
                                             format, {{std::string(prop::kPNGDictionary), text}}));
    LVBitmapConverter converter;
    setUp(converter, settings(LVImageFormatPNG, LVColorDepth8));
    LVError error;
    ASSERT_TRUE(converter.convertFile(LVConvertFileItem(dir / "in.png"), dir / "out.png", &error));

    // Reads the PNG dictionary of frame 0. It returns an empty dictionary when the file, its
    // properties or that dictionary is missing, so a missing key fails a check instead of
    // dereferencing nothing.
    auto pngText = [](const fs::path& path) {
        auto source = lvp::ImageSource::createWithPath(path);
        std::optional<lvp::Dictionary> p = source ? source->properties(0) : std::nullopt;
        const lvp::Value* png = p ? p->find(prop::kPNGDictionary) : nullptr;
        return png && png->dictionary() ? *png->dictionary() : lvp::Dictionary{};
    };
    // This proves the keys reach the source file, so their absence in the output comes from the
    // conversion.
    ASSERT_TRUE(pngText(dir / "in.png").find(prop::png::kThumbURI));  // the source has them
    const lvp::Dictionary out = pngText(dir / "out.png");
    for (std::string_view key : {prop::png::kThumbURI, prop::png::kThumbMTime,
                                 prop::png::kThumbSize, prop::png::kThumbMimetype})
        EXPECT_FALSE(out.find(key)) << key;
    // The title survives, so the conversion drops only the cache keys, not all PNG text.
    ASSERT_TRUE(out.find(prop::png::kTitle));
    EXPECT_EQ(out.find(prop::png::kTitle)->stringOr(""), "Harbour");
}
