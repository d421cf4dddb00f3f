#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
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
};
