// LVSharedCache: a named in-memory cache group (decoded thumbnails for the browser) with a count
// limit, least-recently-used trimming that spares what listeners show, and LVCacheListener.
//
// Objects are any shared type (held as std::shared_ptr<const T>); objectForKey<T> returns null for
// an absent key or an object of another type. Every read through objectForKey touches the item
// (renews its reference time).
// Ownership: groups live for the whole process (cacheGroup() hands out the same one per name);
// the cache holds its objects strongly. Listeners are not owned: remove a listener before it dies
// (removeCacheListener waits for a trim in progress that may be asking it).
// Threads: every member may be called from any thread; the sweeper trims from its own thread
// while the main thread reads and writes. Listeners are asked from the thread that trims and must
// not call back into the same cache from imageKeysInUse().
#pragma once

#include <any>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using LVCacheKeySet = std::unordered_set<std::string>;

class LVCacheListener {
  public:
    virtual ~LVCacheListener() = default;
    // Keys of the images currently on screen; they survive trimming.
    virtual LVCacheKeySet imageKeysInUse() const = 0;
};

class LVSharedCache {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kDefaultMaxCachedObjects = 250;

    // The group named `name`, made on first request.
    static LVSharedCache& cacheGroup(const std::string& name);

    explicit LVSharedCache(std::string name) : name_(std::move(name)) {}
    LVSharedCache(const LVSharedCache&) = delete;
    LVSharedCache& operator=(const LVSharedCache&) = delete;

    const std::string& name() const { return name_; }

    template <class T>
    std::shared_ptr<const T> objectForKey(const std::string& key) {
        const std::any object = anyObjectForKey(key);
        const auto* typed = std::any_cast<std::shared_ptr<const T>>(&object);
        return typed ? *typed : nullptr;
    }
    // Stores (replacing) with the current time; a null object is ignored.
    template <class T>
    void setObject(std::shared_ptr<const T> object, const std::string& key) {
        if (object) setAnyObject(std::any(std::move(object)), key);
    }
    template <class T>
    void setObject(std::shared_ptr<T> object, const std::string& key) {
        setObject(std::shared_ptr<const T>(std::move(object)), key);
    }

    bool containsKey(const std::string& key) const;
    void removeObjectForKey(const std::string& key);
    void removeObjectsForKeys(const std::vector<std::string>& keys);
    void removeAllObjects();
    std::size_t count() const;
    // Touches the item's reference time (nothing for an absent key).
    void updateObjectForKey(const std::string& key);

    // The least recently used key; nullopt when empty.
    std::optional<std::string> keyForOldestObject() const;
    // With n items and the limit m, when n ≥ m: the n + 1 − m least recently used keys, oldest
    // first (room for one more); otherwise none.
    std::vector<std::string> keysForOldObjects() const;

    std::size_t maxCachedObjects() const;
    void setMaxCachedObjects(std::size_t limit);

    void addCacheListener(LVCacheListener* listener);
    void removeCacheListener(LVCacheListener* listener);
    std::vector<LVCacheListener*> cacheListeners() const;

    // keysForOldObjects, less the keys any listener has in use (which are touched, so visible
    // images become the most recent), are removed. Returns how many were removed.
    std::size_t removeOldObjects();

  private:
    struct Item {
        std::any object;
        Clock::time_point lastReference;
    };
    std::any anyObjectForKey(const std::string& key);
    void setAnyObject(std::any object, const std::string& key);

    const std::string name_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Item> items_;
    std::size_t maxCachedObjects_ = kDefaultMaxCachedObjects;
    // Separate from mutex_ so that reads go on while listeners are asked.
    mutable std::mutex listenerMutex_;
    std::vector<LVCacheListener*> listeners_;
};
