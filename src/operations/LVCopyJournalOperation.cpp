// The journal record of one copy and its property-list form.
#include "operations/LVCopyJournalOperation.hpp"

#include "platform/value/PropertyList.hpp"
#include "util/Checksum.hpp"

namespace fs = std::filesystem;

namespace {

// These keys are the stored form. Renaming one makes existing journal records unreadable, and undo
// would then set them aside.
constexpr std::string_view kDate = "Date", kFolder = "Folder", kFiles = "Files",
                           kCreatedFolders = "CreatedFolders", kUndone = "Undone",
                           kSource = "Source", kDestination = "Destination", kSize = "Size",
                           kChecksum = "Checksum", kReplaced = "Replaced", kCompanion = "Companion";

// Returns false so callers can write `return refuse(...)`; a null `problem` just drops the text.
bool refuse(std::string* problem, std::string text) {
    if (problem) *problem = std::move(text);
    return false;
}

// Linux names are bytes; one that is not UTF-8 cannot be a property-list string, so it is kept as
// data rather than losing the record (the writer is the judge of what it can hold).
lvp::Value pathValue(const fs::path& p) {
    // A trial binary serialization decides whether the name can be a string. If it can't, the raw
    // native bytes are stored as data instead.
    lvp::Value text(p.string());
    if (lvp::PropertyList::serialize(text, lvp::PropertyListFormat::Binary)) return text;
    return lvp::Value(lvp::Data(p.native().begin(), p.native().end()));
}

// Accepts a string or data holding the same bytes. It rejects anything empty, relative or
// containing a NUL: "/in/a.jpg" passes, "in/a.jpg" does not.
bool readPathValue(const lvp::Value* v, fs::path& out) {
    std::string bytes;
    if (v && v->string())
        bytes = *v->string();
    else if (v && v->data())
        bytes.assign(v->data()->begin(), v->data()->end());
    if (bytes.empty() || bytes.front() != '/' || bytes.find('\0') != std::string::npos)
        return false;
    out = bytes;
    return true;
}

bool readPath(const lvp::Dictionary& d, std::string_view key, fs::path& out, std::string* problem) {
    if (!readPathValue(d.find(key), out))
        return refuse(problem, "“" + std::string(key) + "” is not an absolute path");
    return true;
}

// An absent flag leaves the entry's default of false; a present value that is not a boolean
// refuses the record.
bool readFlag(const lvp::Dictionary& d, std::string_view key, bool& out, std::string* problem) {
    const lvp::Value* v = d.find(key);
    if (!v) return true;
    if (!v->boolValue()) return refuse(problem, "“" + std::string(key) + "” is not a boolean");
    out = *v->boolValue();
    return true;
}

bool readEntry(const lvp::Value& value, LVCopyJournalEntry& e, std::string* problem) {
    const lvp::Dictionary* d = value.dictionary();
    if (!d) return refuse(problem, "a file entry is not a dictionary");
    if (!readPath(*d, kSource, e.source, problem) ||
        !readPath(*d, kDestination, e.destination, problem))
        return false;
    // The size must be an integer of at least 0: a stored -5 or a string is refused.
    const lvp::Value* size = d->find(kSize);
    if (!size || !size->isInteger() || size->integerOr(-1) < 0)
        return refuse(problem, "“Size” is not a byte count");
    e.size = std::uint64_t(size->integerOr(0));
    // A missing checksum is allowed and left empty, and undo then keeps the file. A present but
    // unparsable checksum refuses the whole record.
    if (const lvp::Value* sum = d->find(kChecksum)) {
        e.checksum = sum->string() ? lv::checksumFromText(*sum->string()) : std::nullopt;
        if (!e.checksum) return refuse(problem, "“Checksum” is not 16 hexadecimal digits");
    }
    return readFlag(*d, kReplaced, e.replaced, problem) &&
           readFlag(*d, kCompanion, e.companion, problem);
}

}  // namespace

// Checksum and Undone are written only when set; the flags are always written, though the reader
// also accepts records without them.
lvp::Dictionary LVCopyJournalOperation::dictionaryRepresentation() const {
    lvp::Dictionary d;
    d.set(kDate, lvp::Value(date));
    d.set(kFolder, pathValue(folder));
    lvp::Array files;
    for (const LVCopyJournalEntry& e : this->files) {
        lvp::Dictionary f;
        f.set(kSource, pathValue(e.source));
        f.set(kDestination, pathValue(e.destination));
        f.set(kSize, lvp::Value(e.size));
        if (e.checksum) f.set(kChecksum, lvp::Value(lv::checksumText(*e.checksum)));
        f.set(kReplaced, lvp::Value(e.replaced));
        f.set(kCompanion, lvp::Value(e.companion));
        files.emplace_back(std::move(f));
    }
    d.set(kFiles, lvp::Value(std::move(files)));
    lvp::Array folders;
    for (const fs::path& p : createdFolders) folders.push_back(pathValue(p));
    d.set(kCreatedFolders, lvp::Value(std::move(folders)));
    if (undoneDate) d.set(kUndone, lvp::Value(*undoneDate));
    return d;
}

// Fields are checked in order. The first failure sets `problem` and returns null, so one bad entry
// refuses the whole record.
std::optional<LVCopyJournalOperation> LVCopyJournalOperation::fromDictionary(
    const lvp::Dictionary& d, std::string* problem) {
    LVCopyJournalOperation op;
    const lvp::Value* date = d.find(kDate);
    if (!date || !date->date()) {
        refuse(problem, "“Date” is not a date");
        return std::nullopt;
    }
    op.date = *date->date();
    if (!readPath(d, kFolder, op.folder, problem)) return std::nullopt;
    const lvp::Value* files = d.find(kFiles);
    if (!files || !files->array()) {
        refuse(problem, "“Files” is not a list");
        return std::nullopt;
    }
    for (const lvp::Value& v : *files->array()) {
        LVCopyJournalEntry e;
        if (!readEntry(v, e, problem)) return std::nullopt;
        op.files.push_back(std::move(e));
    }
    // CreatedFolders is optional; without it the copy made no folders for undo to remove.
    if (const lvp::Value* folders = d.find(kCreatedFolders)) {
        if (!folders->array()) {
            refuse(problem, "“CreatedFolders” is not a list");
            return std::nullopt;
        }
        for (const lvp::Value& v : *folders->array()) {
            fs::path folder;
            if (!readPathValue(&v, folder)) {
                refuse(problem, "a created folder is not an absolute path");
                return std::nullopt;
            }
            op.createdFolders.push_back(std::move(folder));
        }
    }
    // Undone is optional; without it the record is not undone and lastOperation() can pick it.
    if (const lvp::Value* undone = d.find(kUndone)) {
        if (!undone->date()) {
            refuse(problem, "“Undone” is not a date");
            return std::nullopt;
        }
        op.undoneDate = *undone->date();
    }
    return op;
}
