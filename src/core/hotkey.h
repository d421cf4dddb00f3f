#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "core/hotkey_backend.h"

class QCoreApplication;

inline constexpr unsigned WM_HOTKEY_MESSAGE = 0x0312;
inline constexpr unsigned MOD_ALT_FLAG = 1;
inline constexpr unsigned MOD_CONTROL_FLAG = 2;
inline constexpr unsigned MOD_SHIFT_FLAG = 4;
inline constexpr unsigned MOD_WIN_FLAG = 8;
inline constexpr unsigned MOD_NOREPEAT_FLAG = 0x4000;
inline constexpr unsigned ERROR_HOTKEY_ALREADY_REGISTERED_CODE = 1409;
inline constexpr char DEFAULT_HOTKEY[] = "Alt+`";

struct HotkeyCombination {
    unsigned modifiers = 0;  // RegisterHotKey mask, without MOD_NOREPEAT
    unsigned virtual_key = 0;
    friend bool operator==(const HotkeyCombination&, const HotkeyCombination&) = default;
};

// The first combination of a Qt key-sequence text, or none when it has no Ctrl, Alt, Shift
// or Win, or its key is not one of the supported ones.
std::optional<HotkeyCombination> parse_hotkey(const QString& text);

namespace hotkey_mapping {
// The Windows virtual key of a Qt key, or none when the key is not supported.
std::optional<unsigned> _qt_key_to_vk(int qt_key);
// The virtual key of a key on the keypad (digits and operators), or none.
std::optional<unsigned> _keypad_key_to_vk(int qt_key);
// The RegisterHotKey mask of Qt modifiers; the keypad flag and the like are dropped (the
// keypad picks the key instead).
unsigned _modifiers_to_win(Qt::KeyboardModifiers modifiers);
}  // namespace hotkey_mapping

// The reasons a backend gives when the system refuses a combination.
QString hotkey_taken_reason();
// RegisterHotKey's error code as the user reads it.
QString hotkey_register_error_reason(unsigned long code);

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
    QString last_error() const;

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

signals:
    void activated();

private:
    void _install_filter();
    void _remove_filter();

    QPointer<QCoreApplication> _application;
    std::unique_ptr<HotkeyBackend> _backend;
    bool _registered = false;
    bool _filter_installed = false;
    QString _last_error;
};
