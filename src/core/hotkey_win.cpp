/*
 * Backs the hotkey with RegisterHotKey under one fixed id. A successful grab sets a flag that
 * release clears, so the id is given back once, at the latest on destruction. Presses are
 * recognised from the native messages passed to is_press.
 */
#include "core/hotkey.h"
#include "core/hotkey_backend.h"
#include "core/win32/hotkey_win32.h"

namespace {

// RegisterHotKey without a window; WM_HOTKEY arrives as a thread message through Qt's
// event dispatcher.
class WindowsHotkeyBackend final : public HotkeyBackend {
public:
    ~WindowsHotkeyBackend() override { release(); }

    QString unavailable_reason() const override { return {}; }

    QString grab(unsigned modifiers, unsigned virtual_key) override {
        // The no-repeat flag is added here, so holding the keys down counts as one press and the
        // parsed mask stays free of it.
        const auto registration = win32::register_hotkey(
            GlobalHotkey::HOTKEY_ID, modifiers | MOD_NOREPEAT_FLAG, virtual_key);
        if (!registration.ok) {
            return hotkey_register_error_reason(registration.error);
        }
        _grabbed = true;
        return {};
    }

    void release() override {
        if (_grabbed) {
            win32::unregister_hotkey(GlobalHotkey::HOTKEY_ID);
            _grabbed = false;
        }
    }

    bool is_press(const QByteArray& event_type, void* message, qintptr* result) override {
        // Qt labels native messages with either name, depending on the route by which they reach
        // the filter.
        if (event_type != "windows_generic_MSG" && event_type != "windows_dispatcher_MSG") {
            return false;
        }
        if (result != nullptr) {
            *result = 0;
        }
        return win32::is_hotkey_message(message, GlobalHotkey::HOTKEY_ID);
    }

private:
    bool _grabbed = false;
};

}  // namespace

std::unique_ptr<HotkeyBackend> make_platform_hotkey_backend(QCoreApplication*) {
    return std::make_unique<WindowsHotkeyBackend>();
}
