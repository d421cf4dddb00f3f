#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "platform/hotkey_backend.h"

class QCoreApplication;

inline constexpr char DEFAULT_HOTKEY[] = "Alt+`";

// The first combination of a Qt key-sequence text as a system-wide hotkey: its modifiers cut
// down to Ctrl, Alt, Shift, Meta (the Win key) and the keypad flag, the tilde taken as the
// grave-accent key it shares. None when it has none of Ctrl, Alt, Shift and Meta, or its key
// is not one a hotkey can use: a letter, a digit, F1–F24, the punctuation of the main block,
// Space, or on the keypad a digit or an operator.
std::optional<QKeyCombination> parse_hotkey(const QString& text);

// The reason the backends give when the system refuses a combination as taken.
QString hotkey_taken_reason();

// The boss key: one system-wide combination, reported by `activated` on every press.
class GlobalHotkey final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    static constexpr int HOTKEY_ID = 161;

    // Without a backend, the one of this platform.
    explicit GlobalHotkey(QCoreApplication* application,
                          std::unique_ptr<HotkeyBackend> backend = nullptr,
                          QObject* parent = nullptr);
    ~GlobalHotkey() override;

    // ("register" is a C++ keyword.) Releases any current combination first; on false,
    // last_error() says why.
    [[nodiscard]] bool register_hotkey(const QString& text);
    void unregister();
    bool registered() const;
    // The text the combination in effect was registered with; empty when none is.
    QString registered_text() const;
    QString last_error() const;

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

signals:
    void activated();

private:
    void _install_filter();
    void _remove_filter();

    QPointer<QCoreApplication> _application;
    std::unique_ptr<HotkeyBackend> _backend;
    // The text of the combination in effect; none while nothing is registered.
    std::optional<QString> _registered_text;
    bool _filter_installed = false;
    QString _last_error;
};
