// The one way engine notifications reach Qt views: the callback runs on the main thread, never
// after its receiver is destroyed, and the observation ends with the receiver.
//
// Notifications posted on the main thread are delivered at once; those posted on other threads
// (operations, the image service client) are carried over by lvp::MainQueue.
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/NotificationCenter.hpp"

class QObject;

namespace lv::ui {

using NotificationHandler = std::function<void(const lvp::Notification&)>;

// Observes `name` (empty: every name) from `sender` (null: any sender) in the default centre for
// as long as `receiver` lives. Call on the main thread.
void observeNotification(QObject* receiver, std::string name, const void* sender,
                         NotificationHandler handler);

}  // namespace lv::ui
