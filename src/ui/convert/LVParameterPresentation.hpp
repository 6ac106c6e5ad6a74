// What a stage's parameter table cannot say about showing a parameter: its label, the choices of
// an enumerated integer, and whether the generated editor shows it at all. Everything else about a
// control (type, limits, default) comes from the table itself, so a new parameter of a known type
// needs no entry here and no widget of its own.
// Threads: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LVStageParameter;

namespace lv::ui {

struct LVParameterChoice {
    std::int64_t value;
    std::string title;  // localised
};

// The localised label: the entry of the label table, else the property name split into words
// ("scaleInPercentage" → "Scale in percentage").
std::string parameterLabel(std::string_view className, const LVStageParameter& parameter);

// The choices of an enumerated integer parameter (a pop-up), empty for ordinary numbers.
std::vector<LVParameterChoice> parameterChoices(std::string_view className,
                                                const LVStageParameter& parameter);

// False for parameters that only remember editor state (folded groups, the curve shown) or are
// edited by a hand-made editor of the kind.
bool isParameterShown(std::string_view className, const LVStageParameter& parameter);

}  // namespace lv::ui
