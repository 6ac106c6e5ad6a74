// The browser's thumbnail cache group and its once-a-minute sweeper.
#include "library/LVImageCache.hpp"

#include <atomic>

#include "platform/dispatch/DispatchQueue.hpp"

namespace {

// The sweep period in milliseconds. It is atomic because setSweepInterval may run on any thread
// while the sweeper reads it. It is read each time a sweep is scheduled, so a new interval applies
// only after the sweep already pending has fired.
std::atomic<long long> sweepMilliseconds{60000};

void scheduleSweep(lvp::DispatchQueue& queue) {
    // Each sweep schedules the next one, so the chain runs until the queue is destroyed. Capturing
    // the queue by reference holds only because it is a function-local static.
    queue.asyncAfter(std::chrono::milliseconds(sweepMilliseconds.load()), [&queue] {
        LVSharedCache& group = LVImageCache::group();
        if (group.count() > group.maxCachedObjects()) group.removeOldObjects();
        scheduleSweep(queue);
    });
}

// Started once, on the first use of the image cache; lives until the process ends (its
// destruction drops the pending sweep and joins the thread).
void startSweeper() {
    // A function-local static is initialised exactly once, even under concurrent callers, so only
    // one sweep chain is ever started.
    static lvp::DispatchQueue* const sweeper = [] {
        static lvp::DispatchQueue queue("lumivorant.imagecache.sweeper");
        scheduleSweep(queue);
        return &queue;
    }();
    (void)sweeper;
}

}  // namespace

LVSharedCache& LVImageCache::group() {
    static LVSharedCache& group = LVSharedCache::cacheGroup(std::string(kLVImageCacheGroupName));
    startSweeper();
    return group;
}

std::size_t LVImageCache::maxCachedImages() {
    return group().maxCachedObjects();
}

void LVImageCache::setMaxCachedImages(std::size_t limit) {
    group().setMaxCachedObjects(limit);
}

void LVImageCache::uncacheImageForKey(const std::string& key) {
    group().removeObjectForKey(key);
}

void LVImageCache::uncacheImagesForKeys(const std::vector<std::string>& keys) {
    group().removeObjectsForKeys(keys);
}

void LVImageCache::uncacheAllImages() {
    group().removeAllObjects();
}

void LVImageCache::addCacheListener(LVCacheListener* listener) {
    group().addCacheListener(listener);
}

void LVImageCache::removeCacheListener(LVCacheListener* listener) {
    group().removeCacheListener(listener);
}

std::size_t LVImageCache::removeOldImages() {
    return group().removeOldObjects();
}

void LVImageCache::setSweepInterval(std::chrono::milliseconds interval) {
    // Zero or negative intervals are clamped to 1 ms. For example, -5 ms becomes 1 ms.
    sweepMilliseconds = std::max<long long>(1, interval.count());
}
