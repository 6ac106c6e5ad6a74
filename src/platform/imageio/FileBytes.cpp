// File bytes for ImageSource: read-only mappings with a SIGBUS guard, or owned bytes.
#include "platform/imageio/FileBytes.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>

namespace lvp::imageio {

namespace {

// One slot per live mapping, read by the signal handler without locks. A slot is published by
// writing `end` before `begin` and withdrawn by clearing `begin`.
struct GuardSlot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> damaged{false};
    std::atomic<bool> taken{false};
};
constexpr std::size_t kGuardSlots = 1024;
std::array<GuardSlot, kGuardSlots> guardSlots;
struct sigaction previousAction;
std::uintptr_t pageSize = 4096;

void onSigbus(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot& slot : guardSlots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin) continue;
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (address >= end || slot.begin.load(std::memory_order_acquire) != begin) continue;
        // The file shrank under the mapping: zero pages in place of the vanished ones let the
        // reader finish; the caller sees the damage flag and fails the read.
        slot.damaged.store(true, std::memory_order_release);
        const std::uintptr_t page = address & ~(pageSize - 1);
        const int saved = errno;
        void* zeros = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = saved;
        if (zeros != MAP_FAILED) return;
        break;
    }
    // Not one of ours: what would have happened without us.
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction) return previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        return previousAction.sa_handler(signal);
    }
    ::signal(SIGBUS, SIG_DFL);  // the faulting access repeats and ends the process as usual
}

void installGuard() {
    static std::once_flag once;
    std::call_once(once, [] {
        pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        struct sigaction action = {};
        action.sa_sigaction = onSigbus;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previousAction);
    });
}

int takeGuardSlot(const void* map, std::size_t length) {
    for (std::size_t i = 0; i < kGuardSlots; ++i) {
        bool expected = false;
        if (!guardSlots[i].taken.compare_exchange_strong(expected, true)) continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(map);
        guardSlots[i].damaged.store(false);
        guardSlots[i].end.store(begin + length, std::memory_order_release);
        guardSlots[i].begin.store(begin, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::unique_ptr<FileBytes> FileBytes::open(const std::filesystem::path& path,
                                           std::uint64_t maxBytes, std::string& reason) {
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not block
    if (file.fd < 0) {
        reason = errno == EISDIR ? "It is a folder." : "The file cannot be opened.";
        return nullptr;
    }
    struct stat info = {};
    if (fstat(file.fd, &info) != 0) {
        reason = "The file cannot be read.";
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = "It is a folder.";
        return nullptr;
    }
    // Devices and pipes have no size to trust and may never end (/dev/zero) or block.
    if (!S_ISREG(info.st_mode)) {
        reason = "It is not a regular file.";
        return nullptr;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        reason = "The file is too large.";
        return nullptr;
    }
    std::unique_ptr<FileBytes> result(new FileBytes());
    if (info.st_size > 0) {
        installGuard();
        const auto length = static_cast<std::size_t>(info.st_size);
        void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.fd, 0);
        if (map != MAP_FAILED) {
            const int slot = takeGuardSlot(map, length);
            if (slot >= 0) {
                result->map_ = map;
                result->mapLength_ = length;
                result->guardSlot_ = slot;
                result->bytes_ = Bytes(static_cast<const std::uint8_t*>(map), length);
                return result;
            }
            munmap(map, length);
        }
    }
    // Not mappable (some file systems, or every guard slot taken): read what the size says.
    Data data(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(file.fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = "The file cannot be read.";
            return nullptr;
        }
        if (n == 0) break;  // shorter than it said: what is there is read as a truncated file
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    result->owned_ = std::move(data);
    result->bytes_ = Bytes(result->owned_.data(), result->owned_.size());
    return result;
}

FileBytes::FileBytes(Data data) : owned_(std::move(data)), bytes_(owned_.data(), owned_.size()) {}

FileBytes::~FileBytes() {
    if (guardSlot_ >= 0) {
        GuardSlot& slot = guardSlots[static_cast<std::size_t>(guardSlot_)];
        slot.begin.store(0, std::memory_order_release);
        slot.taken.store(false, std::memory_order_release);
    }
    if (map_) munmap(map_, mapLength_);
}

bool FileBytes::damaged() const {
    return guardSlot_ >= 0 &&
           guardSlots[static_cast<std::size_t>(guardSlot_)].damaged.load(std::memory_order_acquire);
}

void FileBytes::willNeedAll() const {
    if (map_) madvise(map_, mapLength_, MADV_WILLNEED);
}

}  // namespace lvp::imageio
