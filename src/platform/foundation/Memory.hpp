// How the process's memory is given back to the system: a batch decodes and encodes photo after
// photo, each needing buffers of megabytes, on worker threads that come and go.
//
// glibc keeps freed memory for reuse — in one arena per thread that allocated it, and, once a
// large block has been freed, it raises the size from which blocks come from their own mapping to
// that block's size (up to 32 MiB), so the next pixel buffers come from the arenas and stay there.
// A window that converts again and again then grows run after run without holding more.
//
// Threads: any. Errors: none (what the allocator does not do is left as it is).
#pragma once

namespace lvp {

// Blocks of 4 MiB and more get mappings of their own, given back when freed. Call once, at start.
void returnLargeAllocationsAtOnce();

// Gives the freed memory of every arena back to the system (after a batch, when its buffers are
// gone).
void releaseFreedMemory();

}  // namespace lvp
