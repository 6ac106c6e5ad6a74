// The RAII handle of a registered observer: destroying (or resetting) it unregisters the observer.
//
// Ownership: move-only; owned by whoever wants the callbacks. The token may outlive the object it
// observes (it then does nothing). Threads: destroy it on the thread that delivers the callbacks,
// or be ready for one last callback that was already on its way.
#pragma once

#include <functional>
#include <utility>

namespace lvp {

class [[nodiscard]] ObserverToken {
  public:
    ObserverToken() = default;
    explicit ObserverToken(std::function<void()> unregister) : unregister_(std::move(unregister)) {}
    ~ObserverToken() { reset(); }
    ObserverToken(ObserverToken&& other) noexcept
        : unregister_(std::exchange(other.unregister_, {})) {}
    ObserverToken& operator=(ObserverToken&& other) noexcept {
        if (this != &other) {
            reset();
            unregister_ = std::exchange(other.unregister_, {});
        }
        return *this;
    }
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

    bool isActive() const { return static_cast<bool>(unregister_); }
    void reset() {
        if (auto unregister = std::exchange(unregister_, {})) unregister();
    }

  private:
    std::function<void()> unregister_;
};

}  // namespace lvp
