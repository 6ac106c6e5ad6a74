// Sealed memory files (memfd) written by one process and mapped read-only by another.
#include "platform/foundation/SharedMemory.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/foundation/FileUtilities.hpp"

namespace lvp {

namespace {

bool fail(LVError* error, const char* what, int code) {
    return LVError::fill(error, kFileErrorDomain, code, "The shared memory could not be used.",
                         std::string(what) + ": " + std::strerror(code));
}

// What a consumer needs before it maps: nobody can write the file any more (F_SEAL_WRITE also
// means no writable mapping is left) and nobody can cut it short.
constexpr int kRequiredSeals = F_SEAL_WRITE | F_SEAL_SHRINK;

}  // namespace

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

std::optional<SharedMemoryWriter> SharedMemoryWriter::create(std::uint64_t size, const char* name,
                                                             LVError* error) {
    if (size == 0 || size > kMaxBytes) {
        fail(error, "size", EINVAL);
        return std::nullopt;
    }
    FileDescriptor fd(::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd) {
        fail(error, "memfd_create", errno);
        return std::nullopt;
    }
    if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
        fail(error, "ftruncate", errno);
        return std::nullopt;
    }
    return SharedMemoryWriter(std::move(fd), size);
}

bool SharedMemoryWriter::write(std::uint64_t offset, const void* bytes, std::uint64_t length,
                               LVError* error) {
    if (!fd_) return fail(error, "write", EBADF);
    if (offset > size_ || length > size_ - offset) return fail(error, "write", EINVAL);
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    while (length > 0) {
        const ssize_t n = ::pwrite(fd_.get(), p, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(error, "pwrite", n < 0 ? errno : ENOSPC);
        p += n;
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::uint64_t>(n);
    }
    return true;
}

FileDescriptor SharedMemoryWriter::seal(LVError* error) {
    if (!fd_) {
        fail(error, "seal", EBADF);
        return {};
    }
    if (::fcntl(fd_.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) !=
        0) {
        fail(error, "F_ADD_SEALS", errno);
        return {};
    }
    size_ = 0;
    return std::move(fd_);
}

std::shared_ptr<const SharedMemory> SharedMemory::map(int fd, std::uint64_t length,
                                                      LVError* error) {
    if (length == 0 || length > SharedMemoryWriter::kMaxBytes) {
        fail(error, "length", EINVAL);
        return nullptr;
    }
    // Files that cannot be sealed (anything but memory files) answer EINVAL.
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0) {
        fail(error, "F_GET_SEALS", errno);
        return nullptr;
    }
    if ((seals & kRequiredSeals) != kRequiredSeals) {
        LVError::fill(error, kFileErrorDomain, EPERM, "The shared memory could not be used.",
                      "it is not sealed against writing and shrinking");
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail(error, "fstat", errno);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) < length) {
        LVError::fill(
            error, kFileErrorDomain, EINVAL, "The shared memory could not be used.",
            "it holds " + std::to_string(info.st_size) + " bytes, not " + std::to_string(length));
        return nullptr;
    }
    // Pages are mapped as they are read (a viewer at 100 % reads the rows in view); the file's
    // read-ahead maps neighbouring pages with each fault.
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        fail(error, "mmap", errno);
        return nullptr;
    }
    return std::shared_ptr<const SharedMemory>(
        new SharedMemory(static_cast<const std::uint8_t*>(p), length));
}

SharedMemory::~SharedMemory() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

}  // namespace lvp
