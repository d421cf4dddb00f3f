/*
 * Fixture files go through read_file and write_file, also for JSON, so both kinds share the same
 * handling of failures.
 */
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const QString& path, const QByteArray& bytes) {
    // The result is not checked here: a folder that could not be made shows as a failed open
    // below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool write_json(const QString& path, const Json& document) {
    return write_file(path, QByteArray::fromStdString(document.dump()));
}

Json read_json(const QString& path) {
    // The last argument turns parse exceptions off.
    return Json::parse(read_file(path).toStdString(), nullptr, false);
}

bool wait_for_saves(const ConfigStore& store) {
    return QTest::qWaitFor([&store] { return !store.save_pending(); }, 1000);
}
