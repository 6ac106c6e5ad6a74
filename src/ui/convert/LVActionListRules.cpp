/*
 * Implements the action list's chain edits on the converter without widgets: adding a stage by
 * kind, the header actions, and dropping dragged rows as a move or as a copy of the first row.
 * Additions and copies go through refusalForAdding first, so a kind the converter will not take
 * again yields the alert text and leaves the chain untouched. Dragged rows travel as a
 * comma-separated list of chain indexes, written by encodeIndexes and checked by decodeIndexes
 * before a drop uses them.
 */
#include "ui/convert/LVActionListRules.hpp"

#include "convert/stages/LVProfileStage.hpp"

#include <charconv>
#include <sstream>

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVProfileStage.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "util/Localization.hpp"

namespace lv::ui {

std::optional<LVStageRefusal> LVActionListRules::refusalForAdding(
    const LVBitmapConverter& converter, const LVConvertStage& stage) {
    // The converter decides; this only turns its refusal into the alert's two strings, quoting the
    // stage's name.
    if (converter.canInsertStage(&stage)) return std::nullopt;
    return LVStageRefusal{
        lv::formatText(lv::localized("“%@” is already added."), {stage.stageName()}),
        lv::localized("This action can be added just once.")};
}

std::optional<LVStageRefusal> LVActionListRules::addStage(LVBitmapConverter& converter,
                                                          std::int32_t stageID) {
    std::shared_ptr<LVConvertStage> stage = LVConvertStage::convertStageWithID(stageID);
    // An unknown kind builds no stage; that returns nullopt, so nothing is added and no alert is
    // shown either.
    if (!stage) return std::nullopt;
    if (auto refusal = refusalForAdding(converter, *stage)) return refusal;
    // A profile action starts with sRGB (kept only where the output model is RGB or the photo's).
    if (auto* profile = dynamic_cast<LVProfileStage*>(stage.get())) profile->chooseDefaultProfile();
    converter.addStage(std::move(stage));
    return std::nullopt;
}

void LVActionListRules::perform(LVBitmapConverter& converter, LVConvertStage& stage,
                                LVStageAction action) {
    switch (action) {
        case LVStageAction::Reset: {
            // The group gathers whatever changes resetToDefaults makes into one undo entry named
            // "Reset".
            lvp::UndoGroup group(converter.undoManager(), lv::localized("Reset"));
            stage.resetToDefaults();
            break;
        }
        case LVStageAction::Activate:
            stage.setActive(true);
            break;
        case LVStageAction::Deactivate:
            stage.setActive(false);
            break;
        case LVStageAction::Remove: {
            // The stage is found by identity; a negative index means it is not in the chain, and
            // nothing is removed.
            const std::int64_t index = converter.indexOfStagePointer(&stage);
            if (index >= 0) converter.removeStageAtIndex(std::size_t(index));
            break;
        }
    }
}

void LVActionListRules::moveRows(LVBitmapConverter& converter, const lv::IndexSet& dragged,
                                 std::size_t dropRow) {
    const std::size_t count = converter.numberOfStages();
    // Out-of-range indexes or gap do nothing. The target is a run starting at the gap minus the
    // dragged rows above it: dragging {1,2} of five rows to gap 4 counts 2 above, so they land at
    // {2,3}.
    if (dragged.empty() || dragged.lastIndex() >= count || dropRow > count) return;
    std::size_t above = 0;
    for (std::size_t i : dragged)
        if (i < dropRow) ++above;
    const lv::IndexSet to = lv::IndexSet::withRange(dropRow - above, dragged.count());
    // The target is contiguous and the same size as the dragged set, so equal ends mean the rows
    // are already there; {1,2} dropped at gap 3 gives {1,2} again.
    if (dragged.firstIndex() == to.firstIndex() && dragged.lastIndex() == to.lastIndex())
        return;  // dropped where they are
    converter.moveStagesAtIndexes(dragged, to);
}

std::optional<LVStageRefusal> LVActionListRules::copyRow(LVBitmapConverter& converter,
                                                         const lv::IndexSet& dragged,
                                                         std::size_t dropRow) {
    const std::size_t count = converter.numberOfStages();
    if (dragged.empty() || dragged.firstIndex() >= count || dropRow > count) return std::nullopt;
    // Only the first dragged stage is copied, and the copy goes in at the gap itself, before the
    // row that was there.
    std::shared_ptr<LVConvertStage> copy = converter.stageAtIndex(dragged.firstIndex())->copy();
    if (auto refusal = refusalForAdding(converter, *copy)) return refusal;
    converter.insertStage(std::move(copy), dropRow);
    return std::nullopt;
}

std::string LVActionListRules::encodeIndexes(const lv::IndexSet& indexes) {
    std::string out;
    // Indexes are written in the set's iteration order, so {1,3} becomes "1,3".
    for (std::size_t i : indexes) {
        if (!out.empty()) out += ',';
        out += std::to_string(i);
    }
    return out;
}

std::optional<lv::IndexSet> LVActionListRules::decodeIndexes(const std::string& data) {
    lv::IndexSet out;
    std::size_t at = 0;
    while (at < data.size()) {
        std::size_t end = data.find(',', at);
        if (end == std::string::npos) end = data.size();
        std::size_t value = 0;
        const auto [ptr, ec] = std::from_chars(data.data() + at, data.data() + end, value);
        // Each field must be a whole decimal number filling the field exactly and no larger than 1
        // << 20; an empty field, as in "1,,2", or any other text fails the whole decode.
        if (ec != std::errc() || ptr != data.data() + end || value > (1u << 20))
            return std::nullopt;
        out.add(value);
        at = end + 1;
    }
    // Data that yields no index at all counts as malformed too.
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace lv::ui
