// Thumbnails from the decoding service as QImages, the missing-file picture, and their cache.
#include "ui/browser/LVThumbnailImage.hpp"

#include <QIcon>
#include <QPainter>

#include "bitmap/LVImage.hpp"
#include "library/LVImageCache.hpp"

namespace lv::ui {

QImage imageFromThumbnail(const LVImage& thumbnail) {
    // Only 8 bits per component at 32 bits per pixel is taken, which is four bytes per pixel. Any
    // other layout gives a null QImage.
    if (thumbnail.bitsPerComponent() != 8 || thumbnail.bitsPerPixel() != 32) return {};
    QImage::Format format;
    // The alpha layout picks the Qt format with the same byte order. No alpha or a skipped last
    // byte becomes RGBX, straight alpha RGBA, and premultiplied alpha RGBA premultiplied. Alpha
    // first is refused.
    switch (lvp::BitmapInfo::alphaInfo(thumbnail.bitmapInfo())) {
        case lvp::BitmapInfo::kAlphaNone:
        case lvp::BitmapInfo::kAlphaNoneSkipLast:
            format = QImage::Format_RGBX8888;
            break;
        case lvp::BitmapInfo::kAlphaLast:
            format = QImage::Format_RGBA8888;
            break;
        case lvp::BitmapInfo::kAlphaPremultipliedLast:
            format = QImage::Format_RGBA8888_Premultiplied;
            break;
        default:
            return {};
    }
    const lvp::PixelView& buffer = thumbnail.imageBuffer();
    if (!buffer.data || thumbnail.width() == 0 || thumbnail.height() == 0) return {};
    // Borrowed, then converted into memory of Qt's own.
    const QImage borrowed(static_cast<const uchar*>(buffer.data),
                          static_cast<int>(thumbnail.width()), static_cast<int>(thumbnail.height()),
                          static_cast<qsizetype>(buffer.rowBytes), format);
    // `borrowed` only wraps the thumbnail's buffer. convertToFormat returns a new image in memory
    // Qt owns, so the result still holds its pixels after the LVImage is gone.
    return borrowed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage missingFileImage(int pixelSize) {
    // The icon is made once, on the first call. The bundled SVG is used when the theme has no
    // image-missing icon.
    static const QIcon icon =
        QIcon::fromTheme("image-missing", QIcon(":/lumivorant/icons/missing-file.svg"));
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are not initialized, so it is cleared first. Whatever the icon leaves
    // undrawn stays transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
    return image;
}

std::shared_ptr<const QImage> cachedThumbnail(const std::string& key) {
    return LVImageCache::cachedImageForKey<QImage>(key);
}

void cacheThumbnail(QImage image, const std::string& key) {
    LVImageCache::cacheImage(std::make_shared<const QImage>(std::move(image)), key);
}

}  // namespace lv::ui
