// Atomic writes, replacement across volumes, bounded reads and unique names on real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "TestFolder.hpp"
#include "platform/foundation/FileUtilities.hpp"

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    // Streams the whole file through its buffer, byte for byte, in binary mode.
    s << in.rdbuf();
    return s.str();
}

void writePlain(const fs::path& p, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next line reads it.
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

using FileUtilities = TestFolder;

TEST_F(FileUtilities, AtomicWriteCreatesAndReplacesLeavingNoTemporaryFiles) {
    fs::path file = folder_ / "out.txt";
    ASSERT_TRUE(lvp::writeFileAtomically(file, std::string_view("first")));
    EXPECT_EQ(contents(file), "first");
    ::chmod(file.c_str(), 0600);
    // The file was set to 0600 first, so the check below shows that replacing it keeps the
    // existing mode.
    ASSERT_TRUE(lvp::writeFileAtomically(file, std::string_view("second, longer")));
    EXPECT_EQ(contents(file), "second, longer");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only out.txt remains; neither write left a temporary beside it.
    EXPECT_EQ(entryCount(), 1u);
}

TEST_F(FileUtilities, AtomicWriteFailureLeavesNothingBehind) {
    LVError error;
    EXPECT_FALSE(
        lvp::writeFileAtomically(folder_ / "no" / "such" / "file", std::string_view("x"), &error));
    EXPECT_EQ(error.domain, lvp::kFileErrorDomain);
    // The missing parent folders make the write fail with ENOENT, reported in the file error
    // domain.
    EXPECT_EQ(error.code, ENOENT);
    // A folder in the way of the final rename: the temporary file must not stay.
    fs::create_directory(folder_ / "taken");
    fs::create_directory(folder_ / "taken" / "inside");
    // The target path is a folder that is not empty, so the final rename cannot put a file there.
    EXPECT_FALSE(lvp::writeFileAtomically(folder_ / "taken", std::string_view("x"), &error));
    // The one entry left is the folder "taken"; no temporary file remains.
    EXPECT_EQ(entryCount(), 1u);
    EXPECT_TRUE(fs::is_directory(folder_ / "taken" / "inside"));
}

TEST_F(FileUtilities, ReplaceFileMovesTheReplacementIntoPlace) {
    fs::path destination = folder_ / "photo.jpg";
    fs::path replacement = folder_ / "new.tmp";
    writePlain(destination, "old");
    writePlain(replacement, "new");
    ASSERT_TRUE(lvp::replaceFile(destination, replacement));
    EXPECT_EQ(contents(destination), "new");
    // The replacement was moved, not copied.
    EXPECT_FALSE(fs::exists(replacement));
}

TEST_F(FileUtilities, ReplaceFileWorksAcrossVolumes) {
    // /dev/shm is a tmpfs on Linux, so it is another volume than the build tree as a rule.
    fs::path other = fs::path("/dev/shm") / ("lv-replace-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(other, ec);
    struct stat a, b;
    if (ec || ::stat(other.c_str(), &a) != 0 || ::stat(folder_.c_str(), &b) != 0 ||
        a.st_dev == b.st_dev) {
        fs::remove_all(other, ec);
        GTEST_SKIP() << "no second volume to move from";
    }
    fs::path replacement = other / "converted.png";
    writePlain(replacement, std::string(3 << 20, 'p'));  // larger than one copy buffer
    ::chmod(replacement.c_str(), 0644);
    fs::path destination = folder_ / "converted.png";
    writePlain(destination, "old");
    LVError error;
    ASSERT_TRUE(lvp::replaceFile(destination, replacement, &error)) << error.failureReason;
    EXPECT_EQ(contents(destination), std::string(3 << 20, 'p'));
    EXPECT_FALSE(fs::exists(replacement));
    // Only the destination is in the folder; no partial copy is left.
    EXPECT_EQ(entryCount(), 1u);
    // Removes the folder on the other volume after the test.
    fs::remove_all(other, ec);
}

TEST_F(FileUtilities, ReadFileContentsIsBounded) {
    fs::path file = folder_ / "ten";
    writePlain(file, "0123456789");
    EXPECT_EQ(lvp::readFileContents(file)->size(), 10u);
    LVError error;
    // A limit of 9 bytes on a 10-byte file fails with EFBIG instead of cutting the data short.
    EXPECT_FALSE(lvp::readFileContents(file, &error, 9));
    EXPECT_EQ(error.code, EFBIG);
    // Directories and missing paths fail with their own errno codes.
    EXPECT_FALSE(lvp::readFileContents(folder_, &error));
    EXPECT_EQ(error.code, EISDIR);
    EXPECT_FALSE(lvp::readFileContents(folder_ / "absent", &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST_F(FileUtilities, UniqueFilePathCountsUpFromTwo) {
    fs::path desired = folder_ / "IMG 0001.jpg";
    // A free name comes back unchanged.
    EXPECT_EQ(lvp::uniqueFilePath(desired), desired);
    writePlain(desired, "");
    // The number goes before the extension after a space, and counting starts at 2.
    EXPECT_EQ(lvp::uniqueFilePath(desired), folder_ / "IMG 0001 2.jpg");
    writePlain(folder_ / "IMG 0001 2.jpg", "");
    EXPECT_EQ(lvp::uniqueFilePath(desired), folder_ / "IMG 0001 3.jpg");
    fs::create_directory(folder_ / "Folder");  // folders and extensionless names count too
    EXPECT_EQ(lvp::uniqueFilePath(folder_ / "Folder"), folder_ / "Folder 2");
}

TEST_F(FileUtilities, CopiesGoThroughAHiddenTemporaryAndNeverReplaceUnasked) {
    const fs::path source = folder_ / "photo.jpg";
    writePlain(source, "pixels");
    ::chmod(source.c_str(), 0640);
    // Sets both access time and modification time to 1000000000 seconds; flag 0 follows symlinks.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), old, 0), 0);

    const fs::path destination = folder_ / "copy.jpg";
    auto temporary = lvp::copyToTemporaryFileBeside(source, destination);
    ASSERT_TRUE(temporary);
    EXPECT_EQ(temporary->parent_path(), folder_);
    // The temporary sits beside the destination and its name starts with a dot.
    EXPECT_EQ(temporary->filename().string().front(), '.');
    // Returns 0 on success and an errno value otherwise.
    EXPECT_EQ(lvp::moveFileWithoutReplacing(*temporary, destination), 0);
    EXPECT_EQ(contents(destination), "pixels");
    struct stat st;
    ASSERT_EQ(::stat(destination.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The copy keeps the source's mode and modification time.
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

    // A second copy meets the first: EEXIST, and the first stays as it was.
    writePlain(source, "changed");
    temporary = lvp::copyToTemporaryFileBeside(source, destination);
    ASSERT_TRUE(temporary);
    EXPECT_EQ(lvp::moveFileWithoutReplacing(*temporary, destination), EEXIST);
    EXPECT_EQ(contents(destination), "pixels");
    fs::remove(*temporary);
    // Only photo.jpg and copy.jpg remain once the test removes the second temporary.
    EXPECT_EQ(entryCount(), 2u);

    // Errors name the files the caller knows.
    LVError error;
    EXPECT_FALSE(lvp::copyToTemporaryFileBeside(folder_ / "missing.jpg", destination, &error));
    // The message gives the file's name, not its full path.
    EXPECT_EQ(error.description, "The file “missing.jpg” couldn’t be read.");
    EXPECT_FALSE(lvp::copyToTemporaryFileBeside(folder_, destination, &error));
    EXPECT_EQ(error.code, EISDIR);
    EXPECT_FALSE(lvp::copyToTemporaryFileBeside(source, folder_ / "no" / "x.jpg", &error));
    EXPECT_EQ(error.description, "The file “x.jpg” couldn’t be written.");
    // Failed copies leave no temporary behind.
    EXPECT_EQ(entryCount(), 2u);
}
