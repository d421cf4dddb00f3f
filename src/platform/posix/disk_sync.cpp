/*
 * Pushes a file's data or a folder's entries to disk with fsync; only the file variant reports
 * failure.
 */
#include <fcntl.h>
#include <unistd.h>

#include "platform/disk_sync.h"

// Covers what has reached the system; data still in QFile's own buffer must be flushed before.
bool flush_file_to_disk(QFile& file) {
    return ::fsync(file.handle()) == 0;
}

void flush_folder_to_disk(const QString& folder) {
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) {
        return;
    }
    static_cast<void>(::fsync(descriptor));
    ::close(descriptor);
}
