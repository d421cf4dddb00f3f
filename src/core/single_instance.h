#pragma once

#include <QLockFile>
#include <memory>

inline constexpr char LOCK_FILE_NAME[] = "vessamo.lock";
inline constexpr int LOCK_STALE_MS = 30000;
inline constexpr int LOCK_WAIT_MS = 200;

// The held single-instance lock in the configuration folder, or null while another copy of
// the program holds it. The lock is released when the returned object is destroyed.
std::unique_ptr<QLockFile> acquire_single_instance();
