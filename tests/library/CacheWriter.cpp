// A writer of the metadata cache in a process of its own, for the test of several writers:
// stores COUNT records of its own and a quarter as many shared with the other writers, fifty at a
// time, then leaves "writer-INDEX.ok" beside the database when every batch was stored.
//
// Usage: library_cache_writer DATABASE INDEX COUNT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "library/LVMetadataCache.hpp"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::filesystem::path path = argv[1];
    const int index = std::atoi(argv[2]), count = std::atoi(argv[3]);
    std::vector<std::string> notices;
    auto cache = LVMetadataCache::open(path, &notices);
    if (!cache) {
        for (const auto& n : notices) std::fprintf(stderr, "%s\n", n.c_str());
        return 1;
    }
    bool ok = true;
    std::vector<LVMetadataCache::Entry> batch;
    auto flush = [&] {
        ok = cache->store(batch) && ok;
        batch.clear();
    };
    for (int i = 0; i < count; ++i) {
        auto values = std::make_shared<LVFileInfo::Values>();
        values->width = i;
        batch.push_back(
            {"/w" + std::to_string(index) + "/" + std::to_string(i) + ".jpg",
             {{std::uint64_t(i), index, std::uint64_t(i)}, "public.jpeg", {}, {}, values}});
        if (i < count / 4)
            batch.push_back({"/common/" + std::to_string(i) + ".jpg",
                             {{1, 1, 1}, "public.jpeg", {}, {}, values}});
        if (batch.size() >= 50) flush();
    }
    flush();
    for (const auto& n : cache->takeNotices()) std::fprintf(stderr, "%s\n", n.c_str());
    if (ok) std::ofstream(path.parent_path() / ("writer-" + std::to_string(index) + ".ok"));
    return ok ? 0 : 1;
}
