// Batch conversion: file collection, output names, conflict policy, temporary files and parallel
// jobs.
#include "convert/LVBatchConversion.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/LVConvertPreset.hpp"
#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"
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

std::string name(const fs::path& p) {
    return p.filename().string();
}

// LVErrorDomain codes of batch failures that are not the converter's own.
constexpr std::int64_t kNotWrittenCode = 1;  // as a bitmap that cannot be saved
constexpr std::int64_t kStagesFileCode = 3;
constexpr std::int64_t kExistsCode = EEXIST;

LVError fileError(const fs::path& destination, const std::string& reason) {
    LVError e;
    LVError::fill(
        &e, LVErrorDomain, kNotWrittenCode,
        lv::formatText(lv::localized("“%@” could not be converted."), {name(destination)}), reason);
    return e;
}

LVError existsError(const fs::path& destination) {
    LVError e;
    LVError::fill(&e, LVErrorDomain, kExistsCode,
                  lv::formatText(lv::localized("“%@” already exists."), {name(destination)}), {},
                  lv::localized("Choose another policy with --on-conflict."));
    return e;
}

// Moves `from` to `to` without replacing an existing `to` (atomic check and move). Returns 0 or
// errno (EEXIST when `to` exists).
int moveNoReplace(const fs::path& from, const fs::path& to) {
    return lvp::moveFileWithoutReplacing(from, to);
}

// A hidden name in the destination folder for the output until it is complete. The file is not
// created here: the encoder writes it (with the permissions a new file gets) and we move it.
bool makeTemporary(const fs::path& destination, fs::path& temporary, std::string& why) {
    static std::atomic<std::uint64_t> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::uint64_t tag = (std::uint64_t(random()) << 32) ^ random() ^ counter.fetch_add(1);
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(tag));
        // GCC 12 at -O3 takes "." + std::string for overlapping copies (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        fs::path candidate =
            destination.parent_path() / ("." + name(destination) + ".lumivorant-" + suffix);
#pragma GCC diagnostic pop
        std::error_code ec;
        if (!fs::exists(candidate, ec) && !ec) {
            temporary = candidate;
            return true;
        }
    }
    why = std::strerror(EEXIST);
    return false;
}

}  // namespace

std::vector<fs::path> LVBatchConversion::collectImageFiles(const std::vector<fs::path>& inputs,
                                                           std::vector<std::string>* problems) {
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
            if (it->is_regular_file(ec) && isImageFile(p)) found.push_back(p);
        }
        std::sort(found.begin(), found.end());
        for (const fs::path& p : found) add(p);
    }
    return files;
}

std::vector<LVBatchItem> LVBatchConversion::itemsForFiles(const std::vector<fs::path>& files,
                                                          const fs::path& folder,
                                                          const LVBitmapConverter& converter) {
    std::vector<LVBatchItem> items;
    items.reserve(files.size());
    const std::string ext = converter.imageFileExtension();
    for (const fs::path& f : files) items.push_back({f, folder / (f.stem().string() + "." + ext)});
    return items;
}

int LVBatchConversion::kernelThreadsPerJob(int jobs) {
    int cores = lvp::concurrentApplyThreadLimit();
    return std::max(1, cores / std::max(1, jobs));
}

LVBatchResult LVBatchConversion::convertOne(const LVBitmapConverter& converter,
                                            const LVBatchItem& item, LVConflictPolicy policy) {
    LVBatchResult r;
    r.source = item.source;
    r.destination = item.destination;
    std::error_code ec;
    // Cheap early answers; the move below decides for good.
    if (fs::exists(item.destination, ec)) {
        if (policy == LVConflictPolicy::Skip) {
            r.status = LVBatchResult::Status::Skipped;
            return r;
        }
        if (policy == LVConflictPolicy::Fail) {
            r.error = existsError(item.destination);
            return r;
        }
    }

    fs::path temporary;
    std::string why;
    if (!makeTemporary(item.destination, temporary, why)) {
        r.error = fileError(item.destination, why);
        return r;
    }
    LVConvertFileItem file(item.source);
    LVError error;
    // The destination's own name goes to the stages ("Filename"), not the temporary one.
    if (!converter.convertFile(file, temporary, &error, item.destination.filename().string(),
                               &r.lossless)) {
        fs::remove(temporary, ec);
        r.error = error.domain.empty() ? fileError(item.destination, {}) : error;
        return r;
    }

    int err = 0;
    switch (policy) {
        case LVConflictPolicy::Replace:
            err = ::rename(temporary.c_str(), item.destination.c_str()) == 0 ? 0 : errno;
            break;
        case LVConflictPolicy::Fail:
        case LVConflictPolicy::Skip:
            err = moveNoReplace(temporary, item.destination);
            if (err == EEXIST && policy == LVConflictPolicy::Skip) {
                fs::remove(temporary, ec);
                r.status = LVBatchResult::Status::Skipped;
                return r;
            }
            break;
        case LVConflictPolicy::KeepBoth: {
            fs::path target = item.destination;
            for (int k = 2; (err = moveNoReplace(temporary, target)) == EEXIST && k < 100000; ++k) {
                std::string candidate = item.destination.stem().string() + " " + std::to_string(k);
                if (item.destination.has_extension())
                    candidate += item.destination.extension().string();
                target = item.destination.parent_path() / candidate;
            }
            r.destination = target;
            break;
        }
    }
    if (err != 0) {
        fs::remove(temporary, ec);
        r.error = err == EEXIST ? existsError(item.destination)
                                : fileError(item.destination, std::strerror(err));
        return r;
    }
    r.status = LVBatchResult::Status::Converted;
    return r;
}

std::vector<LVBatchResult> LVBatchConversion::run(const LVBitmapConverter& converter,
                                                  const std::vector<LVBatchItem>& items,
                                                  LVConflictPolicy policy, int jobs,
                                                  const Progress& progress) {
    std::vector<LVBatchResult> results(items.size());
    if (items.empty()) return results;
    if (jobs < 1) jobs = lvp::concurrentApplyThreadLimit();
    jobs = std::min<int>(jobs, int(items.size()));
    const int kernelThreads = kernelThreadsPerJob(jobs);

    std::size_t done = 0;
    std::mutex progressMutex;
    {
        lvp::OperationQueue queue("convert", jobs);
        for (std::size_t i = 0; i < items.size(); ++i) {
            queue.addOperation([&, i](lvp::Operation&) {
                // Each photo's kernels get their share of the cores, so jobs × threads fits the
                // machine.
                lvp::ConcurrentApplyThreadLimit limit(kernelThreads);
                results[i] = convertOne(converter, items[i], policy);
                std::lock_guard lock(progressMutex);
                ++done;
                if (progress) progress(done, items.size(), results[i]);
            });
        }
        queue.waitUntilAllOperationsAreFinished();
    }
    return results;
}

bool LVBatchConversion::loadStagesFile(const fs::path& path, LVBitmapConverter& converter,
                                       std::vector<std::string>* warnings, LVError* error) {
    LVError readError;
    std::optional<lvp::Value> plist = lvp::PropertyList::readFile(path, &readError);
    auto fail = [&](const std::string& reason) {
        return LVError::fill(error, LVErrorDomain, kStagesFileCode,
                             lv::formatText(lv::localized("The stages file “%@” cannot be used."),
                                            {path.filename().string()}),
                             reason);
    };
    if (!plist) return fail(readError.description);
    const lvp::Dictionary* preset = plist->dictionary();
    const lvp::Value* stagesValue = preset ? preset->find("stages") : &*plist;
    if (!preset && !plist->isArray())
        return fail(lv::localized("It holds neither a list of actions nor a convert preset."));
    if (stagesValue && !stagesValue->isArray())
        return fail(lv::localized("Its “stages” entry is not a list."));

    LVStageArray stages;
    std::size_t index = 0;
    for (const lvp::Value& entry : stagesValue ? *stagesValue->array() : lvp::Array{}) {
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
        if (!stage->isImplemented() && warnings)
            warnings->push_back(lv::formatText(
                lv::localized("Action “%@” is not available in this version; it changes nothing."),
                {stage->stageName()}));
        stages.push_back(std::move(stage));
    }

    if (preset) {
        auto integer = [&](std::string_view key) {
            const lvp::Value* v = preset->find(key);
            return static_cast<std::int32_t>(
                std::clamp<std::int64_t>(v ? v->integerOr(0) : 0, INT32_MIN, INT32_MAX));
        };
        const lvp::Value* alpha = preset->find("hasAlpha");
        const lvp::Value* quality = preset->find("quality");
        const lvp::Value* rename = preset->find("renameSettings");
        converter.setImageFormat(integer("format"));
        converter.setImageColorModel(integer("colorModel"));
        converter.setImageColorDepth(integer("colorDepth"));
        converter.setImageHasAlpha(alpha ? alpha->boolOr(false) : false);
        converter.setImageQuality(quality ? quality->realOr(0) : 0);
        converter.setImageTIFFCompression(integer("TIFFCompression"));
        converter.setMetadataPolicy(
            lvp::MetadataPolicy::fromArchive(preset->find(LVConvertPresetKey::kStripMetadata)));
        converter.setRenameSettings(rename ? *rename : lvp::Value());
    }
    converter.setStagesFromArray(stages);
    return true;
}
