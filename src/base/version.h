#pragma once

#include <QString>
#include <string>
#include <vector>

// Program identity: the one place that holds it.
inline constexpr char APP_NAME[] = "Lanmoor";
inline constexpr char APP_VERSION[] = "1.0.0";
// Internal name: the application name and the configuration folder.
inline constexpr char APP_INTERNAL_NAME[] = "Vessamo";

// A version as whole numbers of any size. Each number is held as its decimal digits without
// leading zeros ("0" for zero), so "1.0.99999999999999999999" compares without overflow.
using VersionTuple = std::vector<std::string>;

VersionTuple parse_version(const QString& text);
bool is_newer(const QString& server_version, const QString& local_version = APP_VERSION);
