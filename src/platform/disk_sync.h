#pragma once

#include <QFile>
#include <QString>

// Forces what was written to the open, flushed file down to the disk; false when the system
// refused, with errno (or the last Windows error) telling why.
[[nodiscard]] bool flush_file_to_disk(QFile& file);
// Makes the names of the folder's entries durable where the file system keeps them apart from
// the files, so that a rename survives a power cut; best effort, a failure changes nothing.
void flush_folder_to_disk(const QString& folder);
