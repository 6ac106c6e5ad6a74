// Drawing of the browser grid's item cells and group headers.
#include "ui/browser/LVBrowserCellPainter.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "util/Localization.hpp"

namespace {

int lineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return static_cast<int>(
        std::ceil(metrics.ascent() + metrics.descent() + metrics.leading() + 1));
}

}  // namespace

LVBrowserCellPainter::LVBrowserCellPainter(const QFont& font, const QPalette& palette)
    : titleFont_(font), subtitleFont_(font), headerFont_(font), palette_(palette) {
    subtitleFont_.setBold(true);
    subtitleFont_.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.85 : 8);
    headerFont_.setBold(true);
    lines_ = {lineHeight(titleFont_), lineHeight(subtitleFont_)};
}

QRect LVBrowserCellPainter::imageArea(const QRect& cell) const {
    const int margin = LVGridGeometry::kCellMargin / 2;
    const int height = cell.height() - LVGridGeometry::textHeight(lines_);
    return QRect(cell.x() + margin, cell.y() + margin, cell.width() - 2 * margin,
                 std::max(1, height));
}

QRectF LVBrowserCellPainter::pictureFrame(const QRect& cell, const QSize& imageSize,
                                          qreal devicePixelRatio) const {
    const QRect area = imageArea(cell);
    const QSizeF size = QSizeF(imageSize).scaled(area.size(), Qt::KeepAspectRatio);
    const qreal dpr = devicePixelRatio;
    const QSize pixels(std::max(1, static_cast<int>(std::lround(size.width() * dpr))),
                       std::max(1, static_cast<int>(std::lround(size.height() * dpr))));
    // Centred, standing on the area's bottom edge, on whole device pixels.
    const qreal x = std::round((area.x() + (area.width() - pixels.width() / dpr) / 2) * dpr) / dpr;
    const qreal y = (std::round((area.y() + area.height()) * dpr) - pixels.height()) / dpr;
    return QRectF(x, y, pixels.width() / dpr, pixels.height() / dpr);
}

void LVBrowserCellPainter::paintItem(QPainter& painter, const QRect& cell, const Item& item) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (item.selected) {
        QColor fill = palette_.color(QPalette::Highlight);
        fill.setAlphaF(0.25);
        QPainterPath frame;
        frame.addRoundedRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(frame, fill);
        painter.setPen(QPen(palette_.color(QPalette::Highlight), 1.5));
        painter.drawPath(frame);
    }

    const QRect area = imageArea(cell);
    QRectF picture;  // where the picture or its placeholder is drawn
    // A file that cannot be read keeps the quiet frame; its mark goes in the middle.
    if (item.image != nullptr && !item.image->isNull() && !item.unreadable) {
        const qreal dpr = painter.device()->devicePixelRatioF();
        const QRectF target = pictureFrame(cell, item.image->size(), dpr);
        // A thumbnail made at its drawn size in device pixels is copied pixel for pixel (the
        // view keeps such copies); any other is smoothed as it is drawn.
        const bool exact = item.image->size() == (target.size() * dpr).toSize();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
        painter.drawImage(target, *item.image);
        painter.setRenderHint(QPainter::Antialiasing);
        picture = target;
        if (!item.missing) {
            painter.setPen(QPen(palette_.color(QPalette::Mid), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(target.adjusted(-0.5, -0.5, 0.5, 0.5));
        }
    } else {
        // Placeholder while decoding (or for good): a quiet frame where the picture will be.
        const int side = std::min(area.width(), area.height()) * 3 / 4;
        const QRectF box(area.x() + (area.width() - side) / 2.0, area.y() + (area.height() - side),
                         side, side);
        QColor fill = palette_.color(QPalette::Mid);
        fill.setAlphaF(0.25);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 4, 4);
        picture = box;
    }

    if (item.unreadable) {
        // The reason is in the info panel; the cell only says that the file is not a picture we
        // could read, in the theme's warning colours.
        const QString text = QString::fromStdString(lv::localized("Cannot be read"));
        const QFontMetrics metrics(subtitleFont_);
        const int h = metrics.height() + 2;
        const int w =
            std::min(static_cast<int>(picture.width()) - 4, metrics.horizontalAdvance(text) + 8);
        const QRectF mark(picture.center().x() - w / 2.0, picture.center().y() - h / 2.0, w, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xc0, 0x1c, 0x28));
        painter.drawRoundedRect(mark, 3, 3);
        painter.setPen(Qt::white);
        painter.setFont(subtitleFont_);
        painter.drawText(mark, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, w - 4));
    }

    if (!item.badgeText.isEmpty()) {
        const QFontMetrics metrics(subtitleFont_);
        const int h = metrics.height() + 2;
        const int w = std::min(static_cast<int>(picture.width()) - 4,
                               metrics.horizontalAdvance(item.badgeText) + 8);
        const QRectF label(picture.left() + 3, picture.bottom() - h - 3, w, h);
        QColor fill = palette_.color(QPalette::Window);
        fill.setAlphaF(0.85);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(label, 3, 3);
        painter.setPen(palette_.color(QPalette::WindowText));
        painter.setFont(subtitleFont_);
        painter.drawText(label, Qt::AlignCenter,
                         metrics.elidedText(item.badgeText, Qt::ElideRight, w - 4));
    }

    if (item.badgeNumber > 0) {
        const QString text = QString::number(item.badgeNumber);
        const QFontMetrics metrics(subtitleFont_);
        const int h = metrics.height() + 4;
        const int w = std::max(h, metrics.horizontalAdvance(text) + 10);
        const QRect badge(area.right() - w + 1, area.top(), w, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette_.color(QPalette::Highlight));
        painter.drawRoundedRect(badge, h / 2.0, h / 2.0);
        painter.setPen(palette_.color(QPalette::HighlightedText));
        painter.setFont(subtitleFont_);
        painter.drawText(badge, Qt::AlignCenter, text);
    }

    const int textTop = area.bottom() + 1 + 10;
    const int textLeft = cell.x() + 4;
    const int textWidth = cell.width() - 8;
    painter.setPen(palette_.color(QPalette::Text));
    painter.setFont(titleFont_);
    const QFontMetrics titleMetrics(titleFont_);
    painter.drawText(QRect(textLeft, textTop, textWidth, lines_.titleLineHeight),
                     Qt::AlignHCenter | Qt::AlignVCenter,
                     titleMetrics.elidedText(item.title, Qt::ElideMiddle, textWidth));
    if (!item.subtitle.isEmpty()) {
        painter.setFont(subtitleFont_);
        painter.setPen(palette_.color(QPalette::PlaceholderText));
        const QFontMetrics subtitleMetrics(subtitleFont_);
        painter.drawText(QRect(textLeft, textTop + lines_.titleLineHeight + 3, textWidth,
                               lines_.subtitleLineHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(item.subtitle, Qt::ElideRight, textWidth));
    }
    painter.restore();
}

void LVBrowserCellPainter::paintHeader(QPainter& painter, const QRect& header, const QString& title,
                                       const QString& subtitle) const {
    painter.save();
    const QRect inner =
        header.adjusted(LVGridGeometry::kMinimumSpacing, 0, -LVGridGeometry::kMinimumSpacing, 0);
    painter.setPen(QPen(palette_.color(QPalette::Mid), 1));
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.setFont(headerFont_);
    painter.setPen(palette_.color(QPalette::WindowText));
    const QFontMetrics metrics(headerFont_);
    const int subtitleWidth = QFontMetrics(titleFont_).horizontalAdvance(subtitle) + 12;
    painter.drawText(inner.adjusted(0, 0, -subtitleWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(title, Qt::ElideRight, inner.width() - subtitleWidth));
    painter.setFont(titleFont_);
    painter.setPen(palette_.color(QPalette::PlaceholderText));
    painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, subtitle);
    painter.restore();
}
