// LVPreferencesWindow: the preferences — general settings (orientation, the transparency
// background, what follows a conversion, notifications, tips, "Reset All Warnings";
// LVGeneralPreferencesPane), the import filter's minimum photo and file sizes, which file types are
// imported (with commands that check or uncheck all of them or the RAW ones), the grouping
// presets, whether thumbnails are shared with the desktop's thumbnail cache, and whether copying
// and converting keep the folder structure. Every change is stored at once.
#pragma once

#include <QDialog>
#include <QTabWidget>

class QLabel;
class QDoubleSpinBox;
class QComboBox;
class QListWidget;
class QCheckBox;
class QPushButton;
class LVGeneralPreferencesPane;
class LVGroupingPresetsPane;

class LVPreferencesWindow : public QDialog {
    Q_OBJECT
  public:
    explicit LVPreferencesWindow(QWidget* parent = nullptr);

    // Shows the window (centred over its parent the first time) on the pane last shown.
    void showPreferences();
    // The same on a given pane.
    void showGeneral();
    void showFiltering();
    void showGroupingPresets();
    void showCopying();

    QDoubleSpinBox* minImageSizeField() const { return minImage_; }
    QListWidget* fileTypesList() const { return types_; }
    LVGeneralPreferencesPane* generalPane() const { return general_; }
    // The File Types commands: every type, or the RAW types only, checked or unchecked (stored
    // once for the whole change).
    void setFileTypesChecked(bool checked, bool rawOnly);
    QPushButton* fileTypesButton(bool checked, bool rawOnly) const;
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
    void present(QWidget* pane);

    QTabWidget* tabs_;
    LVGeneralPreferencesPane* general_;
    QWidget* filtering_;
    QWidget* fileTypes_;
    QWidget* thumbnails_;
    QWidget* copying_;
    QPushButton* typeButtons_[2][2] = {};  // [checked][rawOnly]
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
