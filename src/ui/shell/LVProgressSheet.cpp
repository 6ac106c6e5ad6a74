#include "ui/shell/LVProgressSheet.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/shell/LVText.hpp"

LVProgressSheet::LVProgressSheet(QWidget* window, const QString& stage, const QString& stopToolTip,
                                 int maxProgress)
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
    bar_->setRange(0, maxProgress);
    bar_->setValue(0);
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

void LVProgressSheet::willProcessFile(const QString& name, int progress) {
    file_->setText(name);
    bar_->setValue(progress);
}

void LVProgressSheet::reject() {
    if (onStop) onStop();
}
