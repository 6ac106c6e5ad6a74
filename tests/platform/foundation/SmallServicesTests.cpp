// UUIDs, the monotonic clock and the XDG folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "TestFolder.hpp"
#include "platform/foundation/MonotonicClock.hpp"
#include "platform/foundation/Uuid.hpp"
#include "platform/foundation/XdgFolders.hpp"

TEST(Uuid, RandomUuidsAreCanonicalVersion4AndDistinct) {
    const std::regex canonical(
        "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string s = lvp::Uuid::random().string();
        ASSERT_TRUE(std::regex_match(s, canonical)) << s;
        seen.insert(s);
    }
    // All 1000 strings are distinct.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Uuid, ParsesEitherCaseAndRejectsMalformedText) {
    auto parsed = lvp::Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    // Lowercase input parses, and string() gives uppercase.
    EXPECT_EQ(parsed->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // The first byte comes from the first two hex digits.
    EXPECT_EQ(parsed->bytes()[0], 0xE6);
    EXPECT_TRUE(lvp::Uuid().isNil());
    for (const char* bad :
         {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
          "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", "E621E1F8-C36C-495A-93FC+0C247A3E6E5F",
          "G621E1F8-C36C-495A-93FC-0C247A3E6E5F"})
        EXPECT_FALSE(lvp::Uuid::parse(bad)) << bad;
}

TEST(MonotonicClock, UniqueCountsNeverRepeatAcrossThreads) {
    constexpr int kThreads = 4, kEach = 20000;
    std::vector<std::vector<std::uint64_t>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread fills only its own vector, so there is no lock.
            for (int i = 0; i < kEach; ++i) results[t].push_back(lvp::uniqueMonotonicCount());
        });
    for (auto& t : threads) t.join();
    std::vector<std::uint64_t> all;
    for (const auto& r : results) {
        EXPECT_TRUE(std::is_sorted(r.begin(), r.end()));
        // On a sorted range, finding no equal neighbours means the values strictly increase.
        EXPECT_EQ(std::adjacent_find(r.begin(), r.end()), r.end());  // strictly increasing
        all.insert(all.end(), r.begin(), r.end());
    }
    std::sort(all.begin(), all.end());
    // After merging and sorting, no value appears twice, not even across threads.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    const std::uint64_t earlier = lvp::monotonicNanoseconds();
    const std::uint64_t later = lvp::monotonicNanoseconds();
    EXPECT_LE(earlier, later);
}

TEST(XdgFolders, EnvironmentWinsWhenAbsoluteOtherwiseHome) {
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/tmp/cfg");
        ScopedEnv data("XDG_DATA_HOME", "/tmp/data");
        ScopedEnv cache("XDG_CACHE_HOME", "/tmp/cache");
        // Absolute XDG variables are used as they are, with "lumivorant" appended.
        EXPECT_EQ(lvp::applicationConfigFolder(), "/tmp/cfg/lumivorant");
        EXPECT_EQ(lvp::applicationDataFolder(), "/tmp/data/lumivorant");
        EXPECT_EQ(lvp::applicationCacheFolder(), "/tmp/cache/lumivorant");
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", "relative/cfg");  // invalid: must be ignored
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv cache("XDG_CACHE_HOME", "");
        // A relative value, an unset variable and an empty value each fall back to the standard
        // folders under HOME.
        EXPECT_EQ(lvp::configHome(), "/home/tester/.config");
        EXPECT_EQ(lvp::dataHome(), "/home/tester/.local/share");
        EXPECT_EQ(lvp::cacheHome(), "/home/tester/.cache");
    }
    ScopedEnv noHome("HOME", nullptr);
    // HOME is unset here, yet homeFolder still returns an absolute path.
    EXPECT_TRUE(lvp::homeFolder().is_absolute());  // from the password database
}
