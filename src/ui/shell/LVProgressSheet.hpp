// LVProgressSheet: the sheet over the main window while a copy or conversion runs — what is
// being done, the file at hand, a bar, and a stop button. It is the operation's delegate until
// the operation ends or is stopped.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

#include "operations/LVFileOperation.hpp"
#include "operations/LVFileOperationDelegate.hpp"

class LVProgressSheet : public QDialog, public LVFileOperationDelegate {
    Q_OBJECT
  public:
    // `stage` ("Copying photos…") and the stop button's tooltip ("Stop copying").
    LVProgressSheet(QWidget* window, const QString& stage, const QString& stopToolTip);
    ~LVProgressSheet() override;

    // Shows the sheet for `operation` unless it has nothing to do.
    void beginSheet(std::shared_ptr<LVFileOperation> operation);
    QString fileLabelText() const { return file_->text(); }

    void fileOperationWillProcessFile(LVFileOperation& operation, const LVFileRef& file) override;
    void fileOperationDidFinish(LVFileOperation& operation) override;

  protected:
    void reject() override;  // Escape stops, as the button does

  private:
    void detach();

    QLabel* stage_;
    QLabel* file_;
    QProgressBar* bar_;
    QPushButton* stop_;
    std::shared_ptr<LVFileOperation> operation_;
};
