// Tests of the ordered collections: positional rules of adding, setting, inserting and moving,
// removal, sorting, sorted insertion and grouping.
#include "library/LVCollection.hpp"
#include "library/LVMutableCollection.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Collection = LVCollection<std::string, int>;
using Mutable = LVMutableCollection<std::string, int>;
using Keys = std::vector<std::string>;
using Objects = std::vector<int>;

// a=1, b=2, c=3, d=4
Mutable abcd() {
    // Each call returns a new collection, so a test that changes its copy leaves the other tests
    // unaffected.
    return Mutable{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
}

TEST(LVCollection, ReadingAndPositionalAccess) {
    const Collection c = abcd();
    EXPECT_EQ(c.count(), 4u);
    EXPECT_EQ(*c.firstKey(), "a");
    EXPECT_EQ(*c.lastKey(), "d");
    EXPECT_EQ(*c.objectAtIndex(2), 3);
    EXPECT_EQ(*c.lastObject(), 4);
    // Positional access returns a pointer, which is null past the end instead of throwing.
    EXPECT_EQ(c.keyAtIndex(4), nullptr);  // past the end: none
    EXPECT_EQ(c.objectAtIndex(4), nullptr);
    EXPECT_EQ(c.objectForKey("x"), nullptr);
    EXPECT_EQ(c.indexOfKey("c"), 2u);
    EXPECT_EQ(c.indexOfKey("x"), LVNotFound);
    EXPECT_EQ(c.indexOfObject(4), 3u);
    EXPECT_EQ(c.indexOfObject(9), LVNotFound);
    // Index 7 is past the end and is skipped, so only "a" and "d" come back.
    EXPECT_EQ(c.keysAtIndexes({0, 3, 7}), (Keys{"a", "d"}));
    EXPECT_EQ(c.objectsAtIndexes({1, 2}), (Objects{2, 3}));
    // Missing keys are dropped and the objects follow the order of the keys asked for: d then a
    // gives 4 then 1.
    EXPECT_EQ(c.objectsForKeys({"d", "x", "a"}), (Objects{4, 1}));
    // The result is an index set, so the order of the keys asked for does not matter: "d" and "b"
    // give {1, 3}, and "x" adds nothing.
    EXPECT_EQ(c.indexesOfKeys({"d", "b", "x"}), (lv::IndexSet{1, 3}));
    EXPECT_EQ(c.indexesOfObjects({3, 1}), (lv::IndexSet{0, 2}));
    EXPECT_EQ(c.collectionWithRange(1, 2).allKeys(), (Keys{"b", "c"}));
    // The range starts at 3 with length 100 and is cut to the single entry left.
    EXPECT_EQ(c.collectionWithRange(3, 100).allKeys(), (Keys{"d"}));  // clipped
    EXPECT_EQ(c.allObjects(), (Objects{1, 2, 3, 4}));

    const Collection empty = Collection::collection();
    // collection() returns one shared empty instance, which is why both calls give the same
    // address.
    EXPECT_EQ(&Collection::collection(), &Collection::collection());
    EXPECT_EQ(empty.firstKey(), nullptr);
    EXPECT_EQ(empty.lastObject(), nullptr);
    EXPECT_EQ(Collection::collectionWithCollection(nullptr).count(), 0u);
    // Objects and keys are paired only as far as the shorter list goes: three objects and two keys
    // give x→1 and y→2.
    EXPECT_EQ(Collection(Objects{1, 2, 3}, Keys{"x", "y"}).allKeys(), (Keys{"x", "y"}));  // shorter
}

TEST(LVCollection, EnumerationOrderAndStop) {
    const Collection c = abcd();
    Keys seen;
    // Each string is key, object and index joined, e.g. "c32". Setting stop in the call for "c"
    // ends the loop, so "d" is never visited.
    c.enumerateKeysAndObjects(
        [&](const std::string& key, int object, std::size_t index, bool& stop) {
            seen.push_back(key + std::to_string(object) + std::to_string(index));
            stop = key == "c";
        });
    EXPECT_EQ(seen, (Keys{"a10", "b21", "c32"}));
    seen.clear();
    c.enumerateKeys([&](const std::string& key, std::size_t, bool&) { seen.push_back(key); },
                    LVEnumerationOptions::Reverse);
    EXPECT_EQ(seen, (Keys{"d", "c", "b", "a"}));
    EXPECT_EQ(Keys(c.begin(), c.end()), (Keys{"a", "b", "c", "d"}));
}

TEST(LVMutableCollection, AddMovesToTheEndSetKeepsPosition) {
    Mutable c = abcd();
    // setObject on a present key replaces the object but keeps the key's position.
    c.setObject(20, "b");
    EXPECT_EQ(c.allKeys(), (Keys{"a", "b", "c", "d"}));
    EXPECT_EQ(*c.objectForKey("b"), 20);
    // addObject on a present key moves it to the end, which is how "a" ends up after "d".
    c.addObject(10, "a");
    EXPECT_EQ(c.allKeys(), (Keys{"b", "c", "d", "a"}));
    EXPECT_EQ(*c.lastObject(), 10);
    c.setObject(5, "e");
    c.addObject(6, "f");
    EXPECT_EQ(c.allKeys(), (Keys{"b", "c", "d", "a", "e", "f"}));
    EXPECT_EQ(c.count(), 6u);
}

TEST(LVMutableCollection, InsertRules) {
    struct Case {
        const char* what;
        std::string key;
        std::size_t index;
        Keys expected;
    };
    // An index beyond the count is ignored. A present key is first taken out and then inserted, so
    // moving "a" to index 3 leaves it at index 2, because removing it shifts "b", "c" and "d" one
    // place to the left.
    const Case cases[] = {
        {"new key in the middle", "x", 1, {"a", "x", "b", "c", "d"}},
        {"new key at the count", "x", 4, {"a", "b", "c", "d", "x"}},
        {"index beyond the count", "x", 5, {"a", "b", "c", "d"}},
        {"present key at exactly that index", "c", 2, {"a", "b", "c", "d"}},
        {"present key moved back (minus one)", "a", 3, {"b", "c", "a", "d"}},
        {"present key moved to the count", "b", 4, {"a", "c", "d", "b"}},
        {"present key moved forward", "d", 1, {"a", "d", "b", "c"}},
        {"present key beyond the count", "a", 9, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        Mutable m = abcd();
        m.insertObject(99, c.key, c.index);
        EXPECT_EQ(m.allKeys(), c.expected) << c.what;
        // A key goes in only when its index is at most the original count of 4; every case above
        // that leaves both the keys and the objects unchanged.
        const bool inserted = c.index <= 4;
        EXPECT_EQ(m.objectForKey(c.key) && *m.objectForKey(c.key) == 99, inserted) << c.what;
        EXPECT_EQ(m.count(), m.allObjects().size()) << c.what;
    }
}

// Each call gets a reference into the collection's own storage, so the move has to keep working
// while that entry is being removed. Trace: "a" goes to the end, then back to the front with 9,
// then "d" gets 7 in place.
TEST(LVMutableCollection, KeysReadFromTheCollectionItselfCanBeMoved) {
    Mutable m = abcd();
    m.addObject(0, *m.firstKey());
    m.insertObject(9, *m.keyAtIndex(3), 0);
    m.setObject(7, *m.lastKey());
    EXPECT_EQ(m.allKeys(), (Keys{"a", "b", "c", "d"}));
    EXPECT_EQ(m.allObjects(), (Objects{9, 2, 3, 7}));

    Mutable r{{"a", 1}, {"b", 2}, {"c", 1}};
    // The reference is to an object inside the entry being removed. Both "a" and "c" hold 1, so
    // both are removed.
    r.removeObject(*r.firstObject());  // the object lives in the entry it removes
    EXPECT_EQ(r.allKeys(), (Keys{"b"}));
    r.removeObjectsForKeys(r.allKeys());
    EXPECT_TRUE(r.empty());
}

TEST(LVMutableCollection, AddEntriesKeepsPresentKeys) {
    Mutable m{{"a", 1}, {"b", 2}};
    // The present key "a" keeps its object 1 and its place; new keys are appended in the order of
    // the source collection.
    m.addEntriesFromCollection(Collection{{"c", 3}, {"a", 100}, {"d", 4}});
    EXPECT_EQ(m.allKeys(), (Keys{"a", "b", "c", "d"}));
    EXPECT_EQ(m.allObjects(), (Objects{1, 2, 3, 4}));
}

TEST(LVMutableCollection, Removal) {
    Mutable m{{"a", 1}, {"b", 2}, {"c", 1}, {"d", 3}, {"e", 1}, {"f", 4}};
    // Removes "a", "c" and "e" because each holds 1, not just the first one found.
    m.removeObject(1);  // every entry holding it
    EXPECT_EQ(m.allKeys(), (Keys{"b", "d", "f"}));
    m.removeObjectForKey("x");
    // The count is 3 here, so index 3 is past the end and nothing changes.
    m.removeObjectAtIndex(3);
    EXPECT_EQ(m.count(), 3u);
    m.removeObjectsForKeys({"f", "x"});
    EXPECT_EQ(m.allKeys(), (Keys{"b", "d"}));
    m.removeLastObject();
    EXPECT_EQ(m.allKeys(), (Keys{"b"}));
    EXPECT_FALSE(m.containsKey("d"));

    Mutable n = abcd();
    // Index 10 is ignored. Removing the others by index leaves "b" and "d" with their own objects
    // still attached.
    n.removeObjectsAtIndexes({0, 2, 10});
    EXPECT_EQ(n.allKeys(), (Keys{"b", "d"}));
    EXPECT_EQ(*n.objectForKey("d"), 4);
    EXPECT_EQ(n.objectForKey("c"), nullptr);
    n.removeAllObjects();
    // Removing the last object from an empty collection does nothing.
    n.removeLastObject();
    EXPECT_TRUE(n.empty());
}

TEST(LVMutableCollection, CopiesAreIndependent) {
    Mutable m = abcd();
    const Collection frozen = m;  // the immutable copy
    Mutable again = frozen;       // the mutable copy
    m.addObject(0, "a");
    again.removeObjectForKey("b");
    EXPECT_EQ(frozen.allKeys(), (Keys{"a", "b", "c", "d"}));
    EXPECT_EQ(m.allKeys(), (Keys{"b", "c", "d", "a"}));
    EXPECT_EQ(again.allKeys(), (Keys{"a", "c", "d"}));
    // Equality compares keys and objects in order, so the frozen copy equals a freshly built abcd.
    EXPECT_EQ(frozen, abcd());
    EXPECT_FALSE(frozen == m);
}

TEST(LVMutableCollection, SortingKeepsObjectsWithTheirKeys) {
    Mutable m{{"b", 2}, {"d", 1}, {"a", 2}, {"c", 1}};
    // The comparator returns a signed int the way compare() does, not a bool.
    m.sortKeys([](const std::string& x, const std::string& y) { return x.compare(y); });
    EXPECT_EQ(m.allKeys(), (Keys{"a", "b", "c", "d"}));
    EXPECT_EQ(m.allObjects(), (Objects{2, 2, 1, 1}));
    // Stable on objects: equal objects keep their key order.
    m.sortKeysAndObjects(
        [](const std::string&, int o1, const std::string&, int o2) { return o1 - o2; });
    EXPECT_EQ(m.allKeys(), (Keys{"c", "d", "a", "b"}));
}

TEST(LVMutableCollection, SortedInsertion) {
    auto byObject = [](const std::string&, int o1, const std::string&, int o2) { return o1 - o2; };
    Mutable m{{"a", 10}, {"b", 20}, {"c", 20}, {"d", 30}};
    // The search covers indexes 0 to 3. With 20 equal to "b" and "c", "x" goes after them, at
    // index 3.
    m.addObject(20, "x", 0, 4, byObject);
    EXPECT_EQ(m.allKeys(), (Keys{"a", "b", "c", "x", "d"}));  // after equal entries
    m.addObject(5, "y", 0, 100, byObject);                    // range clipped
    EXPECT_EQ(*m.firstKey(), "y");
    // A present key keeps its place and is not re-sorted: after "y" went to the front, "b" is at
    // index 2 and stays there holding 99.
    m.addObject(99, "b", 0, 6, byObject);  // present: replaced in place
    EXPECT_EQ(m.indexOfKey("b"), 2u);
    EXPECT_EQ(*m.objectForKey("b"), 99);
    // The search only looks inside the range: a range of the last two entries.
    Mutable r{{"a", 50}, {"b", 1}, {"c", 2}};
    // The range from index 1 with length 2 covers "b" and "c" only, so "z" (0) goes to index 1
    // before "b", and "a" with 50 is never compared.
    r.addObject(0, "z", 1, 2, byObject);
    EXPECT_EQ(r.allKeys(), (Keys{"a", "z", "b", "c"}));
}

TEST(LVMutableCollection, GroupEqualObjectsKeepsFirstOccurrenceOrder) {
    Mutable m{{"a", 1}, {"b", 2}, {"c", 1}, {"d", 3}, {"e", 2}, {"f", 1}};
    // Groups follow the order in which each value first appears (1, 2, 3), and keys keep their
    // original order within each group.
    m.groupEqualObjects();
    EXPECT_EQ(m.allKeys(), (Keys{"a", "c", "f", "b", "e", "d"}));
    EXPECT_EQ(m.allObjects(), (Objects{1, 1, 1, 2, 2, 3}));

    // With a predicate: same parity.
    Mutable p{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}};
    // The predicate counts odd numbers as equal to each other, so the odd entries a, c, e come
    // first as the group seen first.
    p.groupEqualObjects([](int x, int y) { return x % 2 == y % 2; });
    EXPECT_EQ(p.allKeys(), (Keys{"a", "c", "e", "b", "d"}));
}

TEST(LVMutableCollection, SharedObjectsAreComparedByIdentity) {
    using Request = std::shared_ptr<std::string>;
    auto r1 = std::make_shared<std::string>("thumb");
    auto r2 = std::make_shared<std::string>("thumb");  // equal text, another object
    LVMutableCollection<int, Request> queue;
    queue.addObject(r1, 7);
    // r1 and r2 hold equal text, but the shared pointers are compared by address, so grouping puts
    // key 9 next to 7 and leaves 8 apart.
    queue.addObject(r2, 8);
    queue.addObject(r1, 9);
    queue.groupEqualObjects();
    EXPECT_EQ(queue.allKeys(), (std::vector<int>{7, 9, 8}));
    // Removes both entries that hold r1 (keys 7 and 9); the entry that holds r2 stays.
    queue.removeObject(r1);
    EXPECT_EQ(queue.allKeys(), (std::vector<int>{8}));
    EXPECT_EQ(queue.objectForKey(8)->get(), r2.get());  // held, not copied
}

TEST(LVCollection, DescriptionListsKeysAndObjects) {
    const LVCollection<std::string, std::string> info{{"Width", "640"}, {"Height", "480"}};
    // There is no space after "Objects:" but there is one after "Keys:"; the expected text matches
    // this exactly.
    EXPECT_EQ(info.description(),
              "<LVCollection: 2 entries>\nKeys: (Width, Height)\nObjects:(640, 480)");
}

}  // namespace
