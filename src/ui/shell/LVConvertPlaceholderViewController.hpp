// The page that the convert view will replace: it says what it will be and leads back.
#pragma once

#include "library/LVFile.hpp"
#include "ui/shell/LVViewController.hpp"

class LVConvertPlaceholderViewController : public LVViewController {
    Q_OBJECT
  public:
    LVConvertPlaceholderViewController(LVFileArray items, QWidget* parent = nullptr);
    QString navigationTitle() const override;
    const LVFileArray& items() const { return items_; }

  signals:
    void goBack();

  private:
    LVFileArray items_;
};
