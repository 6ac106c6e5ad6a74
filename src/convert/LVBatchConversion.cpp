// Batch conversion inputs: stages files.
#include "convert/LVBatchConversion.hpp"

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertPreset.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/value/PropertyList.hpp"
#include "util/Localization.hpp"

namespace fs = std::filesystem;

// Reads the property list once and branches on its top-level shape: an array becomes the chain, a
// dictionary is read as a convert preset, and anything else fails. Every failure goes through
// `fail`, so the message always names the file while the reason carries the specific cause.
bool LVBatchConversion::loadStagesFile(const fs::path& path, LVBitmapConverter& converter,
                                       std::vector<std::string>* warnings, LVError* error) {
    LVError readError;
    std::optional<lvp::Value> plist = lvp::PropertyList::readFile(path, &readError);
    auto fail = [&](const std::string& reason) {
        return LVError::fill(error, LVErrorDomain, LVErrorCode::kUnusablePreset,
                             lv::formatText(lv::localized("The stages file “%@” cannot be used."),
                                            {path.filename().string()}),
                             reason);
    };
    // An unreadable file reports the read error's description as the reason.
    if (!plist) return fail(readError.description);
    if (const lvp::Array* chain = plist->array()) {
        // The array is turned into stages by stagesFromArray, which may add warnings, and the
        // whole chain is replaced with them; the output settings are left as they are.
        converter.setStagesFromArray(stagesFromArray(*chain, warnings));
        return true;
    }
    const lvp::Dictionary* dictionary = plist->dictionary();
    if (!dictionary)
        return fail(lv::localized("It holds neither a list of actions nor a convert preset."));
    LVError presetError;
    std::optional<LVConvertPreset> preset =
        LVConvertPreset::presetFromDictionary(*dictionary, warnings, &presetError);
    // applyToConverter runs only on a parsed preset, so a malformed preset never reaches the
    // converter.
    if (!preset) return fail(presetError.failureReason);
    preset->applyToConverter(converter);
    return true;
}
