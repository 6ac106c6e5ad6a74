// `lumivorant presets`: lists the convert and rename presets and prints one.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.hpp"
#include "convert/LVConvertPresetStore.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "rename/LVBatchRenamePatternText.hpp"
#include "rename/LVBatchRenamer.hpp"

namespace lv::cli {

namespace {

constexpr const char* kUsage =
    "Usage: lumivorant presets [convert|rename]\n"
    "       lumivorant presets show [convert|rename] NAME\n"
    "\n"
    "Lists the convert and rename presets (or those of one kind), or prints the preset NAME.\n"
    "Presets live in $XDG_DATA_HOME/lumivorant/Presets (default ~/.local/share/lumivorant/"
    "Presets);\n"
    "the first use fills them with the presets that come with Lumivorant.\n";

template <class T, std::size_t N>
std::string nameIn(const T (&names)[N], std::int32_t value) {
    return value >= 0 && std::size_t(value) < N ? names[value]
                                                : "unknown (" + std::to_string(value) + ")";
}

// "RGB 16-bit"; the photo's own model or depth (the default) as such.
std::string layoutSummary(std::int32_t model, std::int32_t depth) {
    static const char* const kModels[] = {"Gray", "RGB", "CMYK", "Lab"};
    static const char* const kDepths[] = {"8-bit", "16-bit", "32-bit float"};
    const bool ownModel = model == LVColorModelOriginal, ownDepth = depth == LVColorDepthOriginal;
    if (ownModel && ownDepth) return "model and depth as the photo";
    if (ownModel) return "model as the photo, " + nameIn(kDepths, depth);
    if (ownDepth) return nameIn(kModels, model) + ", depth as the photo";
    return nameIn(kModels, model) + " " + nameIn(kDepths, depth);
}

std::string outputSummary(const LVConvertPreset& p) {
    const lvp::OutputFormat* format = lvp::outputFormatNumbered(p.format());
    std::string s =
        (format ? std::string(format->name) : "unknown (" + std::to_string(p.format()) + ")") +
        ", " + layoutSummary(p.colorModel(), p.colorDepth());
    if (p.hasAlpha()) s += ", alpha";
    const bool lossless = format && format->hasLosslessOption() && p.lossless();
    if (lossless) s += ", lossless";
    if (format && format->quality && !lossless) {
        char q[32];
        std::snprintf(q, sizeof q, ", quality %.2g", p.quality());
        s += q;
    }
    if (format && format->compression) {
        static const char* const kCompressions[] = {"none", "LZW", "PackBits"};
        s += ", compression " + nameIn(kCompressions, p.TIFFCompression());
    }
    return s;
}

std::string patternText(const lvp::Dictionary& pattern) {
    return LVBatchRenamePatternText::format(LVBatchRenameSettings::settingsFromDictionary(pattern));
}

void printWarnings(const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings)
        std::fprintf(stderr, "lumivorant presets: warning: %s\n", w.c_str());
}

void listConvert(const LVConvertPresetStore& store) {
    std::printf("Convert presets:\n");
    for (const LVConvertPreset& p : store.userPresets()) {
        std::size_t actions = p.stages().size();
        std::printf("  %s — %s, %zu action%s\n", p.name().value_or("").c_str(),
                    outputSummary(p).c_str(), actions, actions == 1 ? "" : "s");
    }
}

void listRename(const LVBatchRenamePresetStore& store) {
    std::printf("Rename presets:\n");
    for (const LVBatchRenamePreset& p : store.userPresets())
        std::printf("  %s — %s\n", p.name().value_or("").c_str(),
                    LVBatchRenamePatternText::format(p.renameSettings()).c_str());
}

void showConvert(const LVConvertPreset& p) {
    std::printf("Convert preset: %s\n", p.name().value_or("").c_str());
    std::printf("  Output: %s\n", outputSummary(p).c_str());
    std::printf("  Names: %s\n", p.renameSettings()
                                     ? patternText(*p.renameSettings()).c_str()
                                     : "the photo's name with the format's extension");
    std::printf("  Actions:%s\n", p.stages().empty() ? " none" : "");
    for (const auto& stage : p.stages())
        std::printf("    %s%s\n", stage->stageName().c_str(),
                    stage->isActive() ? "" : " (inactive)");
}

void showRename(const LVBatchRenamePreset& p) {
    std::printf("Rename preset: %s\n", p.name().value_or("").c_str());
    std::printf("  Pattern: %s\n", LVBatchRenamePatternText::format(p.renameSettings()).c_str());
}

}  // namespace

int runPresets(CommandArgs args) {
    std::vector<std::string_view> words(args.begin(), args.end());
    if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool show = !words.empty() && words[0] == "show";
    if (show) words.erase(words.begin());
    bool convert = true, rename = true;
    if (!words.empty() && (words[0] == "convert" || words[0] == "rename")) {
        convert = words[0] == "convert";
        rename = !convert;
        words.erase(words.begin());
    }
    if ((show && words.size() != 1) || (!show && !words.empty())) {
        return reportUsageError("presets",
                                show ? "show needs one preset name" : "unexpected arguments");
    }

    int status = 0;
    bool found = false;
    if (convert) {
        LVConvertPresetStore& store = LVBitmapConverter::presetStore();
        printWarnings(store.loadWarnings());
        if (!show) {
            listConvert(store);
        } else if (auto i = store.indexOfPresetNamed(words[0])) {
            showConvert(store.userPresets()[*i]);
            found = true;
        }
    }
    if (rename && !(show && found)) {
        LVBatchRenamer& renamer = LVBatchRenamer::defaultBatchRenamer();
        printWarnings(renamer.presets().loadWarnings());
        if (!show) {
            if (convert) std::printf("\n");
            listRename(renamer.presets());
        } else if (auto i = renamer.presets().indexOfPresetNamed(words[0])) {
            showRename(renamer.presets().userPresets()[*i]);
            found = true;
        }
    }
    if (show && !found) {
        std::fprintf(stderr, "lumivorant presets: there is no preset named “%s”.\n",
                     std::string(words[0]).c_str());
        status = 1;
    }
    lvp::UserDefaults::standard().synchronize();
    return status;
}

}  // namespace lv::cli
