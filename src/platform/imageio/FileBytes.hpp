// The bytes an ImageSource reads: a file mapped read-only into memory, or bytes it was given.
//
// Internal to the imageio module. Mapping makes reading phased without changing the decoders: the
// kernel reads a page only when a reader touches it, so sniffing, headers and metadata read the
// head of a file (and whatever the format points at), and the rest is read only when pixels are
// decoded.
// Threads: bytes() may be read from any thread; the object itself is immutable except for the
// damage flag.
// Errors: a file that shrinks while mapped would raise SIGBUS on the vanished pages. A process-wide
// handler replaces those pages with zeros and marks the mapping damaged; callers check damaged()
// after each read and fail it. Regular files that cannot be mapped (or when every guard slot is
// taken) are read into memory instead; devices and pipes are refused.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/imageio/Codec.hpp"

namespace lvp::imageio {

class FileBytes {
  public:
    // Maps (or reads) the file; nullptr with `reason` set when it cannot be read or is larger
    // than `maxBytes`.
    static std::unique_ptr<FileBytes> open(const std::filesystem::path& path,
                                           std::uint64_t maxBytes, std::string& reason);
    explicit FileBytes(Data data);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    Bytes bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    // True once a page of the mapping vanished (the file was truncated while being read); every
    // result read since may hold zeros instead of the file's bytes.
    bool damaged() const;
    // Asks the kernel to read the whole file ahead (before a full decode).
    void willNeedAll() const;

  private:
    FileBytes() = default;

    Data owned_;
    Bytes bytes_;
    void* map_ = nullptr;
    std::size_t mapLength_ = 0;
    int guardSlot_ = -1;
};

}  // namespace lvp::imageio
