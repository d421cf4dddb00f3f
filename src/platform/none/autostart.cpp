#include "platform/autostart_backend.h"

// No start-at-login mechanism: nothing is ever enabled, so disabling always succeeds.
namespace autostart::backend {

bool supported() {
    return false;
}

Mechanism mechanism() {
    return Mechanism::none;
}

QString quote_command(const QString& absolute_path) {
    return QLatin1Char('"') + absolute_path + QLatin1Char('"');
}

bool is_enabled() {
    return false;
}

bool write(const QString&) {
    return false;
}

bool remove() {
    return true;
}

QString location() {
    return {};
}

}  // namespace autostart::backend
