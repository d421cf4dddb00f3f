#pragma once

#include <QByteArray>
#include <optional>

// Sets (or with no value, unsets) an environment variable for the lifetime of the object.
class ScopedEnv final {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* _name;
    std::optional<QByteArray> _previous;
};
