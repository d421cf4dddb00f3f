/*
 * Reads and writes whole files for tests, with JSON helpers built on the byte ones, and offers a
 * named pipe and a wait for pending saves.
 */
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool make_named_pipe(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#endif
}

bool write_json(const QString& path, const Json& document) {
    return write_file(path, QByteArray::fromStdString(document.dump()));
}

Json read_json(const QString& path) {
    // Exceptions are turned off: the empty bytes of a missing file fail to parse and give the
    // discarded value.
    return Json::parse(read_file(path).toStdString(), nullptr, false);
}

bool wait_for_saves(const ConfigStore& store) {
    return QTest::qWaitFor([&store] { return !store.save_pending(); }, 1000);
}
