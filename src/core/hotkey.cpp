/*
 * Turns a key-sequence text into a Windows modifier mask and virtual key, and holds one such
 * combination through a backend. Registering runs in a fixed order: drop the old combination, ask
 * the backend whether it can work, parse, grab, then install the native event filter. A press
 * comes back by one of two routes, the backend's press handler or the event filter, and both emit
 * the same signal. Separate flags track the grab and the filter, so releasing twice does nothing
 * the second time.
 */
#include "core/hotkey.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <array>
#include <utility>

namespace {

// Keys whose virtual key is not their Qt code. The tilde shares the grave-accent key.
constexpr std::array<std::pair<int, unsigned>, 13> FIXED_KEYS{{
    {Qt::Key_QuoteLeft, 0xC0},     // VK_OEM_3
    {Qt::Key_AsciiTilde, 0xC0},    // VK_OEM_3
    {Qt::Key_Minus, 0xBD},         // VK_OEM_MINUS
    {Qt::Key_Equal, 0xBB},         // VK_OEM_PLUS
    {Qt::Key_BracketLeft, 0xDB},   // VK_OEM_4
    {Qt::Key_BracketRight, 0xDD},  // VK_OEM_6
    {Qt::Key_Backslash, 0xDC},     // VK_OEM_5
    {Qt::Key_Semicolon, 0xBA},     // VK_OEM_1
    {Qt::Key_Apostrophe, 0xDE},    // VK_OEM_7
    {Qt::Key_Comma, 0xBC},         // VK_OEM_COMMA
    {Qt::Key_Period, 0xBE},        // VK_OEM_PERIOD
    {Qt::Key_Slash, 0xBF},         // VK_OEM_2
    {Qt::Key_Space, 0x20},         // VK_SPACE
}};

constexpr unsigned VK_F1 = 0x70;
constexpr unsigned VK_NUMPAD0 = 0x60;

// The keypad's operator keys, each a virtual key of its own.
constexpr std::array<std::pair<int, unsigned>, 5> KEYPAD_KEYS{{
    {Qt::Key_Asterisk, 0x6A},  // VK_MULTIPLY
    {Qt::Key_Plus, 0x6B},      // VK_ADD
    {Qt::Key_Minus, 0x6D},     // VK_SUBTRACT
    {Qt::Key_Period, 0x6E},    // VK_DECIMAL
    {Qt::Key_Slash, 0x6F},     // VK_DIVIDE
}};

}  // namespace

namespace hotkey_mapping {

std::optional<unsigned> _qt_key_to_vk(int qt_key) {
    for (const auto& [key, virtual_key] : FIXED_KEYS) {
        if (key == qt_key) {
            return virtual_key;
        }
    }
    // Qt's codes for A to Z and 0 to 9 equal the Windows virtual keys, so Key_A (0x41) passes
    // through unchanged.
    if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) ||
        (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)) {
        return static_cast<unsigned>(qt_key);
    }
    // Both numberings run without gaps from F1 to F24: Key_F5 is 4 past Key_F1 and gives 0x70 + 4
    // = 0x74.
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) {
        return VK_F1 + static_cast<unsigned>(qt_key - Qt::Key_F1);
    }
    return std::nullopt;
}

// The keypad has its own codes for keys that share a Qt code with the main block: Key_5 gives 0x65
// here but 0x35 there, and Key_Minus gives 0x6D instead of 0xBD.
std::optional<unsigned> _keypad_key_to_vk(int qt_key) {
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
        return VK_NUMPAD0 + static_cast<unsigned>(qt_key - Qt::Key_0);
    }
    for (const auto& [key, virtual_key] : KEYPAD_KEYS) {
        if (key == qt_key) {
            return virtual_key;
        }
    }
    return std::nullopt;
}

// Ctrl+Shift gives 2 | 4 = 6. A result of 0 means none of the four modifiers is present, which
// parse_hotkey rejects.
unsigned _modifiers_to_win(Qt::KeyboardModifiers modifiers) {
    unsigned mask = 0;
    if (modifiers & Qt::AltModifier) {
        mask |= MOD_ALT_FLAG;
    }
    if (modifiers & Qt::ControlModifier) {
        mask |= MOD_CONTROL_FLAG;
    }
    if (modifiers & Qt::ShiftModifier) {
        mask |= MOD_SHIFT_FLAG;
    }
    if (modifiers & Qt::MetaModifier) {
        mask |= MOD_WIN_FLAG;
    }
    return mask;
}

}  // namespace hotkey_mapping

std::optional<HotkeyCombination> parse_hotkey(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const QKeySequence sequence(trimmed);
    // Text that yields no combination stops here, since sequence[0] needs at least one.
    if (sequence.isEmpty()) {
        return std::nullopt;
    }
    // Only the first combination counts; further ones are ignored.
    const QKeyCombination first = sequence[0];
    const auto virtual_key = first.keyboardModifiers() & Qt::KeypadModifier
                                 ? hotkey_mapping::_keypad_key_to_vk(first.key())
                                 : hotkey_mapping::_qt_key_to_vk(first.key());
    const unsigned mask = hotkey_mapping::_modifiers_to_win(first.keyboardModifiers());
    // Without a modifier the system-wide grab would take a plain key away from ordinary typing.
    if (!virtual_key || mask == 0) {
        return std::nullopt;
    }
    // "Alt+`" ends here as mask 1 with virtual key 0xC0.
    return HotkeyCombination{mask, *virtual_key};
}

QString hotkey_taken_reason() {
    return QStringLiteral("该组合键已被其它程序（或本程序的另一个实例）占用");
}

QString hotkey_register_error_reason(unsigned long code) {
    if (code == ERROR_HOTKEY_ALREADY_REGISTERED_CODE) {
        return hotkey_taken_reason();
    }
    return QStringLiteral("系统拒绝注册该组合键（错误码 %1）").arg(code);
}

GlobalHotkey::GlobalHotkey(QCoreApplication* application, std::unique_ptr<HotkeyBackend> backend,
                           QObject* parent)
    : QObject(parent),
      _application(application),
      _backend(backend ? std::move(backend) : make_platform_hotkey_backend(application)) {
    // The handler captures this, which is sound while the backend belongs to this object. The flag
    // keeps presses that arrive without a held combination from being reported.
    _backend->set_press_handler([this] {
        if (_registered) {
            emit activated();
        }
    });
}

GlobalHotkey::~GlobalHotkey() {
    // The application keeps a raw pointer to the filter: never leave it behind.
    unregister();
}

bool GlobalHotkey::register_hotkey(const QString& text) {
    // The old combination goes first, so a failure further down leaves nothing registered, not the
    // previous key.
    unregister();
    _last_error.clear();

    if (const QString reason = _backend->unavailable_reason(); !reason.isEmpty()) {
        _last_error = reason;
        return false;
    }
    const auto combination = parse_hotkey(text);
    if (!combination) {
        _last_error =
            QStringLiteral("组合键不受支持：需要至少一个 Ctrl / Alt / Shift / Win 加一个普通键");
        return false;
    }
    if (const QString reason = _backend->grab(combination->modifiers, combination->virtual_key);
        !reason.isEmpty()) {
        _last_error = reason;
        return false;
    }
    // The filter goes in only after a successful grab, so the failure paths above have nothing to
    // undo.
    _install_filter();
    _registered = true;
    return true;
}

void GlobalHotkey::unregister() {
    if (_registered) {
        _backend->release();
    }
    _registered = false;
    _remove_filter();
}

bool GlobalHotkey::registered() const {
    return _registered;
}

QString GlobalHotkey::last_error() const {
    return _last_error;
}

// Returning true stops further handling of a message that was our press; anything else goes on to
// Qt untouched by the signal.
bool GlobalHotkey::nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) {
    if (!_backend->is_press(event_type, message, result)) {
        return false;
    }
    emit activated();
    return true;
}

void GlobalHotkey::_install_filter() {
    // The flag prevents a second installation, and the application pointer reads as null once that
    // object is gone.
    if (_filter_installed || !_application) {
        return;
    }
    _application->installNativeEventFilter(this);
    _filter_installed = true;
}

void GlobalHotkey::_remove_filter() {
    if (!_filter_installed) {
        return;
    }
    if (_application) {
        _application->removeNativeEventFilter(this);
    }
    _filter_installed = false;
}
