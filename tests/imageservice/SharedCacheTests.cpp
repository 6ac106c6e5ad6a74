// Cache groups: typed objects, least-recently-used choice, trimming that spares what listeners
// show, and the sweeper.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "library/LVImageCache.hpp"
#include "library/LVSharedCache.hpp"

namespace {

using namespace std::chrono_literals;

std::string key(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "k%04d", i);
    return text;
}

struct Visible : LVCacheListener {
    LVCacheKeySet keys;
    LVCacheKeySet imageKeysInUse() const override { return keys; }
};

// Fills the group with `count` items, oldest first; the reference times are strictly increasing.
void fill(LVSharedCache& cache, int count) {
    for (int i = 0; i < count; ++i) {
        cache.setObject(std::make_shared<int>(i), key(i));
        std::this_thread::sleep_for(1us);
    }
}

TEST(SharedCache, GroupsAreMadeOnceAndHoldTypedObjects) {
    LVSharedCache& group = LVSharedCache::cacheGroup("typed");
    EXPECT_EQ(&group, &LVSharedCache::cacheGroup("typed"));
    EXPECT_NE(&group, &LVSharedCache::cacheGroup("other"));
    group.setObject(std::make_shared<std::string>("thumb"), "a");
    group.setObject(std::shared_ptr<int>(), "null");  // ignored
    ASSERT_TRUE(group.objectForKey<std::string>("a"));
    EXPECT_EQ(*group.objectForKey<std::string>("a"), "thumb");
    EXPECT_FALSE(group.objectForKey<int>("a"));  // another type
    EXPECT_FALSE(group.objectForKey<std::string>("missing"));
    EXPECT_EQ(group.count(), 1u);
    group.removeAllObjects();
    EXPECT_EQ(group.count(), 0u);
    EXPECT_FALSE(group.keyForOldestObject());
}

TEST(SharedCache, ReadingAnItemMakesItTheMostRecent) {
    LVSharedCache& group = LVSharedCache::cacheGroup("recent");
    group.removeAllObjects();
    fill(group, 3);
    EXPECT_EQ(group.keyForOldestObject(), key(0));
    group.objectForKey<int>(key(0));
    EXPECT_EQ(group.keyForOldestObject(), key(1));
    group.updateObjectForKey(key(1));
    EXPECT_EQ(group.keyForOldestObject(), key(2));
}

TEST(SharedCache, TrimmingRemovesTheOldestButSparesVisibleItems) {
    LVSharedCache& group = LVSharedCache::cacheGroup("trim");
    group.removeAllObjects();
    group.setMaxCachedObjects(250);
    fill(group, 260);
    // 260 items, limit 250: room for one more means the 11 oldest go.
    const std::vector<std::string> old = group.keysForOldObjects();
    ASSERT_EQ(old.size(), 11u);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(old[i], key(i));

    // 20 visible items, 5 of them among the oldest.
    Visible visible;
    for (int i = 0; i < 5; ++i) visible.keys.insert(key(i * 2));
    for (int i = 100; i < 115; ++i) visible.keys.insert(key(i));
    group.addCacheListener(&visible);
    group.addCacheListener(nullptr);
    EXPECT_EQ(group.cacheListeners().size(), 1u);
    EXPECT_EQ(group.removeOldObjects(), 6u);
    EXPECT_EQ(group.count(), 254u);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(group.containsKey(key(i)), i % 2 == 0 && i < 10) << i;
    // The spared ones were touched: the oldest now is the first never-visible survivor.
    EXPECT_EQ(group.keyForOldestObject(), key(11));
    group.removeCacheListener(&visible);
    EXPECT_TRUE(group.cacheListeners().empty());

    // Below the limit nothing is old.
    group.removeObjectsForKeys({key(11), key(12), key(13), key(14), key(15)});
    EXPECT_EQ(group.count(), 249u);
    EXPECT_TRUE(group.keysForOldObjects().empty());
    EXPECT_EQ(group.removeOldObjects(), 0u);
}

TEST(SharedCache, TheSweeperTrimsTheImageCacheByItself) {
    LVImageCache::setSweepInterval(20ms);
    LVImageCache::uncacheAllImages();
    LVImageCache::setMaxCachedImages(10);
    for (int i = 0; i < 30; ++i) LVImageCache::cacheImage(std::make_shared<int>(i), key(i));
    EXPECT_EQ(LVImageCache::cachedImageForKey<int>(key(29)).get() != nullptr, true);
    LVImageCache::uncacheImageForKey(key(29));
    EXPECT_FALSE(LVImageCache::cachedImageForKey<int>(key(29)));
    for (int i = 0; i < 300 && LVImageCache::group().count() > 10; ++i)
        std::this_thread::sleep_for(10ms);
    // Trimmed to the limit less one (room for the next image).
    EXPECT_EQ(LVImageCache::group().count(), 9u);
    LVImageCache::uncacheAllImages();
    EXPECT_EQ(LVImageCache::group().count(), 0u);
    LVImageCache::setSweepInterval(60s);
}

}  // namespace
