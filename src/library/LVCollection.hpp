// LVCollection: an immutable ordered key→object collection (insertion order plus hashed lookup).
//
// Keys are hashed (Hash, KeyEqual) and unique; objects are compared with ==, so for
// std::shared_ptr objects equality is identity. Keys and objects are held by value: a collection
// of shared_ptr shares the objects, never copies them. "Not found" positions are
// lv::kIndexNotFound (== LVNotFound); absent keys/objects come back as null pointers, which stay
// valid until the collection is next changed.
//
// Complexity: lookup by key is O(1); anything positional on a key (indexOfKey, removal) is O(n).
// Threads: a plain value; concurrent reads are safe, writes need external locking.
// LVMutableCollection (LVMutableCollection.hpp) adds the editing operations; copying a mutable
// collection into an LVCollection is its immutable copy.
#pragma once

#include "util/IndexSet.hpp"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

enum class LVEnumerationOptions : unsigned {
    None = 0,
    Reverse = 1,
};
constexpr bool operator&(LVEnumerationOptions a, LVEnumerationOptions b) {
    return (static_cast<unsigned>(a) & static_cast<unsigned>(b)) != 0;
}
constexpr LVEnumerationOptions operator|(LVEnumerationOptions a, LVEnumerationOptions b) {
    return static_cast<LVEnumerationOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

template <class Key, class Object, class Hash = std::hash<Key>, class KeyEqual = std::equal_to<Key>>
class LVCollection {
  public:
    using key_type = Key;
    using object_type = Object;
    using const_iterator = typename std::vector<Key>::const_iterator;

    LVCollection() = default;
    // Entries in order; a repeated key keeps its first position and takes the later object.
    LVCollection(std::initializer_list<std::pair<Key, Object>> entries) {
        for (const auto& [key, object] : entries) put(key, object);
    }
    // Pairs objects[i] with keys[i] up to the shorter length.
    LVCollection(const std::vector<Object>& objects, const std::vector<Key>& keys) {
        const std::size_t n = std::min(objects.size(), keys.size());
        keys_.reserve(n);
        map_.reserve(n);
        for (std::size_t i = 0; i < n; ++i) put(keys[i], objects[i]);
    }

    // The shared empty collection, created once.
    static const LVCollection& collection() {
        static const LVCollection empty;
        return empty;
    }
    // A copy of `source`, or an empty collection when there is none.
    static LVCollection collectionWithCollection(const LVCollection* source) {
        return source ? *source : LVCollection();
    }

    std::size_t count() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }

    const Object* objectForKey(const Key& key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }
    bool containsKey(const Key& key) const { return map_.find(key) != map_.end(); }

    const Key* firstKey() const { return keys_.empty() ? nullptr : &keys_.front(); }
    const Key* lastKey() const { return keys_.empty() ? nullptr : &keys_.back(); }
    const Key* keyAtIndex(std::size_t index) const {
        return index < keys_.size() ? &keys_[index] : nullptr;
    }
    std::size_t indexOfKey(const Key& key) const {
        if (!containsKey(key)) return lv::kIndexNotFound;
        return position(key);
    }

    const Object* firstObject() const {
        return keys_.empty() ? nullptr : objectForKey(keys_.front());
    }
    const Object* lastObject() const {
        return keys_.empty() ? nullptr : objectForKey(keys_.back());
    }
    const Object* objectAtIndex(std::size_t index) const {
        return index < keys_.size() ? objectForKey(keys_[index]) : nullptr;
    }
    // The first position, in collection order, whose object equals `object`.
    std::size_t indexOfObject(const Object& object) const {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (map_.at(keys_[i]) == object) return i;
        return lv::kIndexNotFound;
    }
    bool containsObject(const Object& object) const {
        return indexOfObject(object) != lv::kIndexNotFound;
    }

    // Positions past the end are skipped.
    std::vector<Key> keysAtIndexes(const lv::IndexSet& indexes) const {
        std::vector<Key> out;
        for (std::size_t i : indexes) {
            if (i >= keys_.size()) break;
            out.push_back(keys_[i]);
        }
        return out;
    }
    std::vector<Object> objectsAtIndexes(const lv::IndexSet& indexes) const {
        std::vector<Object> out;
        for (std::size_t i : indexes) {
            if (i >= keys_.size()) break;
            out.push_back(map_.at(keys_[i]));
        }
        return out;
    }
    // Objects of the given keys in the given order; missing keys are skipped.
    std::vector<Object> objectsForKeys(const std::vector<Key>& keys) const {
        std::vector<Object> out;
        out.reserve(keys.size());
        for (const Key& key : keys)
            if (const Object* object = objectForKey(key)) out.push_back(*object);
        return out;
    }
    // The entries at [location, location + length), clipped to the collection.
    LVCollection collectionWithRange(std::size_t location, std::size_t length) const {
        LVCollection out;
        const std::size_t first = std::min(location, keys_.size());
        const std::size_t last = first + std::min(length, keys_.size() - first);
        for (std::size_t i = first; i < last; ++i) out.put(keys_[i], map_.at(keys_[i]));
        return out;
    }

    const std::vector<Key>& allKeys() const { return keys_; }
    std::vector<Object> allObjects() const {
        std::vector<Object> out;
        out.reserve(keys_.size());
        for (const Key& key : keys_) out.push_back(map_.at(key));
        return out;
    }

    // Positions whose key (object) is among the given ones.
    lv::IndexSet indexesOfKeys(const std::vector<Key>& keys) const {
        const std::unordered_set<Key, Hash, KeyEqual> wanted(keys.begin(), keys.end());
        lv::IndexSet out;
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (wanted.count(keys_[i])) out.add(i);
        return out;
    }
    lv::IndexSet indexesOfObjects(const std::vector<Object>& objects) const {
        lv::IndexSet out;
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (std::find(objects.begin(), objects.end(), map_.at(keys_[i])) != objects.end())
                out.add(i);
        return out;
    }

    // visitor(const Key&, std::size_t index, bool& stop); the collection must not change meanwhile.
    template <class Visitor>
    void enumerateKeys(Visitor&& visitor,
                       LVEnumerationOptions options = LVEnumerationOptions::None) const {
        visit(options, [&](std::size_t i, bool& stop) { visitor(keys_[i], i, stop); });
    }
    // visitor(const Key&, const Object&, std::size_t index, bool& stop).
    template <class Visitor>
    void enumerateKeysAndObjects(Visitor&& visitor,
                                 LVEnumerationOptions options = LVEnumerationOptions::None) const {
        visit(options,
              [&](std::size_t i, bool& stop) { visitor(keys_[i], map_.at(keys_[i]), i, stop); });
    }

    // Range-for visits the keys in order.
    const_iterator begin() const { return keys_.begin(); }
    const_iterator end() const { return keys_.end(); }

    // For logs and test messages: a summary line, then the keys and the objects.
    std::string description() const {
        std::ostringstream out;
        out << "<LVCollection: " << keys_.size() << " entries>\nKeys: (";
        if constexpr (requires(std::ostream & os, const Key& k) { os << k; }) {
            for (std::size_t i = 0; i < keys_.size(); ++i) out << (i ? ", " : "") << keys_[i];
        }
        out << ")\nObjects:(";
        if constexpr (requires(std::ostream & os, const Object& o) { os << o; }) {
            for (std::size_t i = 0; i < keys_.size(); ++i)
                out << (i ? ", " : "") << map_.at(keys_[i]);
        }
        out << ")";
        return out.str();
    }

    // Same keys in the same order with equal objects.
    friend bool operator==(const LVCollection& a, const LVCollection& b) {
        if (a.keys_.size() != b.keys_.size()) return false;
        for (std::size_t i = 0; i < a.keys_.size(); ++i) {
            if (!KeyEqual{}(a.keys_[i], b.keys_[i])) return false;
            if (!(a.map_.at(a.keys_[i]) == b.map_.at(b.keys_[i]))) return false;
        }
        return true;
    }

  protected:
    // Position of a key known to be present.
    std::size_t position(const Key& key) const {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (KeyEqual{}(keys_[i], key)) return i;
        return lv::kIndexNotFound;
    }
    // Appends a new key or replaces the object of a present one in place.
    void put(const Key& key, const Object& object) {
        auto [it, inserted] = map_.insert_or_assign(key, object);
        if (inserted) keys_.push_back(key);
    }

    template <class Step>
    void visit(LVEnumerationOptions options, Step&& step) const {
        bool stop = false;
        const std::size_t n = keys_.size();
        for (std::size_t k = 0; k < n && !stop; ++k)
            step(options & LVEnumerationOptions::Reverse ? n - 1 - k : k, stop);
    }

    std::vector<Key> keys_;                                // order; no duplicates
    std::unordered_map<Key, Object, Hash, KeyEqual> map_;  // exactly the keys of keys_
};

extern template class LVCollection<std::string, std::string>;
