/*
 * Checks that an observer registered through the bridge is called on the main thread, whether the
 * notification is posted there or from another thread, and that destroying the receiver cancels
 * delivery. A second test checks that tasks queued on the engine's main queue run once the Qt
 * event loop spins.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "ui/common/QtMainQueue.hpp"

namespace {

constexpr const char* kName = "LVBridgeTestNotification";

// One entry per callback, recording whether it ran on the main thread.
struct Delivery {
    std::string name;
    bool onMainThread;
};

TEST(NotificationBridge, DeliversOnTheMainThreadAndStopsWithTheReceiver) {
    auto receiver = std::make_unique<QObject>();
    std::vector<Delivery> seen;
    lv::ui::observeNotification(receiver.get(), kName, nullptr, [&](const lvp::Notification& n) {
        seen.push_back({n.name, lvp::MainQueue::isMainThread()});
    });

    // Posted on the main thread: at once.
    lvp::NotificationCenter::defaultCenter().post(kName);
    ASSERT_EQ(seen.size(), 1u);

    // Posted elsewhere: only when the main queue runs, and there.
    std::thread([] { lvp::NotificationCenter::defaultCenter().post(kName); }).join();
    EXPECT_EQ(seen.size(), 1u);
    // Draining the queue runs the delivery posted from the worker thread; until then the count
    // stays at one.
    lvp::MainQueue::runUntilIdle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].onMainThread);

    // Other names are not delivered.
    lvp::NotificationCenter::defaultCenter().post("LVSomethingElse");
    EXPECT_EQ(seen.size(), 2u);

    // A delivery already queued when the receiver goes is dropped, and nothing comes afterwards.
    std::thread([] { lvp::NotificationCenter::defaultCenter().post(kName); }).join();
    // The receiver goes before the queue is drained, so the delivery already queued must be
    // dropped.
    receiver.reset();
    lvp::MainQueue::runUntilIdle();
    lvp::NotificationCenter::defaultCenter().post(kName);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(QtMainQueue, EngineTasksRunFromTheQtEventLoop) {
    int argc = 1;
    char arg0[] = "ui_common_tests";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    lv::ui::driveMainQueueFromQt();

    bool ran = false;
    std::thread([&] { lvp::MainQueue::async([&] { ran = true; }); }).join();
    QEventLoop loop;
    // Ends the loop after five seconds if the task never runs, so the failure shows as ran being
    // false instead of a hang.
    QTimer::singleShot(std::chrono::seconds(5), &loop, &QEventLoop::quit);
    QTimer poll;
    // Checks every millisecond and quits as soon as the task has run.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ran) loop.quit();
    });
    poll.start(1);
    loop.exec();
    EXPECT_TRUE(ran);
}

}  // namespace
