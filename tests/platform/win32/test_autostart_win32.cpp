/*
 * Tests the autostart entry in the current user's Run key against the real registry. The tests
 * share one value name, so each clears the value or the whole key before relying on its absence,
 * and deletes it at the end. Two child commands let a copy of this program store its own path and
 * then prove, by its exit code, that the stored text starts it.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win/win32/autostart_win32.h"
#include "win32_test.h"

namespace {

const std::wstring VALUE_NAME = L"Lanmoor";

// Gives REG_NONE if the key or the value is missing. The null data pointers ask for the type
// alone.
DWORD value_type(const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, win32::RUN_KEY, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return REG_NONE;
    }
    DWORD type = REG_NONE;
    RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, nullptr);
    RegCloseKey(key);
    return type;
}

std::wstring full_path(const std::wstring& path) {
    std::wstring full(32768, L'\0');
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    full.resize(length);
    return full;
}

// Child mode: stores this program's own quoted path as the Run value.
int store_own_command(const std::vector<std::wstring>&) {
    const std::wstring command = win32::quote_command(full_path(win32_test::self_path()));
    return win32::write_run_value(VALUE_NAME, command) ? 0 : 1;
}
WIN32_COMMAND(L"store-own-command", store_own_command);

// Child mode: "exit-code N" ends with N.
int exit_with(const std::vector<std::wstring>& arguments) {
    // A wrong number of arguments gives 2, the same as an unknown command in wmain.
    return arguments.size() == 1 ? std::stoi(arguments[0]) : 2;
}
WIN32_COMMAND(L"exit-code", exit_with);

}  // namespace

WIN32_TEST(run_value_is_written_read_replaced_and_deleted) {
    const std::wstring first = L"\"C:\\Program Files\\Lanmoor\\lanmoor.exe\"";
    const std::wstring moved = L"\"D:\\Tools\\Lanmoor 2\\lanmoor.exe\"";
    CHECK(win32::delete_run_value(VALUE_NAME));
    CHECK(!win32::read_run_value(VALUE_NAME));

    CHECK(win32::write_run_value(VALUE_NAME, first));
    CHECK(win32::read_run_value(VALUE_NAME) == first);
    CHECK_EQ(value_type(VALUE_NAME), static_cast<DWORD>(REG_SZ));

    CHECK(win32::write_run_value(VALUE_NAME, moved));
    CHECK(win32::read_run_value(VALUE_NAME) == moved);

    CHECK(win32::delete_run_value(VALUE_NAME));
    CHECK(!win32::read_run_value(VALUE_NAME));
    // Deleting a value that is already gone still counts as success.
    CHECK(win32::delete_run_value(VALUE_NAME));
}

WIN32_TEST(a_missing_run_key_counts_as_deleted_and_is_created_on_write) {
    const LSTATUS removed = RegDeleteKeyW(HKEY_CURRENT_USER, win32::RUN_KEY);
    // An earlier run may have left no key at all, so a missing one is as good as a deleted one.
    CHECK(removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND);
    CHECK(win32::delete_run_value(VALUE_NAME));
    CHECK(!win32::read_run_value(VALUE_NAME));

    CHECK(win32::write_run_value(VALUE_NAME, L"\"C:\\lanmoor.exe\""));
    CHECK(win32::read_run_value(VALUE_NAME) == std::wstring(L"\"C:\\lanmoor.exe\""));
    CHECK(win32::delete_run_value(VALUE_NAME));
}

WIN32_TEST(other_value_types_do_not_read_as_a_command) {
    HKEY key = nullptr;
    CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, win32::RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &key, nullptr) == ERROR_SUCCESS);
    const DWORD number = 1;
    RegSetValueExW(key, VALUE_NAME.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof(number));
    RegCloseKey(key);
    // A number must read as no value, yet the delete below has to remove it whatever its type.
    CHECK(!win32::read_run_value(VALUE_NAME));
    CHECK(win32::delete_run_value(VALUE_NAME));
}

WIN32_TEST(an_executable_in_a_folder_with_blanks_and_chinese_is_stored_as_one_command) {
    std::wstring temp(MAX_PATH + 1, L'\0');
    temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
    // GetTempPathW ends its result with a backslash, so the folder name follows directly.
    const std::wstring folder = full_path(temp) + L"看盘 工具 Lanmoor";
    const std::wstring copy = folder + L"\\lanmoor.exe";
    CreateDirectoryW(folder.c_str(), nullptr);
    CHECK(CopyFileW(win32_test::self_path().c_str(), copy.c_str(), FALSE));

    CHECK(win32::delete_run_value(VALUE_NAME));
    // The copy has to store the entry itself, because the command uses the path of the running
    // program.
    CHECK_EQ(win32_test::run_command_line(L"\"" + copy + L"\" store-own-command"), 0);
    const auto stored = win32::read_run_value(VALUE_NAME);
    CHECK(stored);
    CHECK(*stored == L"\"" + copy + L"\"");

    // The stored text starts that very program, blanks and all.
    CHECK_EQ(win32_test::run_command_line(*stored + L" exit-code 7"), 7);

    CHECK(win32::delete_run_value(VALUE_NAME));
    // The child has ended by now, so its file can be deleted, and it must go first because only an
    // empty folder can be removed.
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}
