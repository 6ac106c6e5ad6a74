// Giving memory back to the system, over glibc's malloc.
#include "platform/foundation/Memory.hpp"

#include <malloc.h>

namespace lvp {

void returnLargeAllocationsAtOnce() {
    // Setting it also stops glibc from raising it after large blocks are freed.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
}

void releaseFreedMemory() {
    malloc_trim(0);
}

}  // namespace lvp
