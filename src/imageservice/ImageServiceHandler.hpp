// What the decoding service does with one request: decode a full image or a thumbnail (through
// the shared thumbnail cache) and build the reply dictionary.
//
// Replies: {"actionUUID", "image": LVImage archive, "metadata": properties (full images)} or
// {"actionUUID", "error": {"code", "description", "reason"}}. A request that names several files
// is answered from the first one that decodes.
// Threads: one handler serves one connection; handle() is not reentrant.
#pragma once

#include <optional>

#include "library/LVThumbnailCache.hpp"
#include "platform/value/Value.hpp"

namespace lvimageservice {

struct HandlerOptions {
    // Files whose name contains "lv-test-crash" abort the service, "lv-test-hang" make it hang and
    // "lv-test-slow" delay it by 400 ms;
    // only when the environment sets LUMIVORANT_IMAGESERVICE_TEST_FAULTS=1 (for the client's
    // tests of crashing and hanging decoders).
    bool testFaults = false;
};

class ImageServiceHandler {
  public:
    explicit ImageServiceHandler(HandlerOptions options) : options_(options) {}

    lvp::Dictionary handle(const lvp::Dictionary& message);

  private:
    HandlerOptions options_;
    LVThumbnailCache cache_;
};

}  // namespace lvimageservice
