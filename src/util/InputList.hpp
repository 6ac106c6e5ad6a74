// Lists of input paths and their split into shards, for runs of one batch on several machines.
//
// A path list is text with one path a line, or NUL-separated (as `find -print0` writes); empty
// entries are skipped. A shard "K/N" is the K-th of N parts of a run's photos: the photos are put
// in one order that does not depend on how the list was made — by folder, then by name without
// its last extension, then by name, so that the files of one shot (IMG_1.CR2, IMG_1.JPG) stand
// together — and that order is cut into N runs of consecutive shots whose sizes differ by at most
// one. N processes given the same photos and K = 1…N take every photo exactly once, and the files
// of a shot always fall to the same process.
//
// Threads: pure functions, except readPathList (reads a file or standard input). Errors: false or
// nullopt with a sentence in `problem`.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lv {

std::vector<std::string> splitPathList(std::string_view text, bool nulSeparated);
// Reads `file` ("-": standard input) and splits it.
bool readPathList(const std::filesystem::path& file, bool nulSeparated,
                  std::vector<std::string>& out, std::string& problem);

struct Shard {
    std::size_t index = 1;  // 1 … count
    std::size_t count = 1;
    friend bool operator==(const Shard&, const Shard&) = default;
};
// "K/N" with 1 ≤ K ≤ N.
std::optional<Shard> parseShard(std::string_view text, std::string& problem);

// The indexes of `paths` in the order described above.
std::vector<std::size_t> shardOrder(const std::vector<std::filesystem::path>& paths);
// The positions (0-based, in `sorted`, which is in shardOrder already) that belong to `shard`.
std::vector<std::size_t> shardMembers(const std::vector<std::filesystem::path>& sorted,
                                      Shard shard);

}  // namespace lv
