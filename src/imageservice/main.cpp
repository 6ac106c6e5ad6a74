// lumivorant-imageservice: decodes images for one client over the socket it was started with,
// one request at a time, and exits when the client goes away.
//
//   lumivorant-imageservice --socket-fd N [--parent PID]
//   lumivorant-imageservice --sandbox-report PROBE   (enters the sandbox, tries to create PROBE
//                                                     and prints what held; for tests)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imageservice/ImageServiceHandler.hpp"
#include "imageservice/ImageServiceSandbox.hpp"
#include "library/LVImageServiceProtocol.hpp"
#include "library/LVThumbnailCache.hpp"

namespace {

int usage() {
    std::fprintf(stderr,
                 "lumivorant-imageservice is started by Lumivorant; it is not run by hand.\n"
                 "usage: lumivorant-imageservice --socket-fd N [--parent PID]\n");
    return 64;
}

bool parseNumber(const char* text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || value < 0 || value > 1 << 30) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int fd = -1;
    int parent = 0;
    if (argc == 3 && std::string(argv[1]) == "--sandbox-report") {
        const lvimageservice::SandboxReport report =
            lvimageservice::enterSandbox(2, 0, LVThumbnailCache().base());
        std::FILE* probe = std::fopen(argv[2], "w");
        std::printf("no-new-privileges %d\nwrites-confined %d\nprobe-written %d\n",
                    report.noNewPrivileges, report.writesConfined, probe != nullptr);
        if (probe) std::fclose(probe);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--socket-fd" && i + 1 < argc) {
            if (!parseNumber(argv[++i], fd)) return usage();
        } else if (arg == "--parent" && i + 1 < argc) {
            if (!parseNumber(argv[++i], parent)) return usage();
        } else {
            return usage();
        }
    }
    if (fd < 3) return usage();

    lvimageservice::enterSandbox(fd, parent, LVThumbnailCache().base());

    lvimageservice::HandlerOptions options;
    const char* faults = std::getenv("LUMIVORANT_IMAGESERVICE_TEST_FAULTS");
    options.testFaults = faults && std::strcmp(faults, "1") == 0;
    lvimageservice::ImageServiceHandler handler(options);

    for (;;) {
        lvp::Dictionary message;
        LVError error;
        const LVImageServiceIO read = LVImageServiceReadMessage(fd, kLVImageServiceMaxRequestBytes,
                                                                std::nullopt, message, &error);
        if (read == LVImageServiceIO::Closed) return 0;  // the client went away
        if (read != LVImageServiceIO::Ok) {
            // An oversized or malformed frame leaves the stream out of step: refuse and leave;
            // the client starts a fresh service.
            std::fprintf(stderr, "lumivorant-imageservice: refused a message: %s %s\n",
                         error.description.c_str(), error.failureReason.c_str());
            return 65;
        }
        lvimageservice::ImageServiceReply reply = handler.handle(message);
        // The pixels' memory file goes with the reply and is closed here once sent: the client's
        // copy of the descriptor keeps it.
        LVImageServiceIO written = LVImageServiceWriteMessage(
            fd, reply.message, kLVImageServiceMaxReplyBytes, &error, reply.pixels.get());
        if (written == LVImageServiceIO::TooLarge || written == LVImageServiceIO::Malformed) {
            lvp::Dictionary failure;
            if (const lvp::Value* uuid = reply.message.find(LVImageServiceReplyKey::kActionUUID))
                failure.set(LVImageServiceReplyKey::kActionUUID, *uuid);
            failure.set(LVImageServiceReplyKey::kError, LVImageServiceErrorEntry(error));
            written = LVImageServiceWriteMessage(fd, failure, kLVImageServiceMaxReplyBytes, &error);
        }
        if (written != LVImageServiceIO::Ok) return written == LVImageServiceIO::Closed ? 0 : 74;
    }
}
