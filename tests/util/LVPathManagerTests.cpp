// Tests of the program's folders and addresses: the XDG layout, nothing created by asking,
// resources found beside an installed or a build-tree executable, and the documentation found
// beside the resources.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../support/ScratchDir.hpp"
#include "util/LVPathManager.hpp"
#include "util/LVProductManager.hpp"

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) {
    return lv::test::scratchDir("paths/" + name);
}

}  // namespace

TEST(LVPathManager, FoldersFollowXdgAndAskingCreatesNothing) {
    const fs::path root = scratch("layout");
    LVPathManager paths(root / "data/lumivorant", root / "config/lumivorant",
                        root / "cache/lumivorant", root / "res");
    EXPECT_EQ(paths.convertPresetsFolder(), root / "data/lumivorant/Presets/Convert");
    EXPECT_EQ(paths.renamePresetsFolder(), root / "data/lumivorant/Presets/Rename");
    EXPECT_EQ(paths.convertPresetsInResourcesFolder(), root / "res/DefaultPresets/Convert");
    EXPECT_EQ(paths.renamePresetsInResourcesFolder(), root / "res/DefaultPresets/Rename");
    EXPECT_TRUE(fs::is_empty(root));

    LVPathManager bare(root / "d", root / "c", root / "k", std::nullopt);
    EXPECT_TRUE(bare.convertPresetsInResourcesFolder().empty());

    // The shared manager reads the XDG variables once.
    ::setenv("XDG_DATA_HOME", (root / "xdg-data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "xdg-cache").c_str(), 1);
    const LVPathManager& shared = LVPathManager::defaultManager();
    EXPECT_EQ(shared.applicationSupportFolder(), root / "xdg-data/lumivorant");
    EXPECT_EQ(shared.cachesFolder(), root / "xdg-cache/lumivorant");
    EXPECT_TRUE(shared.resourcesFolder());
    EXPECT_FALSE(fs::exists(root / "xdg-data"));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CACHE_HOME");
}

TEST(LVPathManager, ResourcesAreFoundBesideTheExecutable) {
    const fs::path root = scratch("resources");
    // Installed: <prefix>/bin/lumivorant with <prefix>/share/lumivorant/DefaultPresets.
    fs::create_directories(root / "usr/bin");
    fs::create_directories(root / "usr/share/lumivorant/DefaultPresets/Convert");
    EXPECT_EQ(LVPathManager::findResourcesFolder(root / "usr/bin/lumivorant"),
              root / "usr/share/lumivorant");
    // A build tree inside the source tree: the resources/ folder above the executable.
    fs::create_directories(root / "src/resources/DefaultPresets");
    fs::create_directories(root / "src/build/release/src/app");
    EXPECT_EQ(LVPathManager::findResourcesFolder(root / "src/build/release/src/app/lumivorant"),
              root / "src/resources");
    // This test's own executable lives in the build tree of the sources.
    auto own = LVPathManager::findResourcesFolder(LVPathManager::executablePath());
    ASSERT_TRUE(own);
    EXPECT_TRUE(fs::is_directory(*own / "DefaultPresets" / "Convert"));
}

TEST(LVProductManager, ThePagesAreTheDocumentationInstalledWithTheProgram) {
    const fs::path root = scratch("docs");
    // Installed: <prefix>/share/lumivorant holds the resources, <prefix>/share/doc/lumivorant the
    // documentation.
    fs::create_directories(root / "prefix/share/lumivorant/DefaultPresets");
    fs::create_directories(root / "prefix/share/doc/lumivorant/docs");
    std::ofstream(root / "prefix/share/doc/lumivorant/README.md") << "# Lumivorant\n";
    std::ofstream(root / "prefix/share/doc/lumivorant/docs/manual.md") << "# Manual\n";
    const auto installed =
        LVProductManager::findDocumentationFolder(root / "prefix/share/lumivorant");
    ASSERT_TRUE(installed);
    EXPECT_EQ(*installed, root / "prefix/share/doc/lumivorant");
    LVProductManager manager(installed);
    EXPECT_EQ(manager.projectPage(), root / "prefix/share/doc/lumivorant/README.md");
    EXPECT_EQ(manager.manual(), root / "prefix/share/doc/lumivorant/docs/manual.md");

    // A source tree: README.md beside resources/. Without a manual there is no manual page.
    fs::create_directories(root / "src/resources");
    std::ofstream(root / "src/README.md") << "# Lumivorant\n";
    LVProductManager tree(LVProductManager::findDocumentationFolder(root / "src/resources"));
    EXPECT_EQ(tree.projectPage(), root / "src/README.md");
    EXPECT_TRUE(tree.manual().empty());

    // No README anywhere, or no resources: no pages, never a made-up address.
    fs::create_directories(root / "bare/resources");
    EXPECT_FALSE(LVProductManager::findDocumentationFolder(root / "bare/resources"));
    EXPECT_FALSE(LVProductManager::findDocumentationFolder(std::nullopt));
    EXPECT_TRUE(LVProductManager(std::nullopt).projectPage().empty());

    // This program's own: the sources it was built from hold both pages.
    const LVProductManager& own = LVProductManager::defaultManager();
    EXPECT_TRUE(fs::is_regular_file(own.projectPage()));
    EXPECT_TRUE(fs::is_regular_file(own.manual()));
}
