// LVStatisticsManager: the local usage record, "Statistics.plist" in the data folder — one session
// per launch with its converted counts and sizes — and the decision when to invite the user to
// visit the project's page. Nothing is ever sent anywhere.
//
// File: a property list {"Sessions": [session…], "AppRateClicked": bool, "AppRateIgnored": bool};
// other keys are kept. Every change is written at once, atomically (temporary file renamed into
// place), so a crash leaves the old or the new record, never a torn one. A file that cannot be
// parsed, or holds no dictionary, is set aside as "Statistics.corrupt.plist" (" 2", " 3" … when
// taken) and the record starts empty; a file that exists but cannot be read is left alone and
// never written over; write failures are reported by synchronize() and never
// stop the program.
// Invitation: shouldAskToRateApp() is true once the score reaches 1 — totals of converted and
// renamed photos / 1000, their bytes / 8e9, and (clean sessions + 1 − crashed sessions) / 24 —
// unless the user already followed or declined the invitation.
// Threads: call from the main thread; sharedInstance() is created once, safely, on first use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/LVFile.hpp"
#include "operations/LVStatisticsSession.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/value/Value.hpp"

class LVStatisticsManager {
  public:
    // On <data folder>/Statistics.plist (LVPathManager).
    static LVStatisticsManager& sharedInstance();
    static constexpr const char* kFileName = "Statistics.plist";

    // Loads `file` now.
    explicit LVStatisticsManager(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    // Empty unless loading set a damaged file aside (the text says so).
    const std::string& loadWarning() const { return warning_; }

    void startSession(std::string appVersion = LV_VERSION_STRING);
    void endSession();
    // Adds the photos and the bytes of their source files (unknown sizes count 0).
    void noteItemsWereConverted(const LVFileArray& files);
    // Adds shared files to the converted count only.
    void noteURLsWereShared(const std::vector<std::filesystem::path>& urls);

    bool appRateClicked() const { return appRateClicked_; }
    bool appRateIgnored() const { return appRateIgnored_; }
    void setAppRateClicked(bool value);
    void setAppRateIgnored(bool value);
    bool shouldAskToRateApp() const;

    const std::vector<LVStatisticsSession>& previousSessions() const { return previous_; }
    const std::optional<LVStatisticsSession>& currentSession() const { return current_; }
    std::uint64_t totalConvertedCount() const { return totalConvertedCount_; }
    std::uint64_t totalConvertedSize() const { return totalConvertedSize_; }
    std::uint64_t totalRenamedCount() const { return totalRenamedCount_; }
    std::uint64_t totalRenamedSize() const { return totalRenamedSize_; }
    double totalTimeUsage() const { return totalTimeUsage_; }
    std::int64_t correctSessionCount() const { return correctSessions_; }
    std::int64_t failedSessionCount() const { return failedSessions_; }
    std::uint64_t lastConvertedCount() const { return lastConvertedCount_; }
    std::uint64_t lastConvertedSize() const { return lastConvertedSize_; }

    // Writes the record now (folder created when missing). False, with the error, when it could
    // not be written; the record in memory goes on.
    bool synchronize(LVError* error = nullptr);

  private:
    void load();

    std::filesystem::path file_;
    std::string warning_;
    lvp::Dictionary container_;
    std::vector<LVStatisticsSession> previous_;
    std::optional<LVStatisticsSession> current_;
    std::uint64_t totalConvertedCount_ = 0, totalConvertedSize_ = 0;
    std::uint64_t totalRenamedCount_ = 0, totalRenamedSize_ = 0;
    double totalTimeUsage_ = 0;
    std::int64_t correctSessions_ = 0, failedSessions_ = 0;
    std::uint64_t lastConvertedCount_ = 0, lastConvertedSize_ = 0;
    bool appRateClicked_ = false, appRateIgnored_ = false;
    bool writable_ =
        true;  // false when an existing file could not be read: it is not ours to replace
};
