// Helpers for the image service tests: scratch folders with their own thumbnail cache, fixture
// photos made by ImageMagick, and a client that waits for its replies.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../support/ScratchDir.hpp"
#include "library/LVImageService.hpp"
#include "platform/dispatch/MainQueue.hpp"

namespace lvtest {

namespace fs = std::filesystem;

// A fresh folder per test; XDG_CACHE_HOME points into it, so the shared thumbnail cache of the
// test (and of the services it starts) is its own.
inline fs::path scratchDir() {
    fs::path dir = lv::test::scratchDir("imageservice");
    fs::create_directories(dir / "cache");
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    return dir;
}

inline std::string q(const fs::path& p) {
    std::string quoted = p.string();
    quoted.insert(quoted.begin(), '\'');
    quoted.push_back('\'');  // not "'" + string: a false -Wrestrict at -O3 (GCC bug 105329)
    return quoted;
}

inline bool run(const std::string& command) {
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(rc, 0) << "command failed: " << command;
    return rc == 0;
}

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

// A JPEG of width × height with a gradient (and an EXIF orientation when given).
inline fs::path makeJPEG(const fs::path& path, int width, int height, int orientation = 0) {
    run("convert -size " + std::to_string(width) + "x" + std::to_string(height) +
        " gradient:red-blue " + q(path));
    if (orientation)
        run("exiftool -q -overwrite_original -n -Orientation=" + std::to_string(orientation) + " " +
            q(path));
    return path;
}

inline LVImageService::Options serviceOptions(
    std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    LVImageService::Options options;
    options.executable = LV_IMAGESERVICE_PATH;
    options.timeLimit = limit;
    return options;
}

// Collects replies by UUID.
struct ReplyLog {
    std::vector<LVImageServiceReply> replies;
    LVImageServiceReplyHandler handler() {
        return [this](const LVImageServiceReply& reply) { replies.push_back(reply); };
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        return lvp::MainQueue::runUntil([&] { return replies.size() >= count; }, timeout);
    }
};

}  // namespace lvtest
