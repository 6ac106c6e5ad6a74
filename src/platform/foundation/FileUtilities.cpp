// Atomic writes, cross-volume replacement, bounded reads and unique names over POSIX calls.
#include "platform/foundation/FileUtilities.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace lvp {
namespace fs = std::filesystem;

namespace {

// Every temporary name is a dot, this prefix, a pid and a '-'; removeStaleTemporaryFiles
// recognises leftovers by exactly that shape, so the two must stay in step.
constexpr std::string_view kTemporaryPrefix = "lumivorant-";

// Fills the error, when one is given, with the file domain, the errno code, the caller's
// description and the system's text for that errno; it returns LVError::fill's result, which
// callers pass on as their own result.
bool fail(LVError* error, int err, std::string description) {
    return LVError::fill(error, kFileErrorDomain, err, std::move(description), std::strerror(err));
}

// Closes a descriptor and removes the file it names unless released.
class TemporaryFile {
  public:
    // On every early return the descriptor is closed first and then the file is unlinked.
    // release() clears the path so a renamed file survives, and close() sets fd_ to -1 so the
    // descriptor is not closed twice.
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    // Creates temporaryPathBeside(target) with mode 0666 less the umask.
    bool create(const fs::path& target, int& err) {
        // O_EXCL makes open fail instead of reusing an existing name. Only that collision (EEXIST)
        // leads to another name, up to 100 tries; any other errno stops at once.
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::path candidate = temporaryPathBeside(target);
            fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                path_ = candidate;
                return true;
            }
            if (errno != EEXIST) {
                err = errno;
                return false;
            }
        }
        // All 100 candidate names were taken.
        err = EEXIST;
        return false;
    }
    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }
    // Closes the descriptor, reporting write-back errors that only show at close.
    bool close(int& err) {
        // fd_ becomes -1 whatever close returns, so afterwards the destructor only unlinks the
        // path.
        int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0) err = errno;
        return rc == 0;
    }
    // Call only once the file has been renamed into place or handed over; after this the
    // destructor leaves it on disk.
    void release() { path_.clear(); }

  private:
    int fd_ = -1;
    fs::path path_;
};

// Loops because write may store fewer bytes than asked, and EINTR is retried. For example, with n
// = 10, a write of 4 advances p by 4 and leaves n = 6 for the next round.
bool writeAll(int fd, const std::uint8_t* p, std::size_t n, int& err) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Flushes the folder's entry list so a rename or link done in it outlasts a crash. An empty parent
// path (a bare file name) means the working folder, and a folder that cannot be opened is skipped.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // best effort: some file systems refuse it on folders
        ::close(fd);
    }
}

// Gives the temporary file the mode of the file it replaces, when there is one.
void keepMode(int fd, const fs::path& existing) {
    // Only an existing regular file lends its mode, including its setuid, setgid and sticky bits
    // (07777). When there is none, the mode open gave stays; errors of stat and fchmod are
    // ignored.
    struct stat st;
    if (::stat(existing.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
}

// Copies everything readable from `in` to `out`.
bool copyContents(int in, int out, int& err) {
    // Uses one 1 MiB buffer (1 << 20 bytes). EINTR is retried, a zero-byte read is end of file and
    // counts as success, and each chunk is written whole through writeAll.
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
        ssize_t r = ::read(in, buffer.data(), buffer.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            err = errno;
            return false;
        }
        if (r == 0) return true;
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(r), err)) return false;
    }
}

}  // namespace

// The order is create beside `path`, copy the mode, write, fsync, close, rename, then sync the
// folder. The fsync comes before the rename so the new name never points at data not yet on disk.
// Any failure before the rename leaves `path` as it was, and temp's destructor removes the
// temporary file.
bool writeFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes,
                         LVError* error) {
    int err = 0;
    TemporaryFile temp;
    if (!temp.create(path, err))
        return fail(error, err, "The file “" + path.filename().string() + "” couldn’t be saved.");
    keepMode(temp.fd(), path);
    bool written = writeAll(temp.fd(), bytes.data(), bytes.size(), err);
    if (written && ::fsync(temp.fd()) != 0) {
        err = errno;
        written = false;
    }
    // Short-circuits: after a failed write or fsync, close is skipped and err keeps that errno.
    // The destructor then closes the descriptor.
    if (!written || !temp.close(err))
        return fail(error, err, "The file “" + path.filename().string() + "” couldn’t be saved.");
    // The temporary file sits in the same folder, so this rename stays on one volume and swaps the
    // name in one step.
    if (::rename(temp.path().c_str(), path.c_str()) != 0)
        return fail(error, errno, "The file “" + path.filename().string() + "” couldn’t be saved.");
    // The file now lives under `path`; without this the destructor would unlink it.
    temp.release();
    syncFolder(path.parent_path());
    return true;
}

// Views the characters as bytes without copying them.
bool writeFileAtomically(const fs::path& path, std::string_view bytes, LVError* error) {
    return writeFileAtomically(
        path,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      bytes.size()),
        error);
}

// A plain rename is tried first. Only EXDEV (different volumes) leads to the copy below; any other
// error fails at once.
bool replaceFile(const fs::path& destination, const fs::path& replacement, LVError* error) {
    const std::string name = destination.filename().string();
    if (::rename(replacement.c_str(), destination.c_str()) == 0) {
        syncFolder(destination.parent_path());
        return true;
    }
    if (errno != EXDEV) return fail(error, errno, "The file “" + name + "” couldn’t be replaced.");

    // Different volumes: copy into a temporary file on the destination's volume, then rename.
    int in = ::open(replacement.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(error, errno, "The file “" + name + "” couldn’t be replaced.");
    int err = 0;
    TemporaryFile temp;
    // The copy is made beside `destination` so the final rename stays on its volume, and it takes
    // the replacement's mode from its open descriptor.
    bool ok = temp.create(destination, err);
    if (ok) {
        struct stat st;
        if (::fstat(in, &st) == 0) ::fchmod(temp.fd(), st.st_mode & 07777);
        ok = copyContents(in, temp.fd(), err);
    }
    ::close(in);
    // Each step runs only when every earlier one succeeded, so err holds the first failing errno.
    if (ok && ::fsync(temp.fd()) != 0) {
        err = errno;
        ok = false;
    }
    if (ok) ok = temp.close(err);
    if (ok && ::rename(temp.path().c_str(), destination.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    // On failure `replacement` is left in place, and the partial copy is removed by temp's
    // destructor.
    if (!ok) return fail(error, err, "The file “" + name + "” couldn’t be replaced.");
    temp.release();
    // `replacement` is unlinked only after the rename and the folder sync, so its contents are at
    // `destination` before the source goes.
    syncFolder(destination.parent_path());
    ::unlink(replacement.c_str());
    return true;
}

std::optional<std::vector<std::uint8_t>> readFileContents(const fs::path& path, LVError* error,
                                                          std::uint64_t maxBytes) {
    const std::string name = path.filename().string();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(error, errno, "The file “" + name + "” couldn’t be opened.");
        return std::nullopt;
    }
    struct stat st;
    // A failed fstat gives its own errno, and anything not a regular file (folder, device, pipe)
    // gets EISDIR, so st_size below is a real length.
    int statError = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EISDIR);
    if (statError != 0) {
        ::close(fd);
        fail(error, statError, "The file “" + name + "” couldn’t be opened.");
        return std::nullopt;
    }
    // The size is checked before anything is allocated. For example, a 5 GiB file against the
    // default limit of 1 << 32 bytes gets EFBIG and no buffer.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        fail(error, EFBIG, "The file “" + name + "” is too large.");
        return std::nullopt;
    }
    // The buffer is sized from fstat, and the loop retries EINTR until it is full. An empty file
    // skips the loop and returns an empty vector.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t r = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            int err = errno;
            ::close(fd);
            fail(error, err, "The file “" + name + "” couldn’t be read.");
            return std::nullopt;
        }
        if (r == 0) break;  // the file shrank while we read it
        done += static_cast<std::size_t>(r);
    }
    ::close(fd);
    // Drops the unread tail when the file shrank; a file that grew is read only up to its size at
    // fstat.
    bytes.resize(done);
    return bytes;
}

std::optional<fs::path> copyToTemporaryFileBeside(const fs::path& source,
                                                  const fs::path& destination, LVError* error) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Refuses a source that cannot be opened or stat'ed, or that is not a regular file, closing
    // the descriptor when it was opened.
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = in < 0 ? errno : (S_ISREG(st.st_mode) ? errno : EISDIR);
        if (in >= 0) ::close(in);
        fail(error, err, "The file “" + source.filename().string() + "” couldn’t be read.");
        return std::nullopt;
    }
    int err = 0;
    TemporaryFile temp;
    bool ok = temp.create(destination, err);
    if (ok) {
        ::fchmod(temp.fd(), st.st_mode & 0777);
        ok = copyContents(in, temp.fd(), err);
    }
    ::close(in);
    // The times are set after the copy, since writing would have moved the modification time;
    // futimens errors are ignored.
    if (ok) {
        // A copy keeps the photo's modification time, as file managers do.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(temp.fd(), times);
        if (::fsync(temp.fd()) != 0) {
            err = errno;
            ok = false;
        }
    }
    if (ok) ok = temp.close(err);
    if (!ok) {
        fail(error, err, "The file “" + destination.filename().string() + "” couldn’t be written.");
        return std::nullopt;
    }
    // The path is copied before release() because release clears the path temp holds.
    fs::path path = temp.path();
    temp.release();
    return path;
}

// A successful move returns 0; any other result is the errno of the failing call.
int moveFileWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        syncFolder(to.parent_path());
        return 0;
    }
    const int err = errno;
    // EINVAL or ENOSYS means the file system lacks RENAME_NOREPLACE, and only those two fall back;
    // any other error, EEXIST included, is returned as it is.
    if (err != EINVAL && err != ENOSYS) return err;
    // File systems without RENAME_NOREPLACE: a hard link fails with EEXIST just the same.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    // During the fallback the file briefly has both names, and a failed unlink of `from` is
    // ignored.
    syncFolder(to.parent_path());
    return 0;
}

// Builds ".<prefix><pid>-<16 hex digits>.tmp" and creates nothing. For example, pid 4242 with tag
// 0x1f gives ".<prefix>4242-000000000000001f.tmp", well under the 64-byte buffer.
fs::path temporaryPathBeside(const fs::path& destination) {
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    // The tag mixes a per-thread generator seeded from random_device with a process-wide counter
    // times a fixed constant.
    const std::uint64_t tag = random() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    char name[64];
    std::snprintf(name, sizeof name, ".%.*s%ld-%016llx.tmp", int(kTemporaryPrefix.size()),
                  kTemporaryPrefix.data(), static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(tag));
    return destination.parent_path() / name;
}

std::size_t removeStaleTemporaryFiles(const fs::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    // Iteration stops silently at the first directory error.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // ".lumivorant-<pid>-…", or an encoder's ".<that name>.XXXXXX".
        std::string_view rest = name;
        // At least one leading dot is required, and all of them are stripped. Both ".<prefix>…"
        // and an encoder's "..<prefix>….XXXXXX" then reach the prefix test.
        if (rest.empty() || rest.front() != '.') continue;
        while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
        if (!rest.starts_with(kTemporaryPrefix)) continue;
        rest.remove_prefix(kTemporaryPrefix.size());
        long pid = 0;
        std::size_t digits = 0;
        // Reads at most 10 digits. For example, "4242-00ab.tmp" gives pid 4242 with digits = 4,
        // and rest[4] is '-'.
        while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9')
            pid = pid * 10 + (rest[digits++] - '0');
        // Skips names with no digits, with nothing after the digits, with no '-' after them, or
        // with pid 0.
        if (digits == 0 || digits >= rest.size() || rest[digits] != '-' || pid <= 0) continue;
        // A live process (or one we may not signal) still owns its files.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code typeError;
        // symlink_status judges a link as itself, so only regular files are unlinked, never
        // folders or what a link points to.
        if (!fs::is_regular_file(fs::symlink_status(it->path(), typeError))) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

// symlink_status makes a dangling link count as taken. For example, a taken "/p/IMG.jpg" yields
// "/p/IMG 2.jpg", then "/p/IMG 3.jpg", with no upper bound.
fs::path uniqueFilePath(const fs::path& desired) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(desired, ec))) return desired;
    const fs::path folder = desired.parent_path();
    const std::string stem = desired.stem().string();
    const std::string extension = desired.extension().string();
    for (unsigned n = 2;; ++n) {
        fs::path candidate = folder / (stem + " " + std::to_string(n) + extension);
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

// Purely lexical; the disk is not consulted. For example, "a/../b/./c" from /home becomes
// "/home/b/c".
std::filesystem::path absoluteNormalPath(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path a = std::filesystem::absolute(p, ec);
    return (ec ? p : a).lexically_normal();
}

FileTimes fileTimes(const std::filesystem::path& path) {
    FileTimes out;
    struct statx st {};
    // With flags 0 links are followed, and a failed statx leaves both times empty.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &st) != 0) return out;
    // For example, tv_sec 10 with tv_nsec 500000000 becomes 10.5.
    const auto seconds = [](const struct statx_timestamp& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    // stx_mask tells which requested times the file system actually filled.
    if (st.stx_mask & STATX_BTIME) out.birth = seconds(st.stx_btime);
    if (st.stx_mask & STATX_MTIME) out.modification = seconds(st.stx_mtime);
    return out;
}

}  // namespace lvp
