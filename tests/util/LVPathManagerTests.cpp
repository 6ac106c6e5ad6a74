// Tests of the program's folders and addresses: the XDG layout, nothing created by asking,
// resources found beside an installed or a build-tree executable, and the opener commands run.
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

TEST(LVProductManager, OpensTheProjectsOwnAddressesWithTheDesktopOpeners) {
    const fs::path root = scratch("opener");
    const fs::path log = root / "log";
    // Stand-ins for xdg-open and xdg-email that record their arguments.
    const fs::path opener = root / "opener";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" >> '" << log.string()
                          << "'\necho >> '" << log.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    const auto& addresses = LVProductManager::projectAddresses();
    EXPECT_NE(addresses.webPage.find("example.org"), std::string::npos);
    LVProductManager manager(addresses, opener.string(), opener.string());
    ASSERT_TRUE(manager.showWebPage());
    ASSERT_TRUE(manager.showInAppStore());
    ASSERT_TRUE(manager.contactSupport());
    std::string text;
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(log);
        text.assign(std::istreambuf_iterator<char>(in), {});
        if (std::count(text.begin(), text.end(), '\n') == 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string o = opener.string();
    EXPECT_NE(text.find(o + "|" + addresses.webPage + "|"), std::string::npos) << text;
    EXPECT_NE(text.find(o + "|" + addresses.storePage + "|"), std::string::npos) << text;
    EXPECT_NE(text.find(o + "|--subject|Lumivorant " LV_VERSION_STRING " support|" +
                        addresses.supportMail + "|"),
              std::string::npos)
        << text;

    // A missing opener is a clear failure, not silence.
    LVProductManager missing(addresses, "lumivorant-no-such-opener");
    LVError error;
    EXPECT_FALSE(missing.showWebPage(&error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_EQ(error.description, "The program “lumivorant-no-such-opener” could not be started.");
}
