// LVPreferencesWindow: the preferences — the import filter's minimum photo and file sizes, and
// which file types are imported. Every change is stored at once.
#pragma once

#include <QDialog>
#include <QTabWidget>

class QLabel;
class QDoubleSpinBox;
class QComboBox;
class QListWidget;

class LVPreferencesWindow : public QDialog {
    Q_OBJECT
  public:
    explicit LVPreferencesWindow(QWidget* parent = nullptr);

    // Shows the window (centred over its parent the first time) on the filtering pane.
    void showFiltering();
    void showFileTypes();

    QDoubleSpinBox* minImageSizeField() const { return minImage_; }
    QListWidget* fileTypesList() const { return types_; }

  private:
    QWidget* makeFilteringPane();
    QWidget* makeFileTypesPane();
    void updateImageSizeText();
    void present(int tab);

    QTabWidget* tabs_;
    QDoubleSpinBox* minImage_;
    QLabel* minImageText_;
    QDoubleSpinBox* minFile_;
    QComboBox* minFileUnit_;
    QListWidget* types_;
};
