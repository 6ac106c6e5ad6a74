// Folder watching: what a watched folder reports, once per look, and a folder that goes away.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../support/ScratchDir.hpp"
#include "platform/foundation/FolderWatcher.hpp"

namespace {

namespace fs = std::filesystem;

TEST(FolderWatcher, ReportsEachChangedFolderOnceAndFollowsRemovals) {
    const fs::path dir = lv::test::scratchDir("foundation");
    const fs::path a = dir / "a", b = dir / "b", quiet = dir / "quiet";
    for (const fs::path& p : {a, b, quiet}) fs::create_directories(p);
    // old.jpg exists before watching starts, so making it is never reported.
    std::ofstream(b / "old.jpg") << "x";
    lvp::FolderWatcher watcher;
    ASSERT_GE(watcher.fileDescriptor(), 0);
    for (const fs::path& p : {a, b, quiet}) ASSERT_TRUE(watcher.watch(p.string()));
    // Nothing has changed since watching began, so there is nothing to report.
    EXPECT_TRUE(watcher.takeChangedFolders().empty());

    std::ofstream(a / "new.jpg") << "photo";  // made, written, closed: one folder, once
    std::ofstream(a / "second.jpg") << "photo";
    fs::remove(b / "old.jpg");
    // Folder a is reported once even though two files were made in it, and a comes before b.
    EXPECT_EQ(watcher.takeChangedFolders(), (std::vector<std::string>{a.string(), b.string()}));
    EXPECT_TRUE(watcher.takeChangedFolders().empty());

    fs::rename(a / "new.jpg", b / "moved.jpg");  // both ends of a move
    EXPECT_EQ(watcher.takeChangedFolders(), (std::vector<std::string>{a.string(), b.string()}));

    fs::remove_all(b);
    // The removed folder is reported, then dropped from the watch list, leaving a and quiet.
    EXPECT_EQ(watcher.takeChangedFolders(), std::vector<std::string>{b.string()});
    EXPECT_FALSE(watcher.isWatching(b.string()));
    EXPECT_EQ(watcher.count(), 2u);

    std::string problem;
    // Watching a missing folder fails and fills in the problem text.
    EXPECT_FALSE(watcher.watch((dir / "missing").string(), &problem));
    EXPECT_FALSE(problem.empty());
    watcher.unwatchAll();
    std::ofstream(quiet / "late.jpg") << "photo";
    // After unwatchAll, changes in a folder once watched are not reported.
    EXPECT_TRUE(watcher.takeChangedFolders().empty());
}

}  // namespace
