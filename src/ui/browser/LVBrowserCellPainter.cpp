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
    const qreal dpr = devicePixelRatio;
    QSizeF size = QSizeF(imageSize).scaled(area.size(), Qt::KeepAspectRatio);
    // A small image is not blown up: at most one of its pixels per device pixel.
    if (size.width() * dpr > imageSize.width() || size.height() * dpr > imageSize.height())
        size = QSizeF(imageSize) / dpr;
    const QSize pixels(std::max(1, static_cast<int>(std::lround(size.width() * dpr))),
                       std::max(1, static_cast<int>(std::lround(size.height() * dpr))));
    // Centred across, standing on the area's bottom edge next to the title; a small photo,
    // which fills the area neither way, in the middle. On whole device pixels.
    const bool small =
        pixels.width() / dpr < area.width() - 1 && pixels.height() / dpr < area.height() - 1;
    const qreal x = std::round((area.x() + (area.width() - pixels.width() / dpr) / 2) * dpr) / dpr;
    const qreal y =
        small ? std::round((area.y() + (area.height() - pixels.height() / dpr) / 2) * dpr) / dpr
              : (std::round((area.y() + area.height()) * dpr) - pixels.height()) / dpr;
    return QRectF(x, y, pixels.width() / dpr, pixels.height() / dpr);
}

QColor LVBrowserCellPainter::labelColor(std::int64_t label) {
    // Red, orange, yellow, green, blue, purple, gray: the file managers' tag colours.
    static const QColor kColors[] = {QColor(0xe0, 0x1b, 0x24), QColor(0xff, 0x78, 0x00),
                                     QColor(0xf6, 0xd3, 0x2d), QColor(0x33, 0xd1, 0x7a),
                                     QColor(0x35, 0x84, 0xe4), QColor(0x91, 0x41, 0xac),
                                     QColor(0x9a, 0x99, 0x96)};
    return label >= 1 && label <= 7 ? kColors[label - 1] : QColor();
}

void LVBrowserCellPainter::paintItem(QPainter& painter, const QRect& cell, const Item& item) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (item.selected) paintSelection(painter, cell);
    const QRectF picture = paintPicture(painter, cell, item);
    if (item.unreadable) paintUnreadableMark(painter, picture);
    if (!item.badgeText.isEmpty()) paintBadgeText(painter, picture, item.badgeText);
    if (item.badgeNumber > 0) paintBadgeNumber(painter, imageArea(cell), item.badgeNumber);
    if (item.rating >= 1) paintRating(painter, picture, item.rating);
    paintText(painter, cell, item);
    if (item.focused) paintFocusFrame(painter, cell);
    painter.restore();
}

void LVBrowserCellPainter::paintSelection(QPainter& painter, const QRect& cell) const {
    QColor fill = palette_.color(QPalette::Highlight);
    fill.setAlphaF(0.25);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(frame, fill);
    painter.setPen(QPen(palette_.color(QPalette::Highlight), 1.5));
    painter.drawPath(frame);
}

// Dashed in the text colour inside the selection's frame, so that it shows on selected and
// unselected cells alike and in any palette (a high-contrast one included).
void LVBrowserCellPainter::paintFocusFrame(QPainter& painter, const QRect& cell) const {
    QPainterPath frame;
    frame.addRoundedRect(QRectF(cell).adjusted(3, 3, -3, -3), 4, 4);
    QPen pen(palette_.color(QPalette::Text), 2, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
}

// The picture, or a placeholder while it decodes; returns where it went.
QRectF LVBrowserCellPainter::paintPicture(QPainter& painter, const QRect& cell,
                                          const Item& item) const {
    const QRect area = imageArea(cell);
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
        if (!item.missing) {
            painter.setPen(QPen(palette_.color(QPalette::Mid), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(target.adjusted(-0.5, -0.5, 0.5, 0.5));
        }
        return target;
    }
    // Placeholder while decoding (or for good): a quiet frame where the picture will be.
    const int side = std::min(area.width(), area.height()) * 3 / 4;
    const QRectF box(area.x() + (area.width() - side) / 2.0, area.y() + (area.height() - side),
                     side, side);
    QColor fill = palette_.color(QPalette::Mid);
    fill.setAlphaF(0.25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 4, 4);
    return box;
}

// The reason is in the info panel; the cell only says that the file is not a picture we could
// read, in the theme's warning colours.
void LVBrowserCellPainter::paintUnreadableMark(QPainter& painter, const QRectF& picture) const {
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

void LVBrowserCellPainter::paintBadgeText(QPainter& painter, const QRectF& picture,
                                          const QString& text) const {
    const QFontMetrics metrics(subtitleFont_);
    const int h = metrics.height() + 2;
    const int w =
        std::min(static_cast<int>(picture.width()) - 4, metrics.horizontalAdvance(text) + 8);
    const QRectF label(picture.left() + 3, picture.bottom() - h - 3, w, h);
    QColor fill = palette_.color(QPalette::Window);
    fill.setAlphaF(0.85);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(label, 3, 3);
    painter.setPen(palette_.color(QPalette::WindowText));
    painter.setFont(subtitleFont_);
    painter.drawText(label, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, w - 4));
}

void LVBrowserCellPainter::paintBadgeNumber(QPainter& painter, const QRect& area,
                                            std::int64_t number) const {
    const QString text = QString::number(number);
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

// The rating as stars on a dark pill at the picture's lower right (readable on any photo).
void LVBrowserCellPainter::paintRating(QPainter& painter, const QRectF& picture,
                                       std::int64_t rating) const {
    const QString stars = QString(QChar(0x2605)).repeated(int(std::min<std::int64_t>(rating, 5)));
    const QFontMetrics metrics(subtitleFont_);
    const int h = metrics.height() + 2;
    const int w = metrics.horizontalAdvance(stars) + 8;
    if (w + 6 > picture.width()) return;  // a picture too small for them
    const QRectF pill(picture.right() - w - 3, picture.bottom() - h - 3, w, h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(pill, h / 2.0, h / 2.0);
    painter.setPen(QColor(0xff, 0xd0, 0x40));
    painter.setFont(subtitleFont_);
    painter.drawText(pill, Qt::AlignCenter, stars);
}

void LVBrowserCellPainter::paintText(QPainter& painter, const QRect& cell, const Item& item) const {
    const QRect area = imageArea(cell);
    const int textTop = area.bottom() + 1 + 10;
    int textLeft = cell.x() + 4;
    int textWidth = cell.width() - 8;
    const QFontMetrics titleMetrics(titleFont_);
    QString title = titleMetrics.elidedText(item.title, Qt::ElideMiddle, textWidth);
    const QColor label = labelColor(item.label);
    if (label.isValid()) {
        // The label's dot goes before the title, the two centred together.
        const int dot = std::max(6, lines_.titleLineHeight / 2);
        const int gap = 4;
        title = titleMetrics.elidedText(item.title, Qt::ElideMiddle, textWidth - dot - gap);
        const int used = dot + gap + titleMetrics.horizontalAdvance(title);
        const int left = textLeft + (textWidth - used) / 2;
        painter.setPen(QPen(label.darker(130), 1));
        painter.setBrush(label);
        painter.drawEllipse(QRectF(left + 0.5, textTop + (lines_.titleLineHeight - dot) / 2.0 + 0.5,
                                   dot - 1, dot - 1));
        textWidth = used - dot - gap;
        textLeft = left + dot + gap;
    }
    painter.setPen(palette_.color(QPalette::Text));
    painter.setFont(titleFont_);
    painter.drawText(QRect(textLeft, textTop, textWidth, lines_.titleLineHeight),
                     Qt::AlignHCenter | Qt::AlignVCenter, title);
    if (!item.subtitle.isEmpty()) {
        const int left = cell.x() + 4, width = cell.width() - 8;
        painter.setFont(subtitleFont_);
        painter.setPen(palette_.color(QPalette::PlaceholderText));
        const QFontMetrics subtitleMetrics(subtitleFont_);
        // Whole parts ("Jul 1, 2026", "2000x1250", "2.8 MB") rather than a number cut short:
        // the last ones go while the line is too wide.
        QStringList parts = item.subtitle.split(QStringLiteral("  "));
        QString subtitle = item.subtitle;
        while (parts.size() > 1 && subtitleMetrics.horizontalAdvance(subtitle) > width) {
            parts.removeLast();
            subtitle = parts.join(QStringLiteral("  "));
        }
        painter.drawText(
            QRect(left, textTop + lines_.titleLineHeight + 3, width, lines_.subtitleLineHeight),
            Qt::AlignHCenter | Qt::AlignVCenter,
            subtitleMetrics.elidedText(subtitle, Qt::ElideRight, width));
    }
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
