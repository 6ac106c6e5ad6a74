// The input options convert and copy share for runs split over several machines:
// --files-from FILE (one path a line; "-" reads standard input), --null (the list is
// NUL-separated, as `find -print0` writes) and --shard K/N (this process does the K-th of N parts;
// util/InputList.hpp says how the parts are cut).
//
// The photos are always taken in the shard order (sorted, shots together), whether they come from
// the command line, a list or folders, and the output names (and counters) are made from the
// whole list before a part is taken, so N processes with the same list and options write exactly
// the files of one run, and a run with or without --shard 1/1 is that one run.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.hpp"
#include "util/InputList.hpp"

namespace lv::cli {

struct InputArguments {
    std::optional<std::filesystem::path> filesFrom;
    bool nulSeparated = false;
    std::optional<Shard> shard;

    // The usage lines of the three options.
    static const char* help();

    // Takes args[i] (and its value, advancing i) when it is one of the three options: true. A
    // malformed value sets `status` to the exit status of a usage error.
    bool parse(std::string_view command, CommandArgs args, std::size_t& i, int& status);
    // Adds the paths of --files-from to `inputs`. False (with a message on stderr and `status`
    // set) when the list cannot be read or names nothing, or when it would read standard input
    // that --interactive needs.
    bool addListedPaths(std::string_view command, bool interactive,
                        std::vector<std::filesystem::path>& inputs, int& status) const;
    // `files` in the shard order, the one order of every run. Call before making the output names.
    static void order(std::vector<std::filesystem::path>& files);
    // With --shard: only this shard's entries of `files` and of `names` (parallel to files).
    void select(std::vector<std::filesystem::path>& files, std::vector<std::string>& names) const;
};

}  // namespace lv::cli
