// LVBrowserCellPainter: how one cell of the browser grid and one group header look — the
// thumbnail fitted into the image area (or a placeholder while it decodes), the title and subtitle
// below it, the selection and the full-width header with the group's title and count. Colours and
// fonts come from the widget's palette and font, so the grid follows the desktop's theme.
//
// Threads: main thread (QPainter on a widget).
#pragma once

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QRectF>
#include <QString>

#include "ui/browser/LVGridGeometry.hpp"

class QPainter;

class LVBrowserCellPainter {
  public:
    struct Item {
        QString title;
        QString subtitle;
        const QImage* image = nullptr;  // null: still decoding
        bool selected = false;
        bool missing = false;
        bool unreadable = false;  // a quiet frame marked "Cannot be read" instead of a picture
        std::int64_t badgeNumber = 0;
        QString badgeText;  // a small label on the picture's lower left, e.g. "RAW+JPEG"
    };

    LVBrowserCellPainter(const QFont& font, const QPalette& palette);

    // The line heights the grid geometry sizes cells with.
    LVGridGeometry::TextLines textLines() const { return lines_; }

    void paintItem(QPainter& painter, const QRect& cell, const Item& item) const;
    void paintHeader(QPainter& painter, const QRect& header, const QString& title,
                     const QString& subtitle) const;

    // The part of a cell the thumbnail is fitted into.
    QRect imageArea(const QRect& cell) const;
    // Where an image of `imageSize` pixels is drawn in the cell: fitted into the image area and
    // aligned to whole device pixels. Its size times the ratio, rounded, is the image's size
    // on screen in pixels.
    QRectF pictureFrame(const QRect& cell, const QSize& imageSize, qreal devicePixelRatio) const;

  private:
    QFont titleFont_;
    QFont subtitleFont_;
    QFont headerFont_;
    QPalette palette_;
    LVGridGeometry::TextLines lines_;
};
