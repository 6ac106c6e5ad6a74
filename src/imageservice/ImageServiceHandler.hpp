// What the decoding service does with one request: decode a full image or a thumbnail (through
// the shared thumbnail cache) into a sealed memory file and build the reply dictionary.
//
// Replies: {"actionUUID", "image": LVImage archive without "buffer.data", "sharedPixels": byte
// count, "metadata": properties (full images)} with the memory file holding the pixels, or
// {"actionUUID", "error": {"code", "description", "reason"}}. A full image is decoded row by row
// straight into the memory file where its decoder allows (JPEG, PNG, TIFF …), so its pixels are
// written once. A request that names several files is answered from the first one that decodes.
// Threads: one handler serves one connection; handle() is not reentrant.
#pragma once

#include <optional>

#include "library/LVThumbnailCache.hpp"
#include "platform/foundation/SharedMemory.hpp"
#include "platform/value/Value.hpp"

namespace lvimageservice {

struct HandlerOptions {
    // Files whose name contains "lv-test-crash" abort the service, "lv-test-hang" make it hang and
    // "lv-test-slow" delay it by 400 ms;
    // only when the environment sets LUMIVORANT_IMAGESERVICE_TEST_FAULTS=1 (for the client's
    // tests of crashing and hanging decoders).
    bool testFaults = false;
};

// A reply and, with an image, the sealed memory file of its pixels (sent along with it).
struct ImageServiceReply {
    lvp::Dictionary message;
    lvp::FileDescriptor pixels;
};

class ImageServiceHandler {
  public:
    explicit ImageServiceHandler(HandlerOptions options) : options_(options) {}

    ImageServiceReply handle(const lvp::Dictionary& message);

  private:
    HandlerOptions options_;
    LVThumbnailCache cache_;
};

}  // namespace lvimageservice
