#pragma once

#include <QByteArray>
#include <QString>

#include "config/store.h"

// Whole-file reads and writes for fixtures. A file that cannot be read reads as empty; a write
// creates the missing folders and says whether every byte landed.
QByteArray read_file(const QString& path);
[[nodiscard]] bool write_file(const QString& path, const QByteArray& bytes);

// Makes a named pipe (a FIFO) at `path`; false where the system has none in its folders.
[[nodiscard]] bool make_named_pipe(const QString& path);

// A configuration document as the tests write and read it back; a missing or unparsable file
// reads as a discarded value, which equals no document.
[[nodiscard]] bool write_json(const QString& path, const Json& document);
Json read_json(const QString& path);

// Lets the event loop run the save the store was asked for; false when it is still pending
// after a second.
[[nodiscard]] bool wait_for_saves(const ConfigStore& store);
