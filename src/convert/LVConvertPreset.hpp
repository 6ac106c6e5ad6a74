// LVConvertPreset: a named snapshot of a converter's whole setup — output format and options,
// rename pattern and stage chain — with its preset-file form ("convertpreset" files).
//
// File form (a property-list dictionary): "format", "colorModel", "colorDepth", "hasAlpha",
// "quality", "TIFFCompression" always; "name" when named; "stages" (stage dictionaries in order)
// when there is a stage; "renameSettings" (the rename pattern's dictionary) when there is one;
// "stripMetadata" (the names of the metadata groups left out) when the output does not keep all —
// an absent key keeps all, so presets written before it load unchanged; "lossless" (true) when the
// output is pixel-exact — absent is lossy; "outputs" (the further
// outputs made from the same decode, LVConvertOutput) when there are any — the keys above stay
// the main output's, so a preset without "outputs" is one output, as before.
// Reading: a missing or mistyped key of the main output reads as 0 / false / nothing, stage
// entries that give no stage are dropped, out-of-range numbers are clamped to 32 bits. A
// malformed "outputs" list (or a "stages" entry that is no list) refuses the preset in
// presetFromDictionary(d, warnings, error); the plain presetFromDictionary(d) then reads it
// without further outputs.
//
// Ownership: a preset owns its stages; copying a preset copies every stage, and a preset never
// shares a stage object with a converter (snapshots and applying both copy).
// Threads: a plain value; concurrent reads are safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertOutput.hpp"
#include "platform/value/Value.hpp"

// Keys of the preset file.
namespace LVConvertPresetKey {
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kFormat = "format";
inline constexpr std::string_view kColorModel = "colorModel";
inline constexpr std::string_view kColorDepth = "colorDepth";
inline constexpr std::string_view kHasAlpha = "hasAlpha";
inline constexpr std::string_view kQuality = "quality";
inline constexpr std::string_view kTIFFCompression = "TIFFCompression";
inline constexpr std::string_view kStages = "stages";
inline constexpr std::string_view kRenameSettings = "renameSettings";
inline constexpr std::string_view kStripMetadata = "stripMetadata";
inline constexpr std::string_view kLossless = "lossless";
}  // namespace LVConvertPresetKey

inline constexpr std::string_view kLVConvertPresetExtension = "convertpreset";

class LVConvertPreset {
  public:
    LVConvertPreset() = default;
    LVConvertPreset(std::optional<std::string> name, std::optional<lvp::Dictionary> renameSettings,
                    std::int32_t format, std::int32_t colorModel, std::int32_t colorDepth,
                    bool hasAlpha, double quality, std::int32_t TIFFCompression,
                    const LVStageArray& stages);
    // Deep: the copy holds copies of the stages.
    LVConvertPreset(const LVConvertPreset& other);
    LVConvertPreset& operator=(const LVConvertPreset& other);
    LVConvertPreset(LVConvertPreset&&) noexcept = default;
    LVConvertPreset& operator=(LVConvertPreset&&) noexcept = default;

    static LVConvertPreset presetFromDictionary(const lvp::Dictionary& dictionary);
    // The same, refusing malformed "stages" and "outputs" entries (nullopt with `error`); stage
    // entries left out are reported in `warnings`.
    static std::optional<LVConvertPreset> presetFromDictionary(const lvp::Dictionary& dictionary,
                                                               std::vector<std::string>* warnings,
                                                               LVError* error);
    lvp::Dictionary dictionaryRepresentation() const;

    // A snapshot of `converter` (copies of its stages) under `name`.
    static LVConvertPreset presetFromConverter(std::string name,
                                               const LVBitmapConverter& converter);
    // Gives `converter` the preset's rename pattern, output settings (TIFF compression included)
    // and copies of its stages, through the converter's setters (recorded for undo, notified).
    void applyToConverter(LVBitmapConverter& converter) const;
    // The converter's settings equal the preset's: as many stages, each equal to the preset's at
    // the same index, the same output settings (quality exactly, TIFF compression included) and
    // equal rename patterns (or both none).
    static bool isSettingsEqualToPreset(const LVBitmapConverter& converter,
                                        const LVConvertPreset& preset);

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::optional<lvp::Dictionary>& renameSettings() const { return renameSettings_; }
    void setRenameSettings(std::optional<lvp::Dictionary> s) { renameSettings_ = std::move(s); }
    std::int32_t format() const { return format_; }
    void setFormat(std::int32_t v) { format_ = v; }
    std::int32_t colorModel() const { return colorModel_; }
    void setColorModel(std::int32_t v) { colorModel_ = v; }
    std::int32_t colorDepth() const { return colorDepth_; }
    void setColorDepth(std::int32_t v) { colorDepth_ = v; }
    bool hasAlpha() const { return hasAlpha_; }
    void setHasAlpha(bool v) { hasAlpha_ = v; }
    double quality() const { return quality_; }
    void setQuality(double v) { quality_ = v; }
    std::int32_t TIFFCompression() const { return TIFFCompression_; }
    void setTIFFCompression(std::int32_t v) { TIFFCompression_ = v; }
    bool lossless() const { return lossless_; }
    void setLossless(bool v) { lossless_ = v; }
    const lvp::MetadataPolicy& metadataPolicy() const { return metadataPolicy_; }
    void setMetadataPolicy(lvp::MetadataPolicy v) { metadataPolicy_ = v; }
    const LVStageArray& stages() const { return stages_; }
    // The outputs made besides the main one (copies).
    const std::vector<LVConvertOutput>& additionalOutputs() const { return outputs_; }
    void setAdditionalOutputs(std::vector<LVConvertOutput> outputs) {
        outputs_ = std::move(outputs);
        unusableOutputs_.reset();
    }

  private:
    // Fills this preset from `d`; false (with `error`) when a part of it must be refused.
    bool readDictionary(const lvp::Dictionary& d, std::vector<std::string>* warnings,
                        LVError* error);

    std::optional<std::string> name_;
    std::optional<lvp::Dictionary> renameSettings_;
    std::int32_t format_ = 0;
    std::int32_t colorModel_ = 0;
    std::int32_t colorDepth_ = 0;
    bool hasAlpha_ = false;
    double quality_ = 0.0;
    std::int32_t TIFFCompression_ = 0;
    bool lossless_ = false;
    lvp::MetadataPolicy metadataPolicy_;
    LVStageArray stages_;
    std::vector<LVConvertOutput> outputs_;
    std::optional<lvp::Value> unusableOutputs_;  // a refused "outputs" entry, written back as read
};
