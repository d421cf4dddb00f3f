/*
 * Claims one key combination for the whole X11 desktop and recognises its presses. grab() turns
 * the combination into a keysym, finds the keycodes that carry it in the current keyboard map, and
 * asks the server for each of them under each lock-key state. The resulting key events come in
 * through the native event filter, where is_press() separates new presses from repeats and other
 * keys. The keycodes are stored only once the server has granted every request, so is_press()
 * answers false until then. release() undoes the grabs; grab() and the destructor run it too.
 */
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/hotkey.h"
#include "platform/hotkey_backend.h"
#include "platform/linux/hotkey_keys.h"

namespace {

constexpr xcb_keysym_t KEYSYM_NUM_LOCK = 0xFF7F;

// Only these modifiers tell combinations apart; lock keys and mouse buttons do not.
constexpr std::uint16_t COMPARED_MODIFIERS =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

constexpr std::uint8_t X11_BAD_ACCESS = 10;

// Ctrl+Alt gives 4 | 8 = 12. The keypad flag has no bit here, as it only selects the key. Every
// bit set here must also be in COMPARED_MODIFIERS, or is_press() could never match.
std::uint16_t x11_modifiers(Qt::KeyboardModifiers modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & Qt::AltModifier) {
        mask |= XCB_MOD_MASK_1;
    }
    if (modifiers & Qt::ControlModifier) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & Qt::ShiftModifier) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers & Qt::MetaModifier) {
        mask |= XCB_MOD_MASK_4;
    }
    return mask;
}

// One sign is enough. WAYLAND_DISPLAY counts even when Qt itself runs on X11 through XWayland,
// because a grab there does not see keys typed into native Wayland windows.
bool is_wayland_session() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// xcb allocates its replies and errors with malloc and leaves them to the caller, so they need
// free() and not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};

// The modifier bit that NumLock sets in this keyboard map; 0 when it has none.
std::uint16_t num_lock_mask(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
    const XcbReply<xcb_keycode_t> num_lock_codes(
        xcb_key_symbols_get_keycode(symbols, KEYSYM_NUM_LOCK));
    const XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!num_lock_codes || !mapping) {
        return 0;
    }
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int per_modifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < per_modifier; ++i) {
            // The reply holds eight rows of per_modifier keycodes, one row per modifier, with 0 in
            // unused slots. A NumLock keycode found in row 4 gives 1 << 4 = 16.
            const xcb_keycode_t code = codes[modifier * per_modifier + i];
            for (const xcb_keycode_t* lock = num_lock_codes.get();
                 code != 0 && *lock != XCB_NO_SYMBOL; ++lock) {
                if (*lock == code) {
                    return static_cast<std::uint16_t>(1u << modifier);
                }
            }
        }
    }
    return 0;
}

// Grabs the combination on the root window of Qt's own X connection, so that its key
// events reach the application's native event filter.
class X11HotkeyBackend final : public HotkeyBackend {
public:
    explicit X11HotkeyBackend(QCoreApplication* application) : _application(application) {}
    ~X11HotkeyBackend() override { release(); }

    QString unavailable_reason() const override {
        if (is_wayland_session()) {
            return QStringLiteral("当前是 Wayland 会话，系统不允许程序注册全局快捷键");
        }
        xcb_connection_t* connection = _connection();
        if (connection == nullptr || xcb_connection_has_error(connection)) {
            return QStringLiteral("当前没有可用的 X11 显示，无法注册全局快捷键");
        }
        return {};
    }

    // The previous combination is given up first, so after any failure nothing is grabbed, not
    // even the old one.
    QString grab(QKeyCombination combination) override {
        release();
        if (const QString reason = unavailable_reason(); !reason.isEmpty()) {
            return reason;
        }
        const auto keysym = x11_hotkey::keysym_of(combination);
        if (!keysym) {
            return QStringLiteral("该键在 X11 上不受支持");
        }
        xcb_connection_t* connection = _connection();
        const std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols(
            xcb_key_symbols_alloc(connection));
        if (!symbols) {
            return QStringLiteral("无法读取键盘映射");
        }
        const XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), *keysym));
        std::vector<xcb_keycode_t> keycodes;
        // A keysym can sit on several keys; the list ends with XCB_NO_SYMBOL, and the pointer is
        // null when no key has it.
        for (const xcb_keycode_t* code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code) {
            keycodes.push_back(*code);
        }
        if (keycodes.empty()) {
            return QStringLiteral("当前键盘布局里没有这个键");
        }

        // With NumLock or CapsLock on, the server reports those bits too: grab every variant,
        // or the focused program gets the key instead.
        const std::uint16_t num_lock = num_lock_mask(connection, symbols.get());
        std::vector<std::uint16_t> lock_variants{0, XCB_MOD_MASK_LOCK};
        // Without a NumLock bit of its own, the extra variants would only repeat the first two.
        // For Ctrl+Alt (12) with NumLock on 16, the masks grabbed are 12, 14, 28 and 30.
        if (num_lock != 0 && num_lock != XCB_MOD_MASK_LOCK) {
            lock_variants.push_back(num_lock);
            lock_variants.push_back(num_lock | XCB_MOD_MASK_LOCK);
        }

        const std::uint16_t wanted = x11_modifiers(combination.keyboardModifiers());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        struct Request {
            xcb_keycode_t keycode;
            std::uint16_t modifiers;
            xcb_void_cookie_t cookie;
        };
        std::vector<Request> requests;
        for (const xcb_keycode_t keycode : keycodes) {
            for (const std::uint16_t variant : lock_variants) {
                const auto all = static_cast<std::uint16_t>(wanted | variant);
                // All requests go out before any answer is awaited, so the whole set does not cost
                // one round trip per grab.
                requests.push_back(
                    {keycode, all,
                     xcb_grab_key_checked(connection, 0, root, all, keycode, XCB_GRAB_MODE_ASYNC,
                                          XCB_GRAB_MODE_ASYNC)});
            }
        }

        // Set before the answers are read, since release() needs both to take back a partly
        // granted set.
        _connection_used = connection;
        _root = root;
        std::optional<std::uint8_t> refusal;
        for (const Request& request : requests) {
            const XcbReply<xcb_generic_error_t> error(
                xcb_request_check(connection, request.cookie));
            if (error) {
                // The first refusal decides the message, but the loop goes on: every granted
                // request must land in _grabs to be undone.
                refusal = refusal.value_or(error->error_code);
            } else {
                _grabs.emplace_back(request.keycode, request.modifiers);
            }
        }
        if (refusal) {
            // Half a combination would swallow the key in some lock states only.
            release();
            if (*refusal == X11_BAD_ACCESS) {
                return hotkey_taken_reason();
            }
            return QStringLiteral("系统拒绝注册该组合键（X11 错误码 %1）").arg(*refusal);
        }
        _keycodes = std::move(keycodes);
        _modifiers = wanted;
        _key_down = false;
        _last_release_time.reset();
        return {};
    }

    void release() override {
        // The connection belongs to Qt. If the application object is gone or now gives another
        // connection, the old pointer must not be used and only the local state is cleared.
        if (!_grabs.empty() && _connection_used != nullptr && _connection_used == _connection()) {
            for (const auto& [keycode, modifiers] : _grabs) {
                xcb_ungrab_key(_connection_used, keycode, _root, modifiers);
            }
            // Ungrab requests wait in xcb's output buffer; without the flush the server might keep
            // the key for some time.
            xcb_flush(_connection_used);
        }
        _grabs.clear();
        _keycodes.clear();
        _connection_used = nullptr;
        _key_down = false;
    }

    bool is_press(const QByteArray& event_type, void* message, qintptr* result) override {
        if (_keycodes.empty() || message == nullptr || event_type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only flags an event as sent by a client; the event code is in the other
        // seven.
        const int kind = event->response_type & ~0x80;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) {
            return false;
        }
        // Press and release events share one layout.
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (std::find(_keycodes.begin(), _keycodes.end(), key->detail) == _keycodes.end()) {
            return false;
        }
        // Releases are noted whatever the modifiers, because the user may let go of Ctrl before
        // the key. Otherwise _key_down would stay set and the next press would pass for a repeat.
        if (kind == XCB_KEY_RELEASE) {
            _key_down = false;
            _last_release_time = key->time;
            return false;
        }
        if ((key->state & COMPARED_MODIFIERS) != _modifiers) {
            return false;
        }
        // Auto-repeat comes either as presses while the key is down or as release/press
        // pairs with one timestamp; neither is a new press.
        const bool repeat = _key_down || _last_release_time == key->time;
        _key_down = true;
        if (repeat) {
            return false;
        }
        if (result != nullptr) {
            *result = 0;
        }
        return true;
    }

private:
    // Looked up anew on each call, so a destroyed application yields null and not a stale pointer.
    xcb_connection_t* _connection() const {
        auto* gui = qobject_cast<QGuiApplication*>(_application.data());
        if (gui == nullptr) {
            return nullptr;
        }
        // Offscreen and other platforms may hand out the interface without a connection.
        auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
        return x11 != nullptr ? x11->connection() : nullptr;
    }

    // Becomes null by itself when the application object is destroyed, which may happen before
    // this backend goes.
    QPointer<QCoreApplication> _application;
    xcb_connection_t* _connection_used = nullptr;
    xcb_window_t _root = 0;
    // Keycode and full modifier mask, lock bits included, of each granted request: exactly what
    // ungrabbing needs.
    std::vector<std::pair<xcb_keycode_t, std::uint16_t>> _grabs;
    // Empty unless a combination is fully grabbed; is_press() relies on that.
    std::vector<xcb_keycode_t> _keycodes;
    std::uint16_t _modifiers = 0;
    bool _key_down = false;
    std::optional<xcb_timestamp_t> _last_release_time;
};

}  // namespace

std::unique_ptr<HotkeyBackend> make_platform_hotkey_backend(QCoreApplication* application) {
    return std::make_unique<X11HotkeyBackend>(application);
}
