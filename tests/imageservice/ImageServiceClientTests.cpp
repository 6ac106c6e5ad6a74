// The image service client against the real service process: replies, the one-at-a-time queue,
// cancellation, and a service that crashes, hangs or is killed.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "ImageServiceTestSupport.hpp"
#include "bitmap/LVImage.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/ImageSource.hpp"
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

// The pixels reach the client as the decoder made them, whatever the layout, whether the service
// decodes them row by row into shared memory or whole and copies them there.
TEST_F(ImageServiceClient, PixelsArriveAsTheDecoderMadeThem) {
    struct Case {
        const char* name;
        std::string convert;  // ImageMagick arguments before the output file
    } cases[] = {
        {"rgb420.jpg", "-size 301x203 gradient:red-blue -sampling-factor 2x2 -quality 90"},
        {"gray.jpg", "-size 64x50 gradient:white-black -colorspace Gray"},
        {"cmyk.jpg", "-size 40x30 gradient:cyan-yellow -colorspace CMYK"},
        {"alpha.png", "-size 90x70 gradient:'rgba(255,0,0,0.2)'-blue"},
        {"deep.png", "-size 33x21 gradient:green-white -depth 16"},
        {"plain.tif", "-size 120x80 gradient:orange-purple"},
        {"palette.gif", "-size 50x40 gradient:yellow-navy -colors 17"},
    };
    LVImageService service(serviceOptions());
    ReplyLog log;
    std::vector<fs::path> paths;
    for (const Case& c : cases) {
        paths.push_back(dir / c.name);
        ASSERT_TRUE(run("convert " + c.convert + " " + q(paths.back())));
        service.requestImage({paths.back()}, log.handler());
    }
    service.requestThumbnail({paths[0]}, 100, log.handler());
    ASSERT_TRUE(log.waitFor(paths.size() + 1));
    for (std::size_t i = 0; i <= paths.size(); ++i) {
        const bool thumbnail = i == paths.size();
        const fs::path& path = thumbnail ? paths[0] : paths[i];
        SCOPED_TRACE(path.filename().string() + (thumbnail ? " (thumbnail)" : ""));
        const LVImageServiceReply& reply = log.replies[i];
        ASSERT_TRUE(reply.image) << reply.error->description << " " << reply.error->failureReason;
        EXPECT_TRUE(reply.image->isShared());
        std::unique_ptr<lvp::ImageSource> source = lvp::ImageSource::createWithPath(path);
        lvp::DecodedImage own;
        ASSERT_TRUE(source && (thumbnail ? source->createThumbnail(0, 100, own)
                                         : source->createImage(0, own)));
        const LVImage& got = *reply.image;
        ASSERT_EQ(got.width(), own.buffer.width());
        ASSERT_EQ(got.height(), own.buffer.height());
        EXPECT_EQ(got.bitsPerPixel(), own.format.bitsPerPixel);
        EXPECT_EQ(got.bitsPerComponent(), own.format.bitsPerComponent);
        EXPECT_EQ(got.bitmapInfo(), own.format.bitmapInfo);
        EXPECT_EQ(got.imageFormat().decode, own.format.decode);
        ASSERT_TRUE(got.colorSpace() && own.format.colorSpace);
        EXPECT_EQ(got.colorSpace()->model(), own.format.colorSpace->model());
        const std::uint64_t rowLength = (got.width() * got.bitsPerPixel() + 7) / 8;
        for (std::uint64_t y = 0; y < got.height(); ++y)
            ASSERT_EQ(std::memcmp(got.imageBuffer().row(y), own.buffer.row(y), rowLength), 0)
                << "row " << y;
    }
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

// Damaged files fail in the service as they fail in the decoder, with its reason, whether the
// service decodes them row by row or whole.
TEST_F(ImageServiceClient, DamagedFilesGiveTheDecodersReason) {
    const fs::path jpeg = makeJPEG(dir / "whole.jpg", 640, 480);
    ASSERT_TRUE(run("convert -size 200x150 gradient:red-blue " + q(dir / "whole.png")));
    ASSERT_TRUE(
        run("convert -size 200x150 gradient:red-blue -compress lzw " + q(dir / "whole.tif")));
    ASSERT_TRUE(run("convert -size 200x150 gradient:red-blue " + q(dir / "whole.gif")));
    struct Case {
        const char* name;
        fs::path from;
        std::string damage;  // shell command on the copy
    } cases[] = {
        {"cut.jpg", dir / "whole.jpg", "truncate -s 2000"},
        {"cut.png", dir / "whole.png", "truncate -s 300"},
        {"cut.tif", dir / "whole.tif", "truncate -s 1200"},
        {"cut.gif", dir / "whole.gif", "truncate -s 400"},
        {"header only.jpg", dir / "whole.jpg", "truncate -s 700"},
    };
    LVImageService service(serviceOptions());
    ReplyLog log;
    for (const Case& c : cases) {
        fs::copy_file(c.from, dir / c.name);
        ASSERT_TRUE(run(c.damage + " " + q(dir / c.name)));
        service.requestImage({dir / c.name}, log.handler());
    }
    ASSERT_TRUE(log.waitFor(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::unique_ptr<lvp::ImageSource> source =
            lvp::ImageSource::createWithPath(dir / cases[i].name);
        lvp::DecodedImage own;
        LVError expected;
        const bool decodes = source && source->createImage(0, own, &expected);
        const LVImageServiceReply& reply = log.replies[i];
        ASSERT_EQ(bool(reply.image), decodes);
        if (decodes) continue;
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->description, expected.description);
        EXPECT_EQ(reply.error->failureReason, expected.failureReason);
        EXPECT_NE(reply.error->description.find(cases[i].name), std::string::npos);
    }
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

// A service taken over by a hostile photo can send any reply. Pixels the client cannot trust to
// stay put (memory still writable or able to shrink, a plain file), too few of them, or none are
// refused with an error; nothing crashes and no descriptor stays open.
TEST_F(ImageServiceClient, RepliesWithUntrustworthyPixelsAreRefused) {
    const fs::path photo = makeJPEG(dir / "photo.jpg", 8, 8);
    auto openDescriptors = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    // What the request gets: the image, or an error saying this.
    const struct {
        const char* reply;
        const char* error;
    } cases[] = {
        {"good", nullptr},
        {"unsealed", "wrong answer"},
        {"writable", "wrong answer"},
        {"short", "wrong answer"},
        {"understated", "wrong answer"},
        {"file", "wrong answer"},
        {"missing", "wrong answer"},
        {"inline", "wrong answer"},
        // A frame out of bounds: the service is replaced (and does it again).
        {"two", "stopped while reading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        ::setenv("LV_HOSTILE_REPLY", c.reply, 1);
        LVImageService::Options options = serviceOptions();
        options.executable = LV_HOSTILE_SERVICE_PATH;
        const std::size_t before = openDescriptors();
        {
            LVImageService service(options);
            ReplyLog log;
            service.requestImage({photo}, log.handler());
            ASSERT_TRUE(log.waitFor(1));
            const LVImageServiceReply& reply = log.replies[0];
            if (!c.error) {
                ASSERT_TRUE(reply.image) << reply.error->failureReason;
                EXPECT_EQ(reply.image->width(), 4u);
                EXPECT_EQ(reply.image->imageBuffer().row(1)[11], 23);
            } else {
                EXPECT_FALSE(reply.image);
                ASSERT_TRUE(reply.error);
                EXPECT_NE(reply.error->description.find(c.error), std::string::npos)
                    << reply.error->description << " / " << reply.error->failureReason;
            }
        }
        EXPECT_EQ(openDescriptors(), before);
    }
    ::unsetenv("LV_HOSTILE_REPLY");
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
