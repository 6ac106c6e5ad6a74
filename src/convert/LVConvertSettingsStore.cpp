// The converter's settings in the user defaults.
#include "convert/LVConvertSettingsStore.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "convert/LVStageParameter.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace DK = LVConvertDefaultsKey;

// Built from a default-constructed LVConvertOutputSettings so the registered values always match
// its initialisers. Lossless, metadata, stages, outputs and rename settings are not registered and
// read as absent.
lvp::Dictionary LVConvertSettingsStore::registeredDefaults() {
    const LVConvertOutputSettings initial;
    return lvp::Dictionary{
        {std::string(DK::kImageFormat), lvp::Value(initial.format)},
        {std::string(DK::kImageColorModel), lvp::Value(initial.colorModel)},
        {std::string(DK::kImageColorDepth), lvp::Value(initial.colorDepth)},
        {std::string(DK::kImageHasAlpha), lvp::Value(initial.hasAlpha)},
        {std::string(DK::kImageQuality), lvp::Value(initial.quality)},
        {std::string(DK::kImageTIFFCompression), lvp::Value(initial.TIFFCompression)},
        {std::string(DK::kPresetsIsDefault), lvp::Value(true)},
    };
}

LVConvertSettingsStore::Settings LVConvertSettingsStore::read(const lvp::UserDefaults& defaults) {
    Settings s;
    // A non-dictionary value leaves renameSettings null.
    lvp::Value rename = defaults.value(DK::kRenameSettings);
    if (rename.isDictionary()) s.renameSettings = std::move(rename);
    // Same clamp as preset reading: 3000000000 reads as 2147483647.
    auto int32 = [&](std::string_view key) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(defaults.integer(key), INT32_MIN, INT32_MAX));
    };
    s.output.format = int32(DK::kImageFormat);
    s.output.colorModel = int32(DK::kImageColorModel);
    s.output.colorDepth = int32(DK::kImageColorDepth);
    s.output.hasAlpha = defaults.boolValue(DK::kImageHasAlpha);
    double quality = defaults.real(DK::kImageQuality);
    // Unlike a preset, where a non-finite quality reads as 0.0, here it falls back to
    // kDefaultQuality.
    s.output.quality = std::isfinite(quality) ? quality : lvp::kDefaultQuality;
    s.output.lossless = defaults.boolValue(DK::kImageLossless);
    s.output.TIFFCompression = int32(DK::kImageTIFFCompression);
    const lvp::Value strip = defaults.value(DK::kStripMetadata);
    s.output.metadataPolicy = lvp::MetadataPolicy::fromArchive(&strip);

    // Passing null warnings drops unusable stage entries silently; the next write then leaves them
    // out.
    s.stages = stagesFromArray(defaults.array(DK::kStages), nullptr);
    // A malformed list leaves outputs empty rather than partly read.
    if (auto list =
            LVConvertOutput::listFromArchive(defaults.value(DK::kOutputs), nullptr, nullptr))
        s.outputs = std::move(*list);
    return s;
}

// Empty or default-valued optional entries are removed instead of written, so a later read() sees
// them as absent and gets the same defaults.
void LVConvertSettingsStore::write(lvp::UserDefaults& defaults, const Settings& s) {
    defaults.set(DK::kImageFormat, lvp::Value(s.output.format));
    defaults.set(DK::kImageColorModel, lvp::Value(s.output.colorModel));
    defaults.set(DK::kImageColorDepth, lvp::Value(s.output.colorDepth));
    defaults.set(DK::kImageHasAlpha, lvp::Value(s.output.hasAlpha));
    defaults.set(DK::kImageQuality, lvp::Value(s.output.quality));
    defaults.set(DK::kImageTIFFCompression, lvp::Value(s.output.TIFFCompression));
    if (s.output.lossless)
        defaults.set(DK::kImageLossless, lvp::Value(true));
    else
        defaults.remove(DK::kImageLossless);
    if (s.output.metadataPolicy.keepsAll())
        defaults.remove(DK::kStripMetadata);
    else
        defaults.set(DK::kStripMetadata, s.output.metadataPolicy.archive());
    if (s.stages.empty()) {
        defaults.remove(DK::kStages);
    } else {
        defaults.set(DK::kStages, lvp::Value(archiveOfStages(s.stages)));
    }
    if (s.outputs.empty())
        defaults.remove(DK::kOutputs);
    else
        defaults.set(DK::kOutputs, LVConvertOutput::archiveOfList(s.outputs));
    if (s.renameSettings.isDictionary())
        defaults.set(DK::kRenameSettings, s.renameSettings);
    else
        defaults.remove(DK::kRenameSettings);
}

bool LVConvertSettingsStore::shouldAutorotate(const lvp::UserDefaults& defaults) {
    // Absent or non-boolean reads as true.
    return defaults.value(DK::kShouldAutorotate).boolOr(true);
}

// The stored data is decoded as an archived colour whose components are read as reals (0 for
// non-numbers). Only 2 components (gray plus alpha) or 4 (RGB plus alpha) are accepted; anything
// else gives opaque white.
lvp::Color LVConvertSettingsStore::alphaColor(const lvp::UserDefaults& defaults) {
    lvp::Value stored = defaults.value(DK::kAlphaColor);
    if (const lvp::Data* data = stored.data()) {
        if (std::optional<lvp::Value> c = LVStageArchive::colorFromData(*data)) {
            std::vector<double> components;
            for (const lvp::Value& v : *c->find("components")->array())
                components.push_back(v.realOr(0));
            if (components.size() == 2 || components.size() == 4) return {nullptr, components};
        }
    }
    return lvp::Color::rgb(1, 1, 1, 1);
}
