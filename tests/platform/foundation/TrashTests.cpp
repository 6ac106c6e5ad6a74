// The freedesktop trash: moving files in with their info files, unique names, finding what
// another program trashed, restoring, the refusals, and the trash at the top of another volume.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "TestFolder.hpp"
#include "platform/foundation/Trash.hpp"

namespace fs = std::filesystem;

namespace {

class Trash : public TestFolder {
  protected:
    void SetUp() override {
        TestFolder::SetUp();
        data_.emplace("XDG_DATA_HOME", (folder_ / "data").c_str());
    }
    void TearDown() override {
        data_.reset();
        TestFolder::TearDown();
    }
    fs::path write(const fs::path& path, const std::string& contents) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << contents;
        return path;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::optional<ScopedEnv> data_;
};

TEST_F(Trash, MovesFilesInWithInfoFilesAndPutsThemBack) {
    const fs::path trash = folder_ / "data" / "Trash";
    EXPECT_EQ(lvp::homeTrashFolder(), trash);
    struct Case {
        fs::path file;
        std::string trashedName;
        std::string pathValue;  // Path= relative to the test folder
    } cases[] = {
        {folder_ / "photos" / "IMG_1.jpg", "IMG_1.jpg", "/photos/IMG_1.jpg"},
        // Same name from another folder: a name of its own.
        {folder_ / "more" / "IMG_1.jpg", "IMG_1.2.jpg", "/more/IMG_1.jpg"},
        {folder_ / "photos" / "été 100%.jpg", "été 100%.jpg", "/photos/%C3%A9t%C3%A9%20100%25.jpg"},
    };
    std::vector<lvp::TrashedFile> trashed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        write(c.file, c.file.string());
        LVError error;
        const auto item = lvp::moveToTrash(c.file, &error);
        ASSERT_TRUE(item) << error.description << " " << error.failureReason;
        EXPECT_FALSE(fs::exists(c.file));
        EXPECT_EQ(item->original, c.file);
        EXPECT_EQ(item->trashed, trash / "files" / c.trashedName);
        EXPECT_EQ(item->info, trash / "info" / (c.trashedName + ".trashinfo"));
        EXPECT_EQ(read(item->trashed), c.file.string());
        const std::regex info("\\[Trash Info\\]\nPath=" +
                              std::regex_replace(folder_.string(), std::regex("[.]"), "\\.") +
                              std::regex_replace(c.pathValue, std::regex("[.]"), "\\.") +
                              "\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
        EXPECT_TRUE(std::regex_match(read(item->info), info)) << read(item->info);
        EXPECT_EQ(lvp::findInTrash(c.file), item);
        trashed.push_back(*item);
    }
    struct stat st {};
    ASSERT_EQ(::stat(trash.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    for (const lvp::TrashedFile& item : trashed) {
        LVError error;
        ASSERT_TRUE(lvp::restoreFromTrash(item, &error)) << error.description;
        EXPECT_EQ(read(item.original), item.original.string());
        EXPECT_FALSE(fs::exists(item.trashed));
        EXPECT_FALSE(fs::exists(item.info));
        EXPECT_FALSE(lvp::findInTrash(item.original));
    }
}

TEST_F(Trash, RefusesWhatItCannotDoAndLeavesEverythingInPlace) {
    LVError error;
    EXPECT_FALSE(lvp::moveToTrash(folder_ / "missing.jpg", &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_EQ(error.description, "The file “missing.jpg” couldn’t be moved to the trash.");

    // Something new at the old place: the trashed file stays in the trash, the new one is kept.
    const fs::path photo = write(folder_ / "a.jpg", "old");
    const auto item = lvp::moveToTrash(photo);
    ASSERT_TRUE(item);
    write(photo, "new");
    EXPECT_FALSE(lvp::restoreFromTrash(*item, &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(error.description, "The file “a.jpg” couldn’t be put back.");
    EXPECT_EQ(read(photo), "new");
    EXPECT_EQ(read(item->trashed), "old");
    EXPECT_TRUE(fs::exists(item->info));

    // The trash was emptied: nothing to put back.
    fs::remove(photo);
    fs::remove(item->trashed);
    EXPECT_FALSE(lvp::restoreFromTrash(*item, &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_FALSE(fs::exists(photo));
    EXPECT_FALSE(lvp::findInTrash(photo));

    // A folder that went meanwhile is made again.
    const fs::path inFolder = write(folder_ / "gone" / "b.jpg", "b");
    const auto inside = lvp::moveToTrash(inFolder);
    ASSERT_TRUE(inside);
    fs::remove(folder_ / "gone");
    EXPECT_TRUE(lvp::restoreFromTrash(*inside));
    EXPECT_EQ(read(inFolder), "b");
}

TEST_F(Trash, FindsTheNewestEntryAnotherProgramWrote) {
    const fs::path trash = folder_ / "data" / "Trash";
    const fs::path original = folder_ / "shots" / "IMG 2.jpg";
    const std::string path = "Path=" + (folder_ / "shots").string() + "/IMG%202.jpg\n";
    write(trash / "files" / "IMG 2.jpg", "older");
    write(trash / "info" / "IMG 2.jpg.trashinfo",
          "[Trash Info]\n" + path + "DeletionDate=2024-05-01T10:00:00\n");
    write(trash / "files" / "IMG 2.2.jpg", "newer");
    write(trash / "info" / "IMG 2.2.jpg.trashinfo",
          "[Trash Info]\r\nDeletionDate=2024-05-02T09:00:00\r\n" + path);
    // An entry whose file went, and one for another path.
    write(trash / "info" / "IMG 2.3.jpg.trashinfo",
          "[Trash Info]\n" + path + "DeletionDate=2025-01-01T00:00:00\n");
    write(trash / "files" / "other.jpg", "x");
    write(trash / "info" / "other.jpg.trashinfo",
          "[Trash Info]\nPath=/elsewhere/IMG%202.jpg\nDeletionDate=2026-01-01T00:00:00\n");

    const auto found = lvp::findInTrash(original);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->trashed, trash / "files" / "IMG 2.2.jpg");
    EXPECT_EQ(found->info, trash / "info" / "IMG 2.2.jpg.trashinfo");
    ASSERT_TRUE(lvp::restoreFromTrash(*found));
    EXPECT_EQ(read(original), "newer");
}

// A file on another volume goes to the trash at that volume's top, its path written relative to
// it. /dev/shm is a volume of its own on most systems; the test needs one to mean anything.
TEST_F(Trash, AFileOnAnotherVolumeUsesThatVolumesTrash) {
    const fs::path volume = "/dev/shm";
    struct stat here {
    }, there{};
    if (::stat(folder_.c_str(), &here) != 0 || ::stat(volume.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev || ::access(volume.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second writable volume";
    const fs::path folder = volume / ("lv-trash-test-" + std::to_string(::getpid()));
    const fs::path photo = write(folder / "c.jpg", "c");
    const auto item = lvp::moveToTrash(photo);
    ASSERT_TRUE(item);
    const fs::path top = volume / (".Trash-" + std::to_string(::getuid()));
    EXPECT_EQ(item->trashed.parent_path(), top / "files");
    EXPECT_NE(read(item->info).find("Path=" + folder.filename().string() + "/c.jpg\n"),
              std::string::npos)
        << read(item->info);
    EXPECT_EQ(lvp::findInTrash(photo), item);
    EXPECT_TRUE(lvp::restoreFromTrash(*item));
    EXPECT_EQ(read(photo), "c");
    fs::remove_all(folder);
    // The volume's trash goes again unless someone else uses it too.
    std::error_code ec;
    for (const fs::path& p : {top / "files", top / "info", top}) fs::remove(p, ec);
}

}  // namespace
