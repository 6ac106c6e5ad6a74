/*
 * Shows a window-modal dialog with a bold stage label, the current file's name, a progress bar and
 * a Stop button while an LVFileOperation runs. beginSheet keeps a shared pointer to the operation,
 * makes itself the operation's delegate and sizes the bar to maxProgress; each will-process
 * callback then shows the file's name and the current progress. Finishing, Stop, Escape and
 * destruction all pass through detach, which clears the delegate and drops the pointer; only the
 * stop paths cancel the operation.
 */
#include "ui/shell/LVProgressSheet.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/shell/LVText.hpp"

LVProgressSheet::LVProgressSheet(QWidget* window, const QString& stage, const QString& stopToolTip)
    : QDialog(window) {
    setObjectName("LVProgressSheet");
    setWindowModality(Qt::WindowModal);
    setWindowTitle(stage);
    stage_ = new QLabel(stage, this);
    QFont bold = stage_->font();
    bold.setBold(true);
    stage_->setFont(bold);
    file_ = new QLabel(this);
    file_->setTextFormat(Qt::PlainText);
    file_->setMinimumWidth(360);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    stop_ = new QPushButton(QIcon::fromTheme("process-stop"), lv::ui::text("Stop"), this);
    stop_->setToolTip(stopToolTip);
    connect(stop_, &QPushButton::clicked, this, &LVProgressSheet::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(bar_, 1);
    row->addWidget(stop_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(stage_);
    column->addWidget(file_);
    column->addLayout(row);
}

LVProgressSheet::~LVProgressSheet() {
    detach();
}

void LVProgressSheet::beginSheet(std::shared_ptr<LVFileOperation> operation) {
    // With nothing to do, no sheet opens and any operation already held stays attached.
    if (!operation || operation->maxProgress() == 0) return;
    operation_ = std::move(operation);
    operation_->setDelegate(this);
    file_->clear();
    bar_->setRange(0, int(operation_->maxProgress()));
    bar_->setValue(0);
    open();
}

void LVProgressSheet::fileOperationWillProcessFile(LVFileOperation& operation,
                                                   const LVFileRef& file) {
    // Callbacks for an operation other than the one held are ignored.
    if (!file || &operation != operation_.get()) return;
    file_->setText(QString::fromStdString(file->fileName()));
    bar_->setValue(int(operation.currentProgress()));
}

// done(), not close(): QDialog's close event calls reject() and keeps the dialog open when that
// did not hide it, so a close() from here left the sheet on the window after the operation.
void LVProgressSheet::fileOperationDidFinish(LVFileOperation& operation) {
    if (&operation != operation_.get()) return;
    detach();
    done(QDialog::Accepted);
}

void LVProgressSheet::reject() {
    if (operation_) operation_->cancel();
    detach();
    QDialog::reject();
}

void LVProgressSheet::detach() {
    if (operation_) operation_->setDelegate(nullptr);
    operation_.reset();
}
