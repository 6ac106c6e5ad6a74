// Registered defaults over stored values, persisted to a property-list file with deferred,
// atomic writes and damaged files set aside.
#include "platform/foundation/UserDefaults.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/foundation/XdgFolders.hpp"
#include "platform/value/PropertyList.hpp"

namespace lvp {
namespace fs = std::filesystem;

// A function-local static is built once on the first call, even under concurrent calls. It is
// destroyed at exit, when its destructor saves pending changes.
UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(standardFile());
    return defaults;
}

fs::path UserDefaults::standardFile() {
    return applicationConfigFolder() / "settings.plist";
}

UserDefaults::UserDefaults(fs::path file)
    : file_(std::move(file)), saver_(std::make_unique<DispatchQueue>("lv.defaults")) {
    // load() takes no lock; here it runs before any other thread can reach the object.
    load();
}

UserDefaults::~UserDefaults() {
    saver_.reset();  // finishes a write in progress; a write still waiting is done below
    // synchronize writes only when generation_ differs from savedGeneration_, so an object that is
    // already saved writes nothing here.
    synchronize();
}

void UserDefaults::load() {
    LVError error;
    auto value = PropertyList::readFile(file_, &error);
    // Only a dictionary at the top level is accepted; a readable file of any other shape goes to
    // the damaged branch below.
    if (value && value->isDictionary()) {
        stored_ = std::move(*value->dictionary());
        return;
    }
    const std::string name = file_.filename().string();
    // An I/O failure may only mean there is no file yet. symlink_status counts a dangling link as
    // present, so only a truly absent path is a first run, and saving stays enabled.
    if (!value && error.code == static_cast<std::int64_t>(PropertyListError::Io)) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(file_, ec))) return;  // first run
        // With writable_ off, scheduleSave schedules nothing and synchronize refuses, so the
        // unreadable file is never replaced.
        writable_ = false;
        warning_ = "The settings file “" + name + "” couldn’t be read (" + error.failureReason +
                   "); default settings are used and changes won’t be saved.";
    } else {
        // Damaged: keep it for the user (or a bug report) and start afresh beside it.
        fs::path aside = uniqueFilePath(file_.parent_path() / (file_.stem().string() + ".corrupt" +
                                                               file_.extension().string()));
        std::error_code ec;
        // Once the damaged file is moved aside, writable_ stays true and later writes create a
        // fresh file at file_.
        fs::rename(file_, aside, ec);
        if (ec) {
            writable_ = false;
            warning_ = "The settings file “" + name +
                       "” is damaged and couldn’t be set aside; default settings are used and "
                       "changes won’t be saved.";
        } else {
            warning_ = "The settings file “" + name + "” was damaged; it was set aside as “" +
                       aside.filename().string() + "” and default settings are used.";
        }
    }
    // Every path that reaches this line has set warning_; a first run and a successful load return
    // earlier.
    std::fprintf(stderr, "lumivorant: %s\n", warning_.c_str());
}

std::string UserDefaults::loadWarning() const {
    std::lock_guard lock(mutex_);
    return warning_;
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::lock_guard lock(mutex_);
    // A later registration overrides an earlier one key by key; other keys keep their defaults.
    for (const auto& [key, value] : defaults) registered_.set(key, value);
}

Value UserDefaults::effectiveLocked(std::string_view key) const {
    if (const Value* v = stored_.find(key)) return *v;
    if (const Value* v = registered_.find(key)) return *v;
    return Value();
}

Value UserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return effectiveLocked(key);
}

Array UserDefaults::array(std::string_view key) const {
    Value v = value(key);
    return v.array() ? std::move(*v.array()) : Array();
}

Dictionary UserDefaults::dictionary(std::string_view key) const {
    Value v = value(key);
    return v.dictionary() ? std::move(*v.dictionary()) : Dictionary();
}

Data UserDefaults::data(std::string_view key) const {
    Value v = value(key);
    return v.data() ? *v.data() : Data();
}

void UserDefaults::set(std::string_view key, Value value) {
    Value oldValue, newValue;
    {
        std::lock_guard lock(mutex_);
        const Value* current = stored_.find(key);
        // Removing a key that has no stored value, or storing what is already stored, writes and
        // notifies nothing. Storing a value that only equals the registered default still counts
        // as a change to save.
        if (value.isNull() ? !current : (current && *current == value)) return;
        oldValue = effectiveLocked(key);
        if (value.isNull())
            stored_.erase(key);
        else
            stored_.set(key, std::move(value));
        newValue = effectiveLocked(key);
        // The bump tells synchronize that the file is out of date.
        ++generation_;
    }
    // Both calls come after the lock is released: scheduleSave locks mutex_ itself, and std::mutex
    // is not recursive. Observers may also call back into this object.
    scheduleSave();
    // Observers compare effective values, so storing 3 over a registered default of 3 saves the
    // file but notifies no one.
    if (!(oldValue == newValue)) observers_.notify(key, oldValue, newValue);
}

void UserDefaults::remove(std::string_view key) {
    set(key, Value());
}

bool UserDefaults::hasStoredValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return stored_.contains(key);
}

Dictionary UserDefaults::storedValues() const {
    std::lock_guard lock(mutex_);
    return stored_;
}

void UserDefaults::setSaveDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    saveDelay_ = delay;
}

void UserDefaults::scheduleSave() {
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(mutex_);
        // One pending task covers every change made before it runs; later changes within the delay
        // find saveScheduled_ set and return.
        if (saveScheduled_ || !writable_) return;
        saveScheduled_ = true;
        delay = saveDelay_;
    }
    // The task captures this, which is why the destructor resets saver_ before the other members
    // go away.
    saver_->asyncAfter(delay, [this] {
        {
            std::lock_guard lock(mutex_);
            // The flag is cleared before writing, so a change that lands during the write
            // schedules a new save instead of being lost.
            saveScheduled_ = false;
        }
        if (!synchronize()) std::fprintf(stderr, "lumivorant: the settings couldn’t be saved.\n");
    });
}

bool UserDefaults::synchronize(LVError* error) {
    // writeMutex_ is held from the snapshot to the end of the write, so a writer holding an older
    // snapshot cannot finish after a newer one.
    std::lock_guard writing(writeMutex_);
    Dictionary snapshot;
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (!writable_)
            return LVError::fill(error, kFileErrorDomain, EACCES,
                                 "The settings file “" + file_.filename().string() +
                                     "” isn’t saved because it couldn’t be read.");
        if (generation_ == savedGeneration_) return true;
        // The copy is written outside mutex_, so readers and set() are not held up by disk I/O.
        snapshot = stored_;
        generation = generation_;
    }
    std::error_code ec;
    // An error here is ignored; a missing folder then makes writeFile fail and report it.
    fs::create_directories(file_.parent_path(), ec);
    if (!PropertyList::writeFile(Value(std::move(snapshot)), file_, PropertyListFormat::Binary,
                                 error))
        return false;
    std::lock_guard lock(mutex_);
    // This records the snapshot's generation, not the current one. If set() bumped 7 to 8 during
    // the write, savedGeneration_ becomes 7 and the next synchronize writes again.
    savedGeneration_ = generation;
    return true;
}

ObserverToken UserDefaults::observe(std::string key, PropertyObservers::Callback callback) {
    return observers_.observe(std::move(key), std::move(callback));
}

}  // namespace lvp
