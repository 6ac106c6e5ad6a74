// Tests of the profile and alpha stages: the offered profiles per target model, a chosen profile
// surviving a chain of its model (and dropped for another), unreadable profiles acting as
// "No profile", conversion and tagging on real pixels, Color to Alpha on white, and the mask's
// file reference forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "../bitmap/KernelBitmaps.hpp"
#include "bitmap/LVBitmap.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/stages/LVConvertAlphaMask.hpp"
#include "convert/stages/LVConvertAssignProfile.hpp"
#include "convert/stages/LVConvertColorProfile.hpp"
#include "convert/stages/LVConvertColorToAlpha.hpp"
#include "convert/stages/LVConvertProofProfile.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/UnicodeText.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace {

using lvp::Value;
namespace fs = std::filesystem;
namespace kb = kernel_bitmaps;

// An installed profile of the model's data space other than the first offered, or "".
std::string secondProfile(LVProfileStage& stage) {
    return stage.numberOfProfiles() > 1 ? stage.profileURLAtIndex(1) : std::string();
}

}  // namespace

TEST(ProfileStages, OfferProfilesOfTheTargetModelSortedByDescription) {
    LVConvertColorProfile stage;
    for (std::int32_t model : {0, 1, 2}) {
        SCOPED_TRACE(model);
        stage.setTargetColorModel(model);
        const auto list = stage.colorProfiles();
        if (list.empty()) continue;
        const char* space = model == 0 ? "GRAY" : model == 1 ? "RGB " : "CMYK";
        for (const auto& p : list) EXPECT_EQ(p.dataColorSpace, space) << p.path;
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return lvp::foldCase(a.description) < lvp::foldCase(b.description);
        }));
        // No chosen profile is no profile (not the first offered one): the action cannot run.
        EXPECT_EQ(stage.colorProfileURL(), "");
        EXPECT_EQ(stage.colorProfileName(), "No profile");
        LVError error;
        EXPECT_FALSE(stage.checkColorProfile(&error));
        EXPECT_NE(error.description.find("needs a colour profile"), std::string::npos);
        // The pop-up's choices: the standard spaces first for RGB, then the installed profiles;
        // every label tells its profile apart (the file name where descriptions repeat).
        const auto choices = stage.profileChoices();
        ASSERT_FALSE(choices.empty());
        if (model == 1) EXPECT_EQ(choices.front().label, lvp::ColorSpace::sRGB()->description());
        std::set<std::string> labels;
        for (const auto& c : choices) EXPECT_TRUE(labels.insert(c.label).second) << c.label;
    }
    // The convert view starts a new profile action with sRGB, which an RGB chain keeps.
    LVBitmapConverter converter;
    converter.setImageColorModel(LVColorModelRGB);
    auto added = std::make_shared<LVConvertAssignProfile>();
    added->chooseDefaultProfile();
    converter.addStage(added);
    ASSERT_NE(added->colorProfile(), nullptr);
    EXPECT_EQ(added->colorProfile()->iccData(), lvp::ColorSpace::sRGB()->iccData());
    // Proofing offers every model.
    LVConvertProofProfile proof;
    EXPECT_GE(proof.numberOfProfiles(), stage.numberOfProfiles());
}

TEST(ProfileStages, AChosenProfileSurvivesAChainOfItsModelOnly) {
    LVConvertColorProfile probe;
    probe.setTargetColorModel(2);
    const std::string cmyk = secondProfile(probe);
    if (cmyk.empty()) GTEST_SKIP() << "fewer than two CMYK profiles installed";

    // As a preset holds it: read from an archive, then entering a CMYK chain.
    auto original = std::make_shared<LVConvertColorProfile>();
    original->setTargetColorModel(2);
    original->setColorProfileURL(cmyk);
    auto stage = LVConvertStage::stageWithDictionary(original->dictionaryRepresentation());
    auto* profile = dynamic_cast<LVConvertColorProfile*>(stage.get());
    ASSERT_NE(profile, nullptr);
    LVBitmapConverter converter;
    converter.setImageColorModel(LVColorModelCMYK);
    ASSERT_TRUE(converter.addStage(stage));
    EXPECT_EQ(profile->colorProfileURL(), cmyk);
    converter.setImageColorModel(LVColorModelCMYK);  // the same model again: nothing changes
    EXPECT_EQ(profile->colorProfileURL(), cmyk);
    // The other way round too: a stage read into an RGB chain whose output then becomes CMYK.
    LVBitmapConverter rgbFirst;
    auto copy = stage->copy();
    ASSERT_TRUE(rgbFirst.addStage(copy));
    rgbFirst.setImageColorModel(LVColorModelCMYK);
    EXPECT_EQ(dynamic_cast<LVProfileStage&>(*copy).colorProfileURL(), cmyk);

    // Another model drops it for the first profile of that model, undoably.
    converter.undoManager().removeAllActions();
    converter.undoManager().beginUndoGrouping();  // one user action, as the event loop groups it
    converter.setImageColorModel(LVColorModelRGB);
    converter.undoManager().endUndoGrouping();
    LVConvertColorProfile rgb;
    EXPECT_EQ(profile->colorProfileURL(), rgb.colorProfileURL());
    ASSERT_TRUE(converter.undoManager().undo());
    EXPECT_EQ(converter.imageColorModel(), LVColorModelCMYK);
    EXPECT_EQ(profile->colorProfileURL(), cmyk);
}

// A profile that cannot be used fails the stage with the reason; the pixels stay as they were.
TEST(ProfileStages, AnUnreadableProfileFailsTheStage) {
    const char* base = std::getenv("LV_TEST_TMPDIR");
    const fs::path dir = fs::path(base ? base : "/tmp") / "profile-stages";
    fs::create_directories(dir);
    const fs::path broken = dir / "broken.icc";
    std::ofstream(broken) << "not a profile";
    for (auto stage :
         {LVConvertStage::convertStageWithID(8), LVConvertStage::convertStageWithID(34),
          LVConvertStage::convertStageWithID(35)}) {
        auto& p = dynamic_cast<LVProfileStage&>(*stage);
        const struct {
            fs::path path;
            const char* reason;
        } cases[] = {
            {broken, "It is no ICC profile"},
            {dir / "missing.icc", "No such file or directory"},
            {"sRGB", "No such file or directory"},  // a name, not a file
        };
        for (const auto& c : cases) {
            p.setColorProfileURL(c.path.string());
            EXPECT_EQ(p.colorProfileName(), "No profile");
            LVError checked;
            EXPECT_FALSE(p.checkColorProfile(&checked));
            auto bitmap =
                kb::makeRGBA<std::uint8_t>(2, 1, {{10, 20, 30, 255}, {200, 100, 50, 255}});
            const auto before = kb::pixels<std::uint8_t>(*bitmap);
            lvp::Dictionary m;
            LVError error;
            EXPECT_FALSE(stage->convertBitmap(*bitmap, m, nullptr, &error)) << c.path;
            EXPECT_EQ(error.code, LVErrorCode::kStageFailed);
            EXPECT_EQ(error.description,
                      "The colour profile “" + c.path.string() + "” cannot be used.");
            EXPECT_NE(error.failureReason.find(c.reason), std::string::npos) << error.failureReason;
            EXPECT_EQ(checked.failureReason, error.failureReason);
            EXPECT_EQ(kb::pixels<std::uint8_t>(*bitmap), before);
            EXPECT_TRUE(m.empty());
            EXPECT_EQ(bitmap->assignedColorSpace(), nullptr);
        }
        if (stage->stageID() != 35) {
            EXPECT_EQ(stage->colorProfileNameForName("sRGB"), "No profile");
        }
        stage->setActive(false);
        EXPECT_EQ(stage->colorProfileNameForName("sRGB"), "sRGB");
    }
}

TEST(ProfileStages, ConvertRecolorsAndAssignOnlyTags) {
    LVConvertColorProfile convert;
    LVConvertAssignProfile assign;
    // A wide-gamut RGB profile other than sRGB, found among the offered ones.
    std::string wide;
    for (std::size_t i = 0; i < convert.numberOfProfiles(); ++i)
        if (convert.profileNameAtIndex(i).find("Adobe") != std::string::npos ||
            convert.profileNameAtIndex(i).find("ProPhoto") != std::string::npos)
            wide = convert.profileURLAtIndex(i);
    if (wide.empty()) GTEST_SKIP() << "no wide-gamut RGB profile installed";
    convert.setColorProfileURL(wide);
    assign.setColorProfileURL(wide);

    const std::vector<kb::Px8> px{{230, 30, 30, 255}, {30, 200, 40, 255}};
    auto a = kb::makeRGBA<std::uint8_t>(2, 1, px);
    a->setOriginalColorSpace(a->colorSpace());
    lvp::Dictionary m;
    ASSERT_TRUE(convert.convertBitmap(*a, m, nullptr, nullptr));
    EXPECT_EQ(m.find(lvp::prop::kProfileName)->stringOr(""), convert.colorProfileName());
    ASSERT_NE(a->assignedColorSpace(), nullptr);
    EXPECT_EQ(a->colorSpace(), a->assignedColorSpace());
    // The final conversion goes to the original space, which is now the profile: no second trip.
    EXPECT_EQ(a->originalColorSpace(), a->assignedColorSpace());
    // Saturated sRGB red is less saturated in a wider gamut.
    EXPECT_LT(kb::pixels<std::uint8_t>(*a)[0][0], 230);

    auto b = kb::makeRGBA<std::uint8_t>(2, 1, px);
    lvp::Dictionary m2;
    ASSERT_TRUE(assign.convertBitmap(*b, m2, nullptr, nullptr));
    EXPECT_EQ(kb::pixels<std::uint8_t>(*b), px);
    ASSERT_NE(b->assignedColorSpace(), nullptr);
    EXPECT_NE(b->colorSpace(), b->assignedColorSpace());
}

TEST(AlphaStages, ColorToAlphaOnWhiteMakesWhiteTransparent) {
    for (bool isFloat : {false, true}) {
        SCOPED_TRACE(isFloat);
        LVConvertColorToAlpha stage;
        stage.setRed(1);
        stage.setGreen(1);
        stage.setBlue(1);
        lvp::Dictionary m;
        if (!isFloat) {
            auto b = kb::makeRGBA<std::uint8_t>(2, 1, {{255, 255, 255, 255}, {0, 0, 0, 255}});
            ASSERT_TRUE(stage.convertBitmap(*b, m, nullptr, nullptr));
            EXPECT_EQ(kb::pixels<std::uint8_t>(*b)[0][3], 0);
            EXPECT_EQ(kb::pixels<std::uint8_t>(*b)[1][3], 255);
        } else {
            auto b = kb::makeRGBA<float>(2, 1, {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}});
            ASSERT_TRUE(stage.convertBitmap(*b, m, nullptr, nullptr));
            EXPECT_FLOAT_EQ(kb::pixels<float>(*b)[0][3], 0);
            // Mid grey: half of the way from white, so half transparent, and black underneath.
            EXPECT_NEAR(kb::pixels<float>(*b)[1][3], 0.5f, 1e-6);
            EXPECT_NEAR(kb::pixels<float>(*b)[1][0], 0.0f, 1e-6);
        }
    }
}

TEST(AlphaStages, MaskReferenceFormsAndMissingMask) {
    LVConvertAlphaMask fresh;
    ASSERT_TRUE(fresh.imageURL().has_value());
    EXPECT_EQ(fs::path(*fresh.imageURL()).parent_path().filename(), "Masks");
    EXPECT_EQ(fs::path(*fresh.imageURL()).extension(), ".jpg");
    ASSERT_NE(fresh.image(), nullptr);

    // Only "imagePath": read as the mask's path; "imageURL" wins when both are there.
    auto pathOnly = LVConvertStage::stageWithDictionary(
        {{"stageID", 23}, {"stageIsActive", true}, {"imagePath", "/some/mask.jpg"}});
    EXPECT_EQ(pathOnly->valueForKey("imageURL").stringOr(""), "/some/mask.jpg");
    auto both = LVConvertStage::stageWithDictionary(
        {{"stageID", 23},
         {"imagePath", "/old.jpg"},
         {"imageURL", Value(LVStageArchive::fileURLData("/new mask.jpg"))}});
    EXPECT_EQ(both->valueForKey("imageURL").stringOr(""), "/new mask.jpg");
    // A file URL string reads as its path.
    auto url = LVConvertStage::stageWithDictionary(
        {{"stageID", 23}, {"imageURL", "file:///masks/a%20b.jpg"}});
    EXPECT_EQ(url->valueForKey("imageURL").stringOr(""), "/masks/a b.jpg");

    // A mask that cannot be read leaves the photo as it is.
    auto bitmap = kb::makeRGBA<std::uint8_t>(2, 1, {{1, 2, 3, 255}, {4, 5, 6, 128}});
    const auto before = kb::pixels<std::uint8_t>(*bitmap);
    lvp::Dictionary m;
    EXPECT_TRUE(pathOnly->convertBitmap(*bitmap, m, nullptr, nullptr));
    EXPECT_EQ(kb::pixels<std::uint8_t>(*bitmap), before);
}
