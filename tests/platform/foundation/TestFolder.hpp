// A fresh folder per test under the test scratch area, removed afterwards; an environment
// variable set for one scope.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// Sets or clears an environment variable for one scope.
class ScopedEnv {
  public:
    // The constructor saves the variable's current value, if it has one, before changing it, so
    // that the destructor can restore it. A null value unsets the variable for the scope. name_
    // keeps only the pointer, so the name string must outlive this object.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores the saved value. If the variable had no value at construction, it unsets it.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is deleted so that no two objects restore the same variable, each overwriting the
    // other's restore.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Subclasses that override SetUp or TearDown must call these versions too, or folder_ is never
// made or never removed.
class TestFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder name joins the suite and test names under gtest's TempDir. Removing it first
        // clears anything left by an earlier run of the same test.
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  (std::string("foundation-") + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Counts only the direct entries of folder_, without descending into subfolders.
    std::size_t entryCount() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                      std::filesystem::directory_iterator()));
    }

    std::filesystem::path folder_;
};
