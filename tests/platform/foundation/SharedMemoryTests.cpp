// Sealed memory files: what a producer can write and seal, and what a consumer agrees to map.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/SharedMemory.hpp"

namespace {

std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

TEST(SharedMemory, WrittenSealedAndMappedReadOnly) {
    const std::vector<std::uint8_t> bytes = pattern(3 * 4096 + 100);
    std::optional<lvp::SharedMemoryWriter> writer =
        lvp::SharedMemoryWriter::create(bytes.size(), "test");
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write(0, bytes.data(), 5000));
    ASSERT_TRUE(writer->write(5000, bytes.data() + 5000, bytes.size() - 5000));
    LVError error;
    EXPECT_FALSE(writer->write(bytes.size() - 1, bytes.data(), 2, &error));  // past the end
    EXPECT_EQ(error.code, EINVAL);
    lvp::FileDescriptor fd = writer->seal();
    ASSERT_TRUE(fd);

    // Nobody changes it any more, not even the producer.
    const std::uint8_t scribble = 0;
    EXPECT_EQ(::pwrite(fd.get(), &scribble, 1, 0), -1);
    EXPECT_EQ(::ftruncate(fd.get(), 10), -1);
    EXPECT_EQ(::ftruncate(fd.get(), 1 << 20), -1);
    EXPECT_EQ(::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0), MAP_FAILED);

    std::shared_ptr<const lvp::SharedMemory> memory =
        lvp::SharedMemory::map(fd.get(), bytes.size());
    ASSERT_TRUE(memory);
    fd.reset();  // the mapping outlives the descriptor
    ASSERT_EQ(memory->size(), bytes.size());
    EXPECT_EQ(std::memcmp(memory->data(), bytes.data(), bytes.size()), 0);
    // Read-only for good: the mapping cannot be made writable.
    EXPECT_NE(::mprotect(const_cast<std::uint8_t*>(memory->data()), 4096, PROT_READ | PROT_WRITE),
              0);
    EXPECT_FALSE(writer->seal());  // the writer has handed its file out
}

// What a consumer refuses: anything another process could still change or cut short under it.
TEST(SharedMemory, MapsOnlySealedMemoryFilesLongEnough) {
    char path[] = "/tmp/lv-shared-memory-XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    ::unlink(path);
    ASSERT_EQ(::ftruncate(file, 8192), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);

    // A memory file of 8 KiB with the given seals.
    auto memfd = [](int seals) {
        const int fd = ::memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, 8192), 0);
        if (seals) {
            EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, seals), 0);
        }
        return lvp::FileDescriptor(fd);
    };
    const int all = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
    struct Case {
        const char* what;
        lvp::FileDescriptor fd;
        std::uint64_t length;
        bool maps;
    };
    std::vector<Case> cases;
    cases.push_back({"sealed, its whole length", memfd(all), 8192, true});
    cases.push_back({"sealed, the start of it", memfd(all), 100, true});
    cases.push_back({"sealed against writing and shrinking only",
                     memfd(F_SEAL_WRITE | F_SEAL_SHRINK), 8192, true});
    cases.push_back({"not sealed", memfd(0), 8192, false});
    cases.push_back({"writable", memfd(F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL), 8192, false});
    // Future writes are barred, but a writable mapping made before would still write.
    cases.push_back({"sealed against future writes only",
                     memfd(F_SEAL_FUTURE_WRITE | F_SEAL_SHRINK), 8192, false});
    cases.push_back({"could be cut short", memfd(F_SEAL_WRITE | F_SEAL_GROW), 8192, false});
    cases.push_back({"shorter than asked", memfd(all), 8193, false});
    cases.push_back({"nothing asked", memfd(all), 0, false});
    cases.push_back({"a regular file", lvp::FileDescriptor(::dup(file)), 4096, false});
    cases.push_back({"a pipe", lvp::FileDescriptor(::dup(pipeEnds[0])), 1, false});
    cases.push_back({"no descriptor", lvp::FileDescriptor(), 1, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LVError error;
        const std::shared_ptr<const lvp::SharedMemory> memory =
            lvp::SharedMemory::map(c.fd.get(), c.length, &error);
        EXPECT_EQ(memory != nullptr, c.maps);
        if (!c.maps) {
            EXPECT_FALSE(error.description.empty());
            EXPECT_FALSE(error.failureReason.empty());
        }
    }
    ::close(file);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(SharedMemory, RefusesSizesItCannotMake) {
    LVError error;
    EXPECT_FALSE(lvp::SharedMemoryWriter::create(0, "test", &error));
    EXPECT_EQ(error.code, EINVAL);
    EXPECT_FALSE(lvp::SharedMemoryWriter::create(lvp::SharedMemoryWriter::kMaxBytes + 1, "test"));
}

}  // namespace
