#pragma once
// The window holds up to a million rows made on worker threads (the readers,
// the long commands). glibc gives each thread an arena of its own and keeps
// what is freed there, so with the default of eight arenas a core the rows
// freed after a command stay resident in arenas nobody uses again. A few
// arenas keep the resident memory near the rows' own size at no measurable
// cost in speed. Blocks of 4 MB and more (a command's tables over a million
// rows) are mapped on their own and go back to the system when freed; by
// default glibc raises that bound to the largest block freed so far, after
// which such tables stay in the heap and the resident size after a command
// varies by tens of megabytes from run to run. Call before any thread starts.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zor {

inline void limitMallocArenas() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 4);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

}  // namespace zor
