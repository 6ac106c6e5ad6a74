// Tests of batch conversion inputs: reading stages files (the batch itself is tested with the
// operations; the walk that collects the photos with the command line, tests/app).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "../support/ScratchDir.hpp"
#include "convert/LVBatchConversion.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/value/PropertyList.hpp"

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) {
    return lv::test::scratchDir("batch/" + name);
}

class BatchFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        converter.setShouldAutorotate(true);
        converter.setAlphaColor(lvp::Color::rgb(1, 1, 1, 1));
        converter.setImageFormat(LVImageFormatPNG);
    }
    LVBitmapConverter converter;
};

}  // namespace

// Loads a stages file in both forms it accepts: a bare array of stage dictionaries, which replaces
// only the chain, and a preset dictionary, which also replaces the output settings. Unreadable
// files of either kind are refused.
TEST_F(BatchFixture, StagesFilesInBothForms) {
    fs::path dir = scratch("stages");
    // One known stage (ID 7), one with ID 99 and a plain string. The assertions expect one stage
    // and two warnings, so each entry that cannot be read is skipped with a warning of its own
    // rather than failing the load.
    lvp::Value chain(lvp::Array{lvp::Dictionary{{"stageID", 7}, {"resolutionDPI", 200}},
                                lvp::Dictionary{{"stageID", 99}}, lvp::Value("junk")});
    ASSERT_TRUE(
        lvp::PropertyList::writeFile(chain, dir / "chain.plist", lvp::PropertyListFormat::Xml));
    // The warnings vector collects one message per skipped entry and must start empty for the
    // count below to mean anything.
    std::vector<std::string> warnings;
    LVError error;
    ASSERT_TRUE(
        LVBatchConversion::loadStagesFile(dir / "chain.plist", converter, &warnings, &error));
    ASSERT_EQ(converter.numberOfStages(), 1u);
    EXPECT_EQ(converter.stageAtIndex(0)->stageID(), 7);
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(converter.imageFormat(), LVImageFormatPNG);  // a bare chain keeps the settings

    // The preset keys are read as numbers: format 5 gives TIFF and TIFFCompression 2 gives
    // PackBits, as the expectations below show. No colour model key is given, and the empty stages
    // array clears the chain left by the first load.
    lvp::Value preset(lvp::Dictionary{{"format", 5},
                                      {"TIFFCompression", 2},
                                      {"quality", 0.5},
                                      {"hasAlpha", true},
                                      {"stages", lvp::Array{}}});
    ASSERT_TRUE(lvp::PropertyList::writeFile(preset, dir / "p.convertpreset",
                                             lvp::PropertyListFormat::Binary));
    // A null warnings pointer is accepted when the caller does not want the skipped-entry
    // messages.
    ASSERT_TRUE(
        LVBatchConversion::loadStagesFile(dir / "p.convertpreset", converter, nullptr, &error));
    EXPECT_EQ(converter.imageFormat(), LVImageFormatTIFF);
    EXPECT_EQ(converter.imageTIFFCompression(), LVTIFFCompressionPackBits);
    EXPECT_EQ(converter.imageColorModel(), LVColorModelGray);  // missing key reads as 0
    EXPECT_EQ(converter.numberOfStages(), 0u);

    // A valid property list whose root is a string is neither an array nor a dictionary. It fails
    // the same way as a file that does not exist, with one message that quotes the file name.
    ASSERT_TRUE(lvp::PropertyList::writeFile(lvp::Value("a string"), dir / "odd.plist",
                                             lvp::PropertyListFormat::Xml));
    for (const char* name : {"odd.plist", "absent.plist"}) {
        LVError e;
        EXPECT_FALSE(LVBatchConversion::loadStagesFile(dir / name, converter, nullptr, &e));
        EXPECT_EQ(e.description, std::string("The stages file “") + name + "” cannot be used.");
    }
    // A failed load must leave the converter as the last good load left it, so the TIFF format
    // from the preset is still set.
    EXPECT_EQ(converter.imageFormat(), LVImageFormatTIFF);  // unchanged by the failures
}

// Builds one stage of every registered kind, alternating the active flag, and checks that loading
// their archived dictionaries gives equal stages with equal hashes, in both XML and binary form.
TEST_F(BatchFixture, AChainOfEveryKindReadsBackEqualStageByStage) {
    fs::path dir = scratch("chain");
    LVStageArray chain;
    lvp::Array archive;
    bool active = false;
    for (const LVStageKind& kind : LVConvertStage::allKinds()) {
        auto stage = LVConvertStage::convertStageWithID(kind.stageID);
        // The assignment inside the call toggles the flag first, so the first kind is active, the
        // second inactive, and so on. Both states of the flag are then round-tripped.
        stage->setActive(active = !active);
        archive.emplace_back(stage->dictionaryRepresentation());
        chain.push_back(std::move(stage));
    }
    // The same file is rewritten for each format. Each load replaces the chain, which is why the
    // count matches the original chain on both passes.
    for (auto format : {lvp::PropertyListFormat::Xml, lvp::PropertyListFormat::Binary}) {
        ASSERT_TRUE(lvp::PropertyList::writeFile(lvp::Value(archive), dir / "chain.plist", format));
        LVError error;
        ASSERT_TRUE(
            LVBatchConversion::loadStagesFile(dir / "chain.plist", converter, nullptr, &error))
            << error.description;
        ASSERT_EQ(converter.numberOfStages(), chain.size());
        for (std::size_t i = 0; i < chain.size(); ++i) {
            // Streaming the stage name identifies which kind failed to read back equal.
            EXPECT_TRUE(converter.stageAtIndex(i)->isEqual(*chain[i])) << chain[i]->stageName();
            EXPECT_EQ(converter.stageAtIndex(i)->hash(), chain[i]->hash());
        }
    }
}
