// Helpers for the file operation tests: scratch folders, small real photos, a resolver that
// answers from a script and records what it was asked, and running an operation to its end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../support/ScratchDir.hpp"
#include "operations/LVFileManager.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/imageio/ImageDestination.hpp"

namespace lvtest {

namespace fs = std::filesystem;

// A fresh folder per test, under the build's scratch area.
inline fs::path scratchDir() {
    return lv::test::scratchDir("operations");
}

// A 12×8 PNG (or another type) whose pixels carry `shade`, so photos differ.
inline void writePhoto(const fs::path& path, std::uint8_t shade = 0,
                       std::string_view type = lvp::ImageType::kPNG) {
    fs::create_directories(path.parent_path());
    lvp::PixelBuffer buffer = lvp::PixelBuffer::allocate(12, 8, 24, true);
    std::uint8_t* p = static_cast<std::uint8_t*>(buffer.view().data);
    for (std::size_t i = 0; i < buffer.view().rowBytes * 8; ++i) p[i] = shade;
    lvp::ImageFormat format;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 24;
    format.colorSpace = lvp::ColorSpace::sRGB();
    ASSERT_TRUE(lvp::ImageDestination::write(path, type, buffer.view(), format, {}));
}

inline void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

// Every entry of a folder, hidden ones included.
inline std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        names.insert(e.path().filename().string());
    return names;
}

inline LVFileArray records(const std::vector<fs::path>& paths) {
    LVFileArray files;
    for (std::size_t i = 0; i < paths.size(); ++i)
        files.push_back(LVFile::fileWithID(i + 1, paths[i].string()));
    return files;
}

// Answers from a script (the last answer repeats) and records every question.
// A test with a folder of its own: `in` for the photos, `out` (made) for what the operations
// write, and a file manager of its own.
class FolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = scratchDir();
        in = dir / "in";
        out = dir / "out";
        fs::create_directories(out);
    }
    fs::path dir, in, out;
    LVFileManager manager;
};

class ScriptedResolver final : public LVFileOperationResolver {
  public:
    explicit ScriptedResolver(std::vector<LVResolveAction> answers = {})
        : answers_(answers.begin(), answers.end()) {}
    LVResolveAction resolve(const LVFileOperation&, const LVFileOperationFailure& f) override {
        std::lock_guard lock(mutex_);
        asked.push_back(f);
        if (hook) hook(f);
        if (answers_.empty()) return {};
        LVResolveAction a = answers_.front();
        if (answers_.size() > 1) answers_.pop_front();
        return a;
    }
    std::vector<LVFileOperationFailure> asked;
    std::function<void(const LVFileOperationFailure&)> hook;  // runs before answering

  private:
    std::mutex mutex_;
    std::deque<LVResolveAction> answers_;
};

// What a completion handler received.
struct Completion {
    bool called = false;
    bool cancelled = false;
    LVFileArray files;
    std::vector<fs::path> destinations;

    LVFileOperation::CompletionHandler handler() {
        return
            [this](LVFileOperation&, bool c, const LVFileArray& f, const std::vector<fs::path>& d) {
                called = true;
                cancelled = c;
                files = f;
                destinations = d;
            };
    }
    // Pumps the main queue until the completion has run.
    bool wait() {
        return lvp::MainQueue::runUntil([this] { return called; }, std::chrono::seconds(60));
    }
};

inline LVResolveAction answer(LVResolveActionType type, bool all = false) {
    return {type, all};
}

}  // namespace lvtest
