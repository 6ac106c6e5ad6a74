// LVActionListRules: what the action list does to the converter's chain, without widgets —
// adding a stage from the add pop-up, the header controls of a row, and dropping dragged rows
// (moving them, or with the copy modifier duplicating the first one). Each call is one undoable
// step of the converter; refusals (a unique kind already in the chain) change nothing and say why.
// Threads: main thread (the converter is edited there).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/IndexSet.hpp"

class LVBitmapConverter;
class LVConvertStage;

namespace lv::ui {

// Why a stage cannot be added: the alert's message and informative text.
struct LVStageRefusal {
    std::string message;
    std::string informativeText;
};

// The header controls' actions.
enum class LVStageAction { Reset = 0, Activate = 1, Deactivate = 2, Remove = 3 };

// The drag type of rows: their indexes in the chain.
inline constexpr const char* kLVStageIndexesMimeType =
    "application/x-lumivorant-convert-stage-indexes";

class LVActionListRules {
  public:
    // The refusal when the converter cannot take `stage`, else nullopt.
    static std::optional<LVStageRefusal> refusalForAdding(const LVBitmapConverter& converter,
                                                          const LVConvertStage& stage);
    // A new stage of kind `stageID` with its defaults appended to the chain; the refusal when not.
    static std::optional<LVStageRefusal> addStage(LVBitmapConverter& converter,
                                                  std::int32_t stageID);
    // The header controls of the row showing `stage` (found by identity).
    static void perform(LVBitmapConverter& converter, LVConvertStage& stage, LVStageAction action);

    // A drop of the rows `dragged` between rows, before row `dropRow` (0…count). Move keeps the
    // dragged rows' order and places them where the gap was; copy inserts a copy of the first one.
    static void moveRows(LVBitmapConverter& converter, const lv::IndexSet& dragged,
                         std::size_t dropRow);
    static std::optional<LVStageRefusal> copyRow(LVBitmapConverter& converter,
                                                 const lv::IndexSet& dragged, std::size_t dropRow);

    // The rows' drag data and back (nullopt for malformed data).
    static std::string encodeIndexes(const lv::IndexSet& indexes);
    static std::optional<lv::IndexSet> decodeIndexes(const std::string& data);
};

}  // namespace lv::ui
