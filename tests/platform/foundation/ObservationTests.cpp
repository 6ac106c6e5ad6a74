// Notification centre and property observation.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/PropertyObservers.hpp"

using lvp::Notification;
using lvp::NotificationCenter;
using lvp::ObserverToken;
using lvp::PropertyObservers;
using lvp::Value;

TEST(NotificationCenter, DeliversByNameAndSender) {
    NotificationCenter center;
    int senderA = 0, senderB = 0;
    std::vector<std::string> log;
    // A null sender matches posts from any sender.
    auto byName = center.addObserver("kLVDidChange", nullptr,
                                     [&](const Notification&) { log.push_back("name"); });
    auto byNameAndA = center.addObserver("kLVDidChange", &senderA,
                                         [&](const Notification&) { log.push_back("name+A"); });
    auto everything = center.addObserver(
        "", nullptr, [&](const Notification& n) { log.push_back("all:" + n.name); });
    center.post("kLVDidChange", &senderA);
    center.post("kLVDidChange", &senderB);
    center.post("kLVOther", &senderA);
    // Each post reaches its matching observers in the order they were added: senderB does not
    // match "name+A", and kLVOther reaches only the catch-all observer.
    EXPECT_EQ(log, (std::vector<std::string>{"name", "name+A", "all:kLVDidChange", "name",
                                             "all:kLVDidChange", "all:kLVOther"}));
}

TEST(NotificationCenter, CarriesUserInfoAndStopsWhenTheTokenGoes) {
    NotificationCenter center;
    int calls = 0;
    std::int64_t count = 0;
    {
        ObserverToken token = center.addObserver("kLVStages", nullptr, [&](const Notification& n) {
            ++calls;
            // Reads "count" from the userInfo dictionary, with 0 if it is not an integer.
            count = n.userInfo.find("count")->integerOr(0);
        });
        center.post("kLVStages", nullptr, lvp::Dictionary{{"count", 4}});
        ObserverToken moved = std::move(token);  // moving keeps the registration
        center.post("kLVStages", nullptr, lvp::Dictionary{{"count", 6}});
    }
    // moved was destroyed at the brace, which ended the registration, so this post reaches nobody.
    center.post("kLVStages", nullptr, lvp::Dictionary{{"count", 8}});
    EXPECT_EQ(calls, 2);
    // Two calls, and the last one delivered carried 6.
    EXPECT_EQ(count, 6);
}

TEST(NotificationCenter, ObserverMayUnregisterItselfAndOthersDuringDelivery) {
    NotificationCenter center;
    int first = 0, second = 0;
    ObserverToken secondToken;
    ObserverToken firstToken = center.addObserver("n", nullptr, [&](const Notification&) {
        ++first;
        // Observer removes itself while it is being delivered; it stays removed for the second
        // post.
        firstToken.reset();
        center.post("unrelated");  // posting from inside a delivery is fine
    });
    secondToken = center.addObserver("n", nullptr, [&](const Notification&) { ++second; });
    center.post("n");
    center.post("n");
    EXPECT_EQ(first, 1);
    // second still got both posts, so removing another observer during delivery does not skip the
    // ones after it.
    EXPECT_EQ(second, 2);
}

TEST(NotificationCenter, TokenMayOutliveTheCentre) {
    ObserverToken token;
    {
        NotificationCenter center;
        token = center.addObserver("n", nullptr, [](const Notification&) {});
    }
    // The token is reset after its centre was destroyed.
    token.reset();  // must not touch the destroyed centre
    EXPECT_FALSE(token.isActive());
}

TEST(NotificationCenter, DeliversOnThePostingThread) {
    // Uses the shared default centre, unlike the tests above, which make their own.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    std::thread::id deliveredOn;
    auto token = center.addObserver("kLVThreadTest", nullptr, [&](const Notification&) {
        deliveredOn = std::this_thread::get_id();
    });
    std::thread::id poster;
    std::thread t([&] {
        poster = std::this_thread::get_id();
        center.post("kLVThreadTest");
    });
    t.join();
    // The observer ran on the poster's thread; join orders both writes before this read.
    EXPECT_EQ(deliveredOn, poster);
}

namespace {

// A settings object of the kind the converter's stages are.
class Settings {
  public:
    double scale() const { return scale_; }
    void setScale(double s) {
        // Setting the same value again notifies nobody.
        if (s == scale_) return;
        // The old value is captured before the change so that observers receive both values.
        Value old = scale_;
        scale_ = s;
        observers.notify("scale", old, scale_);
    }
    // Public, so callers can add observers directly.
    PropertyObservers observers;

  private:
    // The starting value gives the "1" in "1->2" below.
    double scale_ = 1.0;
};

}  // namespace

TEST(PropertyObservers, ObserversPerKeyPathGetOldAndNewValues) {
    Settings settings;
    std::vector<std::string> log;
    auto scale = settings.observers.observe(
        "scale", [&](const std::string& key, const Value& o, const Value& n) {
            log.push_back(key + " " + o.describe() + "->" + n.describe());
        });
    auto other = settings.observers.observe(
        "width", [&](const std::string&, const Value&, const Value&) { log.push_back("width"); });
    auto all = settings.observers.observeAll(
        [&](const std::string& key, const Value&, const Value&) { log.push_back("any " + key); });
    settings.setScale(2.0);
    settings.setScale(2.0);
    // The repeated setScale(2.0) added nothing; the per-key observer runs before the catch-all
    // one, and the width observer never runs.
    EXPECT_EQ(log, (std::vector<std::string>{"scale 1->2", "any scale"}));
    scale.reset();
    settings.setScale(3.0);
    // After the scale token is reset, only the catch-all observer hears the change to 3.
    EXPECT_EQ(log.back(), "any scale");
    EXPECT_EQ(log.size(), 3u);
}

TEST(PropertyObservers, CopiesStartWithoutTheOriginalsObservers) {
    Settings original;
    int calls = 0;
    auto token = original.observers.observe(
        "scale", [&](const std::string&, const Value&, const Value&) { ++calls; });
    Settings copy = original;
    copy.setScale(4.0);
    // The copy starts with no observers, so the original's observer is not called.
    EXPECT_EQ(calls, 0);
    original = copy;  // assignment keeps the target's own observers
    original.setScale(5.0);
    // After assignment, original still notifies its own observer.
    EXPECT_EQ(calls, 1);
}
