// Property observation for settings objects: observers per key path, told the old and new value.
//
// A settings object holds a PropertyObservers member and calls notify() from its setters after
// the change (skipping changes that change nothing). Copying a settings object does not copy its
// observers: a copy starts with none, and assigning keeps the target's own observers.
// Threads: observe() and token destruction are safe from any thread; notify() calls the observers
// on the calling thread (for the app's settings objects, the main thread).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/foundation/ObserverList.hpp"
#include "platform/foundation/ObserverToken.hpp"
#include "platform/value/Value.hpp"

namespace lvp {

class PropertyObservers {
  public:
    using Callback = std::function<void(const std::string& keyPath, const Value& oldValue,
                                        const Value& newValue)>;

    PropertyObservers() = default;
    PropertyObservers(const PropertyObservers&) {}
    PropertyObservers& operator=(const PropertyObservers&) { return *this; }

    // Calls `callback` after every change of `keyPath`.
    ObserverToken observe(std::string keyPath, Callback callback);
    // Calls `callback` after every change of any key path.
    ObserverToken observeAll(Callback callback);

    void notify(std::string_view keyPath, const Value& oldValue, const Value& newValue) const;
    bool hasObservers() const { return !list_.empty(); }

  private:
    struct Entry {
        std::string keyPath;
        bool all = false;
        Callback callback;
    };
    ObserverList<Entry> list_;
};

}  // namespace lvp
