// Cache groups: items with reference times, count limits and trimming that spares listed keys.
#include "library/LVSharedCache.hpp"

#include <algorithm>
#include <map>

// Groups are never removed from the map and each sits in its own allocation, so the returned
// reference stays valid for the whole process.
LVSharedCache& LVSharedCache::cacheGroup(const std::string& name) {
    static std::mutex mutex;
    // Never destroyed: the sweeper may trim while the process exits.
    static auto* const groups = new std::map<std::string, std::unique_ptr<LVSharedCache>>();
    std::lock_guard lock(mutex);
    std::unique_ptr<LVSharedCache>& group = (*groups)[name];
    if (!group) group = std::make_unique<LVSharedCache>(name);
    return *group;
}

std::any LVSharedCache::anyObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = items_.find(key);
    if (it == items_.end()) return {};
    it->second.lastReference = Clock::now();
    // Returned by value: the caller's copy of the stored shared pointer keeps the object alive
    // even if the item is removed right after.
    return it->second.object;
}

void LVSharedCache::setAnyObject(std::any object, const std::string& key) {
    std::lock_guard lock(mutex_);
    // Replacing an item also resets its reference time.
    items_.insert_or_assign(key, Item{std::move(object), Clock::now()});
}

bool LVSharedCache::containsKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return items_.contains(key);
}

void LVSharedCache::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    items_.erase(key);
}

void LVSharedCache::removeObjectsForKeys(const std::vector<std::string>& keys) {
    std::lock_guard lock(mutex_);
    for (const std::string& key : keys) items_.erase(key);
}

void LVSharedCache::removeAllObjects() {
    std::lock_guard lock(mutex_);
    items_.clear();
}

std::size_t LVSharedCache::count() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

void LVSharedCache::updateObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (auto it = items_.find(key); it != items_.end()) it->second.lastReference = Clock::now();
}

std::optional<std::string> LVSharedCache::keyForOldestObject() const {
    std::lock_guard lock(mutex_);
    // A linear scan; among equal times, the first in hash order wins.
    auto oldest = std::min_element(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
        return a.second.lastReference < b.second.lastReference;
    });
    if (oldest == items_.end()) return std::nullopt;
    return oldest->first;
}

std::vector<std::string> LVSharedCache::keysForOldObjects() const {
    std::lock_guard lock(mutex_);
    const std::size_t n = items_.size();
    // Worked numbers: with limit 250, 250 items give 1 key and 260 items give 11; 249 items give
    // none. With limit 0, n + 1 is capped at n, so every key is returned.
    if (n == 0 || n < maxCachedObjects_) return {};
    const std::size_t excess = std::min(n, n + 1 - maxCachedObjects_);
    std::vector<std::pair<Clock::time_point, const std::string*>> byAge;
    byAge.reserve(n);
    // Key pointers stay valid because the lock is held and the map is not changed until they are
    // copied below.
    for (const auto& [key, item] : items_) byAge.emplace_back(item.lastReference, &key);
    // Ties (the same clock tick) fall back to the key, so the choice does not depend on hashing.
    auto older = [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    };
    // Only the first excess entries are ordered; the rest stay unsorted.
    std::partial_sort(byAge.begin(), byAge.begin() + static_cast<std::ptrdiff_t>(excess),
                      byAge.end(), older);
    std::vector<std::string> keys;
    keys.reserve(excess);
    for (std::size_t i = 0; i < excess; ++i) keys.push_back(*byAge[i].second);
    return keys;
}

std::size_t LVSharedCache::maxCachedObjects() const {
    std::lock_guard lock(mutex_);
    return maxCachedObjects_;
}

void LVSharedCache::setMaxCachedObjects(std::size_t limit) {
    std::lock_guard lock(mutex_);
    maxCachedObjects_ = limit;
}

void LVSharedCache::addCacheListener(LVCacheListener* listener) {
    if (!listener) return;
    std::lock_guard lock(listenerMutex_);
    // A listener is added only once, so trimming asks it once.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void LVSharedCache::removeCacheListener(LVCacheListener* listener) {
    std::lock_guard lock(listenerMutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

std::vector<LVCacheListener*> LVSharedCache::cacheListeners() const {
    std::lock_guard lock(listenerMutex_);
    return listeners_;
}

std::size_t LVSharedCache::removeOldObjects() {
    // The two locks are never held together: keys are chosen, listeners are asked, then items are
    // changed, each step under its own lock.
    const std::vector<std::string> old = keysForOldObjects();
    if (old.empty()) return 0;
    LVCacheKeySet inUse;
    {
        // Held while asking, so that a listener being removed is not asked after it has gone.
        std::lock_guard lock(listenerMutex_);
        // merge moves keys out of each listener's returned set; keys already present stay behind
        // and are dropped with that set.
        for (LVCacheListener* listener : listeners_) inUse.merge(listener->imageKeysInUse());
    }
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    // Touching in-use keys makes them the newest, so the next trim does not pick them first.
    for (const std::string& key : inUse)
        if (auto it = items_.find(key); it != items_.end()) it->second.lastReference = now;
    std::size_t removed = 0;
    for (const std::string& key : old)
        if (!inUse.contains(key)) removed += items_.erase(key);
    return removed;
}
