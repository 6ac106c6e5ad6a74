// The wire format and the service's refusals, spoken by hand over a connection to the real
// service.
#include <sys/socket.h>
#include <unistd.h>

#include "ImageServiceTestSupport.hpp"
#include "bitmap/LVImage.hpp"
#include "library/LVImageServiceConnection.hpp"
#include "library/LVImageServiceProtocol.hpp"
#include "library/LVImageServiceRequest.hpp"
#include "platform/foundation/Uuid.hpp"
#include "platform/value/PropertyList.hpp"

namespace {

using namespace lvtest;
using namespace std::chrono_literals;

std::optional<std::chrono::steady_clock::time_point> soon() {
    return std::chrono::steady_clock::now() + 20s;
}

TEST(ImageServiceRequest, MessageDictionaryRoundTrips) {
    const auto request = LVImageServiceRequest::thumbnailRequest(
        {"/photos/a b.jpg", "/photos/c.jpg"}, 512, [](const LVImageServiceReply&) {}, false);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->actionUUID().size(), 36u);
    EXPECT_EQ(request->actionUUID(), lvp::Uuid::parse(request->actionUUID())->string());
    const lvp::Dictionary message = request->message();
    // Through the wire format and back.
    const std::optional<lvp::Data> bytes =
        lvp::PropertyList::serialize(lvp::Value(message), lvp::PropertyListFormat::Binary);
    ASSERT_TRUE(bytes);
    const std::optional<lvp::Value> back = lvp::PropertyList::parse(*bytes);
    ASSERT_TRUE(back && back->dictionary());
    std::string reason;
    const auto parsed = LVImageServiceRequest::parseMessage(*back->dictionary(), reason);
    ASSERT_TRUE(parsed) << reason;
    EXPECT_EQ(parsed->actionUUID, request->actionUUID());
    EXPECT_EQ(parsed->actionName, "get_thumbnail");
    EXPECT_EQ(parsed->maxPixelSize, 512u);
    EXPECT_FALSE(parsed->writeSharedThumbnail);
    ASSERT_EQ(parsed->sourcePaths.size(), 2u);
    EXPECT_EQ(parsed->sourcePaths[0], "/photos/a b.jpg");
    const lvp::Value* options = message.find("readOptions");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->find("CreateThumbnailWithTransform")->boolOr(false), true);

    const auto image = LVImageServiceRequest::imageRequest({"/p.jpg"}, [](auto&) {});
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->message().contains("readOptions"));
}

TEST(ImageServiceRequest, MalformedMessagesAreRefusedWithAReason) {
    const std::string uuid = lvp::Uuid::random().string();
    const lvp::Array paths{lvp::Value("/a.jpg")};
    const lvp::Dictionary size{{"ThumbnailMaxPixelSize", 128}};
    struct Case {
        const char* what;
        lvp::Dictionary message;
    };
    const Case cases[] = {
        {"no UUID", {{"actionName", "get_image"}, {"sourcePaths", paths}}},
        {"bad UUID", {{"actionUUID", "12"}, {"actionName", "get_image"}, {"sourcePaths", paths}}},
        {"unknown action",
         {{"actionUUID", uuid}, {"actionName", "delete_file"}, {"sourcePaths", paths}}},
        {"no paths", {{"actionUUID", uuid}, {"actionName", "get_image"}}},
        {"relative path",
         {{"actionUUID", uuid}, {"actionName", "get_image"}, {"sourcePaths", lvp::Array{"a.jpg"}}}},
        {"path not a string",
         {{"actionUUID", uuid}, {"actionName", "get_image"}, {"sourcePaths", lvp::Array{7}}}},
        {"thumbnail without size",
         {{"actionUUID", uuid}, {"actionName", "get_thumbnail"}, {"sourcePaths", paths}}},
        {"thumbnail size 0",
         {{"actionUUID", uuid},
          {"actionName", "get_thumbnail"},
          {"sourcePaths", paths},
          {"readOptions", lvp::Dictionary{{"ThumbnailMaxPixelSize", 0}}}}},
        {"thumbnail size huge",
         {{"actionUUID", uuid},
          {"actionName", "get_thumbnail"},
          {"sourcePaths", paths},
          {"readOptions", lvp::Dictionary{{"ThumbnailMaxPixelSize", 1 << 30}}}}},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(LVImageServiceRequest::parseMessage(c.message, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
    std::string reason;
    EXPECT_TRUE(LVImageServiceRequest::parseMessage({{"actionUUID", uuid},
                                                     {"actionName", "get_thumbnail"},
                                                     {"sourcePaths", paths},
                                                     {"readOptions", size}},
                                                    reason));
}

TEST(ImageServiceProtocol, TheServiceAnswersBadRequestsAndRefusesBadFrames) {
    const fs::path dir = scratchDir();
    const fs::path photo = makeJPEG(dir / "p.jpg", 40, 30);
    LVImageServiceConnection connection(LV_IMAGESERVICE_PATH);
    ASSERT_TRUE(connection.start());

    // A well-formed frame with a bad request gets an error reply with its UUID; the service stays.
    const std::string uuid = lvp::Uuid::random().string();
    lvp::Dictionary reply;
    ASSERT_EQ(
        connection.exchange({{"actionUUID", uuid}, {"actionName", "format_disk"}}, reply, soon()),
        LVImageServiceIO::Ok);
    EXPECT_EQ(reply.find("actionUUID")->stringOr(""), uuid);
    ASSERT_TRUE(reply.find("error"));
    EXPECT_FALSE(reply.contains("image"));

    // A good one still works on the same connection, and its image survives the trip.
    const auto request =
        LVImageServiceRequest::imageRequest({photo}, [](const LVImageServiceReply&) {});
    ASSERT_EQ(connection.exchange(request->message(), reply, soon()), LVImageServiceIO::Ok);
    ASSERT_TRUE(reply.find("image"));
    const auto image = LVImage::fromArchive(*reply.find("image")->dictionary());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 40u);
    EXPECT_EQ(image->height(), 30u);

    // A frame announcing more than a request may hold: refused, the service leaves.
    const std::uint8_t huge[4] = {0x7f, 0xff, 0xff, 0xff};
    ASSERT_EQ(::write(connection.socket(), huge, 4), 4);
    lvp::Dictionary none;
    EXPECT_EQ(LVImageServiceReadMessage(connection.socket(), 1 << 20, soon(), none),
              LVImageServiceIO::Closed);
    connection.stop();

    // Garbage that is no property list: refused the same way.
    ASSERT_TRUE(connection.start());
    const std::uint8_t garbage[] = {0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(::write(connection.socket(), garbage, sizeof garbage), 9);
    EXPECT_EQ(LVImageServiceReadMessage(connection.socket(), 1 << 20, soon(), none),
              LVImageServiceIO::Closed);
}

TEST(ImageServiceProtocol, ReadersRefuseOversizedAndTruncatedFrames) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const lvp::Dictionary message{{"actionUUID", "x"}, {"blob", lvp::Data(5000, 7)}};
    ASSERT_EQ(LVImageServiceWriteMessage(fds[0], message, 1 << 20), LVImageServiceIO::Ok);
    lvp::Dictionary read;
    EXPECT_EQ(LVImageServiceReadMessage(fds[1], 1000, soon(), read), LVImageServiceIO::TooLarge);
    // Writers refuse too, before sending anything.
    EXPECT_EQ(LVImageServiceWriteMessage(fds[0], message, 1000), LVImageServiceIO::TooLarge);
    ::close(fds[0]);
    ::close(fds[1]);

    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const std::uint8_t partial[] = {0, 0, 0, 100, 'b', 'p'};
    ASSERT_EQ(::write(fds[0], partial, sizeof partial), 6);
    EXPECT_EQ(
        LVImageServiceReadMessage(fds[1], 1 << 20, std::chrono::steady_clock::now() + 100ms, read),
        LVImageServiceIO::TimedOut);
    ::close(fds[0]);
    EXPECT_EQ(LVImageServiceReadMessage(fds[1], 1 << 20, soon(), read), LVImageServiceIO::Closed);
    ::close(fds[1]);
}

}  // namespace

namespace {

TEST(ImageServiceSandbox, TheServiceCannotWriteOutsideTheThumbnailFolder) {
    const lvtest::fs::path dir = lvtest::scratchDir();
    const std::string report = lvtest::output(std::string(LV_IMAGESERVICE_PATH) +
                                              " --sandbox-report " + lvtest::q(dir / "probe"));
    EXPECT_NE(report.find("no-new-privileges 1"), std::string::npos) << report;
    if (report.find("writes-confined 1") == std::string::npos)
        GTEST_SKIP() << "the kernel offers no Landlock here";
    EXPECT_NE(report.find("probe-written 0"), std::string::npos) << report;
    EXPECT_FALSE(lvtest::fs::exists(dir / "probe"));
    // Inside the thumbnail folder writing is allowed (the entries of the other tests need it).
    const std::string inside =
        lvtest::output(std::string(LV_IMAGESERVICE_PATH) + " --sandbox-report " +
                       lvtest::q(dir / "cache" / "thumbnails" / "probe"));
    EXPECT_NE(inside.find("probe-written 1"), std::string::npos) << inside;
}

}  // namespace
