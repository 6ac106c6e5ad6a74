// Further outputs of a conversion: their file form, targets and names.
#include "convert/LVConvertOutput.hpp"

#include <climits>
#include <cmath>
#include <filesystem>

#include "convert/LVConvertChain.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "util/Localization.hpp"

namespace K = LVConvertOutputKey;

namespace {

// A subfolder stays inside the output folder: relative, no "." or ".." parts, no empty parts.
bool isPlainRelativeFolder(const std::string& text) {
    // An empty subfolder means the output folder itself.
    if (text.empty()) return true;
    // A NUL, a leading "/" (an absolute path) or a trailing "/" refuses the text before it is
    // split into parts.
    if (text.find('\0') != std::string::npos || text.front() == '/' || text.back() == '/')
        return false;
    // Each element is checked in turn: "web/../x" fails at "..", and "./web" fails at ".".
    for (const auto& part : std::filesystem::path(text))
        if (part.empty() || part == "." || part == "..") return false;
    // Path iteration yields no empty element for repeated separators, so "a//b" would pass the
    // loop; it is caught here instead.
    return text.find("//") == std::string::npos;
}

// Reads typed keys from one output entry; on failure it writes a message into the caller's
// `problem` and returns nullopt, and the caller stops at once, so `problem` describes the first
// failure.
struct EntryReader {
    const lvp::Dictionary& entry;
    std::string& problem;

    // An integer key within [low, high]; `fallback` when absent.
    std::optional<std::int32_t> integer(std::string_view key, std::int64_t low, std::int64_t high,
                                        std::optional<std::int32_t> fallback) {
        const lvp::Value* v = entry.find(key);
        // An absent key with a fallback returns that fallback without a range check; without one,
        // absence is itself the problem.
        if (!v) {
            if (!fallback) problem = lv::formatText(lv::localized("it has no “%@”"), {key});
            return fallback;
        }
        // A non-integer value, such as 0.5 or text, is reported with the same out-of-range
        // message.
        const std::optional<std::int64_t> n =
            v->isInteger() ? v->toInteger() : std::optional<std::int64_t>();
        // Example: "colorDepth" 7 read against LVColorDepthOriginal…LVColorDepth32 fails with a
        // message naming both bounds.
        if (!n || *n < low || *n > high) {
            problem = lv::formatText(lv::localized("its “%@” is not a number from %@ to %@"),
                                     {key, std::to_string(low), std::to_string(high)});
            return std::nullopt;
        }
        // The bounds the callers pass fit in int32, so a value within them keeps its value through
        // the cast.
        return static_cast<std::int32_t>(*n);
    }
    // An absent text key reads as the empty string, which for subfolder and suffix means none.
    std::optional<std::string> text(std::string_view key) {
        const lvp::Value* v = entry.find(key);
        if (!v) return std::string();
        if (!v->string()) {
            problem = lv::formatText(lv::localized("its “%@” is not text"), {key});
            return std::nullopt;
        }
        return *v->string();
    }
};

std::optional<LVConvertOutput> outputFromEntry(const lvp::Value& value,
                                               std::vector<std::string>* warnings,
                                               std::string& problem) {
    const lvp::Dictionary* d = value.dictionary();
    if (!d) {
        problem = lv::localized("it is not a dictionary");
        return std::nullopt;
    }
    EntryReader r{*d, problem};
    LVConvertOutput o;
    const LVConvertOutputSettings defaults;
    // "format" has no fallback, so an entry without it fails; the lower bound 0 refuses negative
    // numbers.
    auto format = r.integer("format", 0, INT32_MAX, std::nullopt);
    if (!format) return std::nullopt;
    // The number must name a format in the output-format table.
    if (!lvp::outputFormatNumbered(*format)) {
        problem = lv::formatText(lv::localized("its “format” %@ is no format we write"),
                                 {std::to_string(*format)});
        return std::nullopt;
    }
    // An absent key takes the value of a default-constructed settings object.
    auto model =
        r.integer("colorModel", LVColorModelOriginal, LVColorModelLab, defaults.colorModel);
    if (!model) return std::nullopt;
    auto depth = r.integer("colorDepth", LVColorDepthOriginal, LVColorDepth32, defaults.colorDepth);
    if (!depth) return std::nullopt;
    auto compression = r.integer("TIFFCompression", LVTIFFCompressionNone,
                                 LVTIFFCompressionPackBits, defaults.TIFFCompression);
    if (!compression) return std::nullopt;
    // withFormat runs before the explicit keys are applied, so those keys override what choosing
    // the format sets, such as the format's default alpha.
    o.settings = defaults.withFormat(*format);
    o.settings.colorModel = *model;
    o.settings.colorDepth = *depth;
    o.settings.TIFFCompression = *compression;
    // An absent "hasAlpha" keeps the alpha that withFormat chose for the format.
    if (const lvp::Value* v = d->find("hasAlpha")) {
        if (!v->isBool()) {
            problem = lv::localized("its “hasAlpha” is not true or false");
            return std::nullopt;
        }
        o.settings.hasAlpha = v->boolOr(false);
    }
    if (const lvp::Value* v = d->find("quality")) {
        const std::optional<double> q = v->isNumber() ? v->toReal() : std::optional<double>();
        // isfinite is tested first because NaN compares false with both 0 and 1 and would
        // otherwise pass the range check.
        if (!q || !std::isfinite(*q) || *q < 0 || *q > 1) {
            problem = lv::localized("its “quality” is not a number from 0 to 1");
            return std::nullopt;
        }
        o.settings.quality = *q;
    }
    if (const lvp::Value* v = d->find("lossless")) {
        if (!v->isBool()) {
            problem = lv::localized("its “lossless” is not true or false");
            return std::nullopt;
        }
        o.settings.lossless = v->boolOr(false);
    }
    // The pointer passed is null when the key is absent; fromArchive alone decides what that
    // yields.
    o.settings.metadataPolicy = lvp::MetadataPolicy::fromArchive(d->find("stripMetadata"));
    auto subfolder = r.text(K::kSubfolder);
    if (!subfolder) return std::nullopt;
    if (!isPlainRelativeFolder(*subfolder)) {
        problem = lv::formatText(
            lv::localized("its subfolder “%@” does not stay inside the output folder"),
            {*subfolder});
        return std::nullopt;
    }
    auto suffix = r.text(K::kSuffix);
    if (!suffix) return std::nullopt;
    // A "/" in the suffix would make relativePathForStem place the file in another folder; a NUL
    // is refused as well.
    if (suffix->find('/') != std::string::npos || suffix->find('\0') != std::string::npos) {
        problem = lv::formatText(lv::localized("its suffix “%@” holds a “/”"), {*suffix});
        return std::nullopt;
    }
    // Both names are stored only after both have passed their checks.
    o.subfolder = std::move(*subfolder);
    o.suffix = std::move(*suffix);
    if (const lvp::Value* v = d->find("stages")) {
        if (!v->array()) {
            problem = lv::localized("its “stages” entry is not a list");
            return std::nullopt;
        }
        o.stages = stagesFromArray(*v->array(), warnings);
    }
    // Targets are pushed last, so the stages see the final format, model, depth and alpha.
    o.applyTargets();
    return o;
}

}  // namespace

// Stages are copied with copiesOfStages and given this copy's targets again, so the copy does not
// share stage objects with `o`.
LVConvertOutput::LVConvertOutput(const LVConvertOutput& o)
    : settings(o.settings),
      subfolder(o.subfolder),
      suffix(o.suffix),
      stages(copiesOfStages(o.stages)) {
    applyTargets();
}

LVConvertOutput& LVConvertOutput::operator=(const LVConvertOutput& o) {
    // Builds a full copy and move-assigns it; self-assignment is skipped.
    if (this != &o) *this = LVConvertOutput(o);
    return *this;
}

// Const, yet it changes the stages through their pointers; it has to run again whenever the
// settings or the stage list change.
void LVConvertOutput::applyTargets() const {
    for (const auto& s : stages) {
        s->setTargetFormat(settings.format);
        s->setTargetColorModel(settings.colorModel);
        s->setTargetColorDepth(settings.colorDepth);
        s->setTargetHasAlpha(settings.hasAlpha);
    }
}

LVStageArray LVConvertOutput::sortedStages() const {
    return LVConvertChain::sortedStages(stages);
}

std::string LVConvertOutput::relativePathForStem(const std::string& stem) const {
    // Example: stem "a", suffix "-small", PNG format, subfolder "web" gives "web/a-small.png";
    // with no subfolder it is just "a-small.png".
    std::string name = stem + suffix + "." + settings.fileExtension();
    return subfolder.empty() ? name : subfolder + "/" + name;
}

// Format, model, depth, alpha, quality and compression are always written; lossless only when
// true, stripMetadata only when the policy drops something, and subfolder, suffix and stages only
// when not empty.
lvp::Dictionary LVConvertOutput::dictionaryRepresentation() const {
    lvp::Dictionary d;
    d.set("format", settings.format);
    d.set("colorModel", settings.colorModel);
    d.set("colorDepth", settings.colorDepth);
    d.set("hasAlpha", settings.hasAlpha);
    d.set("quality", settings.quality);
    d.set("TIFFCompression", settings.TIFFCompression);
    if (settings.lossless) d.set("lossless", true);
    if (!settings.metadataPolicy.keepsAll())
        d.set("stripMetadata", settings.metadataPolicy.archive());
    if (!subfolder.empty()) d.set(K::kSubfolder, subfolder);
    if (!suffix.empty()) d.set(K::kSuffix, suffix);
    if (!stages.empty()) {
        lvp::Array list = archiveOfStages(stages);
        d.set("stages", std::move(list));
    }
    return d;
}

bool LVConvertOutput::isEqual(const LVConvertOutput& o) const {
    // Stages are compared pairwise in list order, so the same stages in another order make the
    // outputs unequal.
    if (settings != o.settings || subfolder != o.subfolder || suffix != o.suffix ||
        stages.size() != o.stages.size())
        return false;
    for (std::size_t i = 0; i < stages.size(); ++i)
        if (!stages[i]->isEqual(*o.stages[i])) return false;
    return true;
}

std::optional<std::vector<LVConvertOutput>> LVConvertOutput::listFromArchive(
    const lvp::Value& archive, std::vector<std::string>* warnings, LVError* error) {
    const lvp::Array* entries = archive.array();
    if (!entries) {
        LVError::fill(error, LVErrorDomain, LVErrorCode::kUnusablePreset,
                      lv::localized("The list of outputs cannot be used."),
                      lv::localized("Its “outputs” entry is not a list."));
        return std::nullopt;
    }
    std::vector<LVConvertOutput> outputs;
    // The first bad entry refuses the whole list; the error counts entries from 1, e.g. "Output 3:
    // it has no “format”."
    for (std::size_t i = 0; i < entries->size(); ++i) {
        std::string problem;
        std::optional<LVConvertOutput> o = outputFromEntry((*entries)[i], warnings, problem);
        if (!o) {
            LVError::fill(
                error, LVErrorDomain, LVErrorCode::kUnusablePreset,
                lv::localized("The list of outputs cannot be used."),
                lv::formatText(lv::localized("Output %@: %@."), {std::to_string(i + 1), problem}));
            return std::nullopt;
        }
        outputs.push_back(std::move(*o));
    }
    return outputs;
}

lvp::Value LVConvertOutput::archiveOfList(const std::vector<LVConvertOutput>& outputs) {
    lvp::Array list;
    list.reserve(outputs.size());
    for (const LVConvertOutput& o : outputs) list.emplace_back(o.dictionaryRepresentation());
    return lvp::Value(std::move(list));
}

std::optional<std::string> LVConvertOutput::nameClash(std::int32_t mainFormat,
                                                      const std::vector<LVConvertOutput>& outputs) {
    // The main output is modelled as an output with `mainFormat`, no subfolder and no suffix.
    LVConvertOutput main;
    main.settings.format = mainFormat;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // One fixed stem suffices: every output builds its path from the same stem, so paths can
        // differ only by subfolder, suffix and extension.
        const std::string path = outputs[i].relativePathForStem("x");
        if (path == main.relativePathForStem("x"))
            return lv::formatText(lv::localized("Output %@ would write the main output’s file."),
                                  {std::to_string(i + 1)});
        // Each output is compared with the earlier ones only, so each pair is checked once and the
        // first clash in list order is reported, e.g. "Outputs 1 and 3".
        for (std::size_t j = 0; j < i; ++j)
            if (outputs[j].relativePathForStem("x") == path)
                return lv::formatText(lv::localized("Outputs %@ and %@ would write the same file."),
                                      {std::to_string(j + 1), std::to_string(i + 1)});
    }
    return std::nullopt;
}
