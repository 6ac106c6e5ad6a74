// The freedesktop thumbnail cache: names other programs agree on, entries other readers accept,
// stale entries regenerated, failures remembered, and the setting that turns writing off.
#include <sys/stat.h>
#include <utime.h>

#include "ImageServiceTestSupport.hpp"
#include "bitmap/LVImage.hpp"
#include "library/LVThumbnailCache.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace {

using namespace lvtest;

TEST(ThumbnailCache, URIsAreEscapedAsGLibEscapesThem) {
    struct Case {
        const char* path;
        const char* uri;
    };
    const Case cases[] = {
        {"/home/ana/photo.jpg", "file:///home/ana/photo.jpg"},
        {"/home/ana/My Photos/a b.jpg", "file:///home/ana/My%20Photos/a%20b.jpg"},
        {"/p/100%/x#1?.jpg", "file:///p/100%25/x%231%3F.jpg"},
        {"/p/(a)!~*'&=:@+$,-_.jpg", "file:///p/(a)!~*'&=:@+$,-_.jpg"},
        {"/p/Été.jpg", "file:///p/%C3%89t%C3%A9.jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(LVThumbnailCache::uriForPath(c.path), c.uri);
    // The name of the entry is the MD5 of the URI (as every reader computes it).
    LVThumbnailCache cache("/cache/thumbnails");
    LVThumbnailCache::FileFacts facts{"file:///home/jens/photos/me.png", 0, 0};
    EXPECT_EQ(cache.entryPath(facts, LVThumbnailFlavor::Normal),
              "/cache/thumbnails/normal/c6ee772d9e49320e97ec29a7eb5b1697.png");
}

TEST(ThumbnailCache, FlavoursAreChosenBySize) {
    EXPECT_EQ(LVThumbnailCache::flavorForSize(100), LVThumbnailFlavor::Normal);
    EXPECT_EQ(LVThumbnailCache::flavorForSize(256), LVThumbnailFlavor::Large);
    EXPECT_EQ(LVThumbnailCache::flavorForSize(257), LVThumbnailFlavor::XLarge);
    EXPECT_EQ(LVThumbnailCache::flavorForSize(1024), LVThumbnailFlavor::XXLarge);
    EXPECT_FALSE(LVThumbnailCache::flavorForSize(1025));
    EXPECT_FALSE(LVThumbnailCache::flavorOfSize(300));
    EXPECT_EQ(LVThumbnailCache::flavorNamed("x-large"), LVThumbnailFlavor::XLarge);
    EXPECT_FALSE(LVThumbnailCache::flavorNamed("huge"));
}

class SharedThumbnails : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = scratchDir();
        ::unsetenv("LUMIVORANT_IMAGESERVICE_TEST_FAULTS");
    }
    LVImageServiceReply thumbnail(const fs::path& photo, std::uint32_t size, bool write = true) {
        LVImageService service(serviceOptions());
        ReplyLog log;
        service.enqueue(
            LVImageServiceRequest::thumbnailRequest({photo}, size, log.handler(), write));
        EXPECT_TRUE(log.waitFor(1));
        return log.replies.empty() ? LVImageServiceReply{} : log.replies[0];
    }
    fs::path dir;
};

TEST_F(SharedThumbnails, TheServiceWritesEntriesOtherReadersAccept) {
    const fs::path photo = makeJPEG(dir / "my photo.jpg", 1200, 800);
    const LVImageServiceReply reply = thumbnail(photo, 256);
    ASSERT_TRUE(reply.image);
    const LVThumbnailCache cache;
    EXPECT_EQ(cache.base(), dir / "cache" / "thumbnails");
    const auto facts = LVThumbnailCache::factsForFile(photo);
    ASSERT_TRUE(facts);
    const fs::path entry = cache.entryPath(*facts, LVThumbnailFlavor::Large);
    ASSERT_TRUE(fs::exists(entry));
    struct stat st {};
    ASSERT_EQ(::stat(entry.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(entry.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // ImageMagick reads it and finds the standard's keys.
    EXPECT_EQ(output("identify -format '%w %h' " + q(entry)), "256 171");
    EXPECT_EQ(output("identify -format '%[Thumb::URI]' " + q(entry)), facts->uri);
    EXPECT_EQ(output("identify -format '%[Thumb::MTime]' " + q(entry)),
              std::to_string(facts->mtime));
    EXPECT_EQ(output("identify -format '%[Thumb::Size]' " + q(entry)), std::to_string(facts->size));
    EXPECT_TRUE(run("pngcheck -q " + q(entry)));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), {}), 1);
}

TEST_F(SharedThumbnails, ValidEntriesAreUsedAndStaleOnesRegenerated) {
    const fs::path photo = makeJPEG(dir / "photo.jpg", 600, 400);
    ASSERT_TRUE(thumbnail(photo, 128).image);
    const LVThumbnailCache cache;
    auto facts = LVThumbnailCache::factsForFile(photo);
    const fs::path entry = cache.entryPath(*facts, LVThumbnailFlavor::Normal);
    ASSERT_TRUE(cache.lookup(*facts, LVThumbnailFlavor::Normal));

    // An entry marked in red stands in for the photo as long as it is valid: the reply shows it.
    run("convert " + q(entry) + " -fill red -colorize 100 " + q(entry));
    run("chmod 600 " + q(entry));
    const LVImageServiceReply cached = thumbnail(photo, 100);
    ASSERT_TRUE(cached.image);
    EXPECT_EQ(cached.image->width(), 100u);  // scaled from the 128 entry
    const auto* px = static_cast<const std::uint8_t*>(cached.image->imageBuffer().data);
    EXPECT_GT(px[0], 200);
    EXPECT_LT(px[2], 50);

    // The photo changes (new mtime): the entry is stale, regenerated from the photo.
    struct utimbuf times {
        facts->mtime + 10, facts->mtime + 10
    };
    ASSERT_EQ(::utime(photo.c_str(), &times), 0);
    facts = LVThumbnailCache::factsForFile(photo);
    EXPECT_FALSE(cache.lookup(*facts, LVThumbnailFlavor::Normal));
    const LVImageServiceReply fresh = thumbnail(photo, 128);
    ASSERT_TRUE(fresh.image);
    px = static_cast<const std::uint8_t*>(fresh.image->imageBuffer().data);
    EXPECT_GT(px[0], 200);  // the gradient starts red …
    const auto* last = px + (fresh.image->height() - 1) * fresh.image->rowBytes();
    EXPECT_GT(last[2], 200);  // … and ends blue, unlike the red entry
    EXPECT_EQ(output("identify -format '%[Thumb::MTime]' " + q(entry)),
              std::to_string(facts->mtime));
}

TEST_F(SharedThumbnails, FailuresAreRememberedUntilTheFileChanges) {
    const fs::path broken = dir / "broken.jpg";
    run("head -c 300 /dev/urandom > " + q(broken));
    EXPECT_TRUE(thumbnail(broken, 128).error);
    const LVThumbnailCache cache;
    auto facts = LVThumbnailCache::factsForFile(broken);
    ASSERT_TRUE(cache.hasFailed(*facts));
    EXPECT_NE(cache.failureEntryPath(*facts).string().find("/fail/lumivorant-"), std::string::npos);
    const LVImageServiceReply again = thumbnail(broken, 128);
    ASSERT_TRUE(again.error);
    EXPECT_NE(again.error->failureReason.find("failed before"), std::string::npos);

    // Made into a real photo (new mtime): decoded again.
    makeJPEG(broken, 50, 50);
    struct utimbuf times {
        facts->mtime + 5, facts->mtime + 5
    };
    ::utime(broken.c_str(), &times);
    EXPECT_TRUE(thumbnail(broken, 128).image);
}

TEST_F(SharedThumbnails, WritingCanBeTurnedOff) {
    const fs::path photo = makeJPEG(dir / "photo.jpg", 300, 200);
    ASSERT_TRUE(thumbnail(photo, 128, false).image);
    EXPECT_FALSE(fs::exists(dir / "cache" / "thumbnails" / "normal"));
    // Sizes that are no flavour are served but not stored.
    ASSERT_TRUE(thumbnail(photo, 200).image);
    EXPECT_FALSE(fs::exists(dir / "cache" / "thumbnails" / "large"));
}

}  // namespace
