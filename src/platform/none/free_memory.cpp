#include "platform/free_memory.h"

// Allocators elsewhere give large free blocks back on their own, or offer no way to ask.
void return_freed_memory_to_system() {}
