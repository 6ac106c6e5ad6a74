// Tests of the tone and colour stages: each kind read from a hand-written archive makes exactly
// the bitmap call its parameters stand for, in 8-bit and float; the gamma dead band, preview
// scaling of blur and sharpness, grayscale methods and curves' missing keys.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../bitmap/KernelBitmaps.hpp"
#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVConvertBlur.hpp"
#include "convert/stages/LVConvertCurves.hpp"
#include "convert/stages/LVConvertGamma.hpp"
#include "convert/stages/LVConvertGrayscale.hpp"
#include "platform/value/PropertyList.hpp"

namespace {

using lvp::Value;
namespace kb = kernel_bitmaps;

// A 48 × 32 photo-like picture: smooth colour gradients with a little texture, so that every
// tone operation has something to change; alpha opaque.
std::unique_ptr<LVBitmap> photo(bool isFloat) {
    // The gradients plus texture give red about 0.1 to 0.95, green 0.2 to 0.8 and blue about 0.2
    // to 0.79, so no channel is flat and none starts at 0 or 1.
    constexpr int w = 48, h = 32;
    std::vector<std::array<double, 4>> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The texture term t runs from 0 to 10/110 ≈ 0.091; at x = 1, y = 1 it is (7 + 13) %
            // 11 = 9, so t ≈ 0.082.
            const double t = ((x * 7 + y * 13) % 11) / 110.0;
            px.push_back({0.1 + 0.8 * x / (w - 1) + t * 0.5, 0.2 + 0.6 * y / (h - 1),
                          0.7 - 0.5 * x / (w - 1) + t, 1.0});
        }
    // Both layouts come from the same double values, so 8-bit and float cases start from the same
    // picture up to quantization.
    if (isFloat) {
        std::vector<kb::PxF> f;
        for (auto& p : px)
            f.push_back({float(std::min(p[0], 1.0)), float(p[1]), float(std::min(p[2], 1.0)), 1.f});
        return kb::makeRGBA<float>(w, h, f);
    }
    std::vector<kb::Px8> b;
    for (auto& p : px) {
        // Each value is clamped to 1, scaled to 0…255 and rounded to nearest with halves away from
        // zero: 0.5 gives 127.5 and so 128.
        auto q = [](double v) { return std::uint8_t(std::lround(std::min(v, 1.0) * 255)); };
        b.push_back({q(p[0]), q(p[1]), q(p[2]), 255});
    }
    return kb::makeRGBA<std::uint8_t>(w, h, b);
}

// The samples of a bitmap as doubles (8-bit as levels), for exact comparison.
std::vector<double> samplesOf(LVBitmap& b) {
    std::vector<double> out;
    // Any depth other than 8 is read as float samples, so this helper only suits the two editing
    // layouts the tests build.
    if (b.bitsPerComponent() == 8)
        for (auto v : kb::samples<std::uint8_t>(b)) out.push_back(v);
    else
        for (auto v : kb::samples<float>(b)) out.push_back(v);
    return out;
}

// Active and expanded are forced on, overwriting any value the case gave, so every case archive
// yields a stage that converts; the factory picks the kind from "stageID" and may return null for
// an unknown one.
std::shared_ptr<LVConvertStage> stageFrom(lvp::Dictionary d) {
    d.set("stageIsActive", Value(true));
    d.set("stageIsExpanded", Value(true));
    return LVConvertStage::stageWithDictionary(d);
}

// The curves stage reads each channel's points from a binary property list holding an array of
// point strings such as "{128, 150}"; the serialized result is dereferenced, so serialization is
// expected to succeed here.
lvp::Data curveData(std::vector<std::string> points) {
    lvp::Array a;
    for (auto& p : points) a.emplace_back(p);
    return *lvp::PropertyList::serialize(Value(a), lvp::PropertyListFormat::Binary);
}

// One row of the table: a hand-written archive, and the bitmap call with the exact arguments the
// stage read from it must make.
struct ToneCase {
    const char* name;
    lvp::Dictionary archive;
    std::function<bool(LVBitmap&)> expected;  // the one bitmap call the stage stands for
};

// Besides the annotated conversions, the table pins others: hue 180° gives 0.5 turns, colorize hue
// 36° gives 0.1, auto white balance strength 1.0 gives 0.01, and temperature is passed as a
// double.
std::vector<ToneCase> toneCases() {
    using B = LVBitmap;
    return {
        {"contrast",
         {{"stageID", 20}, {"contrast", 1.6}, {"shift", 0.4}},
         [](B& b) { return b.adjustContrast(1.6f, 0.4f); }},
        {"auto contrast",
         {{"stageID", 0}, {"strength", 0.8}},
         [](B& b) { return b.autoContrast(0.008f); }},  // percent → fraction
        {"exposure",
         {{"stageID", 10}, {"exposure", 1.5}},
         [](B& b) { return b.adjustExposure(1.5f); }},
        {"hsl",
         {{"stageID", 12}, {"hue", 90.0}, {"saturation", 1.5}, {"lightness", 0.8}},
         [](B& b) { return b.adjustHSL(0.25f, 1.5f, 0.8f); }},  // degrees → turns
        {"hsv",
         {{"stageID", 11}, {"hue", 180.0}, {"saturation", 0.5}, {"value", 1.2}},
         [](B& b) { return b.adjustHSV(0.5f, 0.5f, 1.2f); }},
        {"rgb",
         {{"stageID", 19}, {"red", 1.3}, {"green", 0.7}, {"blue", 1.1}},
         [](B& b) { return b.adjustRGB(1.3f, 0.7f, 1.1f); }},
        {"sepia", {{"stageID", 16}, {"sepia", 0.75}}, [](B& b) { return b.adjustSepia(0.75f); }},
        {"colorize",
         {{"stageID", 21}, {"hue", 36.0}, {"saturation", 0.6}, {"lightness", 1.1}},
         [](B& b) { return b.colorize(0.1f, 0.6f, 1.1f); }},
        {"temperature",
         {{"stageID", 18}, {"temperature", 3200}},
         [](B& b) { return b.adjustTemperature(3200.0); }},
        {"auto white balance",
         {{"stageID", 17}, {"strength", 1.0}},
         [](B& b) { return b.autoWhiteBalance(0.01f); }},
        {"sharpness",
         {{"stageID", 13}, {"sharpness", 0.6}},
         [](B& b) { return b.adjustSharpness(0.6f); }},
        // The radius is archived as a real and read back truncated.
        {"blur", {{"stageID", 38}, {"radius", 3.9}}, [](B& b) { return b.blurWithRadius(3); }},
        {"curves",
         {{"stageID", 2},
          {"pointsA", curveData({"{0, 20}", "{128, 150}", "{255, 255}"})},
          {"pointsG", curveData({"{0, 0}", "{255, 200}"})}},
         [](B& b) {
             // The four curves are in the order A, R, G, B; the archive has only pointsA and
             // pointsG, so the R and B entries must come out as the two-point identity.
             return b.applyCurves({{{0, 20}, {128, 150}, {255, 255}},
                                   {{0, 0}, {255, 255}},  // missing key: identity, not empty
                                   {{0, 0}, {255, 200}},
                                   {{0, 0}, {255, 255}}});
         }},
        {"grayscale 601",
         {{"stageID", 22}, {"method", 7.0}},
         [](B& b) {
             // Method 7 picks the 601 luma weights, and the stage passes the bitmap's own profile
             // gamma as a float.
             return b.grayscaleWeighted({0.299f, 0.587f, 0.114f}, float(b.profileGamma()));
         }},
        {"grayscale 709",
         {{"stageID", 22}, {"method", 8.9}},
         [](B& b) {
             // Method 8.9 truncates to 8, which picks the 709 weights; the case shows the method
             // is not rounded.
             return b.grayscaleWeighted({0.2126f, 0.7152f, 0.0722f}, float(b.profileGamma()));
         }},
        {"grayscale average",
         {{"stageID", 22}, {"method", 0.0}},
         [](B& b) { return b.grayscaleAverage(); }},
        {"grayscale minimum",
         {{"stageID", 22}, {"method", 1.0}},
         [](B& b) { return b.grayscaleMinimum(); }},
        {"grayscale maximum",
         {{"stageID", 22}, {"method", 2.0}},
         [](B& b) { return b.grayscaleMaximum(); }},
        {"grayscale red",
         {{"stageID", 22}, {"method", 3.0}},
         [](B& b) { return b.grayscaleChannelR(); }},
        {"grayscale green",
         {{"stageID", 22}, {"method", 4.0}},
         [](B& b) { return b.grayscaleChannelG(); }},
        {"grayscale blue",
         {{"stageID", 22}, {"method", 5.0}},
         [](B& b) { return b.grayscaleChannelB(); }},
        {"grayscale lightness",
         {{"stageID", 22}, {"method", 6.0}},
         [](B& b) { return b.grayscaleLightness(); }},
    };
}

}  // namespace

// Each kind changes the photo exactly as its one bitmap call does, in both editing layouts, and
// leaves the metadata alone; inactive, it changes nothing.
TEST(ToneStages, EachKindMakesItsBitmapCall) {
    // Every case runs in both editing layouts, so a stage that only works for 8-bit or only for
    // float fails here.
    for (bool isFloat : {false, true}) {
        for (const ToneCase& c : toneCases()) {
            SCOPED_TRACE(std::string(c.name) + (isFloat ? " float" : " 8-bit"));
            // A fresh stage per layout keeps the inactive step below from leaking into the next
            // run.
            auto stage = stageFrom(c.archive);
            ASSERT_NE(stage, nullptr);
            ASSERT_TRUE(stage->isImplemented());
            // The generator is deterministic, so the three bitmaps start with identical samples.
            auto viaStage = photo(isFloat), expected = photo(isFloat), original = photo(isFloat);
            lvp::Dictionary metadata{{"PixelWidth", 48}};
            // The two null arguments leave the stage without its extra inputs; these tone stages
            // still succeed without them.
            ASSERT_TRUE(stage->convertBitmap(*viaStage, metadata, nullptr, nullptr));
            ASSERT_TRUE(c.expected(*expected));
            const std::vector<double> got = samplesOf(*viaStage);
            // The comparison is exact, not within a tolerance, so the stage must call the same
            // bitmap method with the same float arguments, not an equivalent formula.
            EXPECT_EQ(got, samplesOf(*expected));
            EXPECT_NE(got, samplesOf(*original));  // the case really changes the photo
            // The metadata dictionary is passed by reference, so this checks that a tone stage
            // never writes into it.
            EXPECT_EQ(metadata, (lvp::Dictionary{{"PixelWidth", 48}}));

            // The same stage, now inactive, must still report success while leaving the pixels
            // alone.
            stage->setActive(false);
            auto untouched = photo(isFloat);
            EXPECT_TRUE(stage->convertBitmap(*untouched, metadata, nullptr, nullptr));
            EXPECT_EQ(samplesOf(*untouched), samplesOf(*original));
        }
    }
}

TEST(ToneStages, GammaOfTheProfileItselfIsADeadBand) {
    auto bitmap = photo(false);
    // The band is centred on whatever gamma this bitmap's profile reports, so the test does not
    // depend on which profile the helper attaches.
    const double pg = bitmap->profileGamma();
    const std::vector<double> original = samplesOf(*bitmap);
    LVConvertGamma stage;
    lvp::Dictionary m;
    // Asking for the profile's own gamma, or for one within 0.09 % above or below it, must give no
    // exponent and leave the bitmap alone.
    for (double g : {pg, pg * 1.0009, pg / 1.0009}) {
        stage.setGamma(g);
        EXPECT_FALSE(stage.exponentForProfileGamma(pg)) << g;
        ASSERT_TRUE(stage.convertBitmap(*bitmap, m, nullptr, nullptr));
        // The same bitmap goes through all three passes, so even a small change added up over the
        // loop fails here.
        EXPECT_EQ(samplesOf(*bitmap), original) << g;
    }
    // Gamma 1.8 on a 2.2 profile: the exponent 2.2 ÷ 1.8.
    stage.setGamma(1.8);
    // The exponent is the profile gamma divided by the requested gamma: 2.2 / 1.8 ≈ 1.222.
    EXPECT_DOUBLE_EQ(*stage.exponentForProfileGamma(2.2), 2.2 / 1.8);
    auto expected = photo(false);
    // The stage uses the bitmap's own profile gamma, so the expected call uses pg / 1.8, not the
    // 2.2 of the line above.
    ASSERT_TRUE(expected->adjustGamma(float(pg / 1.8)));
    // The bitmap is still unchanged after the dead-band loop, so it matches a fresh photo before
    // this pass.
    ASSERT_TRUE(stage.convertBitmap(*bitmap, m, nullptr, nullptr));
    EXPECT_EQ(samplesOf(*bitmap), samplesOf(*expected));
    EXPECT_NE(samplesOf(*bitmap), original);
    // An archive without "gamma" reads 0: the infinite exponent is refused, the photo kept.
    auto zero = stageFrom({{"stageID", 9}});
    auto kept = photo(false);
    // Without "gamma" the exponent would be pg / 0, so the stage reports failure instead of
    // converting.
    EXPECT_FALSE(zero->convertBitmap(*kept, m, nullptr, nullptr));
    EXPECT_EQ(samplesOf(*kept), original);
}

TEST(ToneStages, BlurAndSharpnessFollowThePreviewScale) {
    // The expected radius is the radius times the mean of the two scales, rounded half away from
    // zero; the last row is 32 × 0.05 = 1.6, which gives 2.
    struct Case {
        std::uint64_t radius;
        double sx, sy;
        std::uint32_t expected;
    } cases[] = {
        {3, 0.5, 0.5, 2},                       // 1.5 rounds away from zero
        {1, 0.25, 0.25, 0},                     // 0.25 → no blur
        {8, 1, 1, 8},        {5, 0.5, 0.3, 2},  // the mean factor: 5 × 0.4
        {32, 0.05, 0.05, 2},
    };
    for (const Case& c : cases) {
        LVConvertBlur stage;
        stage.setRadius(c.radius);
        EXPECT_EQ(stage.radiusForScale(c.sx, c.sy), c.expected) << c.radius << " " << c.sx;
    }
    // Through a preview bitmap: radius 3 at half scale blurs with radius 2.
    auto preview = photo(false), expected = photo(false);
    // A preview is marked only by its scale factors; the stage reads them from the bitmap itself.
    preview->setScaleX(0.5);
    preview->setScaleY(0.5);
    LVConvertBlur blur;
    blur.setRadius(3);
    lvp::Dictionary m;
    ASSERT_TRUE(blur.convertBitmap(*preview, m, nullptr, nullptr));
    ASSERT_TRUE(expected->blurWithRadius(2));
    EXPECT_EQ(samplesOf(*preview), samplesOf(*expected));
    // Radius 1 at a quarter: untouched.
    auto small = photo(false);
    small->setScaleX(0.25);
    small->setScaleY(0.25);
    // The blur stage is reused, so only the radius differs from the half-scale pass.
    blur.setRadius(1);
    ASSERT_TRUE(blur.convertBitmap(*small, m, nullptr, nullptr));
    EXPECT_EQ(samplesOf(*small), samplesOf(*photo(false)));
    // A negative radius in a hand-written archive reads as 0 and blurs nothing.
    auto negative = stageFrom({{"stageID", 38}, {"radius", -4.0}});
    EXPECT_EQ(static_cast<LVConvertBlur&>(*negative).radius(), 0u);

    // Sharpness is checked in the float layout with unequal scales: the mean of 0.5 and 0.25 is
    // 0.375, so 0.8 becomes 0.3.
    auto sharpPreview = photo(true), sharpExpected = photo(true);
    sharpPreview->setScaleX(0.5);
    sharpPreview->setScaleY(0.25);
    auto sharpness = stageFrom({{"stageID", 13}, {"sharpness", 0.8}});
    ASSERT_TRUE(sharpness->convertBitmap(*sharpPreview, m, nullptr, nullptr));
    ASSERT_TRUE(sharpExpected->adjustSharpness(float(0.8 * 0.375)));
    EXPECT_EQ(samplesOf(*sharpPreview), samplesOf(*sharpExpected));
}

TEST(ToneStages, GrayscaleStartsAtSevenResetsToZeroAndIgnoresUnknownMethods) {
    LVConvertGrayscale fresh;
    // A new stage starts with method 7 (601 weights) while a reset gives 0 (average), so the two
    // defaults differ on purpose.
    EXPECT_EQ(fresh.method(), 7);
    fresh.resetToDefaults();
    EXPECT_EQ(fresh.method(), 0);
    // The method is stored as a real and read back truncated.
    EXPECT_EQ(fresh.dictionaryRepresentation().find("method")->type(), Value::Type::Real);
    // 9 is past the known methods, −1 is negative, and 2^32 + 7 would become 7 if cut to 32 bits;
    // each must leave the photo as it was and still report success.
    for (double method : {9.0, -1.0, 4294967303.0 /* 2^32 + 7 */}) {
        auto stage = stageFrom({{"stageID", 22}, {"method", method}});
        auto bitmap = photo(false);
        lvp::Dictionary m;
        EXPECT_TRUE(stage->convertBitmap(*bitmap, m, nullptr, nullptr)) << method;
        EXPECT_EQ(samplesOf(*bitmap), samplesOf(*photo(false))) << method;
    }
}

TEST(ToneStages, CurvesKeepIdentityForMissingOrUnreadableKeys) {
    // pointsB holds bytes that are not a property list, pointsG has one point that does not parse,
    // and pointsR is absent; all three must fall back to identity.
    auto stage = stageFrom({{"stageID", 2},
                            {"pointsA", curveData({"{0, 0}", "{100, 180}", "{255, 255}"})},
                            {"pointsB", lvp::Data{1, 2, 3}},  // not a property list
                            {"pointsG", curveData({"{0, 0}", "{oops}"})},
                            {"currentChannel", 2}});
    auto& curves = static_cast<LVConvertCurves&>(*stage);
    const std::vector<lvp::Point> identity{{0, 0}, {255, 255}};
    EXPECT_EQ(curves.points(LVConvertCurves::kPointsA),
              (std::vector<lvp::Point>{{0, 0}, {100, 180}, {255, 255}}));
    EXPECT_EQ(curves.points(LVConvertCurves::kPointsR), identity);
    // One bad point discards the whole channel, not just that point, so G does not keep {0, 0}
    // alone.
    EXPECT_EQ(curves.points(LVConvertCurves::kPointsG), identity);
    EXPECT_EQ(curves.points(LVConvertCurves::kPointsB), identity);
    EXPECT_EQ(curves.currentChannel(), 2);
    // The channel the editor shows is compared and archived but does not affect the result.
    const auto keys = curves.keyPathsForObserver();
    EXPECT_EQ(keys,
              (std::vector<std::string>{"active", "pointsA", "pointsR", "pointsG", "pointsB"}));
    auto other = stage->copy();
    static_cast<LVConvertCurves&>(*other).setCurrentChannel(3);
    // The copy differs only in its shown channel, and the stages must still compare unequal.
    EXPECT_FALSE(other->isEqual(*stage));
    // A reset restores identity points on every channel and also puts the shown channel back to 0.
    curves.resetToDefaults();
    EXPECT_EQ(curves.points(LVConvertCurves::kPointsA), identity);
    EXPECT_EQ(curves.currentChannel(), 0);
}
