// The stage chain: reading, undoable and notified edits, the run order and the forecasts.
#include "convert/LVConvertChain.hpp"

#include <algorithm>

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/graphics/Orientation.hpp"
#include "util/Localization.hpp"

namespace {

// The stages of the notification being delivered on this thread (delivery is synchronous).
thread_local const LVStageArray* tNotifiedStages = nullptr;

}  // namespace

LVConvertChain::LVConvertChain(lvp::UndoManager& undoManager, const void* owner,
                               const LVConvertOutputSettings& targets)
    : undoManager_(undoManager), owner_(owner), targets_(targets) {}

// Calls leave() on every stage still in the chain, so a stage that another owner keeps no longer
// points at this chain's undo manager once the chain is gone.
LVConvertChain::~LVConvertChain() {
    for (const auto& s : stages_) leave(*s);
}

// Gives the stage the owner's four current output targets and this chain's undo manager.
// applyTargets() repeats the first four settings for every stage but leaves the undo manager as it
// is.
void LVConvertChain::enter(LVConvertStage& s) const {
    s.setTargetFormat(targets_.format);
    s.setTargetColorModel(targets_.colorModel);
    s.setTargetColorDepth(targets_.colorDepth);
    s.setTargetHasAlpha(targets_.hasAlpha);
    s.setUndoManager(&undoManager_);
}

// Clears the undo manager only if it is this chain's own. A stage that shares its object with
// another chain and carries that chain's manager keeps it.
void LVConvertChain::leave(LVConvertStage& s) const {
    if (s.undoManager() == &undoManager_) s.setUndoManager(nullptr);
}

void LVConvertChain::applyTargets() const {
    for (const auto& s : stages_) {
        s->setTargetFormat(targets_.format);
        s->setTargetColorModel(targets_.colorModel);
        s->setTargetColorDepth(targets_.colorDepth);
        s->setTargetHasAlpha(targets_.hasAlpha);
    }
}

// Every inverse is registered with the owner as its target, so undo steps for the chain are
// grouped and removed with the owner's other undo actions.
void LVConvertChain::recordUndo(std::function<void()> inverse) {
    undoManager_.registerUndo(std::move(inverse), owner_);
}

void LVConvertChain::post(std::string_view name, const LVStageArray* stages) {
    lvp::Dictionary userInfo;
    if (stages) {
        // Property lists cannot hold the stage objects: the entry lists their identifiers, and
        // observers get the objects from stagesForNotification() while the post is delivered.
        lvp::Array ids;
        for (const auto& s : *stages) ids.emplace_back(s->stageID());
        userInfo.set(kLVBitmapConverterStagesKey, lvp::Value(std::move(ids)));
    }
    // The pointer is saved and then restored instead of being reset to null. If an observer edits
    // the chain during delivery, that nested post would otherwise leave the outer delivery without
    // its stages. The pointer points at the caller's array, so it is valid only while post() runs,
    // which works because delivery is synchronous.
    const LVStageArray* previous = tNotifiedStages;
    tNotifiedStages = stages;
    lvp::NotificationCenter::defaultCenter().post(std::string(name), owner_, std::move(userInfo));
    tNotifiedStages = previous;
}

// Null entries are skipped, so the copy can be shorter than `stages`.
LVStageArray copiesOfStages(const LVStageArray& stages) {
    LVStageArray out;
    out.reserve(stages.size());
    for (const auto& s : stages)
        if (s) out.push_back(s->copy());
    return out;
}

LVStageArray stagesFromArray(const lvp::Array& entries, std::vector<std::string>* warnings) {
    LVStageArray stages;
    std::size_t index = 0;
    for (const lvp::Value& entry : entries) {
        // The counter is incremented before the entry is checked, so warnings count from 1. If the
        // third entry is not a dictionary, the warning reads "Action 3".
        ++index;
        const lvp::Dictionary* d = entry.dictionary();
        std::shared_ptr<LVConvertStage> stage =
            d ? LVConvertStage::stageWithDictionary(*d) : nullptr;
        if (!stage) {
            if (warnings)
                warnings->push_back(lv::formatText(
                    lv::localized("Action %@ names no known action; it is left out."),
                    {std::to_string(index)}));
            continue;
        }
        // An unimplemented stage is still added after its warning, so saving the list again keeps
        // it.
        if (!stage->isImplemented() && warnings)
            warnings->push_back(lv::formatText(
                lv::localized("Action “%@” is not available in this version; it changes nothing."),
                {stage->stageName()}));
        stages.push_back(std::move(stage));
    }
    return stages;
}

lvp::Array archiveOfStages(const LVStageArray& stages) {
    lvp::Array list;
    list.reserve(stages.size());
    for (const auto& s : stages) list.emplace_back(s->dictionaryRepresentation());
    return list;
}

LVStageArray LVConvertChain::stagesForNotification(const lvp::Notification& notification) {
    // Returns empty when no post is in progress on this thread. It also returns empty for
    // DidChangeStages, which is posted without stages and so has no key in its userInfo.
    if (!tNotifiedStages || !notification.userInfo.contains(kLVBitmapConverterStagesKey)) return {};
    return *tNotifiedStages;
}

// --- Reading ---

std::shared_ptr<LVConvertStage> LVConvertChain::stageAtIndex(std::size_t index) const {
    return index < stages_.size() ? stages_[index] : nullptr;
}

LVStageArray LVConvertChain::stagesAtIndexes(const lv::IndexSet& indexes) const {
    LVStageArray out;
    for (std::size_t i : indexes)
        if (i < stages_.size()) out.push_back(stages_[i]);
    return out;
}

std::int64_t LVConvertChain::indexOfStage(const LVConvertStage& stage) const {
    // Returns the first stage that isEqual matches, so of several equal stages only the earliest
    // is found.
    for (std::size_t i = 0; i < stages_.size(); ++i)
        if (stages_[i]->isEqual(stage)) return std::int64_t(i);
    return LVNotFound;
}

std::int64_t LVConvertChain::indexOfStagePointer(const LVConvertStage* stage) const {
    for (std::size_t i = 0; i < stages_.size(); ++i)
        if (stages_[i].get() == stage) return std::int64_t(i);
    return LVNotFound;
}

LVStageArray LVConvertChain::sortedStages() const {
    return sortedStages(stages_);
}

LVStageArray LVConvertChain::sortedStages(LVStageArray stages) {
    // The sort is stable, so stages with equal orders keep their list order. For example, orders
    // [2, 1, 2] run as the second stage, then the first, then the third.
    std::stable_sort(stages.begin(), stages.end(), [](const auto& a, const auto& b) {
        return a->stageOrder() < b->stageOrder();
    });
    return stages;
}

bool LVConvertChain::canInsertStage(const LVConvertStage* stage) const {
    if (!stage) return false;
    // Only kinds marked unique are checked against the chain, by stage identifier.
    if (!stage->isUnique()) return true;
    return std::none_of(stages_.begin(), stages_.end(),
                        [&](const auto& s) { return s->stageID() == stage->stageID(); });
}

// --- Editing ---

bool LVConvertChain::addStage(std::shared_ptr<LVConvertStage> stage) {
    return insertStage(std::move(stage), stages_.size());
}

bool LVConvertChain::insertStage(std::shared_ptr<LVConvertStage> stage, std::size_t index) {
    if (!stage || index > stages_.size()) return false;
    // The inverse removes the stage at the same index. When that removal runs as an undo, it
    // records its own inverse (a re-insertion), and that becomes the redo.
    recordUndo([this, index] { removeStageAtIndex(index); });
    LVStageArray added{stage};
    // The Will notification goes out before the array changes, so observers still see the old
    // chain.
    post(kLVBitmapConverterWillAddStages, &added);
    enter(*stage);
    stages_.insert(stages_.begin() + std::ptrdiff_t(index), std::move(stage));
    post(kLVBitmapConverterDidChangeStages, nullptr);
    return true;
}

bool LVConvertChain::addStagesFromArray(const LVStageArray& stages) {
    return insertStages(stages, lv::IndexSet::withRange(stages_.size(), stages.size()));
}

bool LVConvertChain::insertStages(const LVStageArray& stages, const lv::IndexSet& indexes) {
    if (stages.size() != indexes.count()) return false;
    if (std::any_of(stages.begin(), stages.end(), [](const auto& s) { return !s; })) return false;
    // Each index is a position in the final array.
    if (!indexes.empty() && indexes.lastIndex() >= stages_.size() + stages.size()) return false;
    recordUndo([this, indexes] { removeStagesAtIndexes(indexes); });
    post(kLVBitmapConverterWillAddStages, &stages);
    std::size_t k = 0;
    for (std::size_t i : indexes) {
        enter(*stages[k]);
        stages_.insert(stages_.begin() + std::ptrdiff_t(i), stages[k]);
        ++k;
    }
    post(kLVBitmapConverterDidChangeStages, nullptr);
    return true;
}

bool LVConvertChain::removeStageAtIndex(std::size_t index) {
    if (index >= stages_.size()) return false;
    // This copy of the shared pointer keeps the stage alive after the erase, for the undo closure
    // and the notification.
    std::shared_ptr<LVConvertStage> stage = stages_[index];
    recordUndo([this, stage, index] { insertStage(stage, index); });
    LVStageArray removed{stage};
    post(kLVBitmapConverterWillRemoveStages, &removed);
    leave(*stage);
    stages_.erase(stages_.begin() + std::ptrdiff_t(index));
    post(kLVBitmapConverterDidChangeStages, nullptr);
    return true;
}

bool LVConvertChain::removeStagesAtIndexes(const lv::IndexSet& indexes) {
    if (!indexes.empty() && indexes.lastIndex() >= stages_.size()) return false;
    LVStageArray removed = stagesAtIndexes(indexes);
    // The undo re-inserts the same objects at the same final positions, which is why the validated
    // indexes are captured together with the stages.
    recordUndo([this, removed, indexes] { insertStages(removed, indexes); });
    post(kLVBitmapConverterWillRemoveStages, &removed);
    for (const auto& s : removed) leave(*s);
    std::vector<std::size_t> order(indexes.begin(), indexes.end());
    // Erasing from the highest index down keeps the remaining indexes valid. Removing {1, 3}
    // erases 3 first and then 1.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        stages_.erase(stages_.begin() + std::ptrdiff_t(*it));
    post(kLVBitmapConverterDidChangeStages, nullptr);
    return true;
}

// Moving first removes `from`, then inserts at `to` as final positions. The undo swaps the two
// sets. The stages never leave the chain, so no enter, leave or Will notification happens.
bool LVConvertChain::moveStagesAtIndexes(const lv::IndexSet& from, const lv::IndexSet& to) {
    if (from.count() != to.count()) return false;
    // The count is unchanged, so every `to` index must also be below the current size.
    if (!from.empty() && (from.lastIndex() >= stages_.size() || to.lastIndex() >= stages_.size()))
        return false;
    recordUndo([this, from, to] { moveStagesAtIndexes(to, from); });
    LVStageArray moving = stagesAtIndexes(from);
    std::vector<std::size_t> order(from.begin(), from.end());
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        stages_.erase(stages_.begin() + std::ptrdiff_t(*it));
    std::size_t k = 0;
    for (std::size_t i : to) stages_.insert(stages_.begin() + std::ptrdiff_t(i), moving[k++]);
    post(kLVBitmapConverterDidChangeStages, nullptr);
    return true;
}

bool LVConvertChain::setStagesFromArray(const LVStageArray& stages) {
    if (std::any_of(stages.begin(), stages.end(), [](const auto& s) { return !s; })) return false;
    LVStageArray old = stages_;
    // The undo restores the old array through this same function, which in turn records the
    // current array as its redo.
    recordUndo([this, old] { setStagesFromArray(old); });
    post(kLVBitmapConverterWillRemoveStages, &old);
    post(kLVBitmapConverterWillAddStages, &stages);
    for (const auto& s : old) leave(*s);
    stages_ = stages;
    for (const auto& s : stages_) enter(*s);
    post(kLVBitmapConverterDidChangeStages, nullptr);
    return true;
}

// There is no undo step and no notification, so observers are not told about this replacement.
void LVConvertChain::replaceStagesSilently(LVStageArray stages) {
    for (const auto& s : stages_) leave(*s);
    stages_ = std::move(stages);
    for (const auto& s : stages_) enter(*s);
}

// --- Forecasts ---

lvp::Size LVConvertChain::sizeForOriginalSize(lvp::Size size, std::uint32_t orientation) const {
    // The EXIF orientation is applied before the stages see the size. An orientation that swaps
    // sides turns 4000×3000 into 3000×4000.
    if (lvp::Orientation::fromExif(orientation).swapsSides()) std::swap(size.width, size.height);
    // The orientation has already been applied above, so the running value starts at 1. Each stage
    // receives a pointer to it and may change it for the stages after it.
    std::uint32_t running = 1;
    for (const auto& s : stages_) size = s->imageSizeForSize(size, &running);
    return size;
}

std::uint64_t LVConvertChain::resolutionForOriginalResolution(std::uint64_t dpi) const {
    // Each stage maps the resolution left by the stage before it, in list order, not in run order.
    for (const auto& s : stages_) dpi = s->resolutionForResolution(dpi);
    return dpi;
}

std::string LVConvertChain::colorProfileNameForName(std::string name) const {
    for (const auto& s : stages_) name = s->colorProfileNameForName(name);
    return name;
}
