// The request record, its message dictionary and the service side's reading of it.
#include "library/LVImageServiceRequest.hpp"

#include <system_error>

#include "platform/foundation/Uuid.hpp"

namespace {

namespace Key = LVImageServiceMessageKey;
namespace Option = LVImageServiceReadOption;

// Resolves against the current folder; on failure the path is returned unchanged rather than
// failing the message.
std::filesystem::path absolutePath(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path result = std::filesystem::absolute(path, ec);
    return ec ? path : result;
}

bool acceptable(const std::vector<std::filesystem::path>& paths,
                const LVImageServiceReplyHandler& handler) {
    // Shared by both factories: a handler and 1 to 64 paths are required.
    if (!handler || paths.empty() || paths.size() > kLVImageServiceMaxSourcePaths) return false;
    for (const std::filesystem::path& p : paths)
        if (p.empty() || p.native().size() >= kLVImageServiceMaxPathBytes) return false;
    return true;
}

}  // namespace

LVImageServiceRequest::Ref LVImageServiceRequest::imageRequest(
    std::vector<std::filesystem::path> sourcePaths, LVImageServiceReplyHandler handler) {
    // The UUID is drawn only after the checks pass; a refused request is nullptr, never half-made.
    if (!acceptable(sourcePaths, handler)) return nullptr;
    Ref request(new LVImageServiceRequest());
    request->actionUUID_ = lvp::Uuid::random().string();
    request->actionName_ = kLVImageServiceGetImage;
    request->sourcePaths_ = std::move(sourcePaths);
    request->handler_ = std::move(handler);
    return request;
}

LVImageServiceRequest::Ref LVImageServiceRequest::thumbnailRequest(
    std::vector<std::filesystem::path> sourcePaths, std::uint32_t maxPixelSize,
    LVImageServiceReplyHandler handler, bool writeSharedThumbnail) {
    // The size is checked before the paths, so 0 or 20000 gives nullptr whatever the paths are.
    if (maxPixelSize == 0 || maxPixelSize > kLVImageServiceMaxThumbnailSize) return nullptr;
    if (!acceptable(sourcePaths, handler)) return nullptr;
    Ref request(new LVImageServiceRequest());
    request->actionUUID_ = lvp::Uuid::random().string();
    request->actionName_ = kLVImageServiceGetThumbnail;
    request->sourcePaths_ = std::move(sourcePaths);
    request->handler_ = std::move(handler);
    request->readOptions_.set(Option::kCreateThumbnailWithTransform, true);
    request->readOptions_.set(Option::kThumbnailMaxPixelSize, maxPixelSize);
    // The key is written only when false; parseMessage takes its absence as true, so default
    // requests carry one option fewer.
    if (!writeSharedThumbnail) request->readOptions_.set(Option::kWriteSharedThumbnail, false);
    return request;
}

lvp::Dictionary LVImageServiceRequest::message() const {
    lvp::Dictionary message;
    message.set(Key::kActionUUID, actionUUID_);
    message.set(Key::kActionName, actionName_);
    // get_image requests have no options, so their message has no readOptions key.
    if (!readOptions_.empty()) message.set(Key::kReadOptions, readOptions_);
    lvp::Array paths;
    paths.reserve(sourcePaths_.size());
    // Made absolute on each call, so a relative path depends on the current folder when message()
    // runs, not when the request was made.
    for (const std::filesystem::path& p : sourcePaths_)
        paths.emplace_back(absolutePath(p).string());
    message.set(Key::kSourcePaths, std::move(paths));
    return message;
}

// Checks the UUID, the action, the paths and, for thumbnails, the size in that order; the first
// failure sets reason and returns nullopt.
std::optional<LVImageServiceRequest::Parsed> LVImageServiceRequest::parseMessage(
    const lvp::Dictionary& message, std::string& reason) {
    Parsed parsed;
    const lvp::Value* uuid = message.find(Key::kActionUUID);
    if (!uuid || !uuid->string() || !lvp::Uuid::parse(*uuid->string())) {
        reason = "no action UUID";
        return std::nullopt;
    }
    parsed.actionUUID = *uuid->string();
    const lvp::Value* action = message.find(Key::kActionName);
    if (!action || !action->string() ||
        (*action->string() != kLVImageServiceGetImage &&
         *action->string() != kLVImageServiceGetThumbnail)) {
        reason = "unknown action";
        return std::nullopt;
    }
    parsed.actionName = *action->string();
    const lvp::Value* paths = message.find(Key::kSourcePaths);
    if (!paths || !paths->array() || paths->array()->empty() ||
        paths->array()->size() > kLVImageServiceMaxSourcePaths) {
        reason = "no source paths";
        return std::nullopt;
    }
    for (const lvp::Value& p : *paths->array()) {
        // Empty strings and paths without a leading '/' are refused, so every parsed path is
        // absolute.
        if (!p.string() || p.string()->empty() || (*p.string())[0] != '/') {
            reason = "a source path is not an absolute path";
            return std::nullopt;
        }
        parsed.sourcePaths.emplace_back(*p.string());
    }
    if (parsed.actionName == kLVImageServiceGetThumbnail) {
        const lvp::Value* options = message.find(Key::kReadOptions);
        const lvp::Value* size = options ? options->find(Option::kThumbnailMaxPixelSize) : nullptr;
        const std::optional<std::int64_t> n = size ? size->toInteger() : std::nullopt;
        // Missing readOptions leaves n empty and fails here, so reaching the lines below means
        // options is not null.
        if (!n || *n < 1 || *n > kLVImageServiceMaxThumbnailSize) {
            reason = "no valid thumbnail size";
            return std::nullopt;
        }
        parsed.maxPixelSize = static_cast<std::uint32_t>(*n);
        // A value that is not a boolean keeps the default true through boolOr.
        if (const lvp::Value* write = options->find(Option::kWriteSharedThumbnail))
            parsed.writeSharedThumbnail = write->boolOr(true);
    }
    return parsed;
}
