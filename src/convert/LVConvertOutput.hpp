// LVConvertOutput: a further file a conversion writes from the same decode and the same run of the
// shared actions — its format and options, where it goes (a subfolder of the output folder and a
// suffix added to the name's stem) and actions run on its own copy after the shared chain.
//
// Naming: an output of "a.jpg" with subfolder "web" and suffix "-small" written as PNG goes to
// <output folder>/web/a-small.png; the stem is the main output's name (renamed or not), and with
// mirrored folder trees the photo's relative folder comes below the subfolder.
//
// File form (a dictionary, one per entry of a convert preset's "outputs" list): "format"
// (required), "colorModel", "colorDepth", "hasAlpha", "quality", "lossless", "TIFFCompression",
// "stripMetadata" as the preset's own keys (what is absent is as choosing the format sets it),
// "subfolder", "suffix" and "stages". Reading is strict: an entry of the wrong type or a value
// outside its range refuses the whole list with an error naming the entry, since guessing would
// write files somewhere or in a form nobody asked for. Actions that name no known kind are left out
// with a warning, as in the main chain. Ownership: an output owns its stages; copies are deep.
// Threads: a plain value; concurrent reads are safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/LVConvertChain.hpp"
#include "convert/LVConvertOutputSettings.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/value/Value.hpp"

namespace LVConvertOutputKey {
inline constexpr std::string_view kOutputs = "outputs";
inline constexpr std::string_view kSubfolder = "subfolder";
inline constexpr std::string_view kSuffix = "suffix";
}  // namespace LVConvertOutputKey

class LVConvertOutput {
  public:
    LVConvertOutput() = default;
    LVConvertOutput(const LVConvertOutput& other);
    LVConvertOutput& operator=(const LVConvertOutput& other);
    LVConvertOutput(LVConvertOutput&&) noexcept = default;
    LVConvertOutput& operator=(LVConvertOutput&&) noexcept = default;

    LVConvertOutputSettings settings;
    std::string subfolder;  // relative, without "." or ".." parts; empty: the output folder
    std::string suffix;     // added to the stem; no "/"
    // Actions after the shared chain, in list order; each gets this output's targets.
    LVStageArray stages;

    // Gives the stages this output's four targets (after settings or stages changed).
    void applyTargets() const;
    // The stages in the order they run.
    LVStageArray sortedStages() const;
    // <subfolder>/<stem><suffix>.<extension>, relative to the output folder.
    std::string relativePathForStem(const std::string& stem) const;

    lvp::Dictionary dictionaryRepresentation() const;
    bool isEqual(const LVConvertOutput& other) const;

    // The "outputs" list: nullopt with `error` when it is not a list or an entry is malformed.
    static std::optional<std::vector<LVConvertOutput>> listFromArchive(
        const lvp::Value& archive, std::vector<std::string>* warnings, LVError* error);
    static lvp::Value archiveOfList(const std::vector<LVConvertOutput>& outputs);

    // A description of the first two outputs that would write the same file (the main output
    // being format `mainFormat` in the output folder, no suffix), or nothing.
    static std::optional<std::string> nameClash(std::int32_t mainFormat,
                                                const std::vector<LVConvertOutput>& outputs);
};
