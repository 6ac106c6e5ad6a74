#include "ui/shell/LVConvertViewController.hpp"

#include <QVBoxLayout>

#include "convert/LVBitmapConverter.hpp"
#include "operations/LVConvertOperation.hpp"
#include "operations/LVFileManager.hpp"
#include "ui/convert/LVConvertView.hpp"
#include "ui/shell/LVFailureAlert.hpp"
#include "ui/shell/LVProgressSheet.hpp"
#include "ui/shell/LVText.hpp"

LVConvertViewController::LVConvertViewController(LVFileArray items, QWidget* parent)
    : LVViewController(parent),
      view_(new lv::ui::LVConvertView(std::move(items), LVBitmapConverter::defaultConvertSettings(),
                                      this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Failures are asked about over this window, as the copy flow does.
    LVFileManager::defaultManager().setResolver(
        std::make_shared<LVAlertResolver>(parent ? parent->window() : nullptr));
    connect(view_, &lv::ui::LVConvertView::goBack, this, &LVConvertViewController::goBack);
    connect(view_, &lv::ui::LVConvertView::convertRequested, this,
            &LVConvertViewController::showProgress);
}

QString LVConvertViewController::navigationTitle() const {
    return view_->titleForWindow();
}

const LVFileArray& LVConvertViewController::items() const {
    return view_->items();
}

void LVConvertViewController::showProgress(std::shared_ptr<LVConvertOperation> operation) {
    auto* sheet = new LVProgressSheet(window(), lv::ui::text("Converting photos…"),
                                      lv::ui::text("Stop converting"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->beginSheet(std::move(operation));
    if (!sheet->isVisible()) sheet->deleteLater();
}
