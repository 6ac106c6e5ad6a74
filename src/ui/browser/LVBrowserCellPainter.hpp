// LVBrowserCellPainter: how one cell of the browser grid and one group header look — the
// thumbnail fitted into the image area and never drawn larger than its own pixels (a small photo
// centred in the area; others centred across, standing on the title) or a placeholder while it
// decodes, the marks on it (badges, the rating's stars), the colour label
// and title and subtitle below it, the selection, the focus frame of the keyboard's item, and the
// full-width header with the group's title and count. Colours and fonts come from the widget's
// palette and font, so the grid follows the desktop's theme. Each mark is drawn by a function of
// its own, from the fields of Item.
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
        bool focused = false;  // the keyboard's item in a focused grid: a focus frame
        bool missing = false;
        bool unreadable = false;  // a quiet frame marked "Cannot be read" instead of a picture
        std::int64_t badgeNumber = 0;
        QString badgeText;        // a small label on the picture's lower left, e.g. "RAW+JPEG"
        std::int64_t rating = 0;  // 1…5: stars on the picture's lower right; others: none
        std::int64_t label = 0;   // the colour label 1…7 (LVFileLabel), a dot before the title
    };

    // The colour of a label 1…7 (red … gray); invalid for others.
    static QColor labelColor(std::int64_t label);

    LVBrowserCellPainter(const QFont& font, const QPalette& palette);

    // The line heights the grid geometry sizes cells with.
    LVGridGeometry::TextLines textLines() const { return lines_; }

    void paintItem(QPainter& painter, const QRect& cell, const Item& item) const;
    void paintHeader(QPainter& painter, const QRect& header, const QString& title,
                     const QString& subtitle) const;

    // The part of a cell the thumbnail is fitted into.
    QRect imageArea(const QRect& cell) const;
    // Where an image of `imageSize` pixels is drawn in the cell: fitted into the image area but
    // never past one image pixel per device pixel (a small photo keeps its size, centred in the
    // area; a fitted one is centred across and stands on the area's bottom edge), aligned to
    // whole device pixels. Its size times the ratio, rounded, is the image's size
    // on screen in pixels.
    QRectF pictureFrame(const QRect& cell, const QSize& imageSize, qreal devicePixelRatio) const;

  private:
    void paintSelection(QPainter& painter, const QRect& cell) const;
    void paintFocusFrame(QPainter& painter, const QRect& cell) const;
    QRectF paintPicture(QPainter& painter, const QRect& cell, const Item& item) const;
    void paintUnreadableMark(QPainter& painter, const QRectF& picture) const;
    void paintBadgeText(QPainter& painter, const QRectF& picture, const QString& text) const;
    void paintBadgeNumber(QPainter& painter, const QRect& area, std::int64_t number) const;
    void paintRating(QPainter& painter, const QRectF& picture, std::int64_t rating) const;
    void paintText(QPainter& painter, const QRect& cell, const Item& item) const;

    QFont titleFont_;
    QFont subtitleFont_;
    QFont headerFont_;
    QPalette palette_;
    LVGridGeometry::TextLines lines_;
};
