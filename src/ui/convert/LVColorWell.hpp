// LVColorWell: a button showing a colour; clicking it opens the desktop colour dialog (with
// alpha) and reports the colour chosen. Also converts between the stages' colour values
// ({"colorSpace", "components"}, gray or RGB, alpha last) and QColor.
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QToolButton>

#include "platform/value/Value.hpp"

namespace lv::ui {

class LVColorWell : public QToolButton {
    Q_OBJECT
  public:
    explicit LVColorWell(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

    static QColor colorForValue(const lvp::Value& value);
    // An sRGB colour value with alpha.
    static lvp::Value valueForColor(const QColor& color);

  signals:
    void colorChosen(const QColor& color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
};

}  // namespace lv::ui
