// LVImagePicker: the image choice of the mask and watermark-image parameters — a button showing
// the chosen image's thumbnail and name that opens a small grid of candidate pictures (the photos
// being converted, and any extra pictures such as the bundled masks), single selection, with
// "Choose…" for any other file. The file panel starts in the folder remembered under the
// picker's settings key ("LastFolderAlphaMask", "LastFolderWatermarkImage"), which a choice
// updates. The panel is the one installed with setFilePanel (the shell routes it through its alert
// presenter; the desktop file dialog otherwise). Thumbnails come from the image service client.
// Threads: main thread only.
#pragma once

#include <QFrame>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace lv::ui {

class LVImagePicker : public QToolButton {
    Q_OBJECT
  public:
    // Asks for one image file starting in `startFolder`; calls `chosen` with the file, or with ""
    // when cancelled.
    using FilePanel = std::function<void(QWidget* parent, const std::string& startFolder,
                                         std::function<void(const std::string&)> chosen)>;
    // null: the desktop file dialog.
    static void setFilePanel(FilePanel panel);

    // `folderKey`: the settings key of the last folder of "Choose…".
    LVImagePicker(std::string folderKey, QWidget* parent = nullptr);
    ~LVImagePicker() override;

    void setPath(const std::string& path);  // "" for none
    const std::string& path() const { return path_; }
    // The grid's pictures, in order.
    void setCandidates(std::vector<std::filesystem::path> candidates);
    const std::vector<std::filesystem::path>& candidates() const { return candidates_; }

    // Opens the grid under the button (returns it; it closes itself after a choice).
    QFrame* showGrid();
    QListWidget* grid() const { return grid_; }
    // "Choose…": the file panel; a confirmed file is chosen.
    void chooseFile();

  signals:
    // The user chose `path` (in the grid or the file panel).
    void pathChosen(const std::string& path);

  private:
    void choose(const std::string& path);
    void requestThumbnail(const std::filesystem::path& path);
    void showThumbnail(const std::filesystem::path& path, const QImage& image);

    std::string folderKey_;
    std::string path_;
    std::vector<std::filesystem::path> candidates_;
    std::map<std::filesystem::path, QImage> thumbnails_;
    std::vector<std::string> requests_;
    QFrame* popup_ = nullptr;
    QListWidget* grid_ = nullptr;
};

}  // namespace lv::ui
