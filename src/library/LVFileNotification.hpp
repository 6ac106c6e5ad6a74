// Notifications that carry photo records: the names and user-info keys of the photo list, the
// update operation and the import, and the one way records travel with a notification.
//
// A notification's user info holds property-list values only, so an entry that stands for records
// (the …FilesKey entries) holds their fileIDs, and observers get the records themselves from
// LVFileNotification::files() while the notification is being delivered.
// Threads: post() delivers synchronously on the calling thread; files() answers only on that
// thread, during that delivery.
#pragma once

#include <string>
#include <string_view>

#include "library/LVFile.hpp"
#include "platform/foundation/NotificationCenter.hpp"

// LVFileContainer (object: the container; user info: kLVFileContainerFilesKey).
inline constexpr std::string_view kLVFileContainerDidAddFiles = "kLVFileContainerDidAddFiles";
inline constexpr std::string_view kLVFileContainerDidRemoveFiles = "kLVFileContainerDidRemoveFiles";
inline constexpr std::string_view kLVFileContainerDidChangeFiles = "kLVFileContainerDidChangeFiles";
inline constexpr std::string_view kLVFileContainerFilesKey = "kLVFileContainerFilesKey";

// LVUpdateOperation (object: the operation; delivered on the main queue).
inline constexpr std::string_view kLVUpdateOperationNotificationDidStart =
    "kLVUpdateOperationNotificationDidStart";
inline constexpr std::string_view kLVUpdateOperationNotificationDidProgress =
    "kLVUpdateOperationNotificationDidProgress";
inline constexpr std::string_view kLVUpdateOperationNotificationDidFinish =
    "kLVUpdateOperationNotificationDidFinish";
inline constexpr std::string_view kLVUpdateOperationProgressKey = "kLVUpdateOperationProgressKey";
inline constexpr std::string_view kLVUpdateOperationFilesKey = "kLVUpdateOperationFilesKey";
inline constexpr std::string_view kLVUpdateOperationIsCancelledKey =
    "kLVUpdateOperationIsCancelledKey";

// LVImportOperation (object: the operation; delivered on the main queue).
inline constexpr std::string_view kLVImportOperationDidStartNotification =
    "kLVImportOperationDidStartNotification";
inline constexpr std::string_view kLVImportOperationDidFinishNotification =
    "kLVImportOperationDidFinishNotification";
inline constexpr std::string_view kLVImportOperationCreatedFilesKey =
    "kLVImportOperationCreatedFilesKey";

class LVFileNotification {
  public:
    // Posts on the default centre with `filesKey` listing the records' IDs in `userInfo`, and
    // makes the records available through files() during the delivery.
    static void post(std::string_view name, const void* object, std::string_view filesKey,
                     const LVFileArray& files, lvp::Dictionary userInfo = {});
    // The records of the notification being delivered on this thread; empty for any other.
    static const LVFileArray& files(const lvp::Notification& notification);

    LVFileNotification() = delete;
};
