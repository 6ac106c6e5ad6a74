// `lumivorant convert`: converts photo files and folders into a folder with one converter setup.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ActionArguments.hpp"
#include "app/CommandLine.hpp"
#include "app/FileOperationRun.hpp"
#include "app/InputArguments.hpp"
#include "app/PhotoWalk.hpp"
#include "convert/LVBatchConversion.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertPresetStore.hpp"
#include "convert/stages/LVConvertColorProfile.hpp"
#include "convert/stages/LVConvertProofProfile.hpp"
#include "platform/color/StandardColorSpaces.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "rename/LVBatchRenamePatternText.hpp"
#include "rename/LVBatchRenamer.hpp"
#include "util/Localization.hpp"

namespace lv::cli {

namespace {

namespace fs = std::filesystem;

// "a, b or c"
std::string listText(const std::vector<std::string>& words, const char* last) {
    // `last` joins the final pair: {"a", "b", "c"} with " or " gives "a, b or c". formatNames
    // passes ", " so that aliases are all joined the same way.
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += i + 1 == words.size() ? last : ", ";
        out += words[i];
    }
    return out;
}

// The command-line names of the formats `keep` takes (all when null), with their aliases when
// asked.
std::vector<std::string> formatNames(bool withAliases,
                                     bool (*keep)(const lvp::OutputFormat&) = nullptr) {
    // A format's first command name is its main name; its other names are aliases, shown as "name
    // (alias, alias)" when asked. `keep` leaves out every format it returns false for.
    std::vector<std::string> out;
    for (const lvp::OutputFormat& f : lvp::outputFormats()) {
        if (keep && !keep(f)) continue;
        std::string name(f.commandNames.front());
        if (withAliases && f.commandNames.size() > 1) {
            std::vector<std::string> aliases(f.commandNames.begin() + 1, f.commandNames.end());
            name += " (" + listText(aliases, ", ") + ")";
        }
        out.push_back(std::move(name));
    }
    return out;
}

// `text` as lines of the help's right-hand column (from column 31, up to column 96).
std::string column(const std::string& text) {
    // Greedy word wrap: words are added to a line until the next one would push it past 65
    // characters. A wrapped line continues after a newline and 31 spaces, under the text that
    // follows the 31-character option label. A word longer than 65 gets a line of its own,
    // unbroken.
    constexpr std::size_t kWidth = 65;
    const std::string indent(31, ' ');
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
            out += line + "\n" + indent;
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        // Skipping past the space; at the end, `end` is text.size(), so start passes it and the
        // loop stops.
        start = end + 1;
    }
    return out + line + "\n";
}

// The lines of the help that the output-format table writes: the formats, and which take
// quality and lossless and keep transparency by default.
std::string formatHelp() {
    // The lists are built from the format table, so the help follows whatever the table holds.
    std::vector<std::string> quality, lossless, always, alpha;
    for (const lvp::OutputFormat& f : lvp::outputFormats()) {
        if (f.quality) quality.emplace_back(f.name);
        if (f.hasLosslessOption()) lossless.emplace_back(f.name);
        if (f.lossless == lvp::LosslessMode::Always) always.emplace_back(f.name);
        if (f.alphaByDefault) alpha.emplace_back(f.name);
    }
    char defaultQuality[16];
    // The default is a fraction and is shown as a whole percentage, e.g. 0.9 would print "90".
    std::snprintf(defaultQuality, sizeof defaultQuality, "%.0f", lvp::kDefaultQuality * 100);
    return "  --format FORMAT              " +
           column(listText(formatNames(true), " or ") + " (default jpeg)") +
           "  --quality Q                  " +
           column(std::string("0 to 100 (default ") + defaultQuality + ") for " +
                  listText(quality, " and ") + "; 0.0 to 1.0 reads as a fraction, as before") +
           "  --lossless                   " +
           column("every pixel stored exactly, for " + listText(lossless, " and ") + " (" +
                  listText(always, " and ") +
                  " always are); a JPEG written as JPEG XL keeps its coded data: djxl gives the "
                  "JPEG back byte for byte") +
           "  --color-model MODEL          gray, rgb, cmyk or lab (default: the photo's own where\n"
           "                               the format stores it, else rgb)\n"
           "  --depth BITS                 8, 16 or 32 bits per component (default: the photo's\n"
           "                               where the format stores it)\n"
           "  --alpha, --no-alpha          " +
           column("keep or drop transparency (default: kept for " + listText(alpha, " and ") +
                  "; an opaque photo gets no alpha channel); what a format cannot store of "
                  "these is said");
}

// The --action lines: the short forms come from the kinds' parameter tables.
std::string actionHelp() {
    return "  --action 'KIND:KEY=VALUE,…'  " +
           column(
               "one action, after those of --stages; repeatable (“lumivorant actions” lists "
               "kinds and settings). Short forms: " +
               shortFormsDescription());
}

// --help prints kUsageHead, the format lines, kUsage, the --action lines, kUsageAfterActions and
// the input options, in that order.
constexpr const char* kUsageHead =
    "Usage: lumivorant convert [options] FILE-OR-FOLDER… --output DIR\n"
    "\n"
    "Options:\n"
    "  --output DIR                 folder for the converted photos (created with its\n"
    "                               parent folders when it does not exist)\n";

constexpr const char* kUsage =
    "  --tiff-compression METHOD    none, lzw or packbits (default none)\n"
    "  --no-autorotate              keep the stored orientation instead of turning photos upright\n"
    "  --strip GROUPS               leave metadata groups out of the outputs, comma-separated:\n"
    "                               gps, camera, makernotes, dates, author, keywords,\n"
    "                               thumbnails, other, icc, or all (every group but icc);\n"
    "                               without icc the pixels are converted to sRGB first (gray,\n"
    "                               CMYK, Lab: their generic spaces), the colours untagged\n"
    "                               files are read in\n"
    "  --keep GROUPS                keep only these groups (with --strip: take them back out\n"
    "                               of its list); the ICC profile is kept unless stripped\n"
    "  --color-profile PROFILE      convert the colours into srgb, display-p3, adobe-rgb or\n"
    "                               an ICC profile file, and tag the outputs with it (the\n"
    "                               Convert to Profile action)\n"
    "  --stages FILE                actions from a property list: an array of action\n"
    "                               dictionaries, or a convert preset file\n";

constexpr const char* kUsageAfterActions =
    "  --preset NAME-OR-FILE        a convert preset (see lumivorant presets convert) or a\n"
    "                               .convertpreset file: its format, options, actions and names;\n"
    "                               the other options given here override the preset's\n"
    "                               main output; its further outputs are all written\n"
    "  --rename PATTERN             output names from a pattern (see lumivorant copy --help)\n"
    "  --recursive, -r              mirror each folder's tree below DIR (folders made as\n"
    "                               needed) instead of putting every photo into DIR itself\n"
    "  --jobs N                     photos converted at once (default: number of cores)\n"
    "  --on-conflict POLICY         skip, replace, keep-both, stop or fail\n"
    "                               (default fail)\n"
    "  --on-error skip|stop         a photo that cannot be read, converted or written is\n"
    "                               skipped and named at the end (default), or stops the run\n"
    "  --interactive, -i            ask what to do when a photo fails or its output exists\n"
    "                               (standard input must be a terminal)\n";

// The optionals mean "not given": only options actually on the command line override what --stages
// or a preset set. colorModel, depth and tiffCompression hold the choose() index (depth "16" is
// 1), format holds the format's number, and jobs 0 means not given.
struct Options {
    fs::path output;
    std::vector<fs::path> inputs;
    std::optional<std::int32_t> format, colorModel, depth, tiffCompression;
    std::optional<double> quality;
    std::optional<bool> alpha;
    bool lossless = false;
    bool autorotate = true;
    std::optional<std::uint32_t> strip, keep;
    std::optional<fs::path> stages;
    std::vector<std::shared_ptr<LVConvertStage>> actions;
    std::optional<std::string> preset, rename, colorProfile;
    int jobs = 0;
    LVConflictPolicy policy = LVConflictPolicy::Fail;
    LVFailurePolicy failures = LVFailurePolicy::SkipAndReport;
    bool interactive = false;
    bool recursive = false;
    InputArguments input;
};

int usageError(const std::string& message) {
    return reportUsageError("convert", message);
}

// The whole text must be a number: "12abc" or "" fails, as does a value strtod reports out of
// range through errno.
std::optional<double> parseNumber(const char* text) {
    errno = 0;
    char* end = nullptr;
    double d = std::strtod(text, &end);
    if (errno || end == text || *end != '\0') return std::nullopt;
    return d;
}

// --quality as people type it: 0 to 100, or a fraction 0.0 to 1.0 as it was always read (so 1
// is the best quality, not one percent).
std::optional<double> parseQuality(const char* text) {
    // !(q >= 0) also rejects NaN. Up to 1.0 the value is read as a fraction, above it as a
    // percentage: "1" → 1.0, "0.5" → 0.5, "50" → 0.5, "100" → 1.0.
    std::optional<double> q = parseNumber(text);
    if (!q || !(*q >= 0.0) || *q > 100.0) return std::nullopt;
    return *q <= 1.0 ? *q : *q / 100.0;
}

// Parses argv into options; returns 0 to continue, otherwise the exit status.
int parse(CommandArgs args, Options& o) {
    // The value lambda consumes the next argument by advancing i, so a value is never seen again
    // as an option or a path.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        const char* v = nullptr;
        // InputArguments gets the first look at each argument; a nonzero status from it ends
        // parsing with that status.
        if (int status = 0; o.input.parse("convert", args, i, status)) {
            if (status) return status;
            continue;
        }
        if (a == "--help" || a == "-h") {
            std::fputs(kUsageHead, stdout);
            std::fputs(formatHelp().c_str(), stdout);
            std::fputs(kUsage, stdout);
            std::fputs(actionHelp().c_str(), stdout);
            std::fputs(kUsageAfterActions, stdout);
            std::fputs(InputArguments::help(), stdout);
            // -1 marks a finished --help; runConvert turns it into exit status 0 without
            // converting anything.
            return -1;
        } else if (a == "--lossless") {
            o.lossless = true;
        } else if (a == "--alpha") {
            o.alpha = true;
        } else if (a == "--no-alpha") {
            o.alpha = false;
        } else if (a == "--no-autorotate") {
            o.autorotate = false;
        } else if (a == "--output" || a == "-o") {
            if (!value(v)) return usageError("--output needs a folder");
            o.output = v;
        } else if (a == "--format") {
            if (!value(v)) return usageError("--format needs a value");
            const lvp::OutputFormat* f = lvp::outputFormatNamed(v);
            if (!f)
                return usageError(std::string("unknown format “") + v + "”; choose " +
                                  listText(formatNames(false), " or "));
            o.format = f->number;
        } else if (a == "--quality") {
            if (!value(v)) return usageError("--quality needs a value");
            std::optional<double> q = parseQuality(v);
            if (!q)
                return usageError(std::string("quality must lie between 0 and 100 (or 0.0 and "
                                              "1.0), not “") +
                                  v + "”");
            o.quality = *q;
        } else if (a == "--color-model") {
            if (!value(v)) return usageError("--color-model needs a value");
            int m = choose(v, {"gray", "rgb", "cmyk", "lab"});
            if (m < 0)
                return usageError(unknownValue("colour model", v, {"gray", "rgb", "cmyk", "lab"}));
            o.colorModel = m;
        } else if (a == "--depth") {
            if (!value(v)) return usageError("--depth needs a value");
            int d = choose(v, {"8", "16", "32"});
            if (d < 0) return usageError(std::string("depth must be 8, 16 or 32, not “") + v + "”");
            o.depth = d;
        } else if (a == "--tiff-compression") {
            if (!value(v)) return usageError("--tiff-compression needs a value");
            int c = choose(v, {"none", "lzw", "packbits"});
            if (c < 0)
                return usageError(unknownValue("TIFF compression", v, {"none", "lzw", "packbits"}));
            o.tiffCompression = c;
        } else if (a == "--strip" || a == "--keep") {
            if (!value(v)) return usageError(std::string(a) + " needs metadata groups such as gps");
            std::string unknown;
            auto groups = lvp::MetadataPolicy::parseGroups(v, &unknown);
            if (!groups) {
                std::vector<std::string> names;
                for (const lvp::MetadataGroupName& g : lvp::metadataGroupNames())
                    names.emplace_back(g.name);
                names.emplace_back("all");
                return usageError("unknown metadata group “" + unknown + "”; choose " +
                                  listText(names, " or "));
            }
            (a == "--strip" ? o.strip : o.keep) = *groups;
        } else if (a == "--color-profile") {
            if (!value(v))
                return usageError(
                    "--color-profile needs srgb, display-p3, adobe-rgb or "
                    "an ICC profile file");
            o.colorProfile = v;
        } else if (a == "--stages") {
            if (!value(v)) return usageError("--stages needs a file");
            o.stages = fs::path(v);
        } else if (a == "--action") {
            if (!value(v))
                return usageError(
                    "--action needs a value such as 'scale:2048' or "
                    "'scale:scaleMode=long-edge,scaleToEdge=2048'");
            std::string message;
            std::vector<std::string> notes;
            // Each --action is parsed at once into a stage, kept in command-line order; its notes
            // go to stderr only when the stage was made, since a failure returns first.
            if (auto stage = stageFromActionArgument(v, &message, &notes))
                o.actions.push_back(std::move(stage));
            else
                return usageError(message);
            for (const std::string& note : notes)
                std::fprintf(stderr, "lumivorant convert: %s\n", note.c_str());
        } else if (a == "--preset") {
            if (!value(v)) return usageError("--preset needs a preset name or file");
            o.preset = v;
        } else if (a == "--rename") {
            if (!value(v)) return usageError("--rename needs a pattern");
            o.rename = v;
        } else if (a == "--jobs" || a == "-j") {
            if (!value(v)) return usageError("--jobs needs a number");
            std::optional<double> n = parseNumber(v);
            // Range and wholeness are tested before the cast, so "2.5", "0" and "300" are refused
            // and the cast only ever sees a value from 1 to 256.
            if (!n || *n < 1 || *n > 256 || *n != static_cast<int>(*n))
                return usageError(std::string("--jobs needs a whole number from 1, not “") + v +
                                  "”");
            o.jobs = static_cast<int>(*n);
        } else if (a == "--on-conflict") {
            if (!value(v)) return usageError("--on-conflict needs a value");
            if (int status = 0; !parseConflictPolicy("convert", v, o.policy, status)) return status;
        } else if (a == "--on-error") {
            if (!value(v)) return usageError("--on-error needs skip or stop");
            if (int status = 0; !parseFailurePolicy("convert", v, o.failures, status))
                return status;
        } else if (a == "--interactive" || a == "-i") {
            o.interactive = true;
        } else if (a == "--recursive" || a == "-r") {
            o.recursive = true;
        } else if (a.size() > 1 && a.front() == '-') {
            return usageError(std::string("unknown option “") + std::string(a) + "”");
        } else {
            o.inputs.emplace_back(a);
        }
    }
    // These checks need every argument seen; InputArguments adds its paths to the inputs before
    // the test for no photos.
    if (o.output.empty()) return usageError("--output is required");
    if (int status = 0; !o.input.addListedPaths("convert", o.interactive, o.inputs, status))
        return status;
    if (o.inputs.empty()) return usageError("no photos given");
    if (o.stages && o.preset) return usageError("give either --stages or --preset");
    if (o.lossless && o.quality) return usageError("give either --lossless or --quality");
    return 0;
}

// --color-profile: the chain's Convert to Profile action, made or changed to convert into the
// profile named or given as a file. nullopt when done, else the usage error.
std::optional<std::string> applyColorProfile(const std::string& profile,
                                             LVBitmapConverter& converter) {
    // A standard colour space name is replaced by its profile file; any other value is kept as a
    // file path and checked later by checkProfiles.
    std::string path = profile;
    for (std::string_view name : lvp::standardColorSpaceNames()) {
        if (profile != name) continue;
        LVError error;
        const auto file = LVProfileStage::standardProfileFile(name, &error);
        if (!file) return describe(error);
        path = file->string();
    }
    // The first Convert to Profile stage of the chain is reused and turned on, even if a preset
    // had it off; any later one is left alone.
    for (const auto& stage : converter.allStages())
        if (auto* convert = dynamic_cast<LVConvertColorProfile*>(stage.get())) {
            convert->setColorProfileURL(path);  // the option overrides the preset's
            convert->setActive(true);
            return std::nullopt;
        }
    // With no such stage in the chain, a new one is appended at its end.
    auto stage = std::make_shared<LVConvertColorProfile>();
    stage->setColorProfileURL(path);
    converter.addStage(stage);
    return std::nullopt;
}

// Every profile action of the chain and of the further outputs can do its work: checked before
// any photo is read, so a missing profile file stops the run instead of failing every photo (or,
// stripped, quietly shifting their colours). nullopt when all is well, else the usage error.
// `modelAsked`: the main output's colour model about to be set (setting it drops a profile of
// another model from the profile actions, which would then read as no profile at all).
std::optional<std::string> checkProfiles(const LVBitmapConverter& converter,
                                         std::optional<std::int32_t> modelAsked = std::nullopt) {
    // The main chain uses a copy of the converter's settings, so modelAsked changes only this
    // check, not the converter.
    std::vector<std::pair<LVStageArray, LVConvertOutputSettings>> chains{
        {converter.allStages(), converter.outputSettings()}};
    if (modelAsked) chains.front().second.colorModel = *modelAsked;
    for (const LVConvertOutput& output : converter.additionalOutputs())
        chains.emplace_back(output.stages, output.settings);
    for (const auto& [stages, settings] : chains) {
        for (const auto& stage : stages) {
            const auto* profile = dynamic_cast<const LVProfileStage*>(stage.get());
            if (!profile || !stage->isActive()) continue;
            LVError error;
            if (!profile->checkColorProfile(&error))
                return describe(error) + " Profiles: srgb, display-p3, adobe-rgb or an ICC file.";
            // Only Convert to Profile has to match the output model; Original model leaves the
            // photo's own model, so nothing is compared.
            const bool converts = stage->stageID() == LVConvertColorProfile::kStageID;
            const lvp::ColorSpaceRef space = profile->colorProfile();
            if (converts && settings.colorModel != LVColorModelOriginal &&
                static_cast<std::int32_t>(space->model()) != settings.colorModel)
                return lv::formatText(
                    lv::localized("The profile “%@” does not suit the output colour model."),
                    {profile->colorProfileName()});
            // Without its profile the output is read as sRGB: a conversion or tag into another
            // space would be undone, or its colours shift.
            if (settings.metadataPolicy.removes(lvp::MetadataGroup::Profile) &&
                stage->stageID() != LVConvertProofProfile::kStageID &&
                space->iccData() != lvp::ColorSpace::sRGB()->iccData() &&
                (settings.colorModel == LVColorModelRGB ||
                 (settings.colorModel == LVColorModelOriginal &&
                  space->model() == lvp::ColorModel::RGB)))
                return "the action “" + actionName(stage->kind()) + "” (" +
                       profile->colorProfileName() +
                       ") cannot be combined with --strip icc, which writes sRGB pixels without "
                       "a profile";
        }
    }
    return std::nullopt;
}

}  // namespace

int runConvert(CommandArgs args) {
    Options o;
    // Parsing stops at the first problem; its status is returned, and -1 (help) becomes 0.
    if (int status = parse(args, o)) return status < 0 ? 0 : status;

    LVBitmapConverter converter;
    // The chain is built in a fixed order: stages file or preset (parse allows only one), rename,
    // --action stages, then output options, colour profile and checks.
    if (o.stages) {
        std::vector<std::string> warnings;
        LVError error;
        if (!LVBatchConversion::loadStagesFile(*o.stages, converter, &warnings, &error)) {
            std::fprintf(stderr, "lumivorant convert: %s\n", describe(error).c_str());
            return 2;
        }
        for (const std::string& w : warnings)
            std::fprintf(stderr, "lumivorant convert: warning: %s\n", w.c_str());
    }
    if (o.preset) {
        // A path names a file; anything else is the name of one of the user's presets.
        std::optional<LVConvertPreset> preset;
        LVError error;
        std::error_code ec;
        // A value with '/' or naming an existing file is read as a file, so a file in the working
        // folder takes precedence over a preset of the same name.
        if (o.preset->find('/') != std::string::npos || fs::is_regular_file(*o.preset, ec)) {
            std::vector<std::string> warnings;
            preset = LVConvertPresetStore::presetFromFile(*o.preset, &error, &warnings);
            for (const std::string& w : warnings)
                std::fprintf(stderr, "lumivorant convert: warning: %s\n", w.c_str());
        } else {
            LVConvertPresetStore& store = LVBitmapConverter::presetStore();
            for (const std::string& w : store.loadWarnings())
                std::fprintf(stderr, "lumivorant convert: warning: %s\n", w.c_str());
            // The store keeps a preset whose further outputs are malformed; running it would
            // quietly write less than asked.
            if (auto i = store.indexOfPresetNamed(*o.preset))
                preset = LVConvertPreset::presetFromDictionary(
                    store.userPresets()[*i].dictionaryRepresentation(), nullptr, &error);
            else
                LVError::fill(
                    &error, LVErrorDomain, LVErrorCode::kUnusablePreset,
                    lv::formatText(lv::localized("There is no convert preset named “%@”."),
                                   {*o.preset}));
        }
        if (!preset) {
            std::fprintf(stderr, "lumivorant convert: %s\n", describe(error).c_str());
            return 2;
        }
        preset->applyToConverter(converter);
    }
    if (o.rename) {
        LVError error;
        auto pattern = LVBatchRenamePatternText::parse(*o.rename, &error);
        if (!pattern) return usageError(describe(error));
        // The pattern is stored as a dictionary; its presence is what selects renamed output names
        // further down.
        converter.setRenameSettings(lvp::Value(pattern->dictionaryRepresentation()));
    }
    for (const auto& stage : o.actions) {
        // A kind the converter allows only once is refused when the chain already has it, from the
        // preset, the stages file or an earlier --action.
        if (!converter.canInsertStage(stage.get()))
            return usageError("the action “" + actionName(stage->kind()) +
                              "” can be added just once");
        converter.addStage(stage);
    }
    // As choosing a format in the convert view: the other output settings start afresh.
    if (o.format) converter.chooseImageFormat(*o.format);
    if (o.lossless) {
        const lvp::OutputFormat* f = converter.outputSettings().formatInfo();
        // A format that never stores pixels exactly is refused, with the list of formats whose
        // lossless mode is not Never.
        if (f && f->lossless == lvp::LosslessMode::Never)
            return usageError(std::string(f->name) + " cannot store pixels exactly; choose " +
                              listText(formatNames(false,
                                                   [](const lvp::OutputFormat& g) {
                                                       return g.lossless !=
                                                              lvp::LosslessMode::Never;
                                                   }),
                                       " or "));
        // Lossless is set to whether the chosen format offers a lossless option; with no format
        // info it is set to false.
        converter.setImageLossless(f && f->hasLosslessOption());
    }
    if (o.colorModel) {
        // Checked with the model about to be set, before it is set, because setting it would drop
        // a mismatched profile from the profile actions.
        if (auto problem = checkProfiles(converter, o.colorModel)) return usageError(*problem);
        converter.setImageColorModel(*o.colorModel);
    }
    if (o.depth) converter.setImageColorDepth(*o.depth);
    if (o.alpha) converter.setImageHasAlpha(*o.alpha);
    if (o.quality) {
        converter.setImageQuality(*o.quality);
        converter.setImageQualityAsked(true);  // re-encode rather than keep a JPEG's coding
    }
    if (o.tiffCompression) converter.setImageTIFFCompression(*o.tiffCompression);
    if (o.strip || o.keep)
        converter.setMetadataPolicy(lvp::MetadataPolicy::fromStripAndKeep(o.strip, o.keep));
    // The main output and the further outputs are checked for name clashes after the format may
    // have changed.
    if (auto clash =
            LVConvertOutput::nameClash(converter.imageFormat(), converter.additionalOutputs()))
        return usageError(*clash);
    converter.setShouldAutorotate(o.autorotate);
    // Set after the preset was applied, so the alpha colour is always opaque white on the command
    // line.
    converter.setAlphaColor(lvp::Color::rgb(1, 1, 1, 1));
    if (o.colorProfile)
        if (auto problem = applyColorProfile(*o.colorProfile, converter))
            return usageError(*problem);
    // Run again after --color-profile and --strip have been applied, so the added profile and the
    // metadata policy are both checked.
    if (auto problem = checkProfiles(converter)) return usageError(*problem);

    // Once per run: what the chosen format cannot hold of the options, and what is written.
    for (const std::string& note : converter.outputSettings().notes())
        std::fprintf(stderr, "lumivorant convert: note: %s\n", note.c_str());
    for (const LVConvertOutput& output : converter.additionalOutputs())
        for (const std::string& note : output.settings.notes())
            std::fprintf(stderr, "lumivorant convert: note: %s (%s)\n", note.c_str(),
                         output.relativePathForStem("*").c_str());

    // Made once the settings are known to be usable: a refused option leaves no folder behind.
    if (std::string problem; !makeOutputFolder(o.output, problem)) {
        std::fprintf(stderr, "lumivorant convert: %s\n", problem.c_str());
        return 1;
    }

    // A second check, after the folder exists, can still end the run with status 1.
    if (!checkOutputFolder("convert", o.output)) return 1;

    // The output folder may lie inside a folder being walked: its files are not taken again.
    PhotoWalk walk = walkPhotos(o.inputs, {o.output});
    const std::vector<std::string>& problems = walk.failures;
    const std::size_t unreadFormats = walk.unreadFormats;
    for (const std::string& p : problems)
        std::fprintf(stderr, "lumivorant convert: %s\n", p.c_str());
    printIssues("convert", walk.leftOut);
    std::vector<fs::path> files = std::move(walk.photos);
    // With no photos left after the walk, the summary still counts the walk's failures and
    // left-out files, and the status is 1.
    if (files.empty()) {
        std::fprintf(stderr, "lumivorant convert: no photos were found\n");
        printSummary("converted", {}, problems.size(), walk.leftOut.size());
        return 1;
    }
    // Ordered before the names are made, so each name is built for the file at the same index.
    o.input.order(files);

    // The request holds the files, an empty name list filled below, the output folder, the
    // conflict policy, whether to ask, the converter and the job count.
    FileOperationRequest request{"convert", files,         {},         o.output,
                                 o.policy,  o.interactive, &converter, o.jobs};
    request.failures = o.failures;
    // With --recursive, the input folders are passed along so each photo's path below its folder
    // can be mirrored under the output.
    if (o.recursive) request.baseFolders = inputFolders(o.inputs);
    // Without a rename pattern, each name is the source stem plus the converter's extension, e.g.
    // IMG_1.CR2 with extension "jpg" gives IMG_1.jpg.
    if (converter.renameSettings().isDictionary()) {
        for (const LVBatchItem& item :
             LVBatchRenamer::itemsForConversion(files, o.output, converter))
            request.names.push_back(item.destination.filename().string());
    } else {
        const std::string extension = converter.imageFileExtension();
        for (const fs::path& f : files)
            request.names.push_back(f.stem().string() + "." + extension);
    }
    // Destinations several files would share are warned about before writing over a source is
    // refused with status 2.
    warnSharedDestinations("convert", "written", relativeDestinations(request));
    if (refuseWritingOverSources(request)) return 2;
    // Files and names are passed together so that a selection keeps each file paired with its
    // name.
    o.input.select(request.files, request.names);
    FileOperationSummary summary = runFileOperation(request);
    printSummary("converted", summary, problems.size(), walk.leftOut.size());
    // Files the walk could not read by format are added to those the run could not read, for one
    // count.
    if (const std::size_t unread = summary.unreadable + unreadFormats)
        std::fprintf(stderr, "lumivorant convert: %zu file%s could not be read\n", unread,
                     unread == 1 ? "" : "s");
    // The exit status depends on both the run's summary and the walk's failures.
    return exitStatus(summary, problems.size());
}

}  // namespace lv::cli
