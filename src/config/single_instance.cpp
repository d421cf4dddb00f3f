#include "config/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/config_folder.h"

namespace {

// A lock is always a regular file. QLockFile reads whatever holds the name to judge whether it
// is stale, and a pipe there would stall the start before any window shows: it is removed.
void clear_what_is_no_lock(const QString& path) {
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isFile() && !existing.isDir()) {
        QFile::remove(path);
    }
}

}  // namespace

SingleInstance acquire_single_instance() {
    const QString folder = config_dir();
    SingleInstance instance;
    instance.folder = QDir::toNativeSeparators(folder);
    const QString path = QDir(folder).filePath(LOCK_FILE_NAME);
    clear_what_is_no_lock(path);
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(LOCK_STALE_MS);
    if (lock->tryLock(LOCK_WAIT_MS)) {
        instance.lock = std::move(lock);
    } else {
        instance.another_copy_runs = lock->error() == QLockFile::LockFailedError;
    }
    return instance;
}
