// Test helper: the bytes the allocator has handed out and not had back, so
// that a test can show what a structure costs by counting, never by timing.
// Read it before and after building the structure; other live allocations
// cancel out.
#ifndef LEKVANO_TESTS_COMMON_HEAP_BYTES_H
#define LEKVANO_TESTS_COMMON_HEAP_BYTES_H

#include <cstddef>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime has it; its header is not always installed.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace lekvano_test {

// Under the address sanitizer its own allocator keeps the count; otherwise
// the C library's, both small blocks and blocks mapped on their own.
inline size_t heapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace lekvano_test

#endif
