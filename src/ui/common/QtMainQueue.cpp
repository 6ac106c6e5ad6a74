#include "ui/common/QtMainQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <memory>

#include "platform/dispatch/MainQueue.hpp"

namespace lv::ui {

void driveMainQueueFromQt() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // One pending wake is enough: the pump runs every task queued until it finds none left.
    auto pending = std::make_shared<std::atomic<bool>>(false);
    lvp::MainQueue::setWakeHandler([app, pending] {
        if (pending->exchange(true)) return;
        QMetaObject::invokeMethod(
            app,
            [pending] {
                pending->store(false);
                lvp::MainQueue::runUntilIdle();
            },
            Qt::QueuedConnection);
    });
    QObject::connect(app, &QObject::destroyed, [] { lvp::MainQueue::setWakeHandler({}); });
    // Tasks queued before the loop was driven.
    QMetaObject::invokeMethod(
        app, [] { lvp::MainQueue::runUntilIdle(); }, Qt::QueuedConnection);
}

}  // namespace lv::ui
