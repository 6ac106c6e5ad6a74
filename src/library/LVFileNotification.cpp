// Posting notifications that carry photo records.
#include "library/LVFileNotification.hpp"

namespace {

// Pairs a notification with the records posted with it; both pointers aim at objects on post()'s
// stack, so a Delivery is valid only until post() returns.
struct Delivery {
    const lvp::Notification* notification;
    const LVFileArray* files;
};
thread_local const Delivery* tDelivery = nullptr;

}  // namespace

void LVFileNotification::post(std::string_view name, const void* object, std::string_view filesKey,
                              const LVFileArray& files, lvp::Dictionary userInfo) {
    lvp::Array ids;
    ids.reserve(files.size());
    for (const auto& f : files) ids.emplace_back(static_cast<std::int64_t>(f->fileID()));
    userInfo.set(filesKey, lvp::Value(std::move(ids)));
    const lvp::Notification notification{std::string(name), object, std::move(userInfo)};
    const Delivery delivery{&notification, &files};
    // Keeping the outer delivery lets an observer post a nested notification; once that returns,
    // files() answers for the outer one again.
    const Delivery* previous = tDelivery;  // observers may post in turn
    tDelivery = &delivery;
    lvp::NotificationCenter::defaultCenter().post(notification);
    tDelivery = previous;
}

const LVFileArray& LVFileNotification::files(const lvp::Notification& notification) {
    static const LVFileArray kNone;
    // The match is by address, so a copy of the notification, or one read after post() has
    // returned, gets the empty kNone.
    if (tDelivery && tDelivery->notification == &notification) return *tDelivery->files;
    return kNone;
}
