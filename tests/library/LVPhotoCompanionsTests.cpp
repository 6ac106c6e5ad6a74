// A photo's companions: XMP sidecars by both naming schemes, the RAW+JPEG partner in its folder,
// pairs found in a list, and the names a RAW+JPEG+XMP triple takes when renamed together.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "library/LVPhotoCompanions.hpp"

namespace fs = std::filesystem;

namespace {

class PhotoCompanions : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("lv-companions-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path touch(const std::string& name) {
        std::ofstream(dir_ / name) << "x";
        return dir_ / name;
    }
    fs::path dir_;
};

TEST_F(PhotoCompanions, SidecarsPartnersAndTheirSidecars) {
    const fs::path raw = touch("IMG_0001.CR2");
    const fs::path jpeg = touch("IMG_0001.JPG");
    touch("IMG_0001.CR2.xmp");
    touch("IMG_0001.XMP");  // shared by the pair, upper case as cameras and Windows tools write
    touch("IMG_0001.JPG.xmp");
    touch("IMG_00011.JPG");  // a longer stem is another photo
    touch("img_0001.jpg");   // another case is another name on Linux
    touch("IMG_0001.txt");

    EXPECT_EQ(LVPhotoCompanions::sidecars(raw),
              (std::vector<fs::path>{dir_ / "IMG_0001.CR2.xmp", dir_ / "IMG_0001.XMP"}));
    EXPECT_EQ(LVPhotoCompanions::partner(raw), jpeg);
    EXPECT_EQ(LVPhotoCompanions::partner(jpeg), raw);
    EXPECT_EQ(LVPhotoCompanions::companions(raw),
              (std::vector<fs::path>{dir_ / "IMG_0001.CR2.xmp", dir_ / "IMG_0001.XMP", jpeg,
                                     dir_ / "IMG_0001.JPG.xmp"}));

    const fs::path lone = touch("DSC_0002.NEF");
    EXPECT_FALSE(LVPhotoCompanions::partner(lone));
    EXPECT_TRUE(LVPhotoCompanions::sidecars(lone).empty());
    EXPECT_FALSE(LVPhotoCompanions::partner(dir_ / "IMG_0001.txt"));  // no photo at all
}

TEST(PhotoCompanionPairs, PairsAmongAListWithoutTheDisk) {
    const std::vector<fs::path> photos = {"/a/IMG_1.CR2", "/a/IMG_1.jpg", "/a/IMG_2.jpg",
                                          "/b/IMG_2.NEF", "/a/IMG_3.ARW", "/a/IMG_3.JPEG",
                                          "/a/IMG_3.jpg", "/a/IMG_4.png", "/a/IMG_4.dng"};
    const auto pairs = LVPhotoCompanions::pairs(photos);
    ASSERT_EQ(pairs.size(), 2u);  // IMG_2 lies in two folders; a PNG is no JPEG
    EXPECT_EQ(pairs[0].raw, "/a/IMG_1.CR2");
    EXPECT_EQ(pairs[0].jpeg, "/a/IMG_1.jpg");
    EXPECT_EQ(pairs[1].raw, "/a/IMG_3.ARW");
    EXPECT_EQ(pairs[1].jpeg, "/a/IMG_3.JPEG");
}

TEST(PhotoCompanionNames, ATripleRenamedTogether) {
    const fs::path photo = "/in/IMG_0001.CR2", renamed = "/out/Trip_001.CR2";
    const std::pair<const char*, const char*> cases[] = {
        {"/in/IMG_0001.CR2.xmp", "/out/Trip_001.CR2.xmp"},
        {"/in/IMG_0001.XMP", "/out/Trip_001.XMP"},
        {"/in/IMG_0001.JPG", "/out/Trip_001.JPG"},
        {"/in/IMG_0001.JPG.xmp", "/out/Trip_001.JPG.xmp"},
        {"/in/notes.txt", "/out/notes.txt"},
    };
    for (const auto& [companion, expected] : cases)
        EXPECT_EQ(LVPhotoCompanions::renamedCompanion(companion, photo, renamed),
                  fs::path(expected))
            << companion;
}

}  // namespace
