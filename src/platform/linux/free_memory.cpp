#include "platform/free_memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void return_freed_memory_to_system() {
    // glibc keeps freed pages for reuse until asked; other C libraries offer no such call.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
