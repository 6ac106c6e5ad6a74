// The photos convert and copy take from the files and folders named, and how every other file met
// is accounted for: a table of files, each taken, failed or left out with its reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "../support/ScratchDir.hpp"
#include "app/PhotoWalk.hpp"

namespace fs = std::filesystem;
using Kind = LVImportIssue::Kind;

namespace {

// A tiny JPEG: the start of a real one is enough for its content to be recognised.
void writeJpeg(const fs::path& p) {
    static const unsigned char head[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',
                                         'F',  'I',  'F',  0x00, 0x01, 0x01, 0x00,
                                         0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(head), sizeof head);
}

}  // namespace

TEST(PhotoWalk, EveryFileMetIsTakenFailedOrLeftOutWithItsReason) {
    const fs::path dir = lv::test::scratchDir("cli") / "shoot";
    const fs::path other = dir.parent_path() / "elsewhere";
    fs::create_directories(dir / "b" / "deeper");
    fs::create_directories(dir / ".cache");
    fs::create_directories(dir / "out");
    fs::create_directories(other);
    for (const char* name : {"a.JPG", "b/c.tif", "b/deeper/z.png", ".hidden.png", ".cache/x.png",
                             "out/earlier.jpg", "empty.jpg"})
        writeJpeg(dir / name);
    std::ofstream(dir / "empty.jpg");  // named as a photo: taken, fails when read
    writeJpeg(dir / "noext");          // a JPEG without an extension: taken by its content
    writeJpeg(other / "linked.jpg");
    std::ofstream(dir / "notes.txt") << "x";
    std::ofstream(dir / "a.xmp") << "<x/>";  // a.JPG's sidecar: neither taken nor named
    std::ofstream(dir / "layers.xcf") << "gimp xcf layers";
    fs::create_directory_symlink(other, dir / "link");
    fs::create_directory_symlink(dir, dir / "b" / "loop");
    fs::create_symlink("nowhere.jpg", dir / "dangling.jpg");
    ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);

    const lv::cli::PhotoWalk walk = lv::cli::walkPhotos(
        {dir, dir / "missing.jpg", dir / "notes.txt", dir / "a.JPG"}, {dir / "out"});

    // Taken: the photos, by name or content, also behind a link; each once.
    std::vector<std::string> taken;
    for (const fs::path& p : walk.photos) taken.push_back(p.lexically_relative(dir).string());
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (std::vector<std::string>{"a.JPG", "b/c.tif", "b/deeper/z.png", "empty.jpg",
                                               "link/linked.jpg", "noext"}));

    // Failed: photos asked for that cannot be taken, each with its reason.
    struct Failure {
        const char* path;
        const char* says;
    };
    const Failure failures[] = {{"missing.jpg", "does not exist."},
                                {"notes.txt", "is not an image file we can read."},
                                {"layers.xcf", "is in a format that cannot be read (GIMP"}};
    for (const Failure& f : failures) {
        const bool said = std::any_of(walk.failures.begin(), walk.failures.end(), [&](auto& s) {
            return s.find((dir / f.path).string()) != std::string::npos &&
                   s.find(f.says) != std::string::npos;
        });
        EXPECT_TRUE(said) << f.path;
    }
    EXPECT_EQ(walk.failures.size(), std::size(failures));
    EXPECT_EQ(walk.unreadFormats, 1u);

    // Left out by the walk's rules, each named once with the reason.
    std::map<std::string, Kind> left;
    for (const LVImportIssue& i : walk.leftOut)
        left[fs::path(i.path).lexically_relative(dir)] = i.kind;
    const std::map<std::string, Kind> expected = {
        {".cache", Kind::HiddenItem},       {".hidden.png", Kind::HiddenItem},
        {"dangling.jpg", Kind::BrokenLink}, {"b/loop", Kind::LinkLoop},
        {"out", Kind::SkippedFolder},       {"pipe.jpg", Kind::NotAPhoto},
        {"notes.txt", Kind::NotAPhoto}};
    EXPECT_EQ(left, expected);
    EXPECT_EQ(walk.leftOut.size(), expected.size());
}

TEST(PhotoWalk, PathsKeepTheirSpellingAndANamedOutputFolderIsWalked) {
    const fs::path dir = lv::test::scratchDir("cli");
    fs::create_directories(dir / "album");
    writeJpeg(dir / "album" / "a.jpg");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    // The outputs go into the folder being converted: it is walked all the same, being named.
    const lv::cli::PhotoWalk walk = lv::cli::walkPhotos({"album", "./album/a.jpg"}, {"album"});
    fs::current_path(before);
    ASSERT_EQ(walk.photos.size(), 1u);
    EXPECT_EQ(walk.photos[0], fs::path("./album/a.jpg"));  // as the file itself was named
    EXPECT_TRUE(walk.leftOut.empty());
    EXPECT_TRUE(walk.failures.empty());
}
