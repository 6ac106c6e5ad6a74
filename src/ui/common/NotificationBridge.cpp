#include "ui/common/NotificationBridge.hpp"

#include <QObject>
#include <memory>

#include "platform/dispatch/MainQueue.hpp"

namespace lv::ui {
namespace {

// Lives as a child of the receiver: destroying it ends the observation. The handler is shared
// with queued deliveries through a weak pointer, so a delivery that arrives after the receiver
// has gone finds nothing to call.
class Observation final : public QObject {
  public:
    Observation(QObject* receiver, std::string name, const void* sender,
                NotificationHandler handler)
        : QObject(receiver), handler_(std::make_shared<NotificationHandler>(std::move(handler))) {
        std::weak_ptr<NotificationHandler> weak = handler_;
        token_ = lvp::NotificationCenter::defaultCenter().addObserver(
            std::move(name), sender, [weak](const lvp::Notification& n) {
                if (lvp::MainQueue::isMainThread()) {
                    if (auto h = weak.lock()) (*h)(n);
                    return;
                }
                lvp::MainQueue::async([weak, n] {
                    if (auto h = weak.lock()) (*h)(n);
                });
            });
    }

  private:
    std::shared_ptr<NotificationHandler> handler_;
    lvp::ObserverToken token_;
};

}  // namespace

void observeNotification(QObject* receiver, std::string name, const void* sender,
                         NotificationHandler handler) {
    if (!receiver || !handler) return;
    new Observation(receiver, std::move(name), sender, std::move(handler));
}

}  // namespace lv::ui
