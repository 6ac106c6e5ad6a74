// Dispatch of the headless command line to its subcommands.
#include "app/CommandLine.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace lv::cli {

// Each subcommand's entry point, defined in the file named beside it; the table below stores
// pointers to them.
int runConvert(CommandArgs args);     // ConvertCommand.cpp
int runCopy(CommandArgs args);        // CopyCommand.cpp
int runInfo(CommandArgs args);        // InfoCommand.cpp
int runActions(CommandArgs args);     // ActionsCommand.cpp
int runCache(CommandArgs args);       // CacheCommand.cpp
int runList(CommandArgs args);        // ListCommand.cpp
int runPresets(CommandArgs args);     // PresetsCommand.cpp
int runThumbnails(CommandArgs args);  // ThumbnailsCommand.cpp
int runUndo(CommandArgs args);        // UndoCommand.cpp

namespace {

// One row per subcommand, in the order the help lists them.
const std::vector<Subcommand> kSubcommands = {
    {"actions", "[KIND]", "list the actions of --action with their settings and limits",
     &runActions},
    {"cache", "--info | --clear", "show or empty the library cache of photo metadata", &runCache},
    {"convert", "[options] FILE-OR-FOLDER… --output DIR", "convert photos into a folder",
     &runConvert},
    {"copy",
     "[--rename PATTERN | --rename-preset NAME] [--dry-run] [--no-companions] FILE-OR-FOLDER… "
     "--output DIR",
     "copy photos into a folder, optionally under new names", &runCopy},
    {"info", "[--plist] FILE…", "print each file's type and image properties", &runInfo},
    {"list", "[--format text|plist|csv] [--fields F,…] FILE-OR-FOLDER…",
     "import photos as the app does and print one line per photo", &runList},
    {"presets", "[convert|rename] | show [convert|rename] NAME",
     "list the convert and rename presets, or print one", &runPresets},
    {"thumbnails", "[--size normal|large|x-large|xx-large] [--jobs N] FILE-OR-FOLDER…",
     "make the photos' thumbnails in the shared thumbnail cache", &runThumbnails},
    {"undo", "[--list | --dry-run]",
     "remove the files of the last copy (unchanged ones only), or list recent copies", &runUndo},
};

// Subcommand names, usages and summaries are string_views, which need not end in a null, so they
// are printed with %.*s and an explicit length.
void printHelp(std::FILE* out) {
    std::fprintf(out,
                 "Lumivorant %s: browse, convert and rename photos.\n\n"
                 "Usage:\n"
                 "  lumivorant [FILE-OR-FOLDER…]  open the window, importing these photos\n"
                 "  lumivorant --help            show this help\n"
                 "  lumivorant --version         show the version\n",
                 LV_VERSION_STRING);
    for (const Subcommand& s : subcommands())
        std::fprintf(out, "  lumivorant %.*s %.*s\n      %.*s\n", int(s.name.size()), s.name.data(),
                     int(s.usage.size()), s.usage.data(), int(s.summary.size()), s.summary.data());
    // This note matches runCommandLine, which checks the first argument against the table before
    // anything else.
    std::fprintf(out,
                 "\nA subcommand's name is always the subcommand; open a folder of that name in "
                 "the\nwindow as ./NAME.\n");
}

}  // namespace

// The bar is a fixed 30 columns: filled = 30 * done / total in integer arithmetic, e.g. 5 of 10
// gives 15 '=' padded to 30 with spaces. A total of 0 draws a full bar.
void drawProgress(std::size_t done, std::size_t total, std::string_view label) {
    constexpr int kWidth = 30;
    int filled = total ? static_cast<int>(kWidth * done / total) : kWidth;
    std::string bar(std::size_t(filled), '=');
    bar.resize(kWidth, ' ');
    std::string name(label);
    // Long labels are cut to 39 characters plus "…", keeping the line from wrapping, which would
    // stop '\r' from redrawing it in place.
    if (name.size() > 40) name = name.substr(0, 39) + "…";
    // '\r' returns to the start of the line so each call draws over the last; the label is padded
    // to 40 columns so a short name clears the tail of a longer one drawn before it.
    std::fprintf(stderr, "\r[%s] %zu/%zu %-40s", bar.c_str(), done, total, name.c_str());
    std::fflush(stderr);
}

std::span<const Subcommand> subcommands() {
    return kSubcommands;
}

// "help" is not a table row; runCommandLine handles it itself, but it is still a word that runs
// the command line.
bool isSubcommandWord(std::string_view word) {
    if (word == "help") return true;
    for (const Subcommand& s : subcommands())
        if (s.name == word) return true;
    return false;
}

// Returns the position of the first exact match, e.g. choose("16", {"8", "16", "32"}) is 1;
// callers store this index, not the word.
int choose(std::string_view word, std::initializer_list<std::string_view> words) {
    int i = 0;
    for (std::string_view w : words) {
        if (w == word) return i;
        ++i;
    }
    return -1;
}

// The last pair is joined with " or " and the rest with ", ": {"a", "b", "c"} gives "a, b or c",
// one word gives just that word and none gives "".
std::string choicesText(std::initializer_list<std::string_view> words) {
    std::string out;
    std::size_t i = 0;
    for (std::string_view w : words) {
        if (i > 0) out += i + 1 == words.size() ? " or " : ", ";
        out += w;
        ++i;
    }
    return out;
}

std::string unknownValue(std::string_view what, std::string_view value,
                         std::initializer_list<std::string_view> choices) {
    return "unknown " + std::string(what) + " “" + std::string(value) + "”; choose " +
           choicesText(choices);
}

std::string localDateText(const lvp::Date& date) {
    // floor rounds toward the earlier second, so a time just before the epoch (-0.5) becomes -1,
    // not 0.
    const std::time_t t = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm tm{};
    char buf[32] = "";
    // If localtime_r fails, the buffer stays empty and the result is "".
    if (::localtime_r(&t, &tm)) std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string describe(const LVError& e) {
    std::string s = e.description;
    if (!e.failureReason.empty()) s += " (" + e.failureReason + ")";
    return s;
}

int reportUsageError(std::string_view name, std::string_view message) {
    std::fprintf(stderr, "lumivorant %.*s: %.*s\nTry 'lumivorant %.*s --help'.\n", int(name.size()),
                 name.data(), int(message.size()), message.data(), int(name.size()), name.data());
    return 2;
}

// An existing folder returns true at once and leaves `created` untouched, since nothing was made.
bool makeOutputFolder(const std::filesystem::path& folder, std::string& problem,
                      std::vector<std::filesystem::path>* created) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    if (std::filesystem::exists(folder, ec)) {
        problem = "“" + folder.string() + "” is not a folder.";
        return false;
    }
    // Only computed when `created` is wanted: the chain of folders that create_directories is
    // about to make.
    std::vector<std::filesystem::path> missing;  // innermost first
    if (created) {
        // The path is made absolute and normalized; a trailing separator leaves an empty filename,
        // so its parent is taken to start from the folder itself.
        std::filesystem::path p = std::filesystem::absolute(folder, ec).lexically_normal();
        if (!p.has_filename()) p = p.parent_path();
        // Kept apart from ec so that symlink_status reporting "not found" does not end the loop,
        // which stops only when making the path absolute fails.
        std::error_code missingError;  // set for "not found" too
        // Walks upward while the path does not exist. symlink_status counts a dangling link as
        // existing. Example: with /out present, /out/a/b collects /out/a/b, then /out/a, and stops
        // at /out.
        for (; !ec && !p.empty() &&
               !std::filesystem::exists(std::filesystem::symlink_status(p, missingError));
             p = p.parent_path()) {
            missing.push_back(p);
            // Stops at the root, whose parent_path is the root itself, so the loop cannot repeat
            // forever.
            if (p == p.root_path()) break;
        }
    }
    std::filesystem::create_directories(folder, ec);
    // Checked again with is_directory because create_directories can report no error without a
    // folder existing at the path afterwards.
    if (ec || !std::filesystem::is_directory(folder)) {
        problem = "could not create the folder “" + folder.string() +
                  "”: " + (ec ? ec.message() : std::string("unknown error")) + ".";
        return false;
    }
    // The list is reversed to outermost first, e.g. /out/a then /out/a/b, and handed over only
    // once creation has succeeded.
    if (created) created->assign(missing.rbegin(), missing.rend());
    return true;
}

int runCommandLine(int argc, char** argv) {
    // No arguments at all (argc is 1) also shows the help, with status 0.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        printHelp(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("Lumivorant %s\n", LV_VERSION_STRING);
        return 0;
    }
    for (const Subcommand& s : subcommands()) {
        // A subcommand's arguments begin after its name, so the span starts at argv + 2 and holds
        // argc - 2 entries.
        if (s.name == argv[1])
            return s.run(CommandArgs(argv + 2, static_cast<std::size_t>(argc - 2)));
    }
    // An unknown first word is a usage error with status 2, the same status reportUsageError
    // returns.
    std::fprintf(stderr, "lumivorant: unknown command “%s”.\nTry 'lumivorant --help'.\n", argv[1]);
    return 2;
}

}  // namespace lv::cli
