// --files-from, --null and --shard for convert and copy.
#include "app/InputArguments.hpp"

#include <cstdio>

namespace lv::cli {

// Returns the usage lines of all three options as one fixed string, two leading spaces a line, so
// the commands can print it inside their own help.
const char* InputArguments::help() {
    return "  --files-from FILE            also take the photos listed in FILE, one path a line\n"
           "                               (- reads standard input)\n"
           "  --null, -0                   the list is NUL-separated (find -print0)\n"
           "  --shard K/N                  do part K of N of the photos: they are sorted (the\n"
           "                               files of one shot together) and cut into N parts, so\n"
           "                               N machines with the same list and options write\n"
           "                               exactly the files of one run (--shard 1/1)\n";
}

// Returns false only when args[i] is none of the three options, so the caller can try its own
// options next. Every other path returns true, a usage error included; those paths report the
// problem through `status` instead.
bool InputArguments::parse(std::string_view command, CommandArgs args, std::size_t& i,
                           int& status) {
    const std::string_view a = args[i];
    if (a == "--null" || a == "-0") {
        nulSeparated = true;
        return true;
    }
    if (a != "--files-from" && a != "--shard") return false;
    // An option in last place has no value, so `status` is set and i is left on the option itself.
    if (i + 1 >= args.size()) {
        status = reportUsageError(
            command, std::string(a) + (a == "--shard" ? " needs a part such as 2/8"
                                                      : " needs a file (- for standard input)"));
        return true;
    }
    // The pre-increment takes the value, so the caller's loop steps past it and does not read it
    // as a path.
    const std::string_view value = args[++i];
    if (a == "--files-from") {
        filesFrom = std::filesystem::path(value);
        return true;
    }
    // On a bad K/N value, `problem` holds the text that parseShard leaves there, and `shard` stays
    // empty.
    std::string problem;
    shard = parseShard(value, problem);
    if (!shard) status = reportUsageError(command, problem);
    return true;
}

bool InputArguments::addListedPaths(std::string_view command, bool interactive,
                                    std::vector<std::filesystem::path>& inputs, int& status) const {
    if (!filesFrom) return true;
    // "-" is refused before anything is read, because reading the list would use up the standard
    // input that the interactive questions need.
    if (*filesFrom == "-" && interactive) {
        status = reportUsageError(command,
                                  "--files-from - reads standard input, which --interactive needs "
                                  "for its questions");
        return false;
    }
    std::vector<std::string> paths;
    std::string problem;
    if (!readPathList(*filesFrom, nulSeparated, paths, problem)) {
        std::fprintf(stderr, "lumivorant %.*s: %s\n", int(command.size()), command.data(),
                     problem.c_str());
        status = 2;
        return false;
    }
    // A list that reads without error but holds no paths is a usage error, even when the command
    // line names other photos.
    if (paths.empty()) {
        status =
            reportUsageError(command, "the list “" + filesFrom->string() + "” names no photos");
        return false;
    }
    inputs.insert(inputs.end(), paths.begin(), paths.end());
    return true;
}

// Builds a new vector in the index order that shardOrder gives, moving each path once. The
// function is static and ignores the options, so runs with and without --shard put the same files
// in the same order.
void InputArguments::order(std::vector<std::filesystem::path>& files) {
    std::vector<std::filesystem::path> sorted;
    sorted.reserve(files.size());
    for (std::size_t i : shardOrder(files)) sorted.push_back(std::move(files[i]));
    files = std::move(sorted);
}

void InputArguments::select(std::vector<std::filesystem::path>& files,
                            std::vector<std::string>& names) const {
    if (!shard) return;
    std::vector<std::filesystem::path> keptFiles;
    std::vector<std::string> keptNames;
    // shardMembers gives the indices this part keeps. `names` is only read where it has an entry
    // at that index, so a shorter `names` yields fewer kept names.
    for (std::size_t i : shardMembers(files, *shard)) {
        keptFiles.push_back(std::move(files[i]));
        if (i < names.size()) keptNames.push_back(std::move(names[i]));
    }
    files = std::move(keptFiles);
    names = std::move(keptNames);
}

}  // namespace lv::cli
