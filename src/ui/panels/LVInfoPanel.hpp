// LVInfoPanel: the right-hand panel of the photo list. For the photo selected in the browser it
// shows a framed preview, the picture's RGB histogram and a two-column table of its metadata;
// without a photo it says "No photo selected", and "No photo preview" when the photo gives none.
//
// The preview is a 1024-pixel thumbnail from the decoding service (LVImageService); selecting
// another photo cancels the outstanding request, and a late reply for an earlier photo is ignored.
// The table lists the fields the photo has; "Show empty fields" (kept in the user defaults) lists
// the others too. Long values wrap, a single word too long is elided in the middle, and the
// whole text is the tooltip; a GPS position gets a link to the map.
//
// Ownership: the photo is shared; the service is not owned (defaults to the shared service).
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "library/LVFile.hpp"
#include "library/LVFileInfo.hpp"

class QCheckBox;
class QLabel;
class QTableWidget;
class LVFramedImageView;
class LVHistogramView;
class LVImageService;
struct LVImageServiceReply;

class LVInfoPanel : public QWidget {
    Q_OBJECT

  public:
    static constexpr std::uint32_t kPreviewPixelSize = 1024;

    explicit LVInfoPanel(QWidget* parent = nullptr);
    ~LVInfoPanel() override;

    void setImageService(LVImageService* service) { service_ = service; }

    // The photo to show, or none.
    void setPreviewItem(LVFileRef item);
    const LVFileRef& previewItem() const { return item_; }
    const std::optional<std::string>& loadingUUID() const { return loadingUUID_; }
    const LVInfoRows& previewInfo() const { return info_; }

    LVFramedImageView* imageView() const { return imageView_; }
    LVHistogramView* histogramView() const { return histogramView_; }
    QLabel* messageLabel() const { return messageLabel_; }
    QTableWidget* metadataTable() const { return table_; }
    QCheckBox* showEmptyFieldsSwitch() const { return showEmpty_; }

  signals:
    // The preview of the current photo arrived (with or without a picture).
    void previewShown();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void receiveThumbnail(const std::string& uuid, const LVImageServiceReply& reply);
    void hidePreview();
    void showInfo(const LVInfoRows& info);
    void fillTable();
    void cancelRequest();
    LVImageService& service() const;

    LVImageService* service_ = nullptr;
    LVFileRef item_;
    std::optional<std::string> loadingUUID_;
    LVInfoRows info_;
    LVFramedImageView* imageView_;
    LVHistogramView* histogramView_;
    QLabel* messageLabel_;
    QTableWidget* table_;
    QCheckBox* showEmpty_;
    bool filled_ = false;  // the table shows info_
};
