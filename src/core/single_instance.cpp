/*
 * Waits up to 200 ms for the lock file and gives null if it cannot be taken.
 */
#include "core/single_instance.h"

#include <QDir>

#include "core/store.h"

std::unique_ptr<QLockFile> acquire_single_instance() {
    auto lock = std::make_unique<QLockFile>(QDir(config_dir()).filePath(LOCK_FILE_NAME));
    lock->setStaleLockTime(LOCK_STALE_MS);
    if (!lock->tryLock(LOCK_WAIT_MS)) {
        return nullptr;
    }
    return lock;
}
