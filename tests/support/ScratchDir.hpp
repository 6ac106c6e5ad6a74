// The one way a test gets a folder of its own: <LV_TEST_TMPDIR or gtest's
// TempDir>/<area>/<suite.test>, emptied at each call, so a rerun starts clean and a failed run
// leaves its files to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lv::test {

inline std::filesystem::path scratchDir(const std::string& area) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "global";
    for (char& c : name)
        if (c == '/') c = '_';
    const char* base = std::getenv("LV_TEST_TMPDIR");
    std::filesystem::path dir =
        std::filesystem::path(base && *base ? base : ::testing::TempDir()) / area / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace lv::test
