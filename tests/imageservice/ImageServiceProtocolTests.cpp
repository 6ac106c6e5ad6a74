// The wire format and the service's refusals, spoken by hand over a connection to the real
// service.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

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

// Deadline for reads and exchanges, 20 seconds from the call. A test therefore fails by time only
// if the service hangs or a frame stalls, not because it is slow.
std::optional<std::chrono::steady_clock::time_point> soon() {
    return std::chrono::steady_clock::now() + 20s;
}

// Builds a thumbnail request and sends its message through the binary property list format and
// back. Then it checks that parseMessage recovers every field the request was built with.
TEST(ImageServiceRequest, MessageDictionaryRoundTrips) {
    const auto request = LVImageServiceRequest::thumbnailRequest(
        {"/photos/a b.jpg", "/photos/c.jpg"}, 512, [](const LVImageServiceReply&) {}, false);
    ASSERT_TRUE(request);
    // A UUID in text form is 36 characters: 32 hex digits and four hyphens. Comparing it with its
    // parsed-then-reprinted form checks that the request already holds the canonical spelling.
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
    // On failure parseMessage leaves its explanation in reason, which the assertion prints.
    const auto parsed = LVImageServiceRequest::parseMessage(*back->dictionary(), reason);
    ASSERT_TRUE(parsed) << reason;
    EXPECT_EQ(parsed->actionUUID, request->actionUUID());
    EXPECT_EQ(parsed->actionName, "get_thumbnail");
    EXPECT_EQ(parsed->maxPixelSize, 512u);
    // The final false passed to thumbnailRequest is what comes back here as writeSharedThumbnail.
    EXPECT_FALSE(parsed->writeSharedThumbnail);
    ASSERT_EQ(parsed->sourcePaths.size(), 2u);
    EXPECT_EQ(parsed->sourcePaths[0], "/photos/a b.jpg");
    // readOptions is checked on the raw message, not the parsed result, because it is wire
    // content. A thumbnail request asks for the transform to be applied.
    const lvp::Value* options = message.find("readOptions");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->find("CreateThumbnailWithTransform")->boolOr(false), true);

    const auto image = LVImageServiceRequest::imageRequest({"/p.jpg"}, [](auto&) {});
    ASSERT_TRUE(image);
    // A plain image request carries no readOptions key at all, rather than an empty dictionary.
    EXPECT_FALSE(image->message().contains("readOptions"));
}

// Each message in the table is broken in exactly one way and must be refused with a non-empty
// reason. The final well-formed message reuses the same UUID and paths, which shows that each
// refusal comes from the one broken field.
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
    // The case name is streamed into each expectation so a failure says which malformed message
    // slipped through.
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(LVImageServiceRequest::parseMessage(c.message, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
    // The control case: the same pieces with a valid ThumbnailMaxPixelSize of 128 are accepted.
    std::string reason;
    EXPECT_TRUE(LVImageServiceRequest::parseMessage({{"actionUUID", uuid},
                                                     {"actionName", "get_thumbnail"},
                                                     {"sourcePaths", paths},
                                                     {"readOptions", size}},
                                                    reason));
}

// Speaks to the real service executable over one connection. A request error must keep the
// connection alive, while framing errors must end it.
TEST(ImageServiceProtocol, TheServiceAnswersBadRequestsAndRefusesBadFrames) {
    const fs::path dir = scratchDir();
    const fs::path photo = makeJPEG(dir / "p.jpg", 40, 30);
    LVImageServiceConnection connection(LV_IMAGESERVICE_PATH);
    ASSERT_TRUE(connection.start());

    // A well-formed frame with a bad request gets an error reply with its UUID; the service stays.
    const std::string uuid = lvp::Uuid::random().string();
    lvp::Dictionary reply;
    // An unknown action with no sourcePaths is still a well-formed frame. The exchange itself
    // succeeds and the failure arrives as an error reply.
    ASSERT_EQ(
        connection.exchange({{"actionUUID", uuid}, {"actionName", "format_disk"}}, reply, soon()),
        LVImageServiceIO::Ok);
    // The error reply echoes the request's UUID so a client can match it to its request.
    EXPECT_EQ(reply.find("actionUUID")->stringOr(""), uuid);
    ASSERT_TRUE(reply.find("error"));
    EXPECT_FALSE(reply.contains("image"));

    // A good one still works on the same connection. Its pixels come in a memory file sealed
    // against any change, the archive holding only their layout and byte count.
    const auto request =
        LVImageServiceRequest::imageRequest({photo}, [](const LVImageServiceReply&) {});
    // Passing this vector gives the reader room for a descriptor. The image reply needs it,
    // because its pixels travel as a file rather than in the archive.
    std::vector<lvp::FileDescriptor> descriptors;
    ASSERT_EQ(connection.exchange(request->message(), reply, soon(), nullptr, &descriptors),
              LVImageServiceIO::Ok);
    ASSERT_TRUE(reply.find("image"));
    const lvp::Dictionary& archive = *reply.find("image")->dictionary();
    EXPECT_FALSE(archive.contains("buffer.data"));
    ASSERT_EQ(descriptors.size(), 1u);
    // F_GET_SEALS returns a bit mask. Masking with the four seals requires all of them while
    // tolerating any other bits.
    const int seals = ::fcntl(descriptors[0].get(), F_GET_SEALS);
    EXPECT_EQ(seals & (F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL),
              F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    const std::uint8_t scribble = 0;
    // The write seal makes any write fail, even a single byte at offset 0.
    EXPECT_EQ(::pwrite(descriptors[0].get(), &scribble, 1, 0), -1);
    const std::int64_t bytes = reply.find("sharedPixels")->integerOr(0);
    const auto image = LVImage::fromArchive(
        archive, lvp::SharedMemory::map(descriptors[0].get(), std::uint64_t(bytes)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 40u);
    EXPECT_EQ(image->height(), 30u);
    // sharedPixels holds the byte count of the mapped file. It must equal rowBytes times the 30
    // rows, so the mapping covers the whole image and nothing more.
    EXPECT_EQ(std::uint64_t(bytes), image->rowBytes() * 30);
    EXPECT_TRUE(image->isShared());
    // A reader with no room for the descriptor refuses the frame (and closes what came with it).
    EXPECT_EQ(connection.exchange(request->message(), reply, soon()), LVImageServiceIO::Malformed);

    // A frame announcing more than a request may hold: refused, the service leaves.
    const std::uint8_t huge[4] = {0x7f, 0xff, 0xff, 0xff};
    // Frames start with a 4-byte big-endian length, as in the garbage frame below. This header
    // announces 0x7fffffff bytes, far above any allowed request, so the service drops the
    // connection and the read sees Closed.
    ASSERT_EQ(::write(connection.socket(), huge, 4), 4);
    lvp::Dictionary none;
    EXPECT_EQ(LVImageServiceReadMessage(connection.socket(), 1 << 20, soon(), none),
              LVImageServiceIO::Closed);
    // The service has closed this connection, so it is stopped and started afresh for the next
    // case.
    connection.stop();

    // Garbage that is no property list: refused the same way.
    ASSERT_TRUE(connection.start());
    // A length of 5 followed by five ASCII bytes: correctly framed, but the body does not parse as
    // a property list.
    const std::uint8_t garbage[] = {0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(::write(connection.socket(), garbage, sizeof garbage), 9);
    EXPECT_EQ(LVImageServiceReadMessage(connection.socket(), 1 << 20, soon(), none),
              LVImageServiceIO::Closed);
}

TEST(ImageServiceProtocol, ReadersRefuseOversizedAndTruncatedFrames) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The 5000-byte blob makes the serialized body larger than the 1000-byte limit used below, but
    // smaller than the 1 MiB writer limit.
    const lvp::Dictionary message{{"actionUUID", "x"}, {"blob", lvp::Data(5000, 7)}};
    ASSERT_EQ(LVImageServiceWriteMessage(fds[0], message, 1 << 20), LVImageServiceIO::Ok);
    lvp::Dictionary read;
    // The reader refuses as soon as the announced length exceeds its limit, without reading the
    // body.
    EXPECT_EQ(LVImageServiceReadMessage(fds[1], 1000, soon(), read), LVImageServiceIO::TooLarge);
    // Writers refuse too, before sending anything.
    EXPECT_EQ(LVImageServiceWriteMessage(fds[0], message, 1000), LVImageServiceIO::TooLarge);
    ::close(fds[0]);
    ::close(fds[1]);

    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The header announces 100 bytes but only 2 follow. The reader waits until its 100 ms deadline
    // and reports TimedOut rather than a partial message.
    const std::uint8_t partial[] = {0, 0, 0, 100, 'b', 'p'};
    ASSERT_EQ(::write(fds[0], partial, sizeof partial), 6);
    EXPECT_EQ(
        LVImageServiceReadMessage(fds[1], 1 << 20, std::chrono::steady_clock::now() + 100ms, read),
        LVImageServiceIO::TimedOut);
    ::close(fds[0]);
    // Once the writing end is closed, the same incomplete frame ends in Closed instead of another
    // timeout.
    EXPECT_EQ(LVImageServiceReadMessage(fds[1], 1 << 20, soon(), read), LVImageServiceIO::Closed);
    ::close(fds[1]);
}

// Counts this process's open descriptors. The iterator's own open directory is counted on every
// call, so counts taken the same way compare equal.
std::size_t openDescriptorCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Sends a frame holding `message` with `count` copies of `fd` attached to its first byte.
void sendWithDescriptors(int socket, const lvp::Dictionary& message, int fd, int count) {
    // Builds the frame by hand so the test can attach a number of descriptors the library's writer
    // would not send.
    const std::optional<lvp::Data> body =
        lvp::PropertyList::serialize(lvp::Value(message), lvp::PropertyListFormat::Binary);
    ASSERT_TRUE(body);
    // The two high length bytes are zero, so this framing only covers bodies under 65536 bytes.
    // The small test message fits easily.
    std::vector<std::uint8_t> frame = {0, 0, std::uint8_t(body->size() >> 8),
                                       std::uint8_t(body->size())};
    frame.insert(frame.end(), body->begin(), body->end());
    iovec part{frame.data(), frame.size()};
    // Sized for four descriptors, the largest count the cases use.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    // The control length covers only `count` descriptors, so the receiver sees exactly that many.
    header.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * count);
    // The same descriptor is copied `count` times. SCM_RIGHTS installs each copy in the receiver
    // as a separate new descriptor, which the reader must close.
    for (int i = 0; i < count; ++i) std::memcpy(CMSG_DATA(c) + i * sizeof(int), &fd, sizeof(int));
    // The whole frame and its control data go in one sendmsg, so the descriptors ride with the
    // frame's first byte.
    ASSERT_EQ(::sendmsg(socket, &header, 0), ssize_t(frame.size()));
}

// A descriptor travels with the frame it was sent with; a reader takes it only where it may, and
// every descriptor of a refused frame is closed, so a hostile peer cannot fill the table.
TEST(ImageServiceProtocol, DescriptorsComeOnlyWhereAllowedAndNeverLeak) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // A memory file gives a descriptor whose identity can be checked by inode at the receiving
    // end.
    const int memory = ::memfd_create("probe", MFD_CLOEXEC);
    ASSERT_GE(memory, 0);
    struct stat sent {};
    ASSERT_EQ(::fstat(memory, &sent), 0);
    // The baseline is taken after the socket pair and memory file exist. Any later difference
    // comes only from received descriptors.
    const std::size_t before = openDescriptorCount();
    const lvp::Dictionary message{{"actionUUID", "x"}};

    // Where there is room: the same file arrives.
    ASSERT_EQ(LVImageServiceWriteMessage(fds[0], message, 1 << 20, nullptr, memory),
              LVImageServiceIO::Ok);
    lvp::Dictionary read;
    std::vector<lvp::FileDescriptor> received;
    ASSERT_EQ(LVImageServiceReadMessage(fds[1], 1 << 20, soon(), read, nullptr, &received),
              LVImageServiceIO::Ok);
    ASSERT_EQ(received.size(), 1u);
    struct stat got {};
    ASSERT_EQ(::fstat(received[0].get(), &got), 0);
    // Equal inode numbers show the received descriptor refers to the same file, not merely some
    // file.
    EXPECT_EQ(got.st_ino, sent.st_ino);
    // Received descriptors must be close-on-exec, so they do not leak into programs the receiver
    // starts.
    EXPECT_EQ(::fcntl(received[0].get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    // Clearing must release the received descriptor, or the count checks in the loop would exceed
    // the baseline.
    received.clear();

    struct Case {
        const char* what;
        int count;
        bool room;
    } cases[] = {
        {"one descriptor where none may come (a request)", 1, false},
        {"two descriptors where one may come", 2, true},
        {"four descriptors", 4, true},
    };
    // Each case sends the wrong number of descriptors for the reader's room. The read must fail
    // with Malformed and hand back nothing. The unchanged descriptor count shows that every
    // arrived copy was closed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sendWithDescriptors(fds[0], message, memory, c.count);
        EXPECT_EQ(LVImageServiceReadMessage(fds[1], 1 << 20, soon(), read, nullptr,
                                            c.room ? &received : nullptr),
                  LVImageServiceIO::Malformed);
        EXPECT_TRUE(received.empty());
        EXPECT_EQ(openDescriptorCount(), before);
        // The frame was read whole: the next one is in step.
        ASSERT_EQ(LVImageServiceWriteMessage(fds[0], message, 1 << 20), LVImageServiceIO::Ok);
        EXPECT_EQ(LVImageServiceReadMessage(fds[1], 1 << 20, soon(), read), LVImageServiceIO::Ok);
    }
    ::close(memory);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace

namespace {

TEST(ImageServiceSandbox, TheServiceCannotWriteOutsideTheThumbnailFolder) {
    const lvtest::fs::path dir = lvtest::scratchDir();
    // The service's report mode prints lines of the form "name value" about its own sandbox and
    // tries to write the given probe path.
    const std::string report = lvtest::output(std::string(LV_IMAGESERVICE_PATH) +
                                              " --sandbox-report " + lvtest::q(dir / "probe"));
    EXPECT_NE(report.find("no-new-privileges 1"), std::string::npos) << report;
    // Write confinement depends on kernel Landlock support. Without it, only the no-new-privileges
    // check above is meaningful.
    if (report.find("writes-confined 1") == std::string::npos)
        GTEST_SKIP() << "the kernel offers no Landlock here";
    EXPECT_NE(report.find("probe-written 0"), std::string::npos) << report;
    // Besides the service's own word, the probe file must truly be absent from the scratch folder.
    EXPECT_FALSE(lvtest::fs::exists(dir / "probe"));
    // Inside the thumbnail folder writing is allowed (the entries of the other tests need it).
    const std::string inside =
        lvtest::output(std::string(LV_IMAGESERVICE_PATH) + " --sandbox-report " +
                       lvtest::q(dir / "cache" / "thumbnails" / "probe"));
    // scratchDir points XDG_CACHE_HOME at dir/cache, so cache/thumbnails is the service's
    // thumbnail folder, where the probe write must succeed.
    EXPECT_NE(inside.find("probe-written 1"), std::string::npos) << inside;
}

}  // namespace
