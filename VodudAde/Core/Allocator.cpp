#include "Core/Allocator.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace VodudAde::Allocator {

void tuneForPageStreams()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    // Grow the heap in large steps: a page's buffers otherwise move the
    // break up and down on every page, each move a system call and a round
    // of page faults.
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

void giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace VodudAde::Allocator
