// LVPreferencesWindow: the preferences — the import filter's minimum photo and file sizes, which
// file types are imported, the grouping presets, whether thumbnails are shared with the desktop's
// thumbnail cache, and whether copying and converting keep the folder structure. Every change is
// stored at once.
#pragma once

#include <QDialog>
#include <QTabWidget>

class QLabel;
class QDoubleSpinBox;
class QComboBox;
class QListWidget;
class QCheckBox;
class LVGroupingPresetsPane;

class LVPreferencesWindow : public QDialog {
    Q_OBJECT
  public:
    explicit LVPreferencesWindow(QWidget* parent = nullptr);

    // Shows the window (centred over its parent the first time) on the filtering pane.
    void showFiltering();
    void showFileTypes();
    void showGroupingPresets();
    void showThumbnails();
    void showCopying();

    QDoubleSpinBox* minImageSizeField() const { return minImage_; }
    QListWidget* fileTypesList() const { return types_; }
    LVGroupingPresetsPane* groupingPresetsPane() const { return grouping_; }
    QCheckBox* sharedThumbnailsBox() const { return sharedThumbnails_; }
    QCheckBox* keepFolderStructureBox() const { return keepStructure_; }
    QCheckBox* metadataCacheBox() const { return metadataCache_; }
    int currentPane() const { return tabs_->currentIndex(); }

  private:
    QWidget* makeFilteringPane();
    QWidget* makeFileTypesPane();
    QWidget* makeThumbnailsPane();
    QWidget* makeCopyingPane();
    void updateImageSizeText();
    void present(int tab);

    QTabWidget* tabs_;
    QDoubleSpinBox* minImage_;
    QLabel* minImageText_;
    QDoubleSpinBox* minFile_;
    QComboBox* minFileUnit_;
    QListWidget* types_;
    LVGroupingPresetsPane* grouping_;
    QCheckBox* sharedThumbnails_;
    QCheckBox* keepStructure_;
    QCheckBox* metadataCache_;
};
