#pragma once

// Hands the memory the program has freed back to the system. The C library's allocator keeps
// freed pages for reuse; a program that waits all day in the tray should not hold on to what
// its busy moments left behind.
void return_freed_memory_to_system();
