#pragma once

#include <QObject>
#include <memory>

// Another program's request that this running copy quit. On Windows the installer and the
// uninstaller ask before they replace or remove the program's files, which a running copy
// keeps locked; elsewhere the system's packages replace files in use and nothing asks.
class QuitRequest final : public QObject {
    Q_OBJECT

public:
    explicit QuitRequest(QObject* parent = nullptr);
    ~QuitRequest() override;

signals:
    void requested();

private:
    struct Listener;
    std::unique_ptr<Listener> _listener;
};
