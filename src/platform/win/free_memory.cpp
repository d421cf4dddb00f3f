#include "platform/free_memory.h"

// The Windows heap gives large free blocks back to the system on its own.
void return_freed_memory_to_system() {}
