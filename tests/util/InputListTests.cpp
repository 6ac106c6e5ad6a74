// Path lists and shards: every photo in exactly one shard, the files of a shot together, and the
// same split whatever order the list came in.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "util/InputList.hpp"

namespace {

namespace fs = std::filesystem;

TEST(InputList, SplitsLinesAndNulSeparatedLists) {
    struct Case {
        std::string text;
        bool nul;
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {"a.jpg\nb c.jpg\n", false, {"a.jpg", "b c.jpg"}},
        {"a.jpg\n\n\nb.jpg", false, {"a.jpg", "b.jpg"}},  // empty lines, no final newline
        {std::string("odd\nname.jpg\0x.jpg\0", 19), true, {"odd\nname.jpg", "x.jpg"}},
        {std::string("\0\0a\0", 4), true, {"a"}},
        {"", false, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(lv::splitPathList(c.text, c.nul), c.paths) << c.text;
}

TEST(InputList, ParsesShards) {
    std::string problem;
    EXPECT_EQ(lv::parseShard("1/1", problem), (lv::Shard{1, 1}));
    EXPECT_EQ(lv::parseShard("3/7", problem), (lv::Shard{3, 7}));
    for (const char* bad : {"0/3", "4/3", "1/0", "1", "/3", "1/", "a/b", "1/3x", "-1/3", " 1/3"}) {
        EXPECT_FALSE(lv::parseShard(bad, problem)) << bad;
        EXPECT_NE(problem.find("K/N"), std::string::npos);
    }
}

// Shots of several folders, some with a RAW and a JPEG, some names that sort between others.
std::vector<fs::path> photos() {
    std::vector<fs::path> out;
    for (const char* folder : {"/card/DCIM/100", "/card/DCIM/101", "/other"})
        for (int i = 0; i < 7; ++i) {
            const std::string stem = std::string(folder) + "/IMG_" + std::to_string(i);
            out.emplace_back(stem + ".JPG");
            if (i % 3 == 0) out.emplace_back(stem + ".CR2");
            if (i == 4) out.emplace_back(stem + ".Foo.jpg");  // a stem of its own
        }
    out.emplace_back("/card/DCIM/100/IMG_1-edit.jpg");
    return out;
}

std::vector<fs::path> inShardOrder(std::vector<fs::path> paths) {
    std::vector<fs::path> out;
    for (std::size_t i : lv::shardOrder(paths)) out.push_back(paths[i]);
    return out;
}

TEST(InputList, ShardsTakeEveryPhotoOnceAndKeepShotsTogether) {
    const std::vector<fs::path> list = photos();
    std::vector<fs::path> reversed(list.rbegin(), list.rend());
    const std::vector<fs::path> sorted = inShardOrder(list);
    // The order does not depend on the order of the list.
    ASSERT_EQ(inShardOrder(reversed), sorted);

    for (std::size_t n = 1; n <= 7; ++n) {
        SCOPED_TRACE("N = " + std::to_string(n));
        std::map<fs::path, int> taken;
        std::map<std::string, std::set<std::size_t>> shardsOfShot;
        std::vector<std::size_t> shotsPerShard;
        for (std::size_t k = 1; k <= n; ++k) {
            std::set<std::string> shots;
            for (std::size_t i : lv::shardMembers(sorted, {k, n})) {
                ++taken[sorted[i]];
                const fs::path& p = sorted[i];
                const std::string name = p.filename().string();
                const std::string shot =
                    p.parent_path().string() + "/" + name.substr(0, name.rfind('.'));
                shardsOfShot[shot].insert(k);
                shots.insert(shot);
            }
            shotsPerShard.push_back(shots.size());
        }
        EXPECT_EQ(taken.size(), list.size());
        for (const auto& [path, times] : taken) EXPECT_EQ(times, 1) << path;
        for (const auto& [shot, shards] : shardsOfShot) EXPECT_EQ(shards.size(), 1u) << shot;
        const auto [least, most] = std::minmax_element(shotsPerShard.begin(), shotsPerShard.end());
        EXPECT_LE(*most - *least, 1u);
    }
    // More shards than shots: the extra shards are empty, and nothing is lost.
    const std::vector<fs::path> two = inShardOrder({"/a/x.jpg", "/a/x.cr2", "/a/y.jpg"});
    std::size_t total = 0;
    for (std::size_t k = 1; k <= 5; ++k) total += lv::shardMembers(two, {k, 5}).size();
    EXPECT_EQ(total, 3u);
    EXPECT_TRUE(lv::shardMembers({}, {1, 3}).empty());
}

}  // namespace
