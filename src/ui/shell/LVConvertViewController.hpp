// LVConvertViewController: the convert page of the main window — the convert view over the photos
// chosen and the program's converter settings (LVBitmapConverter::defaultConvertSettings()).
// A queued conversion shows the progress sheet until it ends; "Back" emits goBack().
#pragma once

#include <memory>

#include "library/LVFile.hpp"
#include "ui/shell/LVViewController.hpp"

class LVConvertOperation;

namespace lv::ui {
class LVConvertView;
}

class LVConvertViewController : public LVViewController {
    Q_OBJECT
  public:
    LVConvertViewController(LVFileArray items, QWidget* parent = nullptr);
    QString navigationTitle() const override;
    const LVFileArray& items() const;
    lv::ui::LVConvertView* convertView() const { return view_; }

  signals:
    void goBack();

  private:
    void showProgress(std::shared_ptr<LVConvertOperation> operation);

    lv::ui::LVConvertView* view_;
};
