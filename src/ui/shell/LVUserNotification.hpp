// A desktop notification (the freedesktop notification service on the session bus) with the
// default "complete" sound. Best effort: without a session bus or a notification server nothing
// is shown and nothing fails.
#pragma once

#include <string>

namespace lv::ui {

// Returns false when no session bus was reachable.
bool deliverUserNotification(const std::string& title, const std::string& subtitle);

}  // namespace lv::ui
