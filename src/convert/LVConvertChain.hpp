// LVConvertChain: the converter's ordered chain of stages as an undoable, observable model —
// reading it, editing it, sorting it for a run and folding the forecasts over it.
//
// Editing: every edit records its inverse with the owner's undo manager, posts its "Will"
// notification (kLVBitmapConverterWillAddStages / WillRemoveStages, userInfo
// kLVBitmapConverterStagesKey), changes the array and posts kLVBitmapConverterDidChangeStages, all
// on the default notification centre with the owner (the converter) as object. A stage entering
// the chain receives the owner's four output targets and undo manager; a stage leaving it loses
// the undo manager.
// Ownership: borrows the undo manager, the owner's identity and its output settings, all of which
// must outlive the chain (they are members of the same converter). Stages are shared objects.
// Threads: edit on one thread (the main thread for the shared converter). The reading functions
// and forecasts may run on any number of threads at once while no one edits the chain.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/LVConvertOutputSettings.hpp"
#include "convert/LVConvertStage.hpp"
#include "util/IndexSet.hpp"

namespace lvp {
class UndoManager;
struct Notification;
}  // namespace lvp

// Notifications of chain edits.
inline constexpr std::string_view kLVBitmapConverterWillAddStages =
    "kLVBitmapConverterWillAddStages";
inline constexpr std::string_view kLVBitmapConverterWillRemoveStages =
    "kLVBitmapConverterWillRemoveStages";
inline constexpr std::string_view kLVBitmapConverterDidChangeStages =
    "kLVBitmapConverterDidChangeStages";
inline constexpr std::string_view kLVBitmapConverterStagesKey = "kLVBitmapConverterStagesKey";

using LVStageArray = std::vector<std::shared_ptr<LVConvertStage>>;

// A deep copy: every stage copied (empty entries dropped), none shared with `stages`.
LVStageArray copiesOfStages(const LVStageArray& stages);
// The stages of a stage list's file form, in order. Entries that make no stage are left out with a
// warning (numbered from 1), kinds not built yet are kept with one.
LVStageArray stagesFromArray(const lvp::Array& entries, std::vector<std::string>* warnings);
// The file form of `stages`, in list order.
lvp::Array archiveOfStages(const LVStageArray& stages);

class LVConvertChain {
  public:
    // `owner` is the notifications' object and the undo actions' target; `targets` are the output
    // settings whose format, colour model, depth and alpha the stages follow.
    LVConvertChain(lvp::UndoManager& undoManager, const void* owner,
                   const LVConvertOutputSettings& targets);
    // Stages that outlive the chain (undo steps, the user interface) must not keep a pointer to
    // the undo manager.
    ~LVConvertChain();
    LVConvertChain(const LVConvertChain&) = delete;
    LVConvertChain& operator=(const LVConvertChain&) = delete;

    // --- Reading ---

    const LVStageArray& stages() const { return stages_; }
    std::size_t count() const { return stages_.size(); }
    std::shared_ptr<LVConvertStage> stageAtIndex(std::size_t index) const;  // null when outside
    LVStageArray stagesAtIndexes(const lv::IndexSet& indexes) const;
    // By equality / by identity; LVNotFound when absent.
    std::int64_t indexOfStage(const LVConvertStage& stage) const;
    std::int64_t indexOfStagePointer(const LVConvertStage* stage) const;
    // Sorted by stageOrder ascending, equal orders in list order: the order stages run in.
    LVStageArray sortedStages() const;
    // `stages` in that order.
    static LVStageArray sortedStages(LVStageArray stages);
    // False for null and for a unique kind already in the chain.
    bool canInsertStage(const LVConvertStage* stage) const;

    // --- Editing (undoable, notified) ---

    // Out-of-range indexes and null stages are refused (false, nothing changes).
    bool addStage(std::shared_ptr<LVConvertStage> stage);
    bool insertStage(std::shared_ptr<LVConvertStage> stage, std::size_t index);
    bool addStagesFromArray(const LVStageArray& stages);
    // Stage i of `stages` goes to the i-th smallest index of `indexes` (final positions).
    bool insertStages(const LVStageArray& stages, const lv::IndexSet& indexes);
    bool removeStageAtIndex(std::size_t index);
    bool removeStagesAtIndexes(const lv::IndexSet& indexes);
    bool moveStagesAtIndexes(const lv::IndexSet& from, const lv::IndexSet& to);
    bool setStagesFromArray(const LVStageArray& stages);

    // --- Outside undo and notifications ---

    // Replaces the chain (settings being loaded); the new stages enter it, the old ones leave.
    void replaceStagesSilently(LVStageArray stages);
    // The same stage objects as `other` holds; they stay attached to `other` (its undo manager
    // and targets), as a copy of a converter shares its stages with the original.
    void shareStagesOf(const LVConvertChain& other) { stages_ = other.stages_; }
    // Gives every stage the current output targets, after the owner changed them.
    void applyTargets() const;

    // The stage objects of a WillAddStages / WillRemoveStages notification, for its observers
    // while it is being delivered (its userInfo lists their identifiers only); empty otherwise.
    static LVStageArray stagesForNotification(const lvp::Notification& notification);

    // --- Forecasts (no decoding): each folds the stages' own forecast in list order ---

    lvp::Size sizeForOriginalSize(lvp::Size size, std::uint32_t orientation) const;
    std::uint64_t resolutionForOriginalResolution(std::uint64_t dpi) const;
    std::string colorProfileNameForName(std::string name) const;

  private:
    void enter(LVConvertStage& stage) const;
    void leave(LVConvertStage& stage) const;
    void recordUndo(std::function<void()> inverse);
    void post(std::string_view name, const LVStageArray* stages);

    lvp::UndoManager& undoManager_;
    const void* owner_;
    const LVConvertOutputSettings& targets_;
    LVStageArray stages_;
};
