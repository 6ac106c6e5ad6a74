// LVMutableCollection: the editable ordered key→object collection.
//
// Adds to LVCollection (same contract for keys, objects, not-found and threads) the operations
// that add, move, remove, sort and group entries. Keys are taken by value, so a key read from
// the collection itself (`c.addObject(o, *c.firstKey())`) stays valid while its entry moves.
// Comparators return an ordering like lv::compareString: negative, zero or positive. Sorting is
// stable. Removal of positions or keys that are not there does nothing.
#pragma once

#include "library/LVCollection.hpp"

template <class Key, class Object, class Hash = std::hash<Key>, class KeyEqual = std::equal_to<Key>>
class LVMutableCollection : public LVCollection<Key, Object, Hash, KeyEqual> {
    using Base = LVCollection<Key, Object, Hash, KeyEqual>;

  public:
    static constexpr std::size_t kDefaultCapacity = 16;

    explicit LVMutableCollection(std::size_t capacity = kDefaultCapacity) {
        this->keys_.reserve(capacity);
        this->map_.reserve(capacity);
    }
    // The mutable copy of any collection.
    LVMutableCollection(const Base& other) : Base(other) {}
    using Base::Base;

    // Appends the entry; a present key is first taken out of its position (re-adding moves the
    // entry to the end).
    void addObject(Object object, Key key) {
        if (this->containsKey(key)) eraseKeyAt(this->position(key));
        this->keys_.push_back(key);
        this->map_.insert_or_assign(key, std::move(object));
    }

    // A new key is appended; a present key keeps its position and takes the new object.
    void setObject(Object object, Key key) { this->put(key, std::move(object)); }

    // Only for index ≤ count (otherwise nothing happens). A new key goes in at `index`; a key
    // already at `index` just takes the object; a key elsewhere moves to `index`, or to
    // `index - 1` when it stood before it (its removal shifted the later positions down).
    void insertObject(Object object, Key key, std::size_t index) {
        if (index > this->count()) return;
        if (this->containsKey(key)) {
            const std::size_t old = this->position(key);
            if (old != index) {
                eraseKeyAt(old);
                const std::size_t target = old < index ? index - 1 : index;
                this->keys_.insert(this->keys_.begin() + static_cast<std::ptrdiff_t>(target), key);
            }
        } else {
            this->keys_.insert(this->keys_.begin() + static_cast<std::ptrdiff_t>(index), key);
        }
        this->map_.insert_or_assign(key, std::move(object));
    }

    // Adds the other collection's entries in its order, except keys already present (which keep
    // their object and position).
    void addEntriesFromCollection(const Base& other) {
        for (const Key& key : other.allKeys())
            if (!this->containsKey(key)) addObject(*other.objectForKey(key), key);
    }

    // Removes every entry whose object equals `object`.
    void removeObject(const Object& object) {
        const Object target = object;  // `object` may live in this collection
        std::erase_if(this->keys_, [&](const Key& key) {
            auto it = this->map_.find(key);
            if (!(it->second == target)) return false;
            this->map_.erase(it);
            return true;
        });
    }

    void removeObjectForKey(const Key& key) {
        if (this->containsKey(key)) eraseKeyAt(this->position(key));
    }
    void removeObjectsForKeys(std::vector<Key> keys) {  // a copy: it may be allKeys() itself
        for (const Key& key : keys) removeObjectForKey(key);
    }

    void removeObjectAtIndex(std::size_t index) {
        if (index < this->count()) eraseKeyAt(index);
    }
    void removeObjectsAtIndexes(const lv::IndexSet& indexes) {
        std::size_t i = 0;
        std::erase_if(this->keys_, [&](const Key& key) {
            const bool remove = indexes.contains(i++);
            if (remove) this->map_.erase(key);
            return remove;
        });
    }
    void removeLastObject() {
        if (!this->empty()) eraseKeyAt(this->count() - 1);
    }
    void removeAllObjects() {
        this->keys_.clear();
        this->map_.clear();
    }

    // comparator(const Key&, const Key&) → ordering; objects stay with their keys.
    template <class Comparator>
    void sortKeys(Comparator&& comparator) {
        std::stable_sort(this->keys_.begin(), this->keys_.end(),
                         [&](const Key& a, const Key& b) { return comparator(a, b) < 0; });
    }

    // comparator(key1, object1, key2, object2) → ordering.
    template <class Comparator>
    void sortKeysAndObjects(Comparator&& comparator) {
        auto entries = this->entries();
        std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
            return comparator(*a.first, *a.second, *b.first, *b.second) < 0;
        });
        assignOrder(entries);
    }

    // A present key takes the object in place. A new key is inserted where a binary search of the
    // entries [location, location + length) (clipped to the collection, assumed sorted by
    // `comparator(key1, object1, key2, object2)`) puts it: after any entries that compare equal.
    template <class Comparator>
    void addObject(Object object, Key key, std::size_t location, std::size_t length,
                   Comparator&& comparator) {
        if (this->containsKey(key)) {
            this->map_.insert_or_assign(key, std::move(object));
            return;
        }
        std::size_t low = std::min(location, this->count());
        std::size_t high = low + std::min(length, this->count() - low);
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            const Key& midKey = this->keys_[mid];
            if (comparator(key, object, midKey, this->map_.at(midKey)) < 0)
                high = mid;
            else
                low = mid + 1;
        }
        this->keys_.insert(this->keys_.begin() + static_cast<std::ptrdiff_t>(low), key);
        this->map_.insert_or_assign(key, std::move(object));
    }

    // Reorders so that entries with equal objects are adjacent: each later entry joins the run of
    // the first entry of its kind; runs keep the order of their first occurrence, entries their
    // relative order.
    void groupEqualObjects() {
        if constexpr (requires(const Object& o) { std::hash<Object>{}(o); }) {
            // Buckets by hash so that large collections with few kinds stay near-linear.
            std::unordered_multimap<std::size_t, std::size_t> runsByHash;
            group([&](const Object& object, const auto& runs) -> std::size_t {
                const std::size_t h = std::hash<Object>{}(object);
                auto [first, last] = runsByHash.equal_range(h);
                for (auto it = first; it != last; ++it)
                    if (*runs[it->second].front().second == object) return it->second;
                runsByHash.emplace(h, runs.size());
                return runs.size();
            });
        } else {
            groupEqualObjects([](const Object& a, const Object& b) { return a == b; });
        }
    }
    // isSame(const Object&, const Object&) → bool decides what counts as equal.
    template <class Predicate>
    void groupEqualObjects(Predicate&& isSame) {
        group([&](const Object& object, const auto& runs) -> std::size_t {
            for (std::size_t r = 0; r < runs.size(); ++r)
                if (isSame(*runs[r].front().second, object)) return r;
            return runs.size();
        });
    }

  private:
    using Entry = std::pair<const Key*, const Object*>;

    void eraseKeyAt(std::size_t index) {
        this->map_.erase(this->keys_[index]);
        this->keys_.erase(this->keys_.begin() + static_cast<std::ptrdiff_t>(index));
    }

    std::vector<Entry> entries() const {
        std::vector<Entry> out;
        out.reserve(this->count());
        for (const Key& key : this->keys_) out.emplace_back(&key, &this->map_.at(key));
        return out;
    }

    void assignOrder(const std::vector<Entry>& entries) {
        std::vector<Key> keys;
        keys.reserve(entries.size());
        for (const Entry& e : entries) keys.push_back(*e.first);
        this->keys_ = std::move(keys);
    }

    // runOf(object, runs) → index of the run the entry joins (runs.size() for a new run).
    template <class RunOf>
    void group(RunOf&& runOf) {
        std::vector<std::vector<Entry>> runs;
        for (const Entry& e : entries()) {
            const std::size_t r = runOf(*e.second, runs);
            if (r == runs.size()) runs.emplace_back();
            runs[r].push_back(e);
        }
        std::vector<Entry> ordered;
        ordered.reserve(this->count());
        for (const auto& run : runs) ordered.insert(ordered.end(), run.begin(), run.end());
        assignOrder(ordered);
    }
};

extern template class LVMutableCollection<std::string, std::string>;
