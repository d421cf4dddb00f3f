/*
 * Watches a file together with its folder and passes the notices of both through one single-shot
 * timer, which emits touched().
 */
#include "config/file_watch.h"

#include <QFileInfo>

FileWatch::FileWatch(const QString& path, QObject* parent) : QObject(parent), _path(path) {
    _settle.setSingleShot(true);
    _settle.setInterval(SETTLE_MS);
    connect(&_settle, &QTimer::timeout, this, &FileWatch::touched);
    // The folder watch also notices a file that does not exist yet.
    _watcher.addPath(QFileInfo(path).absolutePath());
    _watch_file();
    connect(&_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::_on_notice);
    connect(&_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::_on_notice);
}

void FileWatch::_on_notice() {
    // A file replaced by another is no longer watched: the new one is.
    _watch_file();
    // Starting a running timer restarts it: notices at 0 and 200 ms give one signal at 500 ms.
    _settle.start();
}

void FileWatch::_watch_file() {
    if (!_watcher.files().contains(_path) && QFileInfo(_path).isFile()) {
        _watcher.addPath(_path);
    }
}
