#include "platform/hotkey_backend.h"

namespace {

// Systems with neither Windows hotkeys nor an X server to grab keys on.
class NoHotkeyBackend final : public HotkeyBackend {
public:
    QString unavailable_reason() const override { return QStringLiteral("当前系统不是 Windows"); }
    QString grab(QKeyCombination) override { return unavailable_reason(); }
    void release() override {}
    bool is_press(const QByteArray&, void*, qintptr*) override { return false; }
};

}  // namespace

std::unique_ptr<HotkeyBackend> make_platform_hotkey_backend(QCoreApplication*) {
    return std::make_unique<NoHotkeyBackend>();
}
