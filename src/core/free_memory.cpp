#include "core/free_memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void return_freed_memory_to_system() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    // Other allocators (the Windows heap among them) give large free blocks back on their own.
}
