// The meeting point of decoded thumbnails and Qt: a decoding-service thumbnail (an upright 8-bit
// RGBA LVImage) as a QImage ready to draw, the image shown for a photo without a thumbnail
// ("MissingFile"), and where the browser's thumbnail cache keeps what it draws.
//
// Threads: any thread (QImage is reentrant).
#pragma once

#include <QImage>
#include <memory>
#include <string>

class LVImage;

namespace lv::ui {

// A copy in premultiplied ARGB32, the format Qt draws fastest; null for a layout other than 8-bit
// RGB(A) with four bytes per pixel.
QImage imageFromThumbnail(const LVImage& thumbnail);

// The "MissingFile" picture: the theme's image-missing icon, or our own, at `pixelSize`.
QImage missingFileImage(int pixelSize);

// The browser's thumbnails in the shared image cache (LVImageCache), keyed by browserItemUUID.
std::shared_ptr<const QImage> cachedThumbnail(const std::string& key);
void cacheThumbnail(QImage image, const std::string& key);

}  // namespace lv::ui
