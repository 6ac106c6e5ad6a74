// Decoding requests of the service: full images with their properties, thumbnails through the
// freedesktop cache, their pixels put in sealed memory files.
#include "imageservice/ImageServiceHandler.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "bitmap/LVImage.hpp"
#include "library/LVImageServiceProtocol.hpp"
#include "library/LVImageServiceRequest.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "util/Localization.hpp"

namespace lvimageservice {
namespace {

namespace ReplyKey = LVImageServiceReplyKey;

// The error code sent when LVImageServiceRequest::parseMessage rejects a message.
constexpr std::int64_t kMalformedRequest = 1010;

// The UUID is left out of the reply when it is empty, which happens when the malformed message
// carried no string UUID.
ImageServiceReply errorReply(const std::string& uuid, const LVError& error) {
    ImageServiceReply reply;
    if (!uuid.empty()) reply.message.set(ReplyKey::kActionUUID, uuid);
    reply.message.set(ReplyKey::kError, LVImageServiceErrorEntry(error));
    return reply;
}

// The pixels and their layout, ready to be sent.
struct SharedImage {
    lvp::ImageFormat format;
    std::uint64_t width = 0, height = 0, rowBytes = 0;
    // An empty descriptor until seal succeeds; success is judged from this descriptor after
    // decoding.
    lvp::FileDescriptor pixels;
};

// Wraps the cause's code and reason under a user-facing description. Its result is
// LVError::fill's, which share and seal pass on as their own.
bool failSharing(LVError* error, const LVError& cause) {
    return LVError::fill(error, LVErrorDomain, cause.code,
                         lv::localized("The image could not be passed on to be shown."),
                         cause.failureReason);
}

// The layout is checked before rowBytes × height bytes are requested. A refused layout is reported
// as an unreadable file, not as a memory failure.
std::optional<lvp::SharedMemoryWriter> makeMemory(const std::filesystem::path& path,
                                                  const lvp::ImageFormat& format,
                                                  std::uint64_t width, std::uint64_t height,
                                                  std::uint64_t rowBytes, LVError* error) {
    if (!LVImage::acceptsLayout(format, width, height, rowBytes)) {
        LVError::fill(error, LVErrorDomain, lvp::ImageSource::kReadError,
                      lv::formatText(lv::localized("The file “%@” could not be read as an image."),
                                     {path.filename().string()}));
        return std::nullopt;
    }
    LVError cause;
    std::optional<lvp::SharedMemoryWriter> memory =
        lvp::SharedMemoryWriter::create(rowBytes * height, "lumivorant-pixels", &cause);
    if (!memory) failSharing(error, cause);
    return memory;
}

// On failure out.pixels stays empty and the error is filled from the cause.
bool seal(lvp::SharedMemoryWriter& memory, SharedImage& out, LVError* error) {
    LVError cause;
    out.pixels = memory.seal(&cause);
    return out.pixels || failSharing(error, cause);
}

// A decoded image (a thumbnail, or a full image its decoder gives whole) copied into a memory file.
bool share(const std::filesystem::path& path, lvp::DecodedImage decoded, SharedImage& out,
           LVError* error) {
    const lvp::PixelBuffer& buffer = decoded.buffer;
    std::optional<lvp::SharedMemoryWriter> memory =
        makeMemory(path, decoded.format, buffer.width(), buffer.height(), buffer.rowBytes(), error);
    if (!memory) return false;
    LVError cause;
    if (!memory->write(0, buffer.data(), buffer.byteCount(), &cause))
        return failSharing(error, cause);
    out.format = std::move(decoded.format);
    out.format.version = 0;
    out.width = buffer.width();
    out.height = buffer.height();
    out.rowBytes = buffer.rowBytes();
    return seal(*memory, out, error);
}

// A full image decoded row by row into a memory file, a band of rows at a time: the pixels are
// written once, from a band that stays in the cache. False without an error when the decoder does
// not give rows (the caller then decodes the image whole).
bool decodeIntoMemory(const std::filesystem::path& path, const lvp::ImageSource& source,
                      SharedImage& out, LVError* error) {
    // createRows(0, …) asks for rows of the first image; a null result means this decoder cannot
    // deliver rows.
    std::unique_ptr<lvp::ImageSource::DecodedRows> rows = source.createRows(0, {});
    if (!rows) return false;
    const lvp::ImageFormat& format = rows->format();
    const std::uint64_t width = rows->width(), height = rows->height();
    // The bytes for `width` pixels are rounded up to whole bytes, then up to a multiple of
    // kRowAlignment. For example, 1001 pixels at 32 bits need 4004 bytes, raised to the next
    // multiple of the alignment.
    const std::uint64_t rowBytes =
        ((width * format.bitsPerPixel + 7) / 8 + lvp::PixelBuffer::kRowAlignment - 1) /
        lvp::PixelBuffer::kRowAlignment * lvp::PixelBuffer::kRowAlignment;
    std::optional<lvp::SharedMemoryWriter> memory =
        makeMemory(path, format, width, height, rowBytes, error);
    // Returning true tells the caller not to try a whole decode. Because shared.pixels stays
    // empty, the caller treats the result as a failure, with this error.
    if (!memory) return true;  // failed, with the error
    // Each band holds about 1 MiB of rows, at least one row and at most the image height: with
    // rowBytes 4096, a band is 256 rows.
    const std::uint64_t bandRows = std::clamp<std::uint64_t>((1u << 20) / rowBytes, 1, height);
    lvp::PixelBuffer band = lvp::PixelBuffer::allocateWithRowBytes(width, bandRows, rowBytes);
    if (band.empty()) {
        LVError::fill(error, LVErrorDomain, lvp::ImageSource::kReadError,
                      lv::localized("The image could not be passed on to be shown."),
                      "There is not enough memory to decode the image.");
        return true;
    }
    LVError cause;
    // Each band is written at byte offset y × rowBytes; the last band may hold fewer than bandRows
    // rows.
    for (std::uint64_t y = 0; y < height; y += bandRows) {
        const std::uint64_t n = std::min(bandRows, height - y);
        for (std::uint64_t i = 0; i < n; ++i)
            if (!rows->readRow(y + i, band.row(i), error)) return true;
        if (!memory->write(y * rowBytes, band.data(), n * rowBytes, &cause)) {
            failSharing(error, cause);
            return true;
        }
    }
    out.format = format;
    out.format.version = 0;
    out.width = width;
    out.height = height;
    out.rowBytes = rowBytes;
    // The seal result is not checked here; the caller detects a failure through the empty
    // shared.pixels.
    seal(*memory, out, error);
    return true;
}

// Does something only when testFaults is on. File names containing these markers make the service
// abort, hang forever, or stall for 0.4 s.
void injectFault(bool enabled, const std::filesystem::path& path) {
    if (!enabled) return;
    const std::string name = path.filename().string();
    if (name.find("lv-test-crash") != std::string::npos) std::abort();
    if (name.find("lv-test-hang") != std::string::npos)
        for (;;) ::pause();
    if (name.find("lv-test-slow") != std::string::npos) ::usleep(400000);
}

// A purely lexical prefix test with no symlink resolution. The trailing "/" keeps "/x/cache2/a"
// from counting as inside "/x/cache".
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::string p = path.lexically_normal().string();
    const std::string f = folder.lexically_normal().string() + "/";
    return p.compare(0, f.size(), f) == 0;
}

}  // namespace

// The source paths are tried in order, and the reply for the first one that succeeds is returned.
// When every path fails, the reply carries the first failure's error; an empty path list gives an
// error reply with a default LVError.
ImageServiceReply ImageServiceHandler::handle(const lvp::Dictionary& message) {
    std::string reason;
    const std::optional<LVImageServiceRequest::Parsed> request =
        LVImageServiceRequest::parseMessage(message, reason);
    if (!request) {
        // The UUID is read from the raw message, when it is a string, so the client can still
        // match the error reply to its request.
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
        SharedImage shared;
        bool ok = false;
        if (thumbnail) {
            // Files inside the cache folder get no facts, so they are neither looked up nor stored
            // in the cache.
            const std::optional<LVThumbnailCache::FileFacts> facts =
                isInside(path, cache_.base()) ? std::nullopt : LVThumbnailCache::factsForFile(path);
            const std::optional<LVThumbnailFlavor> flavor =
                LVThumbnailCache::flavorForSize(request->maxPixelSize);
            // A valid shared entry serves any size up to its flavour's. Asked for a flavour's
            // exact size, the entry of that flavour is written from a bigger one when it is
            // missing, so every size asked for ends up in the cache.
            if (facts && flavor) {
                // A cache hit is decoded with its errors discarded; if that decode fails, ok stays
                // false and the source file is decoded below.
                if (std::optional<std::filesystem::path> entry = cache_.lookup(*facts, *flavor)) {
                    std::unique_ptr<lvp::ImageSource> cached =
                        lvp::ImageSource::createWithPath(*entry);
                    ok = cached &&
                         cached->createThumbnail(0, request->maxPixelSize, decoded, nullptr, false);
                    const std::optional<LVThumbnailFlavor> exact =
                        LVThumbnailCache::flavorOfSize(request->maxPixelSize);
                    // The entry is copied into the exact-size flavour only when it was served from
                    // a different entry. A failed write is only logged and does not fail the
                    // request.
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
            // A recorded failure for an unchanged file is reported without decoding it again.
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
                // A success is stored only when the requested size is exactly a flavour's size. A
                // failure is recorded so later requests for the same file skip decoding. Write
                // errors go to stderr and do not change the reply.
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
            // A true result means the row decoder settled the outcome, either pixels or an error.
            // A false result, or a null source, falls back to a whole decode.
            if (source && decodeIntoMemory(path, *source, shared, &error)) {
                ok = static_cast<bool>(shared.pixels);
            } else {
                ok = source && source->createImage(0, decoded, &error) &&
                     share(path, std::move(decoded), shared, &error);
            }
            if (ok) {
                // For the preview and the info shown beside it: the blocks themselves only serve
                // writing a converted file, which reads the photo on its own.
                std::optional<lvp::Dictionary> properties =
                    source->properties(0, nullptr, lvp::ImageSource::SourceBlocks::Skip);
                if (properties) metadata = std::move(*properties);
            }
        }
        // Thumbnails are copied into memory only here, after the cache store, because share
        // consumes `decoded`.
        if (ok && thumbnail) ok = share(path, std::move(decoded), shared, &error);
        if (ok) {
            ImageServiceReply reply;
            reply.message.set(ReplyKey::kActionUUID, request->actionUUID);
            reply.message.set(ReplyKey::kImage,
                              LVImage::archiveWithoutPixels(shared.format, shared.width,
                                                            shared.height, shared.rowBytes));
            // The byte count matches the size of the memory file that was created, rowBytes ×
            // height.
            reply.message.set(ReplyKey::kSharedPixels,
                              static_cast<std::int64_t>(shared.rowBytes * shared.height));
            if (!thumbnail) reply.message.set(ReplyKey::kMetadata, std::move(metadata));
            reply.pixels = std::move(shared.pixels);
            return reply;
        }
        // Only the first path's error is kept for the final reply.
        if (!failed) {
            firstError = error;
            failed = true;
        }
    }
    return errorReply(request->actionUUID, firstError);
}

}  // namespace lvimageservice
