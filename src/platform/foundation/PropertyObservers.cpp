// Observers per key path with old and new values.
#include "platform/foundation/PropertyObservers.hpp"

namespace lvp {

ObserverToken PropertyObservers::observe(std::string keyPath, Callback callback) {
    return list_.add({std::move(keyPath), false, std::move(callback)});
}

// The `all` flag, not the empty key path, makes this entry match every key path.
ObserverToken PropertyObservers::observeAll(Callback callback) {
    return list_.add({{}, true, std::move(callback)});
}

void PropertyObservers::notify(std::string_view keyPath, const Value& oldValue,
                               const Value& newValue) const {
    // An entry matches when it observes all paths or exactly this one.
    auto entries = list_.matching([&](const Entry& e) { return e.all || e.keyPath == keyPath; });
    if (entries.empty()) return;
    // The key path is copied into a string only when someone listens, once for all callbacks.
    const std::string path(keyPath);
    for (const auto& e : entries) e->callback(path, oldValue, newValue);
}

}  // namespace lvp
