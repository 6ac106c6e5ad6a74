// LVFullSizeViewer: a photo of the list at full size, fitted to the window — what the space bar
// on the grid opens. The photo is decoded by the image service's full-image request, turned
// upright (when "ShouldAutorotate" is on) and reduced to the screen on a background queue.
// Left/Right (and Up/Down, Page Up/Down) step through the photos it was given, wrapping at
// neither end; Space or Escape closes it.
//
// Threads: main thread; the reduction runs on the window's own queue and its result is dropped
// when another photo was asked for meanwhile.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "library/LVFile.hpp"

namespace lvp {
class DispatchQueue;
}

class LVFullSizeViewer : public QWidget {
    Q_OBJECT
  public:
    explicit LVFullSizeViewer(QWidget* parent = nullptr);
    ~LVFullSizeViewer() override;

    // Shows `files[index]` and brings the window up.
    void showFiles(const LVFileArray& files, std::size_t index);
    // Moves by `delta` photos; false (and nothing changes) past either end.
    bool step(int delta);

    std::size_t currentIndex() const { return index_; }
    LVFileRef currentFile() const { return index_ < files_.size() ? files_[index_] : nullptr; }
    std::size_t numberOfFiles() const { return files_.size(); }
    // The reduced photo (null while loading or after a failure) and the text shown instead.
    const QImage& image() const { return image_; }
    const QString& message() const { return message_; }
    bool isLoading() const { return loading_; }

  signals:
    // The current photo is shown, or its failure is.
    void photoShown();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void load();
    void cancelRequest();
    void showFailure(const std::string& detail);
    void updateTitle();

    LVFileArray files_;
    std::size_t index_ = 0;
    QImage image_;
    QString message_;
    bool loading_ = false;
    std::uint64_t generation_ = 0;
    std::optional<std::string> request_;
    std::unique_ptr<lvp::DispatchQueue> queue_;
};
