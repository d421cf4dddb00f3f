#include "platform/hotkey.h"
#include "platform/hotkey_backend.h"
#include "platform/win/hotkey_keys.h"
#include "platform/win/win32/hotkey_win32.h"

namespace {

// RegisterHotKey on a message-only window of our own. Its window procedure reports each
// press, also while the system runs a modal loop of its own, which would throw away a
// hotkey registered without a window.
class WindowsHotkeyBackend final : public HotkeyBackend {
public:
    WindowsHotkeyBackend() : _window(GlobalHotkey::HOTKEY_ID, [this] { _pressed(); }) {}
    ~WindowsHotkeyBackend() override { release(); }

    QString unavailable_reason() const override { return {}; }

    QString grab(QKeyCombination combination) override {
        const auto keys = win_hotkey::registration_of(combination);
        if (!keys) {
            return QStringLiteral("该键在 Windows 上不受支持");
        }
        const auto registration = _window.register_hotkey(
            keys->modifiers | win_hotkey::MOD_NOREPEAT_FLAG, keys->virtual_key);
        if (!registration.ok) {
            return win_hotkey::register_error_reason(registration.error);
        }
        _grabbed = true;
        return {};
    }

    void release() override {
        if (_grabbed) {
            _window.unregister_hotkey();
            _grabbed = false;
        }
    }

    // Presses arrive through the window procedure, never as a message to filter.
    bool is_press(const QByteArray&, void*, qintptr*) override { return false; }

private:
    win32::HotkeyWindow _window;
    bool _grabbed = false;
};

}  // namespace

std::unique_ptr<HotkeyBackend> make_platform_hotkey_backend(QCoreApplication*) {
    return std::make_unique<WindowsHotkeyBackend>();
}
