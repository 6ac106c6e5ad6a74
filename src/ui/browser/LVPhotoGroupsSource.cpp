// The photo list's sections for the browser grid: stable items, RAW+JPEG pairs folded.
#include "ui/browser/LVPhotoGroupsSource.hpp"

#include <filesystem>
#include <string>
#include <unordered_set>

#include "library/LVPhotoCompanions.hpp"

// Replaces the groups and rebuilds at once. Items of photos that are still shown are found again
// in items_ during the rebuild, so the grid is handed the same objects back.
void LVPhotoGroupsSource::setGroups(std::vector<LVGroupRef> groups) {
    groups_ = std::move(groups);
    rebuild();
}

void LVPhotoGroupsSource::setShowsPairsAsOneItem(bool pairs) {
    // An unchanged setting skips the rebuild. Turning pairing on or off rebuilds, so every item's
    // pairedFile is set again.
    if (pairs == pairs_) return;
    pairs_ = pairs;
    rebuild();
}

void LVPhotoGroupsSource::rebuild() {
    // RAW of a pair → its JPEG, over all shown photos: grouping by type puts them apart.
    std::unordered_map<std::string, const LVFile*> jpegOfRaw;
    std::unordered_set<const LVFile*> pairedRaws;
    std::unordered_map<const LVFile*, LVFileRef> rawOfJpeg;
    // Pairs are looked for across all shown photos at once, because a RAW and its JPEG may sit in
    // different groups. byPath keeps the first file for each path, so a photo shown in two groups
    // goes into `paths` only once.
    if (pairs_) {
        std::vector<std::filesystem::path> paths;
        std::unordered_map<std::string, LVFileRef> byPath;
        for (const LVGroupRef& group : groups_) {
            for (const LVFileRef& file : group->groupItems()) {
                if (byPath.emplace(file->filePath(), file).second)
                    paths.emplace_back(file->filePath());
            }
        }
        for (const LVPhotoCompanions::Pair& pair : LVPhotoCompanions::pairs(paths)) {
            // The pair's paths are turned back into shown files through their strings, the same
            // key byPath was filled with from filePath().
            const LVFileRef& raw = byPath.at(pair.raw.string());
            rawOfJpeg[byPath.at(pair.jpeg.string()).get()] = raw;
            pairedRaws.insert(raw.get());
        }
    }

    // kept becomes the new items_. A file that is no longer in any group drops out of the map.
    std::unordered_map<const LVFile*, LVBrowserItemRef> kept;
    kept.reserve(items_.size());
    std::vector<Section> sections;
    sections.reserve(groups_.size());
    for (const LVGroupRef& group : groups_) {
        Section section{LVBrowserGroup::groupWithGroup(group), {}};
        section.items.reserve(group->numberOfItems());
        for (const LVFileRef& file : group->groupItems()) {
            // A paired RAW gets no item of its own; its JPEG's item carries it.
            if (pairedRaws.count(file.get())) continue;
            LVBrowserItemRef item;
            // The item is taken from the last rebuild first, then from earlier in this rebuild, so
            // the same file in a second group shares one item. Only otherwise is a new item made.
            if (const auto found = items_.find(file.get()); found != items_.end()) {
                item = found->second;
            } else if (const auto again = kept.find(file.get()); again != kept.end()) {
                item = again->second;
            } else {
                item = LVBrowserItem::itemWithFile(file);
            }
            const auto raw = rawOfJpeg.find(file.get());
            // This is set on every pass. A reused item whose pair has gone, or whose pairing was
            // turned off, loses its RAW.
            item->pairedFile = raw != rawOfJpeg.end() ? raw->second : nullptr;
            // emplace keeps the first entry when the same file comes up again in a later group.
            kept.emplace(file.get(), item);
            section.items.push_back(std::move(item));
        }
        sections.push_back(std::move(section));
    }
    items_ = std::move(kept);
    sections_ = std::move(sections);
}

LVBrowserGroupRef LVPhotoGroupsSource::groupAtIndex(std::size_t group) const {
    // A group index outside the sections gives null, not an error.
    return group < sections_.size() ? sections_[group].group : nullptr;
}

std::size_t LVPhotoGroupsSource::numberOfItemsInGroup(std::size_t group) const {
    return group < sections_.size() ? sections_[group].items.size() : 0;
}

LVBrowserItemRef LVPhotoGroupsSource::itemAtIndex(std::size_t index, std::size_t group) const {
    if (group >= sections_.size() || index >= sections_[group].items.size()) return nullptr;
    return sections_[group].items[index];
}

// Null items are skipped. For example, [JPEG item with RAW, plain item] gives [JPEG, RAW, plain],
// so a pair's files stay next to each other.
LVFileArray LVPhotoGroupsSource::filesOfItems(const std::vector<LVBrowserItemRef>& items) {
    LVFileArray files;
    files.reserve(items.size());
    for (const LVBrowserItemRef& item : items) {
        if (!item) continue;
        files.push_back(item->representedObject());
        if (item->pairedFile) files.push_back(item->pairedFile);
    }
    return files;
}
