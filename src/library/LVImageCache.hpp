// LVImageCache: the browser's thumbnail cache, the cache group "LVImageCacheGroup" keyed by
// browserItemUUID, and its sweeper, which trims the group once a minute.
//
// Images are any shared type the caller chooses (the app keeps what it draws); the engine's own
// callers keep LVImage. The sweeper starts on the first use of any function here and runs until
// the process ends; it trims only when the group holds more than its limit.
// Threads: every function may be called from any thread (LVSharedCache's rules).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/LVSharedCache.hpp"

inline constexpr std::string_view kLVImageCacheGroupName = "LVImageCacheGroup";

class LVImageCache {
  public:
    static LVSharedCache& group();

    static std::size_t maxCachedImages();
    static void setMaxCachedImages(std::size_t limit);

    template <class T>
    static void cacheImage(std::shared_ptr<T> image, const std::string& key) {
        group().setObject(std::move(image), key);
    }
    template <class T>
    static std::shared_ptr<const T> cachedImageForKey(const std::string& key) {
        return group().objectForKey<T>(key);
    }
    static void uncacheImageForKey(const std::string& key);
    static void uncacheImagesForKeys(const std::vector<std::string>& keys);
    static void uncacheAllImages();

    // Null listeners are ignored.
    static void addCacheListener(LVCacheListener* listener);
    static void removeCacheListener(LVCacheListener* listener);

    // One trim of the group (LVSharedCache::removeOldObjects); returns how many were removed.
    static std::size_t removeOldImages();

    // The sweeper's period (60 s); tests shorten it.
    static void setSweepInterval(std::chrono::milliseconds interval);

    LVImageCache() = delete;
};
