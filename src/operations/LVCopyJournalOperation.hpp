// LVCopyJournalOperation: the journal record of one copy — when it ran, into which folder, every
// file it wrote (source, destination, size, checksum of what was written, whether it replaced an
// existing file, whether it travelled as a companion of a photo), the folders made for it, and
// when it was undone.
//
// Form: a property-list dictionary {"Date", "Folder", "Files": [{"Source", "Destination", "Size",
// "Checksum" (16 hex digits, absent when the copy could not be read back), "Replaced",
// "Companion"}], "CreatedFolders" (outermost first), "Undone" (a date, once undone)}. Paths are
// absolute: strings, or data holding the bytes of a name that is not UTF-8. fromDictionary()
// refuses a record with a missing or wrongly typed field, a relative path or a malformed checksum,
// so a damaged journal is never half-trusted by undo. Threads: a value; no shared state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/value/Value.hpp"

struct LVCopyJournalEntry {
    std::filesystem::path source, destination;
    std::uint64_t size = 0;
    std::optional<std::uint64_t> checksum;
    bool replaced = false;   // the destination existed and the copy replaced it ("Replace")
    bool companion = false;  // a sidecar or RAW+JPEG partner copied along with a photo

    friend bool operator==(const LVCopyJournalEntry&, const LVCopyJournalEntry&) = default;
};

struct LVCopyJournalOperation {
    std::string identifier;  // the record's name in the journal folder; set when recorded
    lvp::Date date;
    std::filesystem::path folder;  // where the copies went
    std::vector<LVCopyJournalEntry> files;
    std::vector<std::filesystem::path> createdFolders;
    std::optional<lvp::Date> undoneDate;

    bool isUndone() const { return undoneDate.has_value(); }
    lvp::Dictionary dictionaryRepresentation() const;
    // Null, with `problem` saying what is wrong, for a damaged record.
    static std::optional<LVCopyJournalOperation> fromDictionary(const lvp::Dictionary& dictionary,
                                                                std::string* problem = nullptr);
};
