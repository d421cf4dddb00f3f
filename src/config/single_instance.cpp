/*
 * Lets one copy run per configuration folder by means of a lock file in it. The lock is released
 * when its QLockFile is destroyed, so the caller must keep the result alive.
 */
#include "config/single_instance.h"

#include <QDir>

#include "config/config_folder.h"

SingleInstance acquire_single_instance() {
    const QString folder = config_dir();
    SingleInstance instance;
    instance.folder = QDir::toNativeSeparators(folder);
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(LOCK_FILE_NAME));
    lock->setStaleLockTime(LOCK_STALE_MS);
    if (lock->tryLock(LOCK_WAIT_MS)) {
        instance.lock = std::move(lock);
    } else {
        // Other errors, such as a missing permission, leave the lock empty without reporting
        // another copy.
        instance.another_copy_runs = lock->error() == QLockFile::LockFailedError;
    }
    return instance;
}
