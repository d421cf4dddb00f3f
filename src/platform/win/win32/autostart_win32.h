#pragma once

#include <optional>
#include <string>

// The current user's Run key, without Qt:
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run.
namespace win32 {

inline constexpr wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The text of a string value, or none when the key or the value is missing or unreadable.
std::optional<std::wstring> read_run_value(const std::wstring& name);
// Creates the key when needed and stores the value as REG_SZ, replacing earlier data.
bool write_run_value(const std::wstring& name, const std::wstring& data);
// A missing key or value counts as deleted.
bool delete_run_value(const std::wstring& name);
// An absolute executable path in double quotes, so that a path with blanks stays one command.
std::wstring quote_command(const std::wstring& absolute_path);

}  // namespace win32
