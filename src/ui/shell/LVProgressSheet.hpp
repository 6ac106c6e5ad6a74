// LVProgressSheet: the sheet over the main window while a copy or conversion runs — what is
// being done, the file at hand, a bar, and a stop button.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <functional>

class LVProgressSheet : public QDialog {
    Q_OBJECT
  public:
    // `stage` ("Copying photos…") and the stop button's tooltip ("Stop copying").
    LVProgressSheet(QWidget* window, const QString& stage, const QString& stopToolTip,
                    int maxProgress);

    std::function<void()> onStop;

    void willProcessFile(const QString& name, int progress);
    QString fileLabelText() const { return file_->text(); }

  protected:
    void reject() override;  // Escape stops, as the button does

  private:
    QLabel* stage_;
    QLabel* file_;
    QProgressBar* bar_;
    QPushButton* stop_;
};
