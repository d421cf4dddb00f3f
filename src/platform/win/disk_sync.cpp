#include <io.h>
#include <windows.h>

#include "platform/disk_sync.h"

bool flush_file_to_disk(QFile& file) {
    // QFile's handle on Windows is the C runtime's descriptor.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

// NTFS writes a rename to its journal with the file's metadata; there is no folder to flush.
void flush_folder_to_disk(const QString&) {}
