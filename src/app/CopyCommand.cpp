// `lumivorant copy`: copies photo files and folders into a folder, optionally under new names.
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.hpp"
#include "app/FileOperationRun.hpp"
#include "app/InputArguments.hpp"
#include "app/PhotoWalk.hpp"
#include "operations/LVCompanionSelection.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "rename/LVBatchCopy.hpp"
#include "rename/LVBatchRenamePatternText.hpp"
#include "rename/LVBatchRenamer.hpp"

namespace lv::cli {

namespace {

namespace fs = std::filesystem;

// Help text printed by --help, followed at once by the shared input options from
// InputArguments::help(), so the options listed here are only the ones this command parses itself.
constexpr const char* kUsage =
    "Usage: lumivorant copy [options] FILE-OR-FOLDER… --output DIR\n"
    "\n"
    "Copies photos into DIR. Folders are walked as the window walks them; every file met and\n"
    "not taken (hidden, no photo, a broken link, DIR itself) is named. A copy never replaces\n"
    "an existing file unless --on-conflict replace is given, and originals are only read: a\n"
    "copy that would be written over one of the photos is refused.\n"
    "\n"
    "Options:\n"
    "  --output DIR            folder for the copies (made when missing)\n"
    "  --rename PATTERN        new names from a pattern, e.g. "
    "'{date:yyyy-MM-dd}_{counter:3}{ext}'\n"
    "  --rename-preset NAME    new names from a rename preset (see lumivorant presets rename)\n"
    "  --dry-run               print old → new names (companions as \"  + old → new\") and\n"
    "                          warnings; copy nothing. A name whose {date} came from the\n"
    "                          file's date, the photo having no capture date, is marked\n"
    "                          \"(date missing, file date used)\"\n"
    "  --recursive, -r         mirror each folder's tree below DIR (folders made as needed)\n"
    "  --on-conflict POLICY    fail, skip, replace, keep-both or stop\n"
    "                          (default fail)\n"
    "  --on-error skip|stop    a photo that cannot be copied is skipped and named at the end\n"
    "                          (default), or stops the run\n"
    "  --interactive, -i       ask what to do when a copy fails or its name is taken\n"
    "                          (standard input must be a terminal)\n"
    "  --no-companions         copy the photos only: not their XMP sidecars (name.xmp,\n"
    "                          name.ext.xmp) and RAW+JPEG partners, which otherwise come along\n"
    "                          under the matching new names\n"
    "\n"
    "A RAW and the JPEG or HEIC beside it (same folder and name) copied together take one\n"
    "new name and one counter value, and keep it together when a name is taken.\n"
    "Every copy is recorded so that `lumivorant undo` can remove it again.\n"
    "\n"
    "Pattern tokens (literal text is kept; {{ and }} write braces):\n"
    "  {counter[:DIGITS[:START]]}  running number        {date[:PATTERN]}  capture date\n"
    "  {now[:PATTERN]}             today                 {name[:trim]}     original name\n"
    "  {number}                    original number       {folder}          original folder\n"
    "  {replace:FIND:REPLACE}      name with FIND replaced, ignoring case\n"
    "  {width} {height} {dpi} {profile} {maker} {model} {lens} {keywords} {copyright} {owner}\n"
    "  {ext}                       the extension (always added; allowed at the end only)\n"
    "Date PATTERNs: yyyy-MM-dd, MMM dd, yyyy, dd-MM-yyyy, yyyy, MM, dd, EEEE …, a time pattern\n"
    "(HH-mm-ss, HH:mm, hh a …) or both separated by a space. Text tokens take a last option\n"
    "upper, lower or capitalized. A pattern used for copying is remembered as the one offered\n"
    "for copying with renaming.\n";

// Every argument error in this command goes through here, so each message is reported under the
// command name "copy".
int usageError(const std::string& message) {
    return reportUsageError("copy", message);
}

}  // namespace

// Steps run in a fixed order: parse arguments, resolve rename settings, walk the inputs, plan
// names, check destinations, then either print the dry run or make the output folder and copy.
// Errors found in the arguments return before any file is touched.
int runCopy(CommandArgs args) {
    fs::path output;
    std::vector<fs::path> inputs;
    std::optional<std::string> pattern, presetName;
    bool dryRun = false, interactive = false, companions = true, recursive = false;
    LVConflictPolicy policy = LVConflictPolicy::Fail;
    LVFailurePolicy failures = LVFailurePolicy::SkipAndReport;
    InputArguments input;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        // Advances i past the option's value so that value is not read again as an input path. It
        // returns nullptr when the option is the last argument, which each caller turns into a
        // usage error.
        auto value = [&]() -> const char* { return i + 1 < args.size() ? args[++i] : nullptr; };
        // The shared input options are tried before this command's own, so they win on a clash. A
        // claimed argument with a nonzero status ends the run with that status.
        if (int status = 0; input.parse("copy", args, i, status)) {
            if (status) return status;
            continue;
        }
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(InputArguments::help(), stdout);
            return 0;
        } else if (a == "--output" || a == "-o") {
            const char* v = value();
            if (!v) return usageError("--output needs a folder");
            output = v;
        } else if (a == "--rename") {
            const char* v = value();
            if (!v) return usageError("--rename needs a pattern");
            pattern = v;
        } else if (a == "--rename-preset") {
            const char* v = value();
            if (!v) return usageError("--rename-preset needs a preset name");
            presetName = v;
        } else if (a == "--dry-run" || a == "-n") {
            dryRun = true;
        } else if (a == "--on-conflict") {
            const char* v = value();
            if (!v) return usageError("--on-conflict needs a value");
            if (int status = 0; !parseConflictPolicy("copy", v, policy, status)) return status;
        } else if (a == "--on-error") {
            const char* v = value();
            if (!v) return usageError("--on-error needs skip or stop");
            if (int status = 0; !parseFailurePolicy("copy", v, failures, status)) return status;
        } else if (a == "--interactive" || a == "-i") {
            interactive = true;
        } else if (a == "--no-companions") {
            companions = false;
        } else if (a == "--recursive" || a == "-r") {
            recursive = true;
        } else if (a.size() > 1 && a.front() == '-') {
            return usageError(std::string("unknown option “") + std::string(a) + "”");
        } else {
            inputs.emplace_back(a);
        }
    }
    // Required and conflicting options are checked only after the loop, so options may come in any
    // order.
    if (output.empty()) return usageError("--output is required");
    if (int status = 0; !input.addListedPaths("copy", interactive, inputs, status)) return status;
    if (inputs.empty()) return usageError("no photos given");
    // Checked after inputs are gathered, so "no photos given" is reported first when both problems
    // apply.
    if (pattern && presetName) return usageError("give either --rename or --rename-preset");
    std::error_code ec;
    std::optional<LVBatchRenameSettings> settings;
    if (pattern) {
        LVError error;
        settings = LVBatchRenamePatternText::parse(*pattern, &error);
        if (!settings) return usageError(describe(error));
    } else if (presetName) {
        // Warnings from loading the preset store are printed even when the named preset is then
        // found.
        auto& store = LVBatchRenamer::defaultBatchRenamer().presets();
        for (const std::string& w : store.loadWarnings())
            std::fprintf(stderr, "lumivorant copy: warning: %s\n", w.c_str());
        auto index = store.indexOfPresetNamed(*presetName);
        if (!index) {
            std::fprintf(stderr, "lumivorant copy: there is no rename preset named “%s”.\n",
                         presetName->c_str());
            // Exits with 2 directly rather than through usageError.
            return 2;
        }
        settings = store.userPresets()[*index].renameSettings();
    }

    // The output folder may lie inside a folder being walked: earlier copies are not taken.
    PhotoWalk walk = walkPhotos(inputs, {output});
    const std::vector<std::string>& problems = walk.failures;
    for (const std::string& p : problems) std::fprintf(stderr, "lumivorant copy: %s\n", p.c_str());
    printIssues("copy", walk.leftOut);
    // Only the photo list is moved out. walk.failures, referenced by problems, and walk.leftOut
    // are still read for the summary and exit status.
    std::vector<fs::path> files = std::move(walk.photos);
    if (files.empty()) {
        std::fprintf(stderr, "lumivorant copy: no photos were found\n");
        // With nothing to copy, a dry run prints no summary. Either way the exit is 1, even with
        // no walk problems.
        if (!dryRun) printSummary("copied", {}, problems.size(), walk.leftOut.size());
        return 1;
    }

    // The order is applied before planning, so counter values and the companion pairing follow the
    // ordered list.
    input.order(files);
    // A null settings pointer plans copies under their original names.
    LVBatchCopyPlan plan = LVBatchCopy::plan(files, output, settings ? &*settings : nullptr);
    // From here on, files and plan.check.names are read in step by index. The dry run below relies
    // on relative[i] belonging to files[i].
    input.select(files, plan.check.names);
    FileOperationRequest request{"copy", files, plan.check.names, output, policy, interactive};
    request.failures = failures;
    // Only with --recursive does each destination keep its path below its input folder; otherwise
    // every copy goes straight into the output folder.
    if (recursive) request.baseFolders = inputFolders(inputs);
    const std::vector<std::string> relative = relativeDestinations(request);
    warnSharedDestinations("copy", "copied", relative);
    // This runs before the dry-run branch, so a dry run that would write over a source is refused
    // too.
    if (refuseWritingOverSources(request)) return 2;

    if (dryRun) {
        LVCompanionSelection companionSelection(files);
        std::map<std::string, std::size_t> uses;
        // For example, two photos both planned as "a.jpg" give uses["a.jpg"] == 2, and both lines
        // are marked "(not unique)".
        for (const std::string& r : relative) ++uses[r];
        for (std::size_t i = 0; i < relative.size(); ++i) {
            std::string note;
            if (uses[relative[i]] > 1) note += "  (not unique)";
            // The bounds check means a shorter or empty dateMissing list just omits the note.
            if (i < plan.check.dateMissing.size() && plan.check.dateMissing[i])
                note += "  (date missing, file date used)";
            // symlink_status counts a broken link at the destination as taken. ec keeps a failing
            // check from throwing.
            if (fs::exists(fs::symlink_status(output / relative[i], ec))) note += "  (exists)";
            std::printf("%s → %s%s\n", files[i].c_str(), relative[i].c_str(), note.c_str());
            if (!companions) continue;
            // Companions are matched against the planned destination, so a sidecar or partner is
            // shown under the new name of its photo.
            for (const auto& c : companionSelection.take(files[i], output / relative[i])) {
                const bool exists = fs::exists(fs::symlink_status(c.destination, ec));
                std::printf("  + %s → %s%s\n", c.source.filename().c_str(),
                            c.destination.lexically_relative(output).c_str(),
                            exists ? "  (exists)" : "");
            }
        }
        // A dry run fails only for problems met while walking, not for names marked "(exists)" or
        // "(not unique)".
        return problems.empty() ? 0 : 1;
    }

    std::vector<fs::path> createdFolders;
    // The folder is made only after the dry-run branch has returned, so a dry run creates nothing.
    // The folders made here are handed to the request.
    if (std::string problem; !makeOutputFolder(output, problem, &createdFolders)) {
        std::fprintf(stderr, "lumivorant copy: %s\n", problem.c_str());
        return 1;
    }
    // Checked after creation, so a folder that was just made is checked as well.
    if (!checkOutputFolder("copy", output)) return 1;
    request.companions = companions;
    request.createdFolders = std::move(createdFolders);
    FileOperationSummary summary = runFileOperation(request);
    // Only renaming settings, from a pattern or a preset, are remembered, and only when
    // summary.succeeded holds. synchronize writes them out before the process exits.
    if (settings && summary.succeeded) {
        LVBatchRenamer::defaultBatchRenamer().saveRenameSettingsForCopying(*settings);
        lvp::UserDefaults::standard().synchronize();
    }
    printSummary("copied", summary, problems.size(), walk.leftOut.size());
    // The exit status takes both the copy results and the count of walk problems.
    return exitStatus(summary, problems.size());
}

}  // namespace lv::cli
