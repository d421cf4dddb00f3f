#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

inline constexpr char LOCK_FILE_NAME[] = "vessamo.lock";
inline constexpr int LOCK_STALE_MS = 30000;
inline constexpr int LOCK_WAIT_MS = 200;

// The single-instance lock in the configuration folder. `lock` is held (and released when it
// is destroyed); without it, `another_copy_runs` tells a lock held by another copy of the
// program apart from a folder where no lock can be made at all.
struct SingleInstance {
    std::unique_ptr<QLockFile> lock;
    bool another_copy_runs = false;
    QString folder;
};

SingleInstance acquire_single_instance();
