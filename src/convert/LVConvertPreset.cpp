// Convert presets: the preset-file form, snapshots of a converter and applying them back.
#include "convert/LVConvertPreset.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/foundation/ErrorCodes.hpp"
#include "util/Localization.hpp"

namespace K = LVConvertPresetKey;

namespace {

// Reads `key` as an integer; a missing or non-integer value gives 0 (integerOr(0)), and the 64-bit
// result is clamped to the int32 range, so 5000000000 becomes 2147483647 and -5000000000 becomes
// -2147483648.
std::int32_t int32(const lvp::Dictionary& d, std::string_view key) {
    const lvp::Value* v = d.find(key);
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v ? v->integerOr(0) : 0, INT32_MIN, INT32_MAX));
}

}  // namespace

// lossless_, metadataPolicy_ and outputs_ keep their member defaults here; presetFromConverter()
// sets them afterwards. The stages are copied, so the caller's stage objects are never held by the
// preset.
LVConvertPreset::LVConvertPreset(std::optional<std::string> name,
                                 std::optional<lvp::Dictionary> renameSettings, std::int32_t format,
                                 std::int32_t colorModel, std::int32_t colorDepth, bool hasAlpha,
                                 double quality, std::int32_t TIFFCompression,
                                 const LVStageArray& stages)
    : name_(std::move(name)),
      renameSettings_(std::move(renameSettings)),
      format_(format),
      colorModel_(colorModel),
      colorDepth_(colorDepth),
      hasAlpha_(hasAlpha),
      quality_(quality),
      TIFFCompression_(TIFFCompression),
      stages_(copiesOfStages(stages)) {}

// Lists every member by hand so that stages_ can be deep-copied; a member added to the class but
// not here is lost on copy. unusableOutputs_ is carried so that a refused "outputs" entry survives
// copies too.
LVConvertPreset::LVConvertPreset(const LVConvertPreset& o)
    : name_(o.name_),
      renameSettings_(o.renameSettings_),
      format_(o.format_),
      colorModel_(o.colorModel_),
      colorDepth_(o.colorDepth_),
      hasAlpha_(o.hasAlpha_),
      quality_(o.quality_),
      TIFFCompression_(o.TIFFCompression_),
      lossless_(o.lossless_),
      metadataPolicy_(o.metadataPolicy_),
      stages_(copiesOfStages(o.stages_)),
      outputs_(o.outputs_),
      unusableOutputs_(o.unusableOutputs_) {}

// Builds the deep copy first and then move-assigns it, so a copy that throws leaves *this
// untouched.
LVConvertPreset& LVConvertPreset::operator=(const LVConvertPreset& o) {
    if (this != &o) *this = LVConvertPreset(o);
    return *this;
}

// Ignores the result of readDictionary(): a refused preset still comes back with what was read,
// its further outputs empty and any refused "outputs" entry kept raw for writing back.
LVConvertPreset LVConvertPreset::presetFromDictionary(const lvp::Dictionary& d) {
    LVConvertPreset p;
    p.readDictionary(d, nullptr, nullptr);
    return p;
}

std::optional<LVConvertPreset> LVConvertPreset::presetFromDictionary(
    const lvp::Dictionary& d, std::vector<std::string>* warnings, LVError* error) {
    LVConvertPreset p;
    if (!p.readDictionary(d, warnings, error)) return std::nullopt;
    return p;
}

// Absent or mistyped name and rename settings leave the member as it is (none on a fresh preset),
// numbers read through int32(), and a missing hasAlpha, quality or lossless keeps the member
// default. refuse() clears ok, so later steps can see an earlier refusal.
bool LVConvertPreset::readDictionary(const lvp::Dictionary& d, std::vector<std::string>* warnings,
                                     LVError* error) {
    bool ok = true;
    auto refuse = [&](const std::string& reason) {
        ok = false;
        LVError::fill(error, LVErrorDomain, LVErrorCode::kUnusablePreset,
                      lv::localized("The convert preset cannot be used."), reason);
    };
    if (const lvp::Value* v = d.find(K::kName); v && v->string()) name_ = *v->string();
    if (const lvp::Value* v = d.find(K::kRenameSettings); v && v->dictionary())
        renameSettings_ = *v->dictionary();
    format_ = int32(d, K::kFormat);
    colorModel_ = int32(d, K::kColorModel);
    colorDepth_ = int32(d, K::kColorDepth);
    TIFFCompression_ = int32(d, K::kTIFFCompression);
    if (const lvp::Value* v = d.find(K::kHasAlpha)) hasAlpha_ = v->boolOr(false);
    if (const lvp::Value* v = d.find(K::kQuality)) {
        double q = v->realOr(0.0);
        // A NaN or infinite quality reads as 0.0.
        quality_ = std::isfinite(q) ? q : 0.0;
    }
    metadataPolicy_ = lvp::MetadataPolicy::fromArchive(d.find(K::kStripMetadata));
    if (const lvp::Value* v = d.find(K::kLossless)) lossless_ = v->boolOr(false);
    // Read before "outputs" so that a stage refusal is already in `ok` when the outputs are
    // reached; a non-list entry leaves stages_ empty.
    if (const lvp::Value* v = d.find(K::kStages)) {
        if (v->array())
            stages_ = stagesFromArray(*v->array(), warnings);
        else
            refuse(lv::localized("Its “stages” entry is not a list."));
    }
    // With stages refused, the outputs are not parsed at all. Otherwise they are parsed, then
    // checked against the main format for a name clash; a parse failure or a clash refuses, and
    // any refusal stores the raw entry.
    if (const lvp::Value* v = d.find(LVConvertOutputKey::kOutputs); v && !ok) {
        // Not read beside refused stages, but kept as read: saving the list again loses nothing.
        unusableOutputs_ = *v;
    } else if (v) {
        LVError outputsError;
        if (auto outputs = LVConvertOutput::listFromArchive(*v, warnings, &outputsError))
            outputs_ = std::move(*outputs);
        else
            refuse(outputsError.failureReason);
        if (auto clash = LVConvertOutput::nameClash(format_, outputs_)) {
            outputs_.clear();
            refuse(*clash);
        }
        // Kept as read, so that saving the preset list again loses nothing of it.
        if (!ok) unusableOutputs_ = *v;
    }
    return ok;
}

// The six main-output keys are always written; the others only when they differ from what
// readDictionary() gives for an absent key, so reading the result back yields the same values.
lvp::Dictionary LVConvertPreset::dictionaryRepresentation() const {
    lvp::Dictionary d;
    d.set(K::kFormat, format_);
    d.set(K::kColorModel, colorModel_);
    d.set(K::kColorDepth, colorDepth_);
    d.set(K::kHasAlpha, hasAlpha_);
    d.set(K::kQuality, quality_);
    d.set(K::kTIFFCompression, TIFFCompression_);
    if (name_) d.set(K::kName, *name_);
    if (!stages_.empty()) d.set(K::kStages, archiveOfStages(stages_));
    if (renameSettings_) d.set(K::kRenameSettings, *renameSettings_);
    if (!metadataPolicy_.keepsAll()) d.set(K::kStripMetadata, metadataPolicy_.archive());
    if (lossless_) d.set(K::kLossless, true);
    // Parsed outputs win; the raw refused entry is written only when there are none, and
    // setAdditionalOutputs() drops it once outputs are set.
    if (!outputs_.empty())
        d.set(LVConvertOutputKey::kOutputs, LVConvertOutput::archiveOfList(outputs_));
    else if (unusableOutputs_)
        d.set(LVConvertOutputKey::kOutputs, *unusableOutputs_);
    return d;
}

LVConvertPreset LVConvertPreset::presetFromConverter(std::string name, const LVBitmapConverter& c) {
    std::optional<lvp::Dictionary> rename;
    // Only a dictionary counts as a rename pattern; any other value gives a preset without one.
    if (const lvp::Dictionary* d = c.renameSettings().dictionary()) rename = *d;
    LVConvertPreset p(std::move(name), std::move(rename), c.imageFormat(), c.imageColorModel(),
                      c.imageColorDepth(), c.imageHasAlpha(), c.imageQuality(),
                      c.imageTIFFCompression(), c.allStages());
    p.metadataPolicy_ = c.metadataPolicy();
    p.lossless_ = c.imageLossless();
    p.outputs_ = c.additionalOutputs();
    return p;
}

// An absent rename pattern is applied as a null Value, clearing the converter's. Stages are copied
// again, so converter and preset never share a stage object.
void LVConvertPreset::applyToConverter(LVBitmapConverter& c) const {
    c.setRenameSettings(renameSettings_ ? lvp::Value(*renameSettings_) : lvp::Value());
    c.setImageFormat(format_);
    c.setImageColorModel(colorModel_);
    c.setImageColorDepth(colorDepth_);
    c.setImageHasAlpha(hasAlpha_);
    c.setImageQuality(quality_);
    c.setImageQualityAsked(true);  // a preset's quality is meant: JPEGs are re-encoded at it
    c.setImageTIFFCompression(TIFFCompression_);
    c.setImageLossless(lossless_);
    c.setMetadataPolicy(metadataPolicy_);
    c.setStagesFromArray(copiesOfStages(stages_));
    c.setAdditionalOutputs(outputs_);
}

// Scalar settings are compared first, then stages and outputs pairwise in order, then rename
// patterns. Quality uses exact !=, so 0.8 against 0.8000001 is unequal; qualityAsked is not
// compared.
bool LVConvertPreset::isSettingsEqualToPreset(const LVBitmapConverter& c,
                                              const LVConvertPreset& p) {
    if (c.numberOfStages() != p.stages_.size() || c.imageFormat() != p.format_ ||
        c.imageColorModel() != p.colorModel_ || c.imageColorDepth() != p.colorDepth_ ||
        c.imageHasAlpha() != p.hasAlpha_ || c.imageQuality() != p.quality_ ||
        c.imageTIFFCompression() != p.TIFFCompression_ || c.imageLossless() != p.lossless_ ||
        c.metadataPolicy() != p.metadataPolicy_)
        return false;
    for (std::size_t i = 0; i < p.stages_.size(); ++i)
        if (!c.stageAtIndex(i)->isEqual(*p.stages_[i])) return false;
    const std::vector<LVConvertOutput>& outputs = c.additionalOutputs();
    if (outputs.size() != p.outputs_.size()) return false;
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (!outputs[i].isEqual(p.outputs_[i])) return false;
    const lvp::Dictionary* rename = c.renameSettings().dictionary();
    // Both absent is equal; exactly one absent is unequal; otherwise the dictionaries decide.
    if (!rename || !p.renameSettings_) return !rename && !p.renameSettings_;
    return *rename == *p.renameSettings_;
}
