#include "ui/convert/LVPreviewRenderer.hpp"

#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConversionRun.hpp"
#include "convert/LVConvertItem.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lv::ui {

QImage imageForDisplay(const LVBitmap& bitmap) {
    const auto w = bitmap.width(), h = bitmap.height();
    if (w == 0 || h == 0) return {};
    QImage out(int(w), int(h), QImage::Format_RGBA8888);
    if (out.isNull()) return {};
    out.fill(Qt::transparent);
    const lvp::PixelView view{out.bits(), h, w, std::uint64_t(out.bytesPerLine())};
    const lvp::ImageFormat format{8,  32, lvp::ColorSpace::sRGB(), lvp::BitmapInfo::kAlphaLast, 0,
                                  {}, {}};
    if (bitmap.drawInBuffer(&view, &format, nullptr) != lvp::ImageError::kNoError) return {};
    return out;
}

// What the background queue works on. Only the queue touches `scaled`; `latest` is the newest
// request, read by the queue to skip superseded work. The queue itself belongs to the renderer:
// a task may hold the last reference to the state, and a queue must not be destroyed by its own
// thread.
struct LVPreviewRenderer::State {
    std::atomic<std::uint64_t> latest{0};
    std::atomic<int> renders{0};
    std::atomic<int> running{0};
    // The newest request that asked for a new size or source, and the one `scaled` was made
    // for: a request superseded before it ran leaves its rescale to the next one.
    std::atomic<std::uint64_t> rescaleAt{0};
    std::uint64_t scaledAt = 0;
    std::unique_ptr<LVBitmap> scaled;
    lvp::Dictionary scaledMetadata;
    QImage scaledImage;
};

LVPreviewRenderer::LVPreviewRenderer(LVBitmapConverter& converter, QObject* parent)
    : QObject(parent),
      converter_(converter),
      state_(std::make_shared<State>()),
      queue_(std::make_unique<lvp::DispatchQueue>("lumivorant.convert.preview")),
      estimator_(std::make_shared<lvp::DispatchQueue>("lumivorant.convert.estimate")) {}

LVPreviewRenderer::~LVPreviewRenderer() {
    state_->latest = ~std::uint64_t(0);  // everything queued is now stale
    queue_.reset();                      // waits for a render in progress
    estimator_.reset();                  // and for an estimate (the last reference)
}

int LVPreviewRenderer::renderCount() const {
    return state_->renders;
}

bool LVPreviewRenderer::isBusy() const {
    return pending_ || state_->running > 0;
}

void LVPreviewRenderer::setSource(std::shared_ptr<const LVImage> image, lvp::Dictionary metadata,
                                  std::shared_ptr<const LVConvertItem> item,
                                  std::string outputName) {
    image_ = std::move(image);
    metadata_ = std::move(metadata);
    item_ = std::move(item);
    outputName_ = std::move(outputName);
    if (!image_) {
        ++state_->latest;
        emit previewCleared();
        return;
    }
    rescalePreview();
}

void LVPreviewRenderer::showFailure() {
    image_.reset();
    ++state_->latest;
    emit previewReady(QImage(), QImage(), true);
}

void LVPreviewRenderer::setOutputName(std::string outputName) {
    if (outputName == outputName_) return;
    outputName_ = std::move(outputName);
    if (image_) updatePreview();
}

void LVPreviewRenderer::setAreaSize(QSize pixels) {
    if (pixels == area_) return;
    area_ = pixels;
    if (image_) rescalePreview();
}

void LVPreviewRenderer::updatePreview() {
    schedule(false);
}

void LVPreviewRenderer::rescalePreview() {
    schedule(true);
}

void LVPreviewRenderer::schedule(bool rescale) {
    // A render still running shows a state already edited away: it is dropped from now on, not
    // only once the new render starts.
    ++state_->latest;
    pendingRescale_ = pendingRescale_ || rescale;
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, &LVPreviewRenderer::flush);
}

void LVPreviewRenderer::flush() {
    pending_ = false;
    const bool rescale = std::exchange(pendingRescale_, false);
    if (!image_ || area_.isEmpty()) return;

    // The setup, fixed now: copies of the stages carry the output targets they had in the chain.
    LVStageArray stages;
    for (const auto& stage : converter_.sortedStages()) {
        auto copy = stage->copy();
        copy->setTargetFormat(stage->targetFormat());
        copy->setTargetColorDepth(stage->targetColorDepth());
        copy->setTargetHasAlpha(stage->targetHasAlpha());
        copy->setTargetColorModel(stage->targetColorModel());
        stages.push_back(std::move(copy));
    }
    const bool autorotate = converter_.shouldAutorotate();
    auto run = std::make_shared<LVConversionRun>(converter_.outputSettings(), stages, autorotate,
                                                 converter_.alphaColor());
    const LVConvertLayout layout = converter_.layout(true);

    int orientation = 1;
    if (autorotate)
        if (const lvp::Value* o = metadata_.find(lvp::prop::kOrientation))
            orientation = int(o->integerOr(1));
    // When the chain enlarges the photo, the source is reduced by as much more.
    const lvp::Size original = image_->size();
    const lvp::Size rotated = LVBitmap::rotatedSize(original, orientation);
    const lvp::Size output = converter_.sizeForOriginalSize(original, std::uint32_t(orientation));
    double q = 1;
    if (rotated.width > 0 && rotated.height > 0 && output.width > 0 && output.height > 0)
        q = std::min(output.width / rotated.width, output.height / rotated.height);
    emit outputSizeChanged(QSize(int(std::lround(output.width)), int(std::lround(output.height))));
    if (!estimates_) estimates_ = std::make_unique<QTemporaryDir>();
    const LVConvertOutputSettings outputSettings = converter_.outputSettings();
    const std::filesystem::path trialFile =
        estimates_->isValid() ? std::filesystem::path(estimates_->path().toStdString()) /
                                    ("estimate." + outputSettings.fileExtension())
                              : std::filesystem::path();
    lvp::Size box{double(area_.width()), double(area_.height())};
    if (q > 1)
        box = {std::max(1.0, std::floor(box.width / q)), std::max(1.0, std::floor(box.height / q))};

    const std::uint64_t generation = ++state_->latest;
    if (rescale) state_->rescaleAt = generation;
    std::shared_ptr<State> state = state_;
    std::shared_ptr<const LVImage> image = image_;
    std::shared_ptr<const LVConvertItem> item = item_;
    lvp::Dictionary metadata = metadata_;
    const std::string name = outputName_;
    QPointer<LVPreviewRenderer> self(this);
    std::shared_ptr<lvp::DispatchQueue> estimator = estimator_;
    ++state->running;
    emit renderingStarted();
    queue_->async([=]() mutable {
        struct Done {
            State& s;
            ~Done() { --s.running; }
        } done{*state};
        if (state->latest != generation) return;  // superseded before it started
        ++state->renders;
        if (!state->scaled || state->scaledAt < state->rescaleAt) {
            state->scaledAt = generation;
            state->scaled = LVBitmap::fromImage(
                *image, layout.editingColorSpace(image->colorSpace()), layout.editingBitmapInfo(),
                layout.editingBitsPerComponent(), layout.editingBitsPerPixel(), box,
                LVBitmap::rotationAngleInRadiansFromOrientation(orientation),
                LVBitmap::flipsHorizontallyFromOrientation(orientation),
                LVBitmap::flipsVerticallyFromOrientation(orientation));
            metadata.set(lvp::prop::kOrientation, lvp::Value(1));
            state->scaledMetadata = metadata;
            state->scaledImage = QImage();
            if (state->scaled) {
                auto shown = state->scaled->copy();
                if (shown && shown->useImageBuffer()) state->scaledImage = imageForDisplay(*shown);
            }
        }
        QImage converted;
        QStringList notes;
        bool failed = true;
        if (state->scaled) {
            std::unique_ptr<LVBitmap> copy = state->scaled->copy();
            lvp::Dictionary working = state->scaledMetadata;
            working.set(kLVMetadataDictionaryKey,
                        lvp::Value(lvp::Dictionary{
                            {std::string(kLVMetadataFilenameKey), lvp::Value(name)}}));
            // What the actions note (a watermark drawn smaller than asked) is shown too.
            lvp::ImageWriteWarnings gathered;
            const bool ran = copy && run->previewBitmap(*copy, &working, item.get(), nullptr);
            for (const std::string& note : gathered.take()) notes << QString::fromStdString(note);
            if (ran && copy->useImageBuffer()) {
                converted = imageForDisplay(*copy);
                failed = converted.isNull();
            }
        }
        if (state->latest != generation) return;  // a newer edit arrived meanwhile
        QImage original = state->scaledImage;
        // The renderer is looked at on the main thread only.
        lvp::MainQueue::async([self, state, generation, original, converted, failed, notes] {
            if (!self || state->latest != generation) return;
            ++self->delivered_;
            emit self->previewReady(original, converted, failed);
            emit self->notesChanged(notes);
        });
        // The file size after the preview, on a queue of its own: coding the photo at the
        // output's resolution takes longer than the preview and must not hold the next one back.
        if (failed || trialFile.empty() || state->latest != generation) return;
        estimator->async([=] {
            if (state->latest != generation) return;  // superseded while waiting
            // The photo's own metadata blocks as the conversion reads them (the service's
            // properties leave them out), so that the estimate carries them too.
            lvp::Dictionary properties = metadata;
            if (item)
                if (auto source = lvp::ImageSource::createWithPath(item->filePath()))
                    if (auto read = source->properties(0)) properties = std::move(*read);
            const std::optional<std::int64_t> bytes =
                run->estimateFileSize(*image, properties, item.get(), trialFile);
            lvp::MainQueue::async([self, state, generation, bytes] {
                if (!self || state->latest != generation) return;
                emit self->fileSizeEstimated(bytes ? *bytes : -1);
            });
        });
    });
}

}  // namespace lv::ui
