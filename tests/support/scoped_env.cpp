/*
 * Remembers a variable's earlier state and restores it on destruction; nested objects must end in
 * reverse order.
 */
#include "support/scoped_env.h"

// Only the pointer is kept, so `name` must outlive the object.
ScopedEnv::ScopedEnv(const char* name, std::optional<QByteArray> value) : _name(name) {
    if (qEnvironmentVariableIsSet(name)) {
        _previous = qgetenv(name);
    }
    if (value) {
        qputenv(name, *value);
    } else {
        qunsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (_previous) {
        qputenv(_name, *_previous);
    } else {
        qunsetenv(_name);
    }
}
