#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/hotkey.h"
#include "platform/hotkey_backend.h"

// A hotkey backend for tests: records what was grabbed, refuses when told to, and delivers
// presses through the application's native event filters like a real system would.
class FakeHotkeyBackend final : public HotkeyBackend {
public:
    // Every grab asked for, refused ones included.
    std::vector<QKeyCombination> grabs;
    int releases = 0;
    // When set, the next grabs fail with this reason.
    QString refuse_reason;
    // Held by another program: a grab of it fails as taken.
    std::optional<QKeyCombination> taken;
    // When set, the system offers no hotkeys at all.
    QString unavailable;

    // The combination in effect, if any.
    std::optional<QKeyCombination> current() const { return _current; }
    // One press of the current combination (if any) through the installed native filters;
    // true when a filter handled it.
    bool press();

    QString unavailable_reason() const override { return unavailable; }
    QString grab(QKeyCombination combination) override;
    void release() override;
    bool is_press(const QByteArray& event_type, void* message, qintptr* result) override;

    static constexpr char EVENT_TYPE[] = "lanmoor_fake_hotkey";

private:
    std::optional<QKeyCombination> _current;
};
