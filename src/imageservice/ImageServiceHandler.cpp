// Decoding requests of the service: full images with their properties, thumbnails through the
// freedesktop cache.
#include "imageservice/ImageServiceHandler.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bitmap/LVImage.hpp"
#include "library/LVImageServiceProtocol.hpp"
#include "library/LVImageServiceRequest.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "util/Localization.hpp"

namespace lvimageservice {
namespace {

namespace ReplyKey = LVImageServiceReplyKey;

constexpr std::int64_t kMalformedRequest = 1010;

lvp::Dictionary errorReply(const std::string& uuid, const LVError& error) {
    lvp::Dictionary reply;
    if (!uuid.empty()) reply.set(ReplyKey::kActionUUID, uuid);
    reply.set(ReplyKey::kError, LVImageServiceErrorEntry(error));
    return reply;
}

void injectFault(bool enabled, const std::filesystem::path& path) {
    if (!enabled) return;
    const std::string name = path.filename().string();
    if (name.find("lv-test-crash") != std::string::npos) std::abort();
    if (name.find("lv-test-hang") != std::string::npos)
        for (;;) ::pause();
    if (name.find("lv-test-slow") != std::string::npos) ::usleep(400000);
}

bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::string p = path.lexically_normal().string();
    const std::string f = folder.lexically_normal().string() + "/";
    return p.compare(0, f.size(), f) == 0;
}

}  // namespace

lvp::Dictionary ImageServiceHandler::handle(const lvp::Dictionary& message) {
    std::string reason;
    const std::optional<LVImageServiceRequest::Parsed> request =
        LVImageServiceRequest::parseMessage(message, reason);
    if (!request) {
        const lvp::Value* uuid = message.find(LVImageServiceMessageKey::kActionUUID);
        LVError error;
        error.domain = LVErrorDomain;
        error.code = kMalformedRequest;
        error.description = lv::localized("The image service received a malformed request.");
        error.failureReason = reason;
        return errorReply(uuid && uuid->string() ? *uuid->string() : std::string(), error);
    }
    const bool thumbnail = request->actionName == kLVImageServiceGetThumbnail;
    LVError firstError;
    bool failed = false;
    for (const std::filesystem::path& path : request->sourcePaths) {
        injectFault(options_.testFaults, path);
        LVError error;
        lvp::DecodedImage decoded;
        lvp::Dictionary metadata;
        bool ok = false;
        if (thumbnail) {
            const std::optional<LVThumbnailCache::FileFacts> facts =
                isInside(path, cache_.base()) ? std::nullopt : LVThumbnailCache::factsForFile(path);
            const std::optional<LVThumbnailFlavor> flavor =
                LVThumbnailCache::flavorForSize(request->maxPixelSize);
            // A valid shared entry serves any size up to its flavour's. Asked for a flavour's
            // exact size, the entry of that flavour is written from a bigger one when it is
            // missing, so every size asked for ends up in the cache.
            if (facts && flavor) {
                if (std::optional<std::filesystem::path> entry = cache_.lookup(*facts, *flavor)) {
                    std::unique_ptr<lvp::ImageSource> cached =
                        lvp::ImageSource::createWithPath(*entry);
                    ok = cached &&
                         cached->createThumbnail(0, request->maxPixelSize, decoded, nullptr, false);
                    const std::optional<LVThumbnailFlavor> exact =
                        LVThumbnailCache::flavorOfSize(request->maxPixelSize);
                    if (ok && exact && request->writeSharedThumbnail &&
                        *entry != cache_.entryPath(*facts, *exact)) {
                        LVError writeError;
                        if (!cache_.store(*facts, *exact, decoded, &writeError))
                            std::fprintf(stderr, "lumivorant-imageservice: %s (%s)\n",
                                         writeError.description.c_str(),
                                         writeError.failureReason.c_str());
                    }
                }
            }
            if (!ok && facts && cache_.hasFailed(*facts)) {
                error.domain = LVErrorDomain;
                error.code = lvp::ImageSource::kReadError;
                error.description =
                    lv::formatText(lv::localized("The file “%@” could not be read as an image."),
                                   {path.filename().string()});
                error.failureReason = "it failed before and has not changed since";
            } else if (!ok) {
                std::unique_ptr<lvp::ImageSource> source =
                    lvp::ImageSource::createWithPath(path, &error);
                ok = source && source->createThumbnail(0, request->maxPixelSize, decoded, &error);
                const std::optional<LVThumbnailFlavor> exact =
                    LVThumbnailCache::flavorOfSize(request->maxPixelSize);
                if (facts && request->writeSharedThumbnail) {
                    LVError writeError;
                    const bool written =
                        ok ? (!exact || cache_.store(*facts, *exact, decoded, &writeError))
                           : cache_.storeFailure(*facts, &writeError);
                    if (!written)
                        std::fprintf(stderr, "lumivorant-imageservice: %s (%s)\n",
                                     writeError.description.c_str(),
                                     writeError.failureReason.c_str());
                }
            }
        } else {
            std::unique_ptr<lvp::ImageSource> source =
                lvp::ImageSource::createWithPath(path, &error);
            ok = source && source->createImage(0, decoded, &error);
            if (ok) {
                // For the preview and the info shown beside it: the blocks themselves only serve
                // writing a converted file, which reads the photo on its own.
                std::optional<lvp::Dictionary> properties =
                    source->properties(0, nullptr, lvp::ImageSource::SourceBlocks::Skip);
                if (properties) metadata = std::move(*properties);
            }
        }
        if (ok) {
            std::shared_ptr<LVImage> image = LVImage::fromDecodedImage(std::move(decoded));
            if (image) {
                lvp::Dictionary reply;
                reply.set(ReplyKey::kActionUUID, request->actionUUID);
                reply.set(ReplyKey::kImage, image->archive());
                if (!thumbnail) reply.set(ReplyKey::kMetadata, std::move(metadata));
                return reply;
            }
            error.domain = LVErrorDomain;
            error.code = lvp::ImageSource::kReadError;
            error.description =
                lv::formatText(lv::localized("The file “%@” could not be read as an image."),
                               {path.filename().string()});
        }
        if (!failed) {
            firstError = error;
            failed = true;
        }
    }
    return errorReply(request->actionUUID, firstError);
}

}  // namespace lvimageservice
