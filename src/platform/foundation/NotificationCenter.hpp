// Named notifications with an object and a user-info dictionary, delivered to observers that
// registered for the name (or every name) and for the object (or any object).
//
// Delivery is synchronous: post() calls the matching observers on the posting thread, in the order
// they registered, before it returns. Work that must reach the main thread posts from there (see
// lvp::MainQueue). Observers are unregistered by destroying their ObserverToken.
// Threads: every member may be called from any thread.
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/ObserverList.hpp"
#include "platform/foundation/ObserverToken.hpp"
#include "platform/value/Value.hpp"

namespace lvp {

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, compared by identity only; never dereferenced
    Dictionary userInfo;
};

class NotificationCenter {
  public:
    using Callback = std::function<void(const Notification&)>;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    // An empty `name` observes every name; a null `object` observes every sender.
    ObserverToken addObserver(std::string name, const void* object, Callback callback);

    void post(const Notification& notification) const;
    void post(std::string name, const void* object = nullptr, Dictionary userInfo = {}) const;

  private:
    struct Entry {
        std::string name;
        const void* object;
        Callback callback;
    };
    ObserverList<Entry> list_;
};

}  // namespace lvp
