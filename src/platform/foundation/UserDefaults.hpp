// User settings: registered defaults under the user's own values, kept in a property-list file.
//
// Lookup: a stored value wins; otherwise the registered default; otherwise nothing (typed getters
// then return 0, false, empty). Removing a stored value brings the registered default back.
// Storage: the stored values live as a binary property list in one file (for the program:
// applicationConfigFolder()/"settings.plist"). Changes are written a moment later in the background
// (several changes, one write) and at synchronize() and destruction; every write goes through a
// temporary file renamed into place. A damaged file is never overwritten: it is renamed aside
// ("settings.corrupt.plist", "settings.corrupt 2.plist", …) with a warning and the defaults are
// used. A file that exists but cannot be read is left alone and nothing is saved over it.
// Threads: every member may be called from any thread. Observers are called on the thread that
// made the change, after the change.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"
#include "platform/foundation/ObserverToken.hpp"
#include "platform/foundation/PropertyObservers.hpp"
#include "platform/value/Value.hpp"

namespace lvp {

class DispatchQueue;

class UserDefaults {
  public:
    // The program's settings, created on first use (reads $XDG_CONFIG_HOME at that moment).
    static UserDefaults& standard();
    static std::filesystem::path standardFile();

    // Loads `file` now (a missing file is an empty one).
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::filesystem::path& file() const { return file_; }
    // Empty unless loading found a damaged or unreadable file (the text says what happened).
    std::string loadWarning() const;

    // Adds to (and overrides keys of) the registered defaults; never stored.
    void registerDefaults(const Dictionary& defaults);

    // The effective value: stored, else registered, else null.
    Value value(std::string_view key) const;
    bool boolValue(std::string_view key) const { return value(key).boolOr(false); }
    std::int64_t integer(std::string_view key) const { return value(key).integerOr(0); }
    double real(std::string_view key) const { return value(key).realOr(0.0); }
    std::string string(std::string_view key) const { return value(key).stringOr(""); }
    Array array(std::string_view key) const;
    Dictionary dictionary(std::string_view key) const;
    Data data(std::string_view key) const;

    // Stores `value` for `key`; a null value removes the stored one.
    void set(std::string_view key, Value value);
    void remove(std::string_view key);
    bool hasStoredValue(std::string_view key) const;
    Dictionary storedValues() const;

    // Writes pending changes now. False (with the error) when writing failed or the file is not
    // ours to write (see above).
    bool synchronize(LVError* error = nullptr);
    // How long after a change the background write happens (default one second).
    void setSaveDelay(std::chrono::milliseconds delay);

    // Calls `callback(key, oldValue, newValue)` with effective values after each change of `key`
    // made through set() or remove() (including a registered default coming back).
    ObserverToken observe(std::string key, PropertyObservers::Callback callback);

  private:
    void load();
    void scheduleSave();
    Value effectiveLocked(std::string_view key) const;

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    Dictionary registered_;
    Dictionary stored_;
    std::string warning_;
    bool writable_ = true;
    std::uint64_t generation_ = 0;       // bumped by every change
    std::uint64_t savedGeneration_ = 0;  // the generation the file holds
    bool saveScheduled_ = false;
    std::chrono::milliseconds saveDelay_{1000};
    std::mutex writeMutex_;  // one writer at a time, so an older snapshot never lands last
    PropertyObservers observers_;
    std::unique_ptr<DispatchQueue> saver_;
};

}  // namespace lvp
