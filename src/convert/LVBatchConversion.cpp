// Batch conversion inputs: file collection, output names and stages files.
#include "convert/LVBatchConversion.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <system_error>

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertPreset.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"
#include "platform/imageio/UnreadFormats.hpp"
#include "platform/value/PropertyList.hpp"
#include "util/Localization.hpp"

namespace fs = std::filesystem;

namespace {

bool isHidden(const fs::path& p) {
    std::string name = p.filename().string();
    return !name.empty() && name.front() == '.';
}

bool isImageFile(const fs::path& p) {
    std::string ext = p.extension().string();
    return !ext.empty() && !lvp::typeForExtension(ext).empty();
}

}  // namespace

std::vector<fs::path> LVBatchConversion::collectImageFiles(const std::vector<fs::path>& inputs,
                                                           std::vector<std::string>* problems,
                                                           std::size_t* unreadFormats) {
    std::vector<fs::path> files;
    std::set<fs::path> seen;  // a photo named twice (directly and through its folder) counts once
    auto add = [&](const fs::path& p) {
        std::error_code ec;
        fs::path key = fs::weakly_canonical(p, ec);
        if (seen.insert(ec ? p : key).second) files.push_back(p);
    };
    auto problem = [&](const std::string& text) {
        if (problems) problems->push_back(text);
    };
    for (const fs::path& input : inputs) {
        std::error_code ec;
        fs::file_status st = fs::status(input, ec);
        if (ec || !fs::exists(st)) {
            problem(lv::formatText(lv::localized("“%@” does not exist."), {input.string()}));
            continue;
        }
        if (fs::is_regular_file(st)) {
            if (isImageFile(input))
                add(input);
            else
                problem(lv::formatText(lv::localized("“%@” is not an image file we can read."),
                                       {input.string()}));
            continue;
        }
        if (!fs::is_directory(st)) continue;
        std::vector<fs::path> found;
        fs::recursive_directory_iterator it(input, fs::directory_options::skip_permission_denied,
                                            ec);
        if (ec) {
            problem(
                lv::formatText(lv::localized("The folder “%@” cannot be read."), {input.string()}));
            continue;
        }
        for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const fs::path& p = it->path();
            if (isHidden(p)) {
                if (it->is_directory(ec)) it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file(ec)) continue;
            if (isImageFile(p)) {
                found.push_back(p);
            } else if (auto format = lvp::unreadImageFormatForExtension(p.extension().string());
                       !format.empty()) {
                // A picture all the same: said, not passed over.
                if (unreadFormats) ++*unreadFormats;
                problem(
                    lv::formatText(lv::localized("“%@” is in a format that cannot be read (%@)."),
                                   {p.string(), std::string(format)}));
            }
        }
        std::sort(found.begin(), found.end());
        for (const fs::path& p : found) add(p);
    }
    return files;
}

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
    if (!plist) return fail(readError.description);
    if (const lvp::Array* chain = plist->array()) {
        converter.setStagesFromArray(stagesFromArray(*chain, warnings));
        return true;
    }
    const lvp::Dictionary* dictionary = plist->dictionary();
    if (!dictionary)
        return fail(lv::localized("It holds neither a list of actions nor a convert preset."));
    LVError presetError;
    std::optional<LVConvertPreset> preset =
        LVConvertPreset::presetFromDictionary(*dictionary, warnings, &presetError);
    if (!preset) return fail(presetError.failureReason);
    preset->applyToConverter(converter);
    return true;
}
