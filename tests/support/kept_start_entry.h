#pragma once

#include <QString>
#include <optional>
#include <string>

#include "support/scoped_env.h"

// Keeps the user's own start-at-login entry out of a test's way: on Linux the entries go to
// `config_home` while the object lives; on Windows, where the registry has no such
// redirection, the user's Run value is set aside and put back at the end.
class KeptStartEntry final {
public:
    explicit KeptStartEntry(const QString& config_home);
    ~KeptStartEntry();
    KeptStartEntry(const KeptStartEntry&) = delete;
    KeptStartEntry& operator=(const KeptStartEntry&) = delete;

private:
    ScopedEnv _config_home;
    std::optional<std::wstring> _kept_run_value;
};
