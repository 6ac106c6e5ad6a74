// Memory handed from one process to another without copying it through a pipe: an anonymous
// memory file (memfd) that the producer fills, seals against every change and passes on as a
// descriptor (over a Unix socket, SCM_RIGHTS), and that the consumer maps read-only.
//
// Why sealed: the consumer checks that the file can no longer be written, shrunk or grown before
// it maps it, so a producer that is compromised (a decoder exploited by a hostile photo) can
// neither change pixels under the consumer's feet nor truncate the file and kill it with SIGBUS.
// Why written rather than mapped by the producer: filling the file with pwrite puts the bytes in
// its pages without page faults, zeroing or an unmap of the producer's own mapping, and a file
// that cannot get its pages fails the write with an error instead of a SIGBUS.
//
// Ownership: FileDescriptor owns a descriptor and closes it; SharedMemoryWriter owns the file
// until seal() hands its descriptor out; SharedMemory owns a read-only mapping (shared between
// the images that view it) and unmaps it when the last owner goes.
// Threads: each object is used by one thread at a time; a SharedMemory may be read by many.
// Errors: functions fail with nullopt / nullptr / an empty descriptor and fill the LVError
// (domain kFileErrorDomain, code errno, a description of what failed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/Error.hpp"

namespace lvp {

// An owned file descriptor; -1 when empty.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& o) noexcept : fd_(o.release()) {}
    FileDescriptor& operator=(FileDescriptor&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

// The producer's side: a new memory file of a fixed size, written at offsets, then sealed.
class SharedMemoryWriter {
  public:
    // A file of `size` bytes (1 … kMaxBytes), all zero until written. `name` shows in
    // /proc/PID/fd of either process (as "memfd:name").
    static std::optional<SharedMemoryWriter> create(std::uint64_t size, const char* name,
                                                    LVError* error = nullptr);

    std::uint64_t size() const { return size_; }
    // Copies `bytes` into the file at `offset`; false when they do not fit or the system cannot
    // give the file its pages (ENOMEM, ENOSPC).
    bool write(std::uint64_t offset, const void* bytes, std::uint64_t length,
               LVError* error = nullptr);
    // Seals the file against writing, shrinking, growing and further sealing, and hands its
    // descriptor out (the writer is then empty). Empty on failure.
    FileDescriptor seal(LVError* error = nullptr);

    // Largest file made (the largest pixel buffer we make, 8 GiB).
    static constexpr std::uint64_t kMaxBytes = 8ull << 30;

  private:
    SharedMemoryWriter(FileDescriptor fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
    FileDescriptor fd_;
    std::uint64_t size_ = 0;
};

// The consumer's side: a sealed memory file received from another process, mapped read-only.
class SharedMemory {
  public:
    // Maps the first `length` bytes of `fd` (1 … SharedMemoryWriter::kMaxBytes) read-only. Refused
    // unless `fd` is a memory file sealed against writing and shrinking and holding at least
    // `length` bytes. The descriptor is not taken (the caller closes it; the mapping stays).
    static std::shared_ptr<const SharedMemory> map(int fd, std::uint64_t length,
                                                   LVError* error = nullptr);

    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }

  private:
    SharedMemory(const std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}
    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};

}  // namespace lvp
