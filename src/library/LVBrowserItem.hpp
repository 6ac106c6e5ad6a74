// LVBrowserItem: the browser grid's view of one photo (one cell). It keeps the photo alive, caches
// what a cell draws on every repaint (identifier text, title, subtitle, date, label, rating, icon,
// thumbnail paths — each computed on first request and settable), and forwards every other read,
// the filter keys included, so predicates evaluate on an item as on its photo.
//
// The subtitle is the photo's subtitle for the item's subtitleMask (default 42: date, pixel size,
// file size); changing the mask discards the cached subtitle.
// Threads: one thread (the grid's); the photo itself may be read from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/LVFile.hpp"

class LVBrowserItem;
using LVBrowserItemRef = std::shared_ptr<LVBrowserItem>;

class LVBrowserItem {
  public:
    // nullptr without a photo.
    static LVBrowserItemRef itemWithFile(LVFileRef file);

    const LVFileRef& representedObject() const { return file_; }

    // ---- Cached reads ----
    const std::string& browserItemUUID() const;
    void setBrowserItemUUID(std::string uuid) { uuid_ = std::move(uuid); }
    const std::string& browserItemTitle() const;
    void setBrowserItemTitle(std::string title) { title_ = std::move(title); }
    const std::string& browserItemSubtitle() const;
    void setBrowserItemSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }
    const std::optional<lvp::Date>& browserItemDate() const;
    void setBrowserItemDate(std::optional<lvp::Date> date) { date_.emplace(std::move(date)); }
    const std::optional<std::int64_t>& browserItemLabel() const;
    void setBrowserItemLabel(std::optional<std::int64_t> label) {
        label_.emplace(std::move(label));
    }
    const std::optional<std::int64_t>& browserItemRating() const;
    void setBrowserItemRating(std::optional<std::int64_t> rating) {
        rating_.emplace(std::move(rating));
    }
    // A freedesktop icon name; photos have none (their thumbnail is the picture).
    const std::optional<std::string>& browserItemIconName() const;
    void setBrowserItemIconName(std::optional<std::string> name) { icon_.emplace(std::move(name)); }
    const std::vector<std::string>& browserItemThumbnailPaths() const;
    void setBrowserItemThumbnailPaths(std::vector<std::string> paths) {
        thumbnails_.emplace(std::move(paths));
    }

    std::uint32_t subtitleMask() const { return subtitleMask_; }
    void setSubtitleMask(std::uint32_t mask);

    // ---- Forwarded reads ----
    std::uint64_t browserItemID() const { return file_->browserItemID(); }
    std::optional<std::uint64_t> browserItemFileSize() const { return file_->fileSize(); }
    std::optional<std::string> browserItemFileType() const { return file_->fileType(); }
    std::optional<lvp::Date> browserItemFileCreatedDate() const {
        return file_->fileCreationDate();
    }
    std::pair<double, double> browserItemImageSizeRotated() const {
        return file_->browserItemImageSizeRotated();
    }
    bool isBrowserItemLocked() const { return file_->isBrowserItemLocked(); }
    bool isBrowserItemMarked() const { return file_->isBrowserItemMarked(); }
    bool isBrowserItemFlagged() const { return file_->isBrowserItemFlagged(); }
    bool isBrowserItemRejected() const { return file_->isBrowserItemRejected(); }
    bool isBrowserItemHidden() const { return file_->isBrowserItemHidden(); }
    LVInfoRows browserItemMetadata() const { return file_->browserItemMetadata(); }
    // A file that looks like a photo but cannot be read (the cell is marked).
    bool isBrowserItemUnreadable() const { return file_->hasReadProblem(); }
    const std::string& filePath() const { return file_->filePath(); }
    std::string folderPath() const { return file_->folderPath(); }
    const std::string& previewItemPath() const { return file_->previewItemPath(); }
    lvp::Value filterValue(std::string_view key) const { return file_->filterValue(key); }

    // ---- The grid's own state ----
    bool imported = false;
    bool missing = false;
    std::int64_t badgeNumber = 0;
    std::int64_t browserIndex = 0;
    // The RAW of a RAW+JPEG pair shown as this one item (the item's photo is the JPEG), or null.
    LVFileRef pairedFile;

  private:
    explicit LVBrowserItem(LVFileRef file) : file_(std::move(file)) {}

    LVFileRef file_;
    std::uint32_t subtitleMask_ = kLVSubtitleDefault;
    mutable std::optional<std::string> uuid_, title_, subtitle_;
    mutable std::optional<std::optional<lvp::Date>> date_;
    mutable std::optional<std::optional<std::int64_t>> label_, rating_;
    mutable std::optional<std::optional<std::string>> icon_;
    mutable std::optional<std::vector<std::string>> thumbnails_;
};
