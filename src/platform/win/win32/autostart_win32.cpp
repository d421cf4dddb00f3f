/*
 * Reads, writes and deletes one named value under the current user's Run key. Each operation opens
 * the key anew with just the access right it needs, and RegistryKey closes it on return, so no
 * handle outlives a call. Reading measures the value first and fetches it second. Failures come
 * back as an empty optional or false, without the error code.
 */
#include "platform/win/win32/autostart_win32.h"

#include <windows.h>

namespace win32 {

namespace {

// Closes a registry key on every way out.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (_key != nullptr) {
            RegCloseKey(_key);
        }
    }
    // A copy would close the same handle a second time.
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // For the open and create calls to fill. Use it once per object: a second handle would
    // overwrite the first without closing it.
    HKEY* out() { return &_key; }
    HKEY get() const { return _key; }

private:
    HKEY _key = nullptr;
};

}  // namespace

std::optional<std::wstring> read_run_value(const std::wstring& name) {
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Accepts both string types and returns %NAME% parts unexpanded, as they are stored; a value
    // of another type makes the call fail.
    constexpr DWORD STRING_TYPES = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    // The value may change between the two calls: retry a few times on a grown value.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        if (RegGetValueW(key.get(), nullptr, name.c_str(), STRING_TYPES, nullptr, nullptr, &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        // The size is in bytes: 20 bytes give room for 10 characters, plus one spare.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        DWORD filled = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        const LSTATUS status = RegGetValueW(key.get(), nullptr, name.c_str(), STRING_TYPES, nullptr,
                                            text.data(), &filled);
        if (status == ERROR_MORE_DATA) {
            continue;
        }
        if (status != ERROR_SUCCESS) {
            return std::nullopt;
        }
        // The stored size counts the terminating null that RegGetValueW guarantees.
        text.resize(filled / sizeof(wchar_t));
        // The stored data may end in more than one null; none of them may remain in the text.
        while (!text.empty() && text.back() == L'\0') {
            text.pop_back();
        }
        return text;
    }
    // A value that outgrew its buffer on all four attempts counts as unreadable.
    return std::nullopt;
}

bool write_run_value(const std::wstring& name, const std::wstring& data) {
    RegistryKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        key.out(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // REG_SZ data is measured in bytes and includes the terminating null: 10 characters are stored
    // as 22 bytes.
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data.c_str()), bytes) == ERROR_SUCCESS;
}

bool delete_run_value(const std::wstring& name) {
    RegistryKey key;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_SET_VALUE, key.out());
    if (opened == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    if (opened != ERROR_SUCCESS) {
        return false;
    }
    const LSTATUS deleted = RegDeleteValueW(key.get(), name.c_str());
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

std::wstring quote_command(const std::wstring& absolute_path) {
    // Nothing needs escaping, since a Windows path cannot contain a double quote.
    return L"\"" + absolute_path + L"\"";
}

}  // namespace win32
