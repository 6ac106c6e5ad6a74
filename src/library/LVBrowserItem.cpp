// LVBrowserItem: the cached cell reads of one photo.
#include "library/LVBrowserItem.hpp"

// A new item starts with every cache empty; each read below fills its cache on first use, and the
// matching setter overwrites it.
LVBrowserItemRef LVBrowserItem::itemWithFile(LVFileRef file) {
    if (!file) return nullptr;
    return LVBrowserItemRef(new LVBrowserItem(std::move(file)));
}

const std::string& LVBrowserItem::browserItemUUID() const {
    if (!uuid_) uuid_ = file_->browserItemUUID();
    return *uuid_;
}

const std::string& LVBrowserItem::browserItemTitle() const {
    if (!title_) title_ = file_->browserItemTitle();
    return *title_;
}

const std::string& LVBrowserItem::browserItemSubtitle() const {
    // The subtitle is computed with the mask current at the first read; setSubtitleMask drops it.
    if (!subtitle_) subtitle_ = file_->browserItemSubtitle(subtitleMask_);
    return *subtitle_;
}

void LVBrowserItem::setSubtitleMask(std::uint32_t mask) {
    // Setting the same mask keeps the cache. Setting a new one also discards a subtitle given
    // through setBrowserItemSubtitle, and the next read recomputes it from the file.
    if (mask == subtitleMask_) return;
    subtitleMask_ = mask;
    subtitle_.reset();
}

const std::optional<lvp::Date>& LVBrowserItem::browserItemDate() const {
    // The outer optional records whether the value is cached, and the inner one is the file's
    // possibly absent date. An absent date is therefore cached too and not asked for again.
    if (!date_) date_.emplace(file_->browserItemDate());
    return *date_;
}

const std::optional<std::int64_t>& LVBrowserItem::browserItemLabel() const {
    if (!label_) label_.emplace(file_->browserItemLabel());
    return *label_;
}

const std::optional<std::int64_t>& LVBrowserItem::browserItemRating() const {
    if (!rating_) rating_.emplace(file_->browserItemRating());
    return *rating_;
}

const std::optional<std::string>& LVBrowserItem::browserItemIconName() const {
    // Unless set, the icon caches "no icon".
    if (!icon_) icon_.emplace(std::nullopt);
    return *icon_;
}

const std::vector<std::string>& LVBrowserItem::browserItemThumbnailPaths() const {
    if (!thumbnails_) thumbnails_ = file_->browserItemThumbnailPaths();
    return *thumbnails_;
}
