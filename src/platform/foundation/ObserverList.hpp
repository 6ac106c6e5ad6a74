// A thread-safe list of callbacks with RAII registration, shared by the notification centre, the
// property observers and the user defaults.
//
// Callbacks are called outside the lock, so they may register or unregister observers (even
// themselves). A callback unregistered on another thread during a delivery may be called once more.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/ObserverToken.hpp"

namespace lvp {

template <class Entry>
class ObserverList {
  public:
    ObserverList() : state_(std::make_shared<State>()) {}

    ObserverToken add(Entry entry) {
        std::lock_guard lock(state_->mutex);
        const std::uint64_t id = ++state_->lastId;
        state_->entries.push_back({id, std::make_shared<Entry>(std::move(entry))});
        std::weak_ptr<State> weak = state_;
        return ObserverToken([weak, id] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                std::erase_if(state->entries, [id](const Slot& s) { return s.id == id; });
            }
        });
    }

    // The entries registered now that satisfy `match`, in registration order.
    template <class Match>
    std::vector<std::shared_ptr<const Entry>> matching(Match&& match) const {
        std::vector<std::shared_ptr<const Entry>> out;
        std::lock_guard lock(state_->mutex);
        for (const Slot& s : state_->entries)
            if (match(*s.entry)) out.push_back(s.entry);
        return out;
    }

    bool empty() const {
        std::lock_guard lock(state_->mutex);
        return state_->entries.empty();
    }

  private:
    struct Slot {
        std::uint64_t id;
        std::shared_ptr<Entry> entry;
    };
    struct State {
        std::mutex mutex;
        std::vector<Slot> entries;
        std::uint64_t lastId = 0;
    };
    std::shared_ptr<State> state_;
};

}  // namespace lvp
