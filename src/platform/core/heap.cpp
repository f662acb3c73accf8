/*
 * Tunes glibc's malloc once per process through mallopt; built with another C library, the call
 * does nothing.
 */
#include "platform/core/heap.h"

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void KeepFreedHeap()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_TOP_PAD, 4 * 1024 * 1024);
    });
#endif
}
