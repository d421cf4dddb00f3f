#pragma once

#include <QObject>

class ConfigStore;
class FloatManager;
class GlobalHotkey;
class MainWindow;
class Notifier;

// The boss key, and the toolbar's button that does the same: hides every floating window, with
// the main window and its panels when the user chose so, or brings the floating windows back.
// Registers the stored combination, at the start and when an edit of the file changes it.
class BossKeyController final : public QObject {
    Q_OBJECT

public:
    BossKeyController(GlobalHotkey& hotkey, FloatManager& manager, ConfigStore& config,
                      MainWindow& window, QObject* parent = nullptr);

    // Registers the stored combination; a refusal is told with its reason. True when it works.
    bool register_stored_key();

private:
    void _on_boss_key();
    // A key written into the file by hand: registered when it can be, else the one in force
    // stays, in the file too.
    void _follow_edited_key();
    QString _refusal_reason() const;
    void _tell_refused(const QString& text, const QString& reason);

    GlobalHotkey& _hotkey;
    FloatManager& _manager;
    ConfigStore& _config;
    MainWindow& _window;
    Notifier& _notifier;
};
