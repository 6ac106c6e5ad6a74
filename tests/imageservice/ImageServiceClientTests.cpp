// The image service client against the real service process: replies, the one-at-a-time queue,
// cancellation, and a service that crashes, hangs or is killed.
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "ImageServiceTestSupport.hpp"
#include "bitmap/LVImage.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace {

using namespace lvtest;
using namespace std::chrono_literals;

class ImageServiceClient : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = scratchDir();
        ::unsetenv("LUMIVORANT_IMAGESERVICE_TEST_FAULTS");
    }
    fs::path dir;
};

TEST_F(ImageServiceClient, ThumbnailsAreUprightAndFullImagesCarryTheirProperties) {
    const fs::path plain = makeJPEG(dir / "plain.jpg", 640, 480);
    const fs::path turned = makeJPEG(dir / "turned.jpg", 640, 480, 6);
    LVImageService service(serviceOptions());
    ReplyLog log;
    const auto a = service.requestThumbnail({plain}, 128, log.handler());
    const auto b = service.requestThumbnail({turned}, 128, log.handler());
    const auto c = service.requestImage({turned}, log.handler());
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(log.waitFor(3));
    ASSERT_EQ(log.replies.size(), 3u);
    // Replies come in request order, each with its own UUID and action.
    EXPECT_EQ(log.replies[0].actionUUID, *a);
    EXPECT_EQ(log.replies[1].actionUUID, *b);
    EXPECT_EQ(log.replies[2].actionUUID, *c);
    EXPECT_EQ(log.replies[2].actionName, "get_image");
    for (const LVImageServiceReply& r : log.replies) {
        ASSERT_TRUE(r.image) << (r.error ? r.error->description : "");
        EXPECT_FALSE(r.error);
    }
    EXPECT_EQ(log.replies[0].image->width(), 128u);
    EXPECT_EQ(log.replies[0].image->height(), 96u);
    // Orientation 6 is applied to the thumbnail …
    EXPECT_EQ(log.replies[1].image->width(), 96u);
    EXPECT_EQ(log.replies[1].image->height(), 128u);
    // … but a full image comes as stored, with the orientation in its properties.
    EXPECT_EQ(log.replies[2].image->width(), 640u);
    EXPECT_EQ(log.replies[2].image->height(), 480u);
    const lvp::Value* orientation = log.replies[2].metadata.find(lvp::prop::kOrientation);
    ASSERT_TRUE(orientation);
    EXPECT_EQ(orientation->integerOr(0), 6);
    // The entries, not the file's metadata blocks: only writing a file needs those.
    EXPECT_TRUE(log.replies[2].metadata.find(lvp::prop::kTIFFDictionary));
    EXPECT_FALSE(log.replies[2].metadata.find(lvp::prop::kSourceMetadataDictionary));
    EXPECT_TRUE(log.replies[1].metadata.empty());
    EXPECT_EQ(service.pendingRequestCount(), 0u);
    EXPECT_EQ(service.serviceLaunchCount(), 1u);
}

TEST_F(ImageServiceClient, RequestsThatCannotBeMadeGetNoUUID) {
    LVImageService service(serviceOptions());
    ReplyLog log;
    EXPECT_FALSE(service.requestThumbnail({}, 128, log.handler()));
    EXPECT_FALSE(service.requestImage({dir / "x.jpg"}, nullptr));
    EXPECT_FALSE(service.requestThumbnail({dir / "x.jpg"}, 0, log.handler()));
    // Limits that keep every request within one message.
    EXPECT_FALSE(service.requestImage(
        std::vector<fs::path>(kLVImageServiceMaxSourcePaths + 1, dir / "x.jpg"), log.handler()));
    EXPECT_FALSE(
        service.requestImage({dir / std::string(kLVImageServiceMaxPathBytes, 'x')}, log.handler()));
    EXPECT_EQ(service.pendingRequestCount(), 0u);
    // Nothing was sent, so no service was started.
    EXPECT_EQ(service.serviceLaunchCount(), 0u);
}

TEST_F(ImageServiceClient, CancelledRequestsGetNoReplyAndTheQueueGoesOn) {
    const fs::path photo = makeJPEG(dir / "photo.jpg", 800, 600);
    LVImageService service(serviceOptions());
    ReplyLog log;
    const auto active = service.requestThumbnail({photo}, 64, log.handler());
    const auto queued = service.requestThumbnail({photo}, 96, log.handler());
    const auto last = service.requestThumbnail({photo}, 128, log.handler());
    ASSERT_TRUE(active && queued && last);
    EXPECT_EQ(service.pendingRequestCount(), 3u);
    service.cancelRequest(*queued);  // still queued: removed
    EXPECT_EQ(service.pendingRequestCount(), 2u);
    service.cancelRequest(*active);  // already sent: its reply is dropped
    service.cancelRequest("not-a-request");
    ASSERT_TRUE(log.waitFor(1));
    lvp::MainQueue::runUntil([&] { return service.pendingRequestCount() == 0; }, 5s);
    ASSERT_EQ(log.replies.size(), 1u);
    EXPECT_EQ(log.replies[0].actionUUID, *last);
    ASSERT_TRUE(log.replies[0].image);
    EXPECT_EQ(log.replies[0].image->width(), 128u);
}

TEST_F(ImageServiceClient, AFileThatIsNoImageFailsWithAnErrorNamingIt) {
    const fs::path text = dir / "notes.jpg";
    run("echo 'not a photo' > " + q(text));
    LVImageService service(serviceOptions());
    ReplyLog log;
    service.requestThumbnail({text}, 128, log.handler());
    service.requestImage({text}, log.handler());
    service.requestThumbnail({dir / "missing.jpg"}, 128, log.handler());
    ASSERT_TRUE(log.waitFor(3));
    for (const LVImageServiceReply& r : log.replies) {
        EXPECT_FALSE(r.image);
        ASSERT_TRUE(r.error);
        EXPECT_FALSE(r.error->description.empty());
    }
    EXPECT_NE(log.replies[0].error->description.find("notes.jpg"), std::string::npos)
        << log.replies[0].error->description;
    // Decoding errors are answers, not crashes.
    EXPECT_EQ(service.serviceLaunchCount(), 1u);
}

TEST_F(ImageServiceClient, ASecondPathIsUsedWhenTheFirstFails) {
    const fs::path photo = makeJPEG(dir / "photo.jpg", 300, 200);
    LVImageService service(serviceOptions());
    ReplyLog log;
    service.requestThumbnail({dir / "missing.jpg", photo}, 100, log.handler());
    ASSERT_TRUE(log.waitFor(1));
    ASSERT_TRUE(log.replies[0].image);
    EXPECT_EQ(log.replies[0].image->width(), 100u);
}

// A decoder that crashes on a file: the request is tried once more on a fresh service, then fails;
// the requests behind it are served.
TEST_F(ImageServiceClient, ACrashingDecoderFailsOnlyItsRequest) {
    ::setenv("LUMIVORANT_IMAGESERVICE_TEST_FAULTS", "1", 1);
    const fs::path crash = makeJPEG(dir / "lv-test-crash.jpg", 64, 64);
    const fs::path photo = makeJPEG(dir / "photo.jpg", 64, 64);
    LVImageService service(serviceOptions());
    ReplyLog log;
    service.requestThumbnail({crash}, 32, log.handler());
    service.requestThumbnail({photo}, 32, log.handler());
    ASSERT_TRUE(log.waitFor(2));
    ASSERT_TRUE(log.replies[0].error);
    EXPECT_FALSE(log.replies[0].image);
    ASSERT_TRUE(log.replies[1].image);
    EXPECT_EQ(service.serviceLaunchCount(), 3u);  // the first, its retry, and one for the photo
}

TEST_F(ImageServiceClient, AHangingDecoderIsKilledAfterTheTimeLimit) {
    ::setenv("LUMIVORANT_IMAGESERVICE_TEST_FAULTS", "1", 1);
    const fs::path hang = makeJPEG(dir / "lv-test-hang.jpg", 64, 64);
    const fs::path photo = makeJPEG(dir / "photo.jpg", 64, 64);
    // Long enough for a fresh service to start and decode on a busy machine under ASan.
    LVImageService service(serviceOptions(3s));
    ReplyLog log;
    service.requestThumbnail({hang}, 32, log.handler());
    service.requestThumbnail({photo}, 32, log.handler());
    ASSERT_TRUE(log.waitFor(2, 20s));
    ASSERT_TRUE(log.replies[0].error);
    EXPECT_NE(log.replies[0].error->description.find("too long"), std::string::npos);
    ASSERT_TRUE(log.replies[1].image);
    EXPECT_EQ(service.serviceLaunchCount(), 2u);  // a hang is not retried
}

// SIGKILL from outside while a request is in progress: the request is answered by a fresh service.
TEST_F(ImageServiceClient, AServiceKilledMidRequestLosesNothing) {
    ::setenv("LUMIVORANT_IMAGESERVICE_TEST_FAULTS", "1", 1);
    const fs::path slow = makeJPEG(dir / "lv-test-slow.jpg", 200, 100);
    LVImageService service(serviceOptions());
    ReplyLog log;
    service.requestThumbnail({slow}, 50, log.handler());
    int pid = 0;
    for (int i = 0; i < 200 && !(pid = service.serviceProcessID()); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_NE(pid, 0);
    std::this_thread::sleep_for(100ms);  // inside the service's 400 ms delay
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(log.waitFor(1));
    ASSERT_TRUE(log.replies[0].image) << log.replies[0].error->description;
    EXPECT_EQ(log.replies[0].image->width(), 50u);
    EXPECT_EQ(service.serviceLaunchCount(), 2u);
    EXPECT_NE(service.serviceProcessID(), pid);
}

TEST_F(ImageServiceClient, DestroyingTheClientStopsAHungServiceAtOnce) {
    ::setenv("LUMIVORANT_IMAGESERVICE_TEST_FAULTS", "1", 1);
    const fs::path hang = makeJPEG(dir / "lv-test-hang.jpg", 64, 64);
    ReplyLog log;
    int pid = 0;
    const auto started = std::chrono::steady_clock::now();
    {
        LVImageService service(serviceOptions(60s));
        service.requestThumbnail({hang}, 32, log.handler());
        for (int i = 0; i < 200 && !(pid = service.serviceProcessID()); ++i)
            std::this_thread::sleep_for(5ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    lvp::MainQueue::runUntilIdle();
    EXPECT_TRUE(log.replies.empty());
    ASSERT_NE(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0);  // reaped, gone
}

TEST_F(ImageServiceClient, AMissingServiceProgramFailsTheRequest) {
    LVImageService::Options options = serviceOptions();
    options.executable = dir / "no-such-service";
    LVImageService service(options);
    ReplyLog log;
    service.requestThumbnail({dir / "x.jpg"}, 32, log.handler());
    ASSERT_TRUE(log.waitFor(1));
    ASSERT_TRUE(log.replies[0].error);
    EXPECT_NE(log.replies[0].error->failureReason.find("no-such-service"), std::string::npos);
}

}  // namespace
