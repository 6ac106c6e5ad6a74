// Drives the engine's main queue (lvp::MainQueue) from Qt's event loop: every task the engine
// queues for the main thread runs from the loop, between Qt's own events.
#pragma once

namespace lv::ui {

// Installs the wake handler; call once on the main thread after the QApplication exists. The
// handler is removed again when the application object is destroyed.
void driveMainQueueFromQt();

}  // namespace lv::ui
