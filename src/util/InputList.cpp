// Path lists and shards.
#include "util/InputList.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <tuple>

namespace lv {

namespace fs = std::filesystem;

// Each separator ends an entry and empty entries (blank lines, doubled separators) are dropped;
// text after the last separator is still an entry, and nothing is trimmed: "a\n\nb" gives {"a",
// "b"}.
std::vector<std::string> splitPathList(std::string_view text, bool nulSeparated) {
    const char separator = nulSeparated ? '\0' : '\n';
    std::vector<std::string> out;
    while (!text.empty()) {
        // find returns npos when no separator remains; min turns it into the text's end.
        const std::size_t end = std::min(text.find(separator), text.size());
        if (end > 0) out.emplace_back(text.substr(0, end));
        // min keeps the removal within the text when the last entry had no separator after it.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

bool readPathList(const fs::path& file, bool nulSeparated, std::vector<std::string>& out,
                  std::string& problem) {
    std::string text;
    // "-" reads standard input to its end.
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            problem = "the list “" + file.string() + "” cannot be read: " + std::strerror(errno);
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> paths = splitPathList(text, nulSeparated);
    // Appends, so entries already in `out` stay and several lists can be gathered into one.
    out.insert(out.end(), std::make_move_iterator(paths.begin()),
               std::make_move_iterator(paths.end()));
    return true;
}

std::optional<Shard> parseShard(std::string_view text, std::string& problem) {
    Shard s;
    const std::size_t slash = text.find('/');
    // The whole part must be a non-empty number that fits: from_chars takes no sign or space, so
    // "2/8" passes while "2/", " 2/8", "0/8" and "3/2" fail.
    auto number = [](std::string_view t, std::size_t& out) {
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        return ec == std::errc() && end == t.data() + t.size() && !t.empty();
    };
    if (slash == std::string_view::npos || !number(text.substr(0, slash), s.index) ||
        !number(text.substr(slash + 1), s.count) || s.count == 0 || s.index == 0 ||
        s.index > s.count) {
        problem = "--shard takes K/N with 1 ≤ K ≤ N, such as 2/8, not “" + std::string(text) + "”";
        return std::nullopt;
    }
    return s;
}

namespace {

// Folder, name up to its last extension, name.
std::tuple<std::string, std::string, std::string> shotKey(const fs::path& p) {
    const std::string name = p.filename().string();
    const std::size_t dot = name.rfind('.');
    // The stem runs up to the last dot; a name with no dot is its own stem, and so is one whose
    // only dot comes first (".hidden").
    return {p.parent_path().string(), name.substr(0, dot == 0 ? name.size() : dot), name};
}

}  // namespace

std::vector<std::size_t> shardOrder(const std::vector<fs::path>& paths) {
    std::vector<std::tuple<std::string, std::string, std::string>> keys;
    keys.reserve(paths.size());
    for (const fs::path& p : paths) keys.push_back(shotKey(p));
    std::vector<std::size_t> order(paths.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort on (folder, stem, name), so paths with equal keys keep their input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

std::vector<std::size_t> shardMembers(const std::vector<fs::path>& sorted, Shard shard) {
    // Shots: runs of consecutive paths with the same folder and stem.
    std::vector<std::size_t> shotStart;
    // A shot starts wherever the folder or the stem differs from the path before.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const auto key = shotKey(sorted[i]);
        if (i == 0 || std::get<0>(key) != std::get<0>(shotKey(sorted[i - 1])) ||
            std::get<1>(key) != std::get<1>(shotKey(sorted[i - 1])))
            shotStart.push_back(i);
    }
    const std::size_t shots = shotStart.size();
    // Shard k (0-based) takes shots [k·S/N, (k+1)·S/N).
    const std::size_t first = (shard.index - 1) * shots / shard.count;
    const std::size_t last = shard.index * shots / shard.count;
    std::vector<std::size_t> out;
    // With more shards than shots some shards get none: S = 2, N = 3 gives shard 1 first = last =
    // 0; an empty list gives every shard nothing.
    if (first == last) return out;
    const std::size_t begin = shotStart[first];
    // The last shot runs to the end of the list.
    const std::size_t end = last < shots ? shotStart[last] : sorted.size();
    for (std::size_t i = begin; i < end; ++i) out.push_back(i);
    return out;
}

}  // namespace lv
