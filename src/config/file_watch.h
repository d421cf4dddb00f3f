#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Tells when a file may have changed on disk, also when it was replaced by a rename (as every
// atomic save does) or made anew: its folder is watched with it. Notices that come in a burst,
// as an editor writes, are told once, SETTLE_MS after the last of them.
class FileWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr int SETTLE_MS = 300;

    explicit FileWatch(const QString& path, QObject* parent = nullptr);

signals:
    void touched();

private:
    void _on_notice();
    void _watch_file();

    QString _path;
    QFileSystemWatcher _watcher;
    QTimer _settle;
};
