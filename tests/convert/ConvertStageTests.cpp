// Tests of the stage model: registry, parameter table walks (archive, missing keys, equality,
// hash, reset, limits, observation) and the size metadata update.
#include <gtest/gtest.h>

#include <cmath>

#include "bitmap/LVBitmap.hpp"
#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVConvertResolution.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace {

using lvp::Value;

// A kind declaring one parameter of every type, to drive the generic table walks. It borrows the
// identity of a kind that is not built yet.
class AllTypesStage final : public LVConvertStage {
  public:
    enum {
        kFlag,
        kCount,
        kBig,
        kLength,
        kAmount,
        kRadius,
        kLabel,
        kWhen,
        kTint,
        kCurve,
        kTokens,
        kBlob,
        kFolded,
        kMode
    };
    static const LVParameterTable& parameterTable() {
        static const LVParameterTable table{
            LVStageParameter::boolean(kFlag, "flag", true),
            LVStageParameter::int32(kCount, "count", 7).resetTo(Value(0)),
            LVStageParameter::int64(kBig, "big", -5).limits(-1000, 1000),
            LVStageParameter::uint64(kLength, "length", 20).limits(0, 10000),
            LVStageParameter::real(kAmount, "amount", 2.2).limits(1.0, 4.4),
            LVStageParameter::integerAsReal(kRadius, "radius", 8).limits(1, 32),
            LVStageParameter::string(kLabel, "label", "Helvetica").keepsDefaultWhenMissing(),
            LVStageParameter::date(kWhen, "when", lvp::Date::fromUnixSeconds(1000)),
            LVStageParameter::color(kTint, "tint", LVStageArchive::makeColor("sRGB", {1, 1, 1, 1})),
            LVStageParameter::pointArray(kCurve, "curve",
                                         Value(lvp::Array{lvp::Array{0, 0}, lvp::Array{255, 255}}))
                .keepsDefaultWhenMissing(),
            LVStageParameter::array(kTokens, "tokens", Value(lvp::Array{"a", "b"})),
            LVStageParameter::data(kBlob, "blob", Value()),
            LVStageParameter::boolean(kFolded, "collapsedGroup", true).resizesEditor(),
            LVStageParameter::int32(kMode, "mode", 0).editorOnly(),
        };
        return table;
    }
    AllTypesStage() : LVConvertStage(24, parameterTable()) {}
    using LVConvertStage::boolean;
    using LVConvertStage::date;
    using LVConvertStage::int32;
    using LVConvertStage::real;
    using LVConvertStage::string;
    using LVConvertStage::uint64;
};

// Writes the stage's archive and reads it into a fresh AllTypesStage, so the copy keeps this
// class's parameter table instead of asking the registry to build kind 24.
std::shared_ptr<AllTypesStage> roundTrip(const AllTypesStage& s) {
    auto back = std::make_shared<AllTypesStage>();
    back->readDictionary(s.dictionaryRepresentation());
    return back;
}

}  // namespace

TEST(ConvertStageRegistry, IdentifiersOutsideTheTableGiveNoStage) {
    // Both factories must reject the same identifiers, whether given directly or inside a
    // dictionary. The set covers a negative value, a large one, and 4, which lies between valid
    // identifiers such as 3 and 7.
    for (int id : {4, 39, -2, 1000}) {
        EXPECT_EQ(LVConvertStage::convertStageWithID(id), nullptr) << id;
        EXPECT_EQ(LVConvertStage::stageWithDictionary({{"stageID", id}}), nullptr) << id;
    }
}

TEST(ConvertStageRegistry, BaseStageDoesNothingAndSucceeds) {
    // Identifier -1 is not rejected like -2: it yields the base stage.
    auto stage = LVConvertStage::convertStageWithID(-1);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->stageName(), "<Unknown Stage>");
    // The expected hash is written as a formula of the identifier, -1 * 4 + 2 + 1 = -1, which
    // std::size_t wraps to its largest value.
    EXPECT_EQ(stage->hash(), std::size_t(-1 * 4 + 2 + 1));
    LVBitmap bitmap;
    lvp::Dictionary metadata{{"k", 1}};
    // With no bitmap work to do, the base conversion still reports success, and the metadata must
    // come back unchanged.
    EXPECT_TRUE(stage->convertBitmap(bitmap, metadata, nullptr, nullptr));
    EXPECT_EQ(metadata, (lvp::Dictionary{{"k", 1}}));
    // Orientation 6 goes in by pointer, so the test can check that the base stage changes neither
    // the size nor the orientation.
    std::uint32_t orientation = 6;
    EXPECT_EQ(stage->imageSizeForSize({4000, 3000}, &orientation), (lvp::Size{4000, 3000}));
    EXPECT_EQ(orientation, 6u);
}

// Every kind: made by the registry with its own identity and row, its defaults within its
// limits, its archive read back equal with the same hash, and its copy equal.
TEST(ConvertStageRegistry, EveryKindRoundTripsItsArchive) {
    // Counts the kinds walked so that the final check pins allKinds to exactly 39 entries.
    int count = 0;
    for (const LVStageKind& kind : LVConvertStage::allKinds()) {
        SCOPED_TRACE(std::string(kind.stageName));
        ++count;
        auto stage = LVConvertStage::convertStageWithID(kind.stageID);
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->stageID(), kind.stageID);
        EXPECT_EQ(&stage->kind(), LVConvertStage::kindForID(kind.stageID));
        // Only numeric parameters that have a limit are checked. Non-numeric values would read as
        // 0 through realOr and could fail a bound falsely.
        for (const LVStageParameter& p : stage->parameters()) {
            double v = stage->parameter(p.index).realOr(0);
            if (p.minimum && p.isNumeric()) {
                EXPECT_GE(v, *p.minimum) << p.name;
            }
            if (p.maximum && p.isNumeric()) {
                EXPECT_LE(v, *p.maximum) << p.name;
            }
        }
        // Clears the active flag before archiving, so the round trip must carry a non-default flag
        // and not just rebuild defaults.
        stage->setActive(false);
        lvp::Dictionary archive = stage->dictionaryRepresentation();
        // The -99 fallback is no valid identifier, so a missing stageID entry fails this check
        // instead of passing by chance.
        EXPECT_EQ(archive.find("stageID")->integerOr(-99), kind.stageID);
        auto back = LVConvertStage::stageWithDictionary(archive);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEqual(*stage));
        EXPECT_EQ(back->hash(), stage->hash());
        EXPECT_EQ(back->dictionaryRepresentation(), archive);
        // A copy must be equal yet be a distinct object, not the same pointer handed back.
        auto copy = stage->copy();
        EXPECT_TRUE(copy->isEqual(*stage));
        EXPECT_NE(copy.get(), stage.get());
    }
    EXPECT_EQ(count, 39);
}

TEST(ConvertStageRegistry, ProfileStagesSortLastAndAreUnique) {
    // Identifiers 8 and 34 both sort after order-0 stages such as 35 and allow only one instance
    // each.
    for (int id : {8, 34}) {
        auto s = LVConvertStage::convertStageWithID(id);
        EXPECT_EQ(s->stageOrder(), 1);
        EXPECT_TRUE(s->isUnique());
    }
    EXPECT_EQ(LVConvertStage::convertStageWithID(35)->stageOrder(), 0);
    EXPECT_EQ(LVConvertStage::convertStageWithID(33)->stageName(), "Rotate & Flip");
}

TEST(ConvertStage, DictionaryWithOnlyTheIdentifierGivesZeroValues) {
    // Only the identifier is given: the active and expanded flags and the DPI all read as false or
    // zero rather than any default.
    auto stage = LVConvertStage::stageWithDictionary({{"stageID", 7}});
    auto* resolution = dynamic_cast<LVConvertResolution*>(stage.get());
    ASSERT_NE(resolution, nullptr);
    EXPECT_FALSE(resolution->isActive());
    EXPECT_FALSE(resolution->isExpanded());
    EXPECT_EQ(resolution->resolutionDPI(), 0u);
    // A missing identifier reads as 0 (Auto Contrast).
    EXPECT_EQ(LVConvertStage::stageWithDictionary({})->stageID(), 0);
}

TEST(ConvertStage, DifferentKindsAreNeverEqual) {
    auto a = LVConvertStage::convertStageWithID(3);
    auto b = LVConvertStage::convertStageWithID(30);
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_TRUE(a->isEqual(*LVConvertStage::convertStageWithID(3)));
}

TEST(ConvertStage, KindsNotBuiltYetKeepTheirIdentityAndTheirEntries) {
    const LVStageKind* pending = nullptr;
    // Keeps the last kind that is not implemented; the test is skipped when all kinds are built.
    for (const LVStageKind& kind : LVConvertStage::allKinds())
        if (!kind.isImplemented()) pending = &kind;
    if (!pending) GTEST_SKIP() << "every kind is built";
    // Holds entries that no table declares, such as amount and label, so the test shows an unbuilt
    // kind stores and writes back its archive verbatim.
    lvp::Dictionary archive{{"stageID", pending->stageID},
                            {"stageIsActive", true},
                            {"stageIsExpanded", false},
                            {"amount", 1.5},
                            {"label", "x"}};
    auto stage = LVConvertStage::stageWithDictionary(archive);
    ASSERT_NE(stage, nullptr);
    EXPECT_FALSE(stage->isImplemented());
    EXPECT_EQ(stage->stageName(), pending->stageName);
    EXPECT_EQ(stage->isResettable(), pending->isResettable());
    EXPECT_EQ(stage->dictionaryRepresentation(), archive);
    EXPECT_TRUE(stage->isEqual(*LVConvertStage::stageWithDictionary(archive)));
    EXPECT_TRUE(stage->copy()->isEqual(*stage));
    // Equality for an unbuilt kind compares these stored entries, so changing amount from 1.5 to
    // 1.0 must break it.
    archive.set("amount", 1.0);
    EXPECT_FALSE(stage->isEqual(*LVConvertStage::stageWithDictionary(archive)));
    EXPECT_TRUE(LVConvertStage::convertStageWithID(7)->isImplemented());
}

TEST(StageParameterTable, EveryTypeRoundTripsItsArchive) {
    AllTypesStage s;
    // Each value has the parameter's type, so every set succeeds. Radius is given an integer, and
    // the curve includes fractional points such as 127.5 and 0.1.
    EXPECT_TRUE(s.setParameter(AllTypesStage::kCount, Value(-3)));
    EXPECT_TRUE(s.setParameter(AllTypesStage::kAmount, Value(1.0 / 3.0)));
    EXPECT_TRUE(s.setParameter(AllTypesStage::kRadius, Value(12)));
    EXPECT_TRUE(s.setParameter(AllTypesStage::kWhen, Value(lvp::Date{123.25})));
    EXPECT_TRUE(s.setParameter(AllTypesStage::kTint,
                               LVStageArchive::makeColor("deviceWhite", {0.0, 0.75})));
    EXPECT_TRUE(s.setParameter(
        AllTypesStage::kCurve,
        Value(lvp::Array{lvp::Array{0, 10}, lvp::Array{127.5, 0.1}, lvp::Array{255, 250}})));
    EXPECT_TRUE(s.setParameter(AllTypesStage::kBlob, Value(lvp::Data{1, 2, 3})));
    EXPECT_TRUE(s.setParameter(AllTypesStage::kTokens,
                               Value(lvp::Array{"x", lvp::Dictionary{{"kind", 1}}})));

    lvp::Dictionary archive = s.dictionaryRepresentation();
    // Archive value types as documented.
    EXPECT_TRUE(archive.find("radius")->isReal());
    EXPECT_TRUE(archive.find("when")->isReal());
    // Dates are archived as seconds shifted by kUnixToReference, so 123.25 Unix seconds are
    // written as 123.25 plus that offset.
    EXPECT_DOUBLE_EQ(*archive.find("when")->toReal(), 123.25 + lvp::Date::kUnixToReference);
    EXPECT_TRUE(archive.find("tint")->isData());
    EXPECT_TRUE(archive.find("curve")->isData());
    EXPECT_TRUE(archive.find("length")->isInteger());

    auto back = roundTrip(s);
    // Compares parameter by parameter first, so a failure names the exact field before the
    // whole-stage equality and hash are checked.
    for (const LVStageParameter& p : s.parameters())
        EXPECT_EQ(back->parameter(p.index), s.parameter(p.index)) << p.name;
    EXPECT_TRUE(back->isEqual(s));
    EXPECT_EQ(back->hash(), s.hash());
    EXPECT_EQ(back->parameter(AllTypesStage::kCurve), s.parameter(AllTypesStage::kCurve));
}

TEST(StageParameterTable, MissingAndMalformedEntriesFollowTheMissingKeyRule) {
    auto s = std::make_shared<AllTypesStage>();
    // No flags and no flag, label, when, curve, blob or tokens entries are given, so those follow
    // the missing-key rule. The other entries are malformed or out of range.
    s->readDictionary({{"stageID", 24},
                       {"amount", "not a number"},
                       {"radius", 3.9},
                       {"length", -4},
                       {"tint", Value(lvp::Data{0, 1, 2})},
                       {"count", 1e12}});
    EXPECT_FALSE(s->isActive());
    // The flag's default is true, but a missing boolean reads as false because it lacks
    // keepsDefaultWhenMissing. Label and curve carry that marker and keep their defaults.
    EXPECT_FALSE(s->boolean(AllTypesStage::kFlag));
    EXPECT_EQ(s->real(AllTypesStage::kAmount), 0.0);              // wrong type → 0
    // 3.9 for an integer-as-real field becomes 3, not 4.
    EXPECT_EQ(s->parameter(AllTypesStage::kRadius), Value(3));    // truncated
    EXPECT_EQ(s->uint64(AllTypesStage::kLength), 0u);             // never wraps
    // 1e12 exceeds the 32-bit range and is clamped to 2147483647 instead of wrapping.
    EXPECT_EQ(s->int32(AllTypesStage::kCount), 2147483647);       // clamped to 32 bits
    EXPECT_EQ(s->string(AllTypesStage::kLabel), "Helvetica");     // keeps its default
    EXPECT_EQ(s->date(AllTypesStage::kWhen).unixSeconds(), 0.0);  // the epoch
    EXPECT_EQ(s->parameter(AllTypesStage::kTint),                 // unreadable → default
              LVStageArchive::makeColor("sRGB", {1, 1, 1, 1}));
    EXPECT_EQ(s->parameter(AllTypesStage::kCurve).array()->size(), 2u);
    EXPECT_TRUE(s->parameter(AllTypesStage::kBlob).isNull());
    EXPECT_TRUE(s->parameter(AllTypesStage::kTokens).isNull());
    // A null data value is left out of the archive entirely, not written as an empty entry.
    EXPECT_FALSE(s->dictionaryRepresentation().contains("blob"));
}

TEST(StageParameterTable, NonFiniteAndWrongTypedValuesAreRefused) {
    AllTypesStage s;
    // A NaN, a string holding a number, a dictionary that is no color, and index 99 outside the
    // table are all refused. Amount keeps its default 2.2 after every refusal.
    EXPECT_FALSE(s.setParameter(AllTypesStage::kAmount, Value(std::nan(""))));
    EXPECT_FALSE(s.setParameter(AllTypesStage::kAmount, Value("2")));
    EXPECT_FALSE(s.setParameter(AllTypesStage::kTint, Value(lvp::Dictionary{{"colorSpace", 1}})));
    EXPECT_FALSE(s.setParameter(99, Value(1)));
    EXPECT_DOUBLE_EQ(s.real(AllTypesStage::kAmount), 2.2);
    // An unknown key is refused on write and reads back as null.
    EXPECT_FALSE(s.setValueForKey("nothing", Value(1)));
    EXPECT_TRUE(s.valueForKey("nothing").isNull());
}

TEST(StageParameterTable, EqualityHashAndReset) {
    AllTypesStage a, b;
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_EQ(a.hash(), b.hash());
    // nextafter gives the smallest double above 2.2, so even a one-step change breaks equality.
    b.setParameter(AllTypesStage::kAmount, Value(std::nextafter(2.2, 3.0)));
    EXPECT_FALSE(a.isEqual(b));  // reals compare exactly
    b.setExpanded(false);
    // Mode is editor-only but can still be set and read by key.
    b.setValueForKey("mode", Value(3));
    b.setValueForKey("count", Value(9));
    EXPECT_EQ(b.valueForKey("mode"), Value(3));
    // Reset restores the parameter table but not the expanded flag. Count goes to its resetTo
    // value 0 rather than its initial 7.
    b.resetToDefaults();  // the identity of kind 24 is resettable
    EXPECT_EQ(b.real(AllTypesStage::kAmount), 2.2);
    EXPECT_EQ(b.int32(AllTypesStage::kCount), 0);  // its reset value, not its initial 7
    EXPECT_FALSE(b.isExpanded());                  // flags are not reset
}

TEST(StageParameterTable, LimitsAndObservationKeyPaths) {
    AllTypesStage s;
    // Limits are looked up by archive key. Amount gives its declared range 1.0 to 4.4, and label,
    // which has none, gives nullopt.
    EXPECT_EQ(s.minimumForKey("amount"), 1.0);
    EXPECT_EQ(s.maximumForKey("amount"), 4.4);
    EXPECT_EQ(s.minimumForKey("label"), std::nullopt);
    // The observer key list starts with active. It leaves out editor-only mode and collapsedGroup,
    // which resizes the editor, and includes amount once.
    auto keys = s.keyPathsForObserver();
    EXPECT_EQ(keys.front(), "active");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "mode"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "collapsedGroup"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "amount"), 1);
    // Resize paths list the built-in expanded flag first, then each parameter marked
    // resizesEditor.
    EXPECT_EQ(s.resizeKeyPathsForObserver(),
              (std::vector<std::string>{"expanded", "collapsedGroup"}));
}

TEST(StageParameterTable, ObserversHearTheirKeysOnlyOnChange) {
    AllTypesStage s;
    std::vector<std::string> output, resize;
    // The returned tokens keep the registrations alive. Clearing them later stops notifications.
    auto outputTokens = s.registerNotificationsForObserver(
        [&](const std::string& key, const Value&, const Value&) { output.push_back(key); });
    auto resizeTokens = s.registerResizeNotificationsForObserver(
        [&](const std::string& key, const Value&, const Value&) { resize.push_back(key); });
    Value oldAmount, newAmount;
    // The property observer reports the old and new values for amount, so the test can check how
    // the stored value changed.
    auto amountToken = s.propertyObservers().observe(
        "amount", [&](const std::string&, const Value& o, const Value& n) {
            oldAmount = o;
            newAmount = n;
        });
    // Setting amount to its current 2.2 must not notify anyone.
    s.setParameter(AllTypesStage::kAmount, Value(2.2));  // unchanged: silent
    // The integer 3 is stored as the real 3.0, which is what the observer receives as the new
    // value.
    s.setParameter(AllTypesStage::kAmount, Value(3));
    s.setActive(false);
    s.setExpanded(false);
    s.setValueForKey("collapsedGroup", Value(false));
    s.setValueForKey("mode", Value(2));
    // Expanded and collapsedGroup reach only the resize observer. Editor-only mode reaches neither
    // list.
    EXPECT_EQ(output, (std::vector<std::string>{"amount", "active"}));
    EXPECT_EQ(resize, (std::vector<std::string>{"expanded", "collapsedGroup"}));
    EXPECT_EQ(oldAmount, Value(2.2));
    EXPECT_EQ(newAmount, Value(3.0));  // stored as a real
    // Once the tokens are destroyed, toggling active back is not heard, and the output list stays
    // at two entries.
    outputTokens.clear();
    s.setActive(true);
    EXPECT_EQ(output.size(), 2u);
}

TEST(ConvertStage, SizeMetadataUpdateTruncates) {
    lvp::Dictionary m{{"{Exif}", lvp::Dictionary{}}};
    // Width 140.9 and height 30.2 are truncated to 140 and 30, not rounded.
    LVConvertStage::updateSizeMetadata(m, lvp::Size{140.9, 30.2});
    EXPECT_EQ(m.find("PixelWidth")->integerOr(0), 140);
    EXPECT_EQ(m.find("PixelHeight")->integerOr(0), 30);
    // The Exif dictionary already exists, so it also gets the pixel dimensions.
    EXPECT_EQ(m.find("{Exif}")->find("PixelXDimension")->integerOr(0), 140);
    lvp::Dictionary plain;
    // With no Exif dictionary present, the update adds only the top-level keys and never creates
    // one.
    LVConvertStage::updateSizeMetadata(plain, lvp::Size{3, 4});
    EXPECT_FALSE(plain.contains("{Exif}"));
    EXPECT_EQ(plain.find("PixelHeight")->integerOr(0), 4);
}

TEST(ConvertResolution, WritesResolutionAndForecastsOnlyWhenActive) {
    LVConvertResolution s;
    s.setResolutionDPI(300);
    LVBitmap bitmap;
    lvp::Dictionary m;
    // An active stage at 300 DPI writes DPIWidth as 300 and sets a TIFF ResolutionUnit entry.
    ASSERT_TRUE(s.convertBitmap(bitmap, m, nullptr, nullptr));
    EXPECT_EQ(m.find("DPIWidth")->realOr(0), 300.0);
    EXPECT_EQ(m.find("{TIFF}")->find("ResolutionUnit")->integerOr(0), 2);
    // The forecast replaces the incoming 72 with 300 while active and passes 72 through once
    // inactive.
    EXPECT_EQ(s.resolutionForResolution(72), 300u);
    s.setActive(false);
    EXPECT_EQ(s.resolutionForResolution(72), 72u);
    lvp::Dictionary untouched;
    // An inactive stage still reports success but writes no metadata at all.
    EXPECT_TRUE(s.convertBitmap(bitmap, untouched, nullptr, nullptr));
    EXPECT_TRUE(untouched.empty());
}

TEST(StageParameterTable, ClearingANumericFieldSetsItsMinimumAfterTheEvent) {
    auto s = std::make_shared<AllTypesStage>();
    // Each clear is queued, not applied. Amount will take its minimum 1.0, length its minimum 0,
    // and label is ignored because it is not numeric.
    s->setEmptyValueForKey("amount");
    s->setEmptyValueForKey("length");                 // minimum 0
    s->setEmptyValueForKey("label");                  // not numeric: ignored
    EXPECT_EQ(s->real(AllTypesStage::kAmount), 2.2);  // not yet: deferred to the main queue
    // Draining the main queue applies the deferred minimums.
    lvp::MainQueue::runUntilIdle();
    EXPECT_EQ(s->real(AllTypesStage::kAmount), 1.0);
    EXPECT_EQ(s->uint64(AllTypesStage::kLength), 0u);
    EXPECT_EQ(s->string(AllTypesStage::kLabel), "Helvetica");

    // A stage gone before the queue runs is simply not touched.
    auto gone = std::make_shared<AllTypesStage>();
    gone->setEmptyValueForKey("amount");
    gone.reset();
    lvp::MainQueue::runUntilIdle();
}
