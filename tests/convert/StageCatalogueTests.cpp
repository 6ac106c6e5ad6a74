// The tone, colour and geometry kinds against their documented catalogue: every parameter's
// archive key and value type, default, limits and reset value, and the observation key paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVConvertResolution.hpp"
#include "platform/foundation/UndoManager.hpp"

namespace {

using lvp::Value;
using T = Value::Type;

// One documented parameter of one kind. A null `initial` (the `{}` on the Data rows) skips the
// value comparisons, so only the archive type and limits are checked for that row.
struct Entry {
    int stageID;
    // Archive key. The same key can belong to several kinds ("hue" appears under 12, 11 and 21),
    // so rows are matched by stage ID and key together.
    const char* key;
    // Type the value must have in the archive, which is not always the type of `initial`; "method"
    // is archived as Real but given as 7.
    T archiveType;
    Value initial;
    // Compared as optionals, so a kind that reports a limit for a key documented without one fails
    // too.
    std::optional<double> min, max;
    std::optional<Value> reset;  // when resetToDefaults differs from the initial value
};

// Built once as a function-local static and shared by every test below; rows are grouped by stage
// ID.
const std::vector<Entry>& catalogue() {
    static const std::vector<Entry> entries = {
        {20, "contrast", T::Real, 1.0, 0.0, 2.0, {}},
        {20, "shift", T::Real, 0.5, 0.0, 1.0, {}},
        {0, "strength", T::Real, 0.5, 0.0, 1.0, {}},
        {10, "exposure", T::Real, 1.0, 0.5, 2.0, {}},
        {9, "gamma", T::Real, 2.2, 1.0, 4.4, {}},
        {12, "hue", T::Real, 0.0, 0.0, 360.0, {}},
        {12, "saturation", T::Real, 1.0, 0.0, 2.0, {}},
        {12, "lightness", T::Real, 1.0, 0.0, 2.0, {}},
        {11, "hue", T::Real, 0.0, 0.0, 360.0, {}},
        {11, "saturation", T::Real, 1.0, 0.0, 2.0, {}},
        {11, "value", T::Real, 1.0, 0.0, 2.0, {}},
        {19, "red", T::Real, 1.0, 0.0, 2.0, {}},
        {19, "green", T::Real, 1.0, 0.0, 2.0, {}},
        {19, "blue", T::Real, 1.0, 0.0, 2.0, {}},
        {16, "sepia", T::Real, 1.0, 0.0, 1.0, {}},
        {21, "hue", T::Real, 0.0, 0.0, 360.0, {}},
        {21, "saturation", T::Real, 0.5, 0.0, 1.0, {}},
        {21, "lightness", T::Real, 1.0, 0.0, 2.0, {}},
        {18, "temperature", T::Integer, 6500, 2000, 20000, {}},
        {17, "strength", T::Real, 0.5, 0.0, 1.0, {}},
        {13, "sharpness", T::Real, 0.25, 0.0, 1.0, {}},
        {38, "radius", T::Real, 8, 1, 32, {}},
        {2, "pointsA", T::Data, {}, 0, 255, {}},
        {2, "pointsR", T::Data, {}, 0, 255, {}},
        {2, "pointsG", T::Data, {}, 0, 255, {}},
        {2, "pointsB", T::Data, {}, 0, 255, {}},
        {2, "currentChannel", T::Integer, 0, {}, {}, {}},
        {22, "method", T::Real, 7, {}, {}, Value(0)},
        {5, "scaleMode", T::Integer, 0, {}, {}, {}},
        {5, "scaleInPercentage", T::Real, 50.0, 1.0, 1000.0, {}},
        {5, "scaleToEdge", T::Real, 2048.0, 1.0, 30000.0, {}},
        {5, "scaleToEdge2", T::Real, 2048.0, 1.0, 30000.0, {}},
        {5, "scaleToMegapixels", T::Real, 5.0, 0.1, 1000.0, {}},
        {5, "enlarges", T::Bool, true, {}, {}, {}},
        {1, "cropMethod", T::Integer, 0, {}, {}, {}},
        {1, "cropSide1", T::Integer, 3, 1, 30000, {}},
        {1, "cropSide2", T::Integer, 2, 1, 30000, {}},
        {1, "anchor", T::Integer, 0, {}, {}, {}},
        {33, "rotate", T::Integer, 0, {}, {}, {}},
        {33, "flip", T::Integer, 0, {}, {}, {}},
        {6, "trimsInPercent", T::Bool, false, {}, {}, {}},
        {6, "trimLeftInPixels", T::Integer, 0, 0, 10000, {}},
        {6, "trimRightInPixels", T::Integer, 0, 0, 10000, {}},
        {6, "trimTopInPixels", T::Integer, 0, 0, 10000, {}},
        {6, "trimBottomInPixels", T::Integer, 0, 0, 10000, {}},
        {6, "trimLeftInPercent", T::Real, 0.0, 0.0, 100.0, {}},
        {6, "trimRightInPercent", T::Real, 0.0, 0.0, 100.0, {}},
        {6, "trimTopInPercent", T::Real, 0.0, 0.0, 100.0, {}},
        {6, "trimBottomInPercent", T::Real, 0.0, 0.0, 100.0, {}},
        {27, "trimMode", T::Integer, 0, {}, {}, {}},
        {27, "shouldTrimLeft", T::Bool, true, {}, {}, {}},
        {27, "shouldTrimRight", T::Bool, true, {}, {}, {}},
        {27, "shouldTrimTop", T::Bool, true, {}, {}, {}},
        {27, "shouldTrimBottom", T::Bool, true, {}, {}, {}},
        {27, "tolerance", T::Real, 0.0, 0.0, 1.0, {}},
        {36, "addsInPercent", T::Bool, false, {}, {}, {}},
        {36, "borderPosition", T::Bool, false, {}, {}, {}},
        {36, "borderLeftInPixels", T::Integer, 20, 0, 10000, {}},
        {36, "borderRightInPixels", T::Integer, 20, 0, 10000, {}},
        {36, "borderTopInPixels", T::Integer, 20, 0, 10000, {}},
        {36, "borderBottomInPixels", T::Integer, 20, 0, 10000, {}},
        {36, "borderLeftInPercent", T::Real, 2.0, 0.0, 100.0, {}},
        {36, "borderRightInPercent", T::Real, 2.0, 0.0, 100.0, {}},
        {36, "borderTopInPercent", T::Real, 2.0, 0.0, 100.0, {}},
        {36, "borderBottomInPercent", T::Real, 2.0, 0.0, 100.0, {}},
        {36, "borderColor", T::Data, {}, {}, {}, {}},
        {7, "resolutionDPI", T::Integer, 72, 1, 99999, {}},
    };
    return entries;
}

// The 22 kinds the first two tests walk. Each has rows in the catalogue, and a kind missing from
// this list is not checked against it.
const int kKinds[] = {20, 0,  10, 9,  12, 11, 19, 16, 21, 18, 17,
                      13, 38, 2,  22, 5,  1,  33, 6,  27, 36, 7};

// A value of the same type away from `v` (within the limits when there are any).
Value moved(const Value& v, std::optional<double> max) {
    // Switches on the type of the documented initial value, not on the archive type. Bool flips;
    // Integer and Real jump to the maximum unless they already sit there. Without a usable
    // maximum, Integer adds 3 and Real halves: temperature 6500 becomes 20000, sepia 1.0 (max 1.0)
    // becomes 0.5, currentChannel 0 becomes 3.
    switch (v.type()) {
        case T::Bool:
            return Value(!*v.boolValue());
        case T::Integer:
            return Value(max && *max != *v.toReal() ? std::int64_t(*max) : *v.toInteger() + 3);
        case T::Real:
            return Value(max && *max != *v.toReal() ? *max : *v.toReal() / 2);
        // Other types come back unchanged; the test only calls this for rows with a non-null
        // initial.
        default:
            return v;
    }
}

}  // namespace

// For each listed kind, the archive and the live accessors must agree with every catalogue row,
// and the archive may hold nothing more.
TEST(StageCatalogue, KeysTypesDefaultsAndLimitsAreTheDocumentedOnes) {
    for (int id : kKinds) {
        auto stage = LVConvertStage::convertStageWithID(id);
        ASSERT_NE(stage, nullptr);
        SCOPED_TRACE(stage->stageName());
        EXPECT_TRUE(stage->isImplemented());
        EXPECT_TRUE(stage->isResettable());
        const lvp::Dictionary archive = stage->dictionaryRepresentation();
        std::size_t documented = 0;
        for (const Entry& e : catalogue()) {
            if (e.stageID != id) continue;
            SCOPED_TRACE(e.key);
            ++documented;
            const Value* archived = archive.find(e.key);
            ASSERT_NE(archived, nullptr);
            EXPECT_EQ(archived->type(), e.archiveType);
            if (!e.initial.isNull()) {
                // The fallbacks differ (-1 and -2), so two values that both lack a numeric reading
                // fail instead of matching on a shared fallback.
                EXPECT_EQ(archived->realOr(-1), e.initial.realOr(-2));
                EXPECT_EQ(stage->valueForKey(e.key).realOr(-1), e.initial.realOr(-2));
            }
            EXPECT_EQ(stage->minimumForKey(e.key), e.min);
            EXPECT_EQ(stage->maximumForKey(e.key), e.max);
        }
        // Base keys plus exactly the documented ones.
        EXPECT_EQ(archive.size(), documented + 3);
        // One observed key path more than the documented keys, except Curves (ID 2), which leaves
        // currentChannel out.
        EXPECT_EQ(stage->keyPathsForObserver().size(),
                  documented + 1 - (id == 2 ? 1 : 0));  // Curves' channel is not observed
    }
}

// One undo manager serves every kind in turn; it is attached only after the fresh archive is
// taken.
TEST(StageCatalogue, ResetRestoresTheDocumentedValuesUndoably) {
    lvp::UndoManager undo;
    for (int id : kKinds) {
        auto stage = LVConvertStage::convertStageWithID(id);
        SCOPED_TRACE(stage->stageName());
        const lvp::Dictionary fresh = stage->dictionaryRepresentation();
        stage->setUndoManager(&undo);
        for (const Entry& e : catalogue())
            if (e.stageID == id && !e.initial.isNull()) {
                // The setter must accept each moved value; a refusal would leave the later reset
                // check comparing defaults with defaults.
                EXPECT_TRUE(stage->setValueForKey(e.key, moved(e.initial, e.max))) << e.key;
            }
        // Null-initial rows were skipped by the loop above, so Curves' points and the border
        // colour are moved here by hand.
        if (id == 2) stage->setValueForKey("pointsR", Value(lvp::Array{lvp::Array{0, 9}}));
        if (id == 36)
            stage->setValueForKey("borderColor", LVStageArchive::makeColor("sRGB", {0, 0, 1, 1}));
        stage->setExpanded(false);
        const lvp::Dictionary changed = stage->dictionaryRepresentation();
        // Confirms the moves changed the archive, otherwise the reset and undo checks would prove
        // nothing.
        EXPECT_NE(changed, fresh);
        // Drops the setup edits so the single grouped reset is the only step on the stack.
        undo.removeAllActions();
        undo.beginUndoGrouping();
        stage->resetToDefaults();
        undo.endUndoGrouping();
        EXPECT_FALSE(stage->isExpanded());  // flags are not reset
        for (const Entry& e : catalogue()) {
            if (e.stageID != id) continue;
            // The reset override wins where one exists: "method" starts at 7 but resets to 0.
            const Value expected = e.reset ? *e.reset : e.initial;
            if (!expected.isNull())
                EXPECT_EQ(stage->valueForKey(e.key).realOr(-1), expected.realOr(-2)) << e.key;
            else
                EXPECT_EQ(*stage->dictionaryRepresentation().find(e.key), *fresh.find(e.key))
                    << e.key;
        }
        // The reset goes through the recording setters: undoing it restores every value.
        ASSERT_TRUE(undo.undo());
        // The restored archive includes the collapsed flag, since the reset never touched it.
        EXPECT_EQ(stage->dictionaryRepresentation(), changed);
        // Detaches the stage and clears the stack so the next kind starts from an empty undo
        // history.
        stage->setUndoManager(nullptr);
        undo.removeAllActions();
    }
}

namespace {

// A value of the parameter's type away from its default (near the maximum when it has one).
Value movedValue(const LVStageParameter& p) {
    // Integer kinds go to max − 1 (temperature 20000 gives 19999) or default + 3. Real goes to
    // 0.75 × max (contrast 2.0 gives 1.5) or default + 0.5. Other types take a fixed non-default
    // sample.
    const Value d = p.initialValue();
    switch (p.type) {
        case LVParameterType::Boolean:
            return Value(!d.boolOr(false));
        case LVParameterType::Int32:
        case LVParameterType::Int64:
        case LVParameterType::UInt64:
        case LVParameterType::IntegerAsReal:
            return Value(p.maximum ? std::int64_t(*p.maximum) - 1 : d.integerOr(0) + 3);
        case LVParameterType::Real:
            return Value(p.maximum ? *p.maximum * 0.75 : d.realOr(0) + 0.5);
        case LVParameterType::String:
            return Value("moved");
        case LVParameterType::Date:
            return Value(lvp::Date::fromUnixSeconds(123456.5));
        case LVParameterType::Color:
            return LVStageArchive::makeColor("sRGB", {0.25, 0.5, 1, 0.5});
        case LVParameterType::PointArray:
            return Value(lvp::Array{lvp::Array{0.0, 10.0}, lvp::Array{127.5, 140.0},
                                    lvp::Array{255.0, 250.0}});
        case LVParameterType::Array:
            return Value(lvp::Array{"moved"});
        case LVParameterType::Data:
            return Value(lvp::Data{1, 2, 3});
        case LVParameterType::FilePath:
            return Value("/moved/file name.png");
    }
    // Reached only when the type matches none of the cases above.
    return d;
}

}  // namespace

// Registry-wide, beside the round trip of defaults: every kind with every parameter moved off
// its default reads back equal with the same hash, and a reset brings back the reset values
// (of resettable kinds only).
TEST(StageCatalogue, EveryKindReadsBackChangedValuesAndResets) {
    // Walks every registered kind, not only the catalogue's list.
    for (const LVStageKind& kind : LVConvertStage::allKinds()) {
        SCOPED_TRACE(std::string(kind.stageName));
        auto changed = LVConvertStage::convertStageWithID(kind.stageID);
        ASSERT_NE(changed, nullptr);
        for (const LVStageParameter& p : changed->parameters())
            EXPECT_TRUE(changed->setParameter(p.index, movedValue(p))) << p.name;
        // Round trip through the archive; equality and hash must both survive it.
        auto back = LVConvertStage::stageWithDictionary(changed->dictionaryRepresentation());
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEqual(*changed));
        EXPECT_EQ(back->hash(), changed->hash());
        // A kind without parameters has nothing to move, so it stays equal to a fresh one and the
        // inequality check is skipped.
        if (!changed->parameters().empty()) {
            EXPECT_FALSE(changed->isEqual(*LVConvertStage::convertStageWithID(kind.stageID)));
        }
        changed->resetToDefaults();
        for (const LVStageParameter& p : changed->parameters()) {
            // A Date whose default is made at reset time is "now", so it is compared within 60
            // seconds instead of exactly.
            if (kind.isResettable() && p.has(LVParameterFlag::kResettable) && p.makeDefault &&
                p.type == LVParameterType::Date)  // "now" again: within the test's run time
                EXPECT_NEAR(changed->parameter(p.index).date()->unixSeconds(),
                            p.valueForReset().date()->unixSeconds(), 60)
                    << p.name;
            else if (kind.isResettable() && p.has(LVParameterFlag::kResettable))
                EXPECT_EQ(changed->parameter(p.index), p.valueForReset()) << p.name;
            else
                EXPECT_EQ(changed->parameter(p.index), movedValue(p)) << p.name;
        }
    }
}

// The resolution menu offers the default (so a new stage shows a checked item), ascending.
TEST(StageCatalogue, ResolutionMenuHoldsTheDefault) {
    // The list must be ascending. It must contain the DPI of a freshly made stage (72 in the
    // catalogue) as well as 300.
    const auto menu = LVConvertResolution::commonResolutions();
    EXPECT_TRUE(std::is_sorted(menu.begin(), menu.end()));
    EXPECT_NE(std::find(menu.begin(), menu.end(), LVConvertResolution().resolutionDPI()),
              menu.end());
    EXPECT_NE(std::find(menu.begin(), menu.end(), 300u), menu.end());
}
