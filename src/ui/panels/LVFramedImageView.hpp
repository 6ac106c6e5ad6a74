// LVFramedImageView: shows one picture fitted into the view inside a light mat with a thin outline
// and a soft shadow, the way a print is framed; it scales with the view and stays sharp at any
// screen scale (the picture is drawn in device pixels).
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QWidget>

class LVFramedImageView : public QWidget {
    Q_OBJECT

  public:
    explicit LVFramedImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    // Where the picture itself is drawn (for tests and hit tests); empty without a picture.
    QRectF imageRect() const;

    QSize sizeHint() const override { return {256, 220}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
};
