/*
 * Turns a key-sequence text into one system-wide combination and reports its presses. Registering
 * drops the old combination, asks the backend whether it can work at all, parses the text, grabs
 * the keys and only then installs the native event filter. A press reaches activated() either
 * through the backend's press handler or through a native message that the filter recognises. The
 * optional registered text records that a grab is held; releasing and the press handler both
 * depend on it.
 */
#include "platform/hotkey.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <algorithm>
#include <array>
#include <utility>

#include "base/logging.h"

namespace {

constexpr Qt::KeyboardModifiers HOTKEY_MODIFIERS =
    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;

constexpr std::array<Qt::Key, 12> PUNCTUATION_KEYS = {
    Qt::Key_QuoteLeft,    Qt::Key_Minus,     Qt::Key_Equal,     Qt::Key_BracketLeft,
    Qt::Key_BracketRight, Qt::Key_Backslash, Qt::Key_Semicolon, Qt::Key_Apostrophe,
    Qt::Key_Comma,        Qt::Key_Period,    Qt::Key_Slash,     Qt::Key_Space};
constexpr std::array<Qt::Key, 5> KEYPAD_OPERATORS = {Qt::Key_Asterisk, Qt::Key_Plus, Qt::Key_Minus,
                                                     Qt::Key_Period, Qt::Key_Slash};

template <std::size_t N>
bool listed(const std::array<Qt::Key, N>& keys, Qt::Key key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool is_digit(Qt::Key key) {
    return key >= Qt::Key_0 && key <= Qt::Key_9;
}

// Qt gives keypad and main-block keys the same codes, so the flag picks the list: Key_Asterisk
// passes only with it, Key_Comma only without it.
bool usable_key(Qt::Key key, bool keypad) {
    if (keypad) {
        return is_digit(key) || listed(KEYPAD_OPERATORS, key);
    }
    return (key >= Qt::Key_A && key <= Qt::Key_Z) || is_digit(key) ||
           (key >= Qt::Key_F1 && key <= Qt::Key_F24) || listed(PUNCTUATION_KEYS, key);
}

}  // namespace

std::optional<QKeyCombination> parse_hotkey(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const QKeySequence sequence(trimmed);
    if (sequence.isEmpty()) {
        return std::nullopt;
    }
    // Only the first combination counts; further ones are ignored.
    const QKeyCombination first = sequence[0];
    // The keypad flag is kept so that the backend can tell the keypad's key from its main-block
    // twin.
    const Qt::KeyboardModifiers modifiers =
        first.keyboardModifiers() & (HOTKEY_MODIFIERS | Qt::KeypadModifier);
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    const Qt::Key key = first.key() == Qt::Key_AsciiTilde ? Qt::Key_QuoteLeft : first.key();
    // The keypad flag alone does not count as a modifier: "Num+5" is rejected, "Ctrl+Num+5"
    // passes.
    if (!(modifiers & HOTKEY_MODIFIERS) || !usable_key(key, keypad)) {
        return std::nullopt;
    }
    return QKeyCombination(modifiers, key);
}

QString hotkey_taken_reason() {
    return QStringLiteral("该组合键已被其它程序（或本程序的另一个实例）占用");
}

GlobalHotkey::GlobalHotkey(QCoreApplication* application, std::unique_ptr<HotkeyBackend> backend,
                           QObject* parent)
    : QObject(parent),
      _application(application),
      _backend(backend ? std::move(backend) : make_platform_hotkey_backend(application)) {
    // A press reported while nothing is registered is dropped here.
    _backend->set_press_handler([this] {
        if (_registered_text) {
            emit activated();
        }
    });
}

GlobalHotkey::~GlobalHotkey() {
    // The application keeps a raw pointer to the filter: never leave it behind.
    unregister();
}

bool GlobalHotkey::register_hotkey(const QString& text) {
    // The old combination goes before the new text is checked, so after a failure none is in
    // effect.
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
    // A refusal returns before the text is stored, so unregister() will not release a grab that
    // never happened.
    if (const QString reason = _backend->grab(*combination); !reason.isEmpty()) {
        qCInfo(log_hotkey) << "the system refused" << text << "as the boss key -" << reason;
        _last_error = reason;
        return false;
    }
    _install_filter();
    _registered_text = text;
    return true;
}

void GlobalHotkey::unregister() {
    if (_registered_text) {
        _backend->release();
    }
    _registered_text.reset();
    _remove_filter();
}

bool GlobalHotkey::registered() const {
    return _registered_text.has_value();
}

QString GlobalHotkey::registered_text() const {
    return _registered_text.value_or(QString());
}

QString GlobalHotkey::last_error() const {
    return _last_error;
}

bool GlobalHotkey::nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) {
    if (!_backend->is_press(event_type, message, result)) {
        return false;
    }
    // Returning true ends Qt's handling of the message.
    emit activated();
    return true;
}

void GlobalHotkey::_install_filter() {
    // Installs at most once until _remove_filter() clears the flag.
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
    // The QPointer turns null once the application is destroyed; the flag is cleared either way.
    if (_application) {
        _application->removeNativeEventFilter(this);
    }
    _filter_installed = false;
}
