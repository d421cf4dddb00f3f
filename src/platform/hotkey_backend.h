#pragma once

#include <QByteArray>
#include <QKeyCombination>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class QCoreApplication;

// One system-wide key combination on one platform. The combination arrives in Qt's terms, as
// parse_hotkey gives it; each backend maps it to the codes of its own system.
class HotkeyBackend {
public:
    virtual ~HotkeyBackend() = default;
    // Why no combination can be registered on this system at all; empty when one can.
    virtual QString unavailable_reason() const = 0;
    // Grabs the combination; returns an empty text on success, else the reason.
    virtual QString grab(QKeyCombination combination) = 0;
    // Releases the grabbed combination, if any; safe to call at any time.
    virtual void release() = 0;
    // True when a native message is one press of the grabbed combination (auto-repeat of a
    // held key is not a new press). `result` is set as the event filter must report it.
    virtual bool is_press(const QByteArray& event_type, void* message, qintptr* result) = 0;

    // Where a backend whose presses do not pass the native event filter reports them.
    void set_press_handler(std::function<void()> handler) { _on_press = std::move(handler); }

protected:
    void _pressed() const {
        if (_on_press) {
            _on_press();
        }
    }

private:
    std::function<void()> _on_press;
};

// The backend of the platform this program was built for.
std::unique_ptr<HotkeyBackend> make_platform_hotkey_backend(QCoreApplication* application);
