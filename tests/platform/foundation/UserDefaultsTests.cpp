// User defaults over a real settings file: layering, persistence, damaged files, observers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestFolder.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/value/PropertyList.hpp"

namespace fs = std::filesystem;
using lvp::Array;
using lvp::Dictionary;
using lvp::UserDefaults;
using lvp::Value;

namespace {

// Reads the file in binary, so the comparison with the bytes written earlier is exact.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

class UserDefaultsFile : public TestFolder {
  protected:
    // The settings file sits one folder below folder_, and that folder does not exist at the
    // start. Tests that save without creating it rely on the defaults creating it.
    fs::path file() const { return folder_ / "lumivorant" / "settings.plist"; }
};

// A stored value takes precedence over a registered one. Removing the stored value, or storing
// null, makes the registered value visible again. hasStoredValue reports only stored values.
TEST_F(UserDefaultsFile, StoredValuesWinAndRemovingBringsTheDefaultBack) {
    UserDefaults defaults(file());
    defaults.registerDefaults({{"ConvertImageFormat", 2}, {"ShouldAutorotate", true}});
    EXPECT_EQ(defaults.integer("ConvertImageFormat"), 2);
    EXPECT_FALSE(defaults.hasStoredValue("ConvertImageFormat"));

    defaults.set("ConvertImageFormat", 5);
    EXPECT_EQ(defaults.integer("ConvertImageFormat"), 5);
    defaults.remove("ConvertImageFormat");
    EXPECT_EQ(defaults.integer("ConvertImageFormat"), 2);

    defaults.set("ShouldAutorotate", false);  // a stored false hides a registered true
    EXPECT_FALSE(defaults.boolValue("ShouldAutorotate"));
    defaults.set("ShouldAutorotate", Value());  // storing null removes
    EXPECT_TRUE(defaults.boolValue("ShouldAutorotate"));
}

// Numbers convert between the typed getters: 2.9 reads as integer 2, real 2.9 and bool true. A
// string asked for as a number gives 0, a number asked for as a string gives "", the wrong
// container type gives an empty one, and a missing key gives null.
TEST_F(UserDefaultsFile, TypedGettersConvertNumbersAndFallBackForOtherTypes) {
    UserDefaults defaults(file());
    defaults.registerDefaults({{"MinFileSize", 2.9},
                               {"Name", "x"},
                               {"List", Array{1, 2}},
                               {"Group", Dictionary{{"a", 1}}},
                               {"Blob", lvp::Data{1, 2}}});
    EXPECT_EQ(defaults.integer("MinFileSize"), 2);
    EXPECT_DOUBLE_EQ(defaults.real("MinFileSize"), 2.9);
    EXPECT_TRUE(defaults.boolValue("MinFileSize"));
    EXPECT_EQ(defaults.integer("Name"), 0);
    EXPECT_EQ(defaults.string("MinFileSize"), "");
    EXPECT_EQ(defaults.array("List").size(), 2u);
    EXPECT_EQ(defaults.dictionary("Group").size(), 1u);
    EXPECT_EQ(defaults.data("Blob"), (lvp::Data{1, 2}));
    EXPECT_TRUE(defaults.array("Name").empty());
    EXPECT_TRUE(defaults.value("Missing").isNull());
}

// The inner scope destroys the first object before the file is read. The file holds only the two
// set keys; "Registered" is absent.
TEST_F(UserDefaultsFile, StoredValuesSurviveAndRegisteredOnesAreNeverWritten) {
    {
        UserDefaults defaults(file());
        defaults.registerDefaults({{"Registered", 1}});
        defaults.set("Stored", "kept");
        defaults.set("Nested", Dictionary{{"list", Array{1, "two"}}});
        ASSERT_TRUE(defaults.synchronize());
    }
    auto onDisk = lvp::PropertyList::readFile(file());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, Value(Dictionary{{"Stored", "kept"},
                                        {"Nested", Dictionary{{"list", Array{1, "two"}}}}}));
    UserDefaults again(file());
    EXPECT_EQ(again.string("Stored"), "kept");
    EXPECT_TRUE(again.loadWarning().empty());
}

// With a 10 ms delay, the background save writes "A" while this loop polls for up to 10 s. After
// the delay is raised to an hour, "B" can reach disk only through the destructor.
TEST_F(UserDefaultsFile, ChangesAreSavedInTheBackgroundAndOnDestruction) {
    {
        UserDefaults defaults(file());
        defaults.setSaveDelay(std::chrono::milliseconds(10));
        defaults.set("A", 1);
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(file()) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(fs::exists(file()));
        defaults.setSaveDelay(std::chrono::hours(1));
        defaults.set("B", 2);  // only the destructor can save this one
    }
    auto onDisk = lvp::PropertyList::readFile(file());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->find("B")->integerOr(0), 2);
}

// An unparsable file is renamed to settings.corrupt.plist, the warning names that file, and the
// defaults start empty, so the next save writes a fresh file. A later damaged file takes the next
// free name, "settings.corrupt 2.plist", and leaves the first one untouched.
TEST_F(UserDefaultsFile, DamagedFileIsSetAsideNotOverwritten) {
    fs::create_directories(file().parent_path());
    const std::string garbage = "bplist00 this is not a property list at all";
    std::ofstream(file(), std::ios::binary) << garbage;
    {
        UserDefaults defaults(file());
        EXPECT_NE(defaults.loadWarning().find("settings.corrupt.plist"), std::string::npos)
            << defaults.loadWarning();
        EXPECT_TRUE(defaults.storedValues().empty());
        defaults.set("Fresh", true);
        ASSERT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(contents(file().parent_path() / "settings.corrupt.plist"), garbage);
    EXPECT_TRUE(UserDefaults(file()).boolValue("Fresh"));

    // A second damaged file does not replace the first one set aside.
    std::ofstream(file(), std::ios::binary) << "<plist><array><dict>";
    { UserDefaults reload(file()); }
    EXPECT_EQ(contents(file().parent_path() / "settings.corrupt.plist"), garbage);
    EXPECT_TRUE(fs::exists(file().parent_path() / "settings.corrupt 2.plist"));
}

// A well-formed property list whose root is an array, not a dictionary, is set aside in the same
// way.
TEST_F(UserDefaultsFile, ValidPlistOfTheWrongShapeIsSetAside) {
    fs::create_directories(file().parent_path());
    ASSERT_TRUE(lvp::PropertyList::writeFile(Array{1, 2}, file(), lvp::PropertyListFormat::Xml));
    UserDefaults defaults(file());
    EXPECT_FALSE(defaults.loadWarning().empty());
    EXPECT_TRUE(fs::exists(file().parent_path() / "settings.corrupt.plist"));
}

// A directory at the file's path can be neither read nor replaced. Values still work in memory,
// synchronize fails with a description, and the directory stays where it is.
TEST_F(UserDefaultsFile, UnreadableFileIsLeftAloneAndNotSavedOver) {
    fs::create_directories(file() / "inside");  // a folder where the file should be
    UserDefaults defaults(file());
    EXPECT_FALSE(defaults.loadWarning().empty());
    defaults.set("A", 1);
    EXPECT_EQ(defaults.integer("A"), 1);  // still usable in memory
    LVError error;
    EXPECT_FALSE(defaults.synchronize(&error));
    EXPECT_FALSE(error.description.empty());
    EXPECT_TRUE(fs::is_directory(file() / "inside"));
}

// The observer receives effective values, stored or registered. Setting 5 gives 3→5, and removing
// it gives 5→3. Repeating 5, changing another key, storing 3 when 3 is already the effective
// value, and any change after the token is destroyed produce no call.
TEST_F(UserDefaultsFile, ObserversSeeEffectiveOldAndNewValues) {
    UserDefaults defaults(file());
    defaults.registerDefaults({{"Columns", 3}});
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    {
        lvp::ObserverToken token = defaults.observe(
            "Columns", [&](const std::string& key, const Value& o, const Value& n) {
                EXPECT_EQ(key, "Columns");
                seen.emplace_back(o.integerOr(-1), n.integerOr(-1));
            });
        defaults.set("Columns", 5);
        defaults.set("Columns", 5);  // no change, no call
        defaults.set("Other", 1);
        defaults.remove("Columns");  // the default comes back
        defaults.set("Columns", 3);  // stored, but equal to the default: nothing changes
    }
    defaults.set("Columns", 9);  // after the token is gone
    EXPECT_EQ(seen, (std::vector<std::pair<std::int64_t, std::int64_t>>{{3, 5}, {5, 3}}));
}

// Sets the variable directly rather than with ScopedEnv, then unsets it at the end. The expected
// path is the variable's value joined with lumivorant/settings.plist.
TEST(UserDefaultsStandard, LivesInTheConfigFolder) {
    ::setenv("XDG_CONFIG_HOME", "/tmp/lv-config-test", 1);
    EXPECT_EQ(UserDefaults::standardFile(), "/tmp/lv-config-test/lumivorant/settings.plist");
    ::unsetenv("XDG_CONFIG_HOME");
}
