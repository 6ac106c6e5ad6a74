// Synchronous delivery of named notifications to observers filtered by name and sender.
#include "platform/foundation/NotificationCenter.hpp"

namespace lvp {

// A function-local static, built on first use.
NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

ObserverToken NotificationCenter::addObserver(std::string name, const void* object,
                                              Callback callback) {
    return list_.add({std::move(name), object, std::move(callback)});
}

void NotificationCenter::post(const Notification& n) const {
    // Matches are collected under the list's lock. An entry with an empty name takes every name,
    // and a null object takes every sender.
    auto entries = list_.matching([&](const Entry& e) {
        return (e.name.empty() || e.name == n.name) && (!e.object || e.object == n.object);
    });
    // Callbacks run after the lock is released, so they may add or remove observers.
    for (const auto& e : entries) e->callback(n);
}

void NotificationCenter::post(std::string name, const void* object, Dictionary userInfo) const {
    post(Notification{std::move(name), object, std::move(userInfo)});
}

}  // namespace lvp
