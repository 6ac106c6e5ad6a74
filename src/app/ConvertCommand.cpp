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
#include "convert/LVBatchConversion.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertPresetStore.hpp"
#include "convert/stages/LVConvertColorProfile.hpp"
#include "convert/stages/LVConvertProofProfile.hpp"
#include "platform/color/StandardColorSpaces.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "rename/LVBatchRenamePatternText.hpp"
#include "rename/LVBatchRenamer.hpp"
#include "util/Localization.hpp"

namespace lv::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage: lumivorant convert [options] FILE-OR-FOLDER… --output DIR\n"
    "\n"
    "Options:\n"
    "  --output DIR                 folder for the converted photos (created with its\n"
    "                               parent folders when it does not exist)\n"
    "  --format FORMAT              gif, jpeg, jpeg2000, pdf, png, tiff or bmp (default jpeg)\n"
    "  --quality Q                  JPEG and JPEG 2000 quality, 0.0 to 1.0 (default 0.8)\n"
    "  --color-model MODEL          gray, rgb, cmyk or lab (default rgb)\n"
    "  --depth BITS                 8, 16 or 32 bits per component (default 8)\n"
    "  --alpha, --no-alpha          keep or drop transparency (default: kept for PNG and TIFF)\n"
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
    "                               dictionaries, or a convert preset file\n"
    "  --action 'KIND:KEY=VALUE,…'  one action, after those of --stages; repeatable\n"
    "                               (“lumivorant actions” lists kinds and settings)\n"
    "  --preset NAME-OR-FILE        a convert preset (see lumivorant presets convert) or a\n"
    "                               .convertpreset file: its format, options, actions and names;\n"
    "                               the other options given here override the preset's\n"
    "                               main output; its further outputs are all written\n"
    "  --rename PATTERN             output names from a pattern (see lumivorant copy --help)\n"
    "  --recursive, -r              mirror each folder's tree below DIR (folders made as\n"
    "                               needed) instead of putting every photo into DIR itself\n"
    "  --jobs N                     photos converted at once (default: number of cores)\n"
    "  --on-conflict POLICY         skip, replace, keep-both or fail (default fail)\n"
    "  --interactive, -i            ask what to do when a photo fails or its output exists\n"
    "                               (standard input must be a terminal)\n";

struct Options {
    fs::path output;
    std::vector<fs::path> inputs;
    std::optional<std::int32_t> format, colorModel, depth, tiffCompression;
    std::optional<double> quality;
    std::optional<bool> alpha;
    bool autorotate = true;
    std::optional<std::uint32_t> strip, keep;
    std::optional<fs::path> stages;
    std::vector<std::shared_ptr<LVConvertStage>> actions;
    std::optional<std::string> preset, rename, colorProfile;
    int jobs = 0;
    LVConflictPolicy policy = LVConflictPolicy::Fail;
    bool interactive = false;
    bool recursive = false;
};

int usageError(const std::string& message) {
    return reportUsageError("convert", message);
}

std::optional<double> parseNumber(const char* text) {
    errno = 0;
    char* end = nullptr;
    double d = std::strtod(text, &end);
    if (errno || end == text || *end != '\0') return std::nullopt;
    return d;
}

// Parses argv into options; returns 0 to continue, otherwise the exit status.
int parse(CommandArgs args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return -1;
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
            int f = choose(v, {"gif", "jpeg", "jpeg2000", "pdf", "png", "tiff", "bmp"});
            if (f < 0) f = choose(v, {"", "jpg", "jp2", "", "", "tif", ""});
            if (f < 0 || !*v) return usageError(std::string("unknown format “") + v + "”");
            o.format = f;
        } else if (a == "--quality") {
            if (!value(v)) return usageError("--quality needs a value");
            std::optional<double> q = parseNumber(v);
            if (!q || *q < 0.0 || *q > 1.0)
                return usageError(std::string("quality must lie between 0.0 and 1.0, not “") + v +
                                  "”");
            o.quality = *q;
        } else if (a == "--color-model") {
            if (!value(v)) return usageError("--color-model needs a value");
            int m = choose(v, {"gray", "rgb", "cmyk", "lab"});
            if (m < 0) return usageError(std::string("unknown colour model “") + v + "”");
            o.colorModel = m;
        } else if (a == "--depth") {
            if (!value(v)) return usageError("--depth needs a value");
            int d = choose(v, {"8", "16", "32"});
            if (d < 0) return usageError(std::string("depth must be 8, 16 or 32, not “") + v + "”");
            o.depth = d;
        } else if (a == "--tiff-compression") {
            if (!value(v)) return usageError("--tiff-compression needs a value");
            int c = choose(v, {"none", "lzw", "packbits"});
            if (c < 0) return usageError(std::string("unknown TIFF compression “") + v + "”");
            o.tiffCompression = c;
        } else if (a == "--strip" || a == "--keep") {
            if (!value(v)) return usageError(std::string(a) + " needs metadata groups such as gps");
            std::string unknown;
            auto groups = lvp::MetadataPolicy::parseGroups(v, &unknown);
            if (!groups) return usageError("unknown metadata group “" + unknown + "”");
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
                    "--action needs a value such as 'scale:scaleMode=long-edge,scaleToEdge=2048'");
            std::string message;
            std::vector<std::string> notes;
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
            if (!n || *n < 1 || *n > 256 || *n != static_cast<int>(*n))
                return usageError(std::string("--jobs needs a whole number from 1, not “") + v +
                                  "”");
            o.jobs = static_cast<int>(*n);
        } else if (a == "--on-conflict") {
            if (!value(v)) return usageError("--on-conflict needs a value");
            if (!parseConflictPolicy(v, o.policy))
                return usageError(std::string("unknown conflict policy “") + v + "”");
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
    if (o.output.empty()) return usageError("--output is required");
    if (o.inputs.empty()) return usageError("no photos given");
    if (o.stages && o.preset) return usageError("give either --stages or --preset");
    return 0;
}

// --color-profile: the chain's Convert to Profile action, made or changed to convert into the
// profile named or given as a file. nullopt when done, else the usage error.
std::optional<std::string> applyColorProfile(const std::string& profile,
                                             LVBitmapConverter& converter) {
    std::string path = profile;
    for (std::string_view name : lvp::standardColorSpaceNames()) {
        if (profile != name) continue;
        LVError error;
        const auto file = LVProfileStage::standardProfileFile(name, &error);
        if (!file) return describe(error);
        path = file->string();
    }
    for (const auto& stage : converter.allStages())
        if (auto* convert = dynamic_cast<LVConvertColorProfile*>(stage.get())) {
            convert->setColorProfileURL(path);  // the option overrides the preset's
            convert->setActive(true);
            return std::nullopt;
        }
    auto stage = std::make_shared<LVConvertColorProfile>();
    stage->setColorProfileURL(path);
    converter.addStage(stage);
    return std::nullopt;
}

// Every profile action of the chain and of the further outputs can do its work: checked before
// any photo is read, so a missing profile file stops the run instead of failing every photo (or,
// stripped, quietly shifting their colours). nullopt when all is well, else the usage error.
std::optional<std::string> checkProfiles(const LVBitmapConverter& converter) {
    std::vector<std::pair<LVStageArray, LVConvertOutputSettings>> chains{
        {converter.allStages(), converter.outputSettings()}};
    for (const LVConvertOutput& output : converter.additionalOutputs())
        chains.emplace_back(output.stages, output.settings);
    for (const auto& [stages, settings] : chains) {
        for (const auto& stage : stages) {
            const auto* profile = dynamic_cast<const LVProfileStage*>(stage.get());
            if (!profile || !stage->isActive()) continue;
            LVError error;
            if (!profile->checkColorProfile(&error))
                return describe(error) + " Profiles: srgb, display-p3, adobe-rgb or an ICC file.";
            const bool converts = stage->stageID() == LVConvertColorProfile::kStageID;
            const lvp::ColorSpaceRef space = profile->colorProfile();
            if (converts && static_cast<std::int32_t>(space->model()) != settings.colorModel)
                return lv::formatText(
                    lv::localized("The profile “%@” does not suit the output colour model."),
                    {profile->colorProfileName()});
            // Without its profile the output is read as sRGB: a conversion or tag into another
            // space would be undone, or its colours shift.
            if (settings.metadataPolicy.removes(lvp::MetadataGroup::Profile) &&
                stage->stageID() != LVConvertProofProfile::kStageID &&
                space->iccData() != lvp::ColorSpace::sRGB()->iccData() &&
                settings.colorModel == LVColorModelRGB)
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
    if (int status = parse(args, o)) return status < 0 ? 0 : status;

    LVBitmapConverter converter;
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
        converter.setRenameSettings(lvp::Value(pattern->dictionaryRepresentation()));
    }
    for (const auto& stage : o.actions) {
        if (!converter.canInsertStage(stage.get()))
            return usageError("the action “" + actionName(stage->kind()) +
                              "” can be added just once");
        converter.addStage(stage);
    }
    if (o.format) {
        // As choosing a format in the convert view: the other output settings start afresh.
        converter.setImageFormat(*o.format);
        converter.setImageColorModel(LVColorModelRGB);
        converter.setImageColorDepth(LVColorDepth8);
        converter.setImageQuality(0.8);
        converter.setImageTIFFCompression(LVTIFFCompressionNone);
        converter.setImageHasAlpha(*o.format == LVImageFormatTIFF || *o.format == LVImageFormatPNG);
    }
    if (o.colorModel) converter.setImageColorModel(*o.colorModel);
    if (o.depth) converter.setImageColorDepth(*o.depth);
    if (o.alpha) converter.setImageHasAlpha(*o.alpha);
    if (o.quality) converter.setImageQuality(*o.quality);
    if (o.tiffCompression) converter.setImageTIFFCompression(*o.tiffCompression);
    if (o.strip || o.keep)
        converter.setMetadataPolicy(lvp::MetadataPolicy::fromStripAndKeep(o.strip, o.keep));
    if (auto clash =
            LVConvertOutput::nameClash(converter.imageFormat(), converter.additionalOutputs()))
        return usageError(*clash);
    converter.setShouldAutorotate(o.autorotate);
    converter.setAlphaColor(lvp::Color::rgb(1, 1, 1, 1));
    if (o.colorProfile)
        if (auto problem = applyColorProfile(*o.colorProfile, converter))
            return usageError(*problem);
    if (auto problem = checkProfiles(converter)) return usageError(*problem);

    if (std::string problem; !makeOutputFolder(o.output, problem)) {
        std::fprintf(stderr, "lumivorant convert: %s\n", problem.c_str());
        return 1;
    }

    std::vector<std::string> problems;
    std::vector<fs::path> files = LVBatchConversion::collectImageFiles(o.inputs, &problems);
    for (const std::string& p : problems)
        std::fprintf(stderr, "lumivorant convert: %s\n", p.c_str());

    FileOperationRequest request{"convert", files,         {},         o.output,
                                 o.policy,  o.interactive, &converter, o.jobs};
    if (o.recursive) request.baseFolders = inputFolders(o.inputs);
    if (converter.renameSettings().isDictionary()) {
        for (const LVBatchItem& item :
             LVBatchRenamer::itemsForConversion(files, o.output, converter))
            request.names.push_back(item.destination.filename().string());
    } else {
        const std::string extension = converter.imageFileExtension();
        for (const fs::path& f : files)
            request.names.push_back(f.stem().string() + "." + extension);
    }
    warnSharedDestinations("convert", "written", relativeDestinations(request));
    FileOperationSummary summary = runFileOperation(request);
    printSummary("converted", summary, problems.size());
    return summary.failed + problems.size() + summary.notProcessed == 0 ? 0 : 1;
}

}  // namespace lv::cli
