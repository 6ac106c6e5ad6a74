// Helpers for the photo library tests: scratch folders, fixture commands, pumping the main queue
// and recording notifications.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/ScratchDir.hpp"
#include "library/LVFileNotification.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace lvtest {

namespace fs = std::filesystem;

// A fresh folder per test, under the build's scratch area.
inline fs::path scratchDir() {
    return lv::test::scratchDir("library");
}

inline std::string q(const fs::path& p) {
    std::string quoted = "'";
    (quoted += p.string()) += '\'';
    return quoted;
}

// Runs a shell command (fixture tools); the test fails when it does not succeed.
inline bool run(const std::string& command) {
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(rc, 0) << "command failed: " << command;
    return rc == 0;
}

// The command's standard output without the final newline.
inline std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Every notification posted while it lives, with the records it carried.
struct NotificationLog {
    struct Entry {
        std::string name;
        const void* object;
        lvp::Dictionary userInfo;
        LVFileArray files;
    };
    std::vector<Entry> entries;
    lvp::ObserverToken token;

    NotificationLog() {
        token = lvp::NotificationCenter::defaultCenter().addObserver(
            "", nullptr, [this](const lvp::Notification& n) {
                entries.push_back({n.name, n.object, n.userInfo, LVFileNotification::files(n)});
            });
    }
    std::vector<Entry> named(std::string_view name) const {
        std::vector<Entry> out;
        for (const auto& e : entries)
            if (e.name == name) out.push_back(e);
        return out;
    }
};

// Pumps the main queue until `name` has been posted (or 20 s have passed).
inline bool pumpUntil(const NotificationLog& log, std::string_view name) {
    return lvp::MainQueue::runUntil([&] { return !log.named(name).empty(); },
                                    std::chrono::seconds(20));
}

}  // namespace lvtest
