// LVPreviewRenderer: the live preview's work — the chosen photo reduced to the preview area,
// oriented, and run through the converter's current setup on a background queue.
//
// Each request snapshots the setup on the main thread (copies of the sorted stages with the
// output targets, the output settings, the orientation rule and background), so the converter
// stays free to edit while a preview renders. Requests made in one turn of the event loop are
// coalesced into one; a newer request supersedes older ones: queued renders are skipped and the
// result of one already running is dropped, so a burst of edits renders (and shows) only its last
// state. The reduced original is rebuilt only when the photo, the area, the output layout or the
// enlargement of the chain changes (rescale); other edits reconvert the kept original (update).
// When the conversion enlarges the photo, the original is reduced by that factor more, so that the
// result, not the source, fits the area.
// Each render also tells the output's size in pixels (the converter's forecast for the photo)
// and, after the preview is delivered, an estimate of the output file's size made on a queue of
// its own from the photo at the output's resolution (LVConversionRun::estimateFileSize: the
// result coded whole, or tiles of it, as the real output would be), in a private temporary
// folder; a newer edit drops an estimate not yet started and the result of a running one.
// Ownership: borrows the converter (it must outlive the renderer). Threads: main thread only;
// results arrive through previewReady on the main thread.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/value/Value.hpp"

class LVBitmapConverter;
class LVConvertItem;
class LVBitmap;
class LVImage;

class QTemporaryDir;

namespace lvp {
class DispatchQueue;
}

namespace lv::ui {

class LVPreviewRenderer : public QObject {
    Q_OBJECT
  public:
    explicit LVPreviewRenderer(LVBitmapConverter& converter, QObject* parent = nullptr);
    ~LVPreviewRenderer() override;

    // The decoded photo and its properties (null: no photo), the record the stages see (may be
    // null) and the output name the conversion will give it ("Filename" of the stages).
    void setSource(std::shared_ptr<const LVImage> image, lvp::Dictionary metadata,
                   std::shared_ptr<const LVConvertItem> item, std::string outputName);
    // The photo could not be decoded: drops it and reports a failed preview.
    void showFailure();
    // The output name once the name table has computed it (reconverts when it changed).
    void setOutputName(std::string outputName);
    // The area to fit into, in device pixels.
    void setAreaSize(QSize pixels);

    // Reconverts the kept original / rebuilds it first. Both coalesce.
    void updatePreview();
    void rescalePreview();

    // Renders started and results delivered so far (for tests and the benchmark).
    int renderCount() const;
    int deliveredCount() const { return delivered_; }
    bool isBusy() const;

  signals:
    // The reduced original and the converted result (null when the conversion failed: `failed`).
    void previewReady(const QImage& original, const QImage& converted, bool failed);
    // A render was queued (the views may show that they are busy).
    void renderingStarted();
    // No photo: the views empty.
    void previewCleared();
    // The output's size in pixels for the photo shown, as the conversion will make it.
    void outputSizeChanged(QSize pixels);
    // The estimated size of the output file in bytes (-1: it could not be estimated).
    void fileSizeEstimated(qint64 bytes);
    // What the actions noted while converting the preview (a watermark text drawn smaller than
    // asked so that it fits the photo), after each delivered preview; empty when nothing.
    void notesChanged(const QStringList& notes);

  private:
    struct State;
    void schedule(bool rescale);
    void flush();

    LVBitmapConverter& converter_;
    std::shared_ptr<State> state_;
    std::shared_ptr<const LVImage> image_;
    lvp::Dictionary metadata_;
    std::shared_ptr<const LVConvertItem> item_;
    std::string outputName_;
    QSize area_;
    bool pending_ = false;
    bool pendingRescale_ = false;
    int delivered_ = 0;
    std::unique_ptr<QTemporaryDir> estimates_;  // where trial encodes are written
    std::unique_ptr<lvp::DispatchQueue> queue_;
    // Estimates run here; tasks hold it while they run, the renderer waits for it when it goes.
    std::shared_ptr<lvp::DispatchQueue> estimator_;
};

// The bitmap drawn into an sRGB 8-bit RGBA image for the screen; null on failure.
QImage imageForDisplay(const LVBitmap& bitmap);

}  // namespace lv::ui
