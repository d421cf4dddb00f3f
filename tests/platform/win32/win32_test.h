#pragma once

#include <cstdio>
#include <string>
#include <vector>

// A tiny test runner for the plain Win32 code, which is built without Qt and run under Wine.
namespace win32_test {

using TestFunction = void (*)();
// A mode of the test program run as a child process; its result is the exit code.
using CommandFunction = int (*)(const std::vector<std::wstring>& arguments);

struct Registrar {
    Registrar(const char* name, TestFunction test);
};
struct CommandRegistrar {
    CommandRegistrar(const wchar_t* name, CommandFunction command);
};

void fail(const char* file, int line, const std::string& what);

// The full path of this test program.
std::wstring self_path();
// Runs a program with a command line (program name first, quoted as needed) and returns its
// exit code, or -1 when it cannot start or does not end within the time limit.
int run_command_line(const std::wstring& command_line, unsigned timeout_ms = 30000);
// Runs this test program again in one of its command modes.
int run_self(const std::wstring& arguments, unsigned timeout_ms = 30000);

}  // namespace win32_test

#define WIN32_TEST(name)                                               \
    static void name();                                                \
    static const win32_test::Registrar name##_registrar(#name, &name); \
    static void name()

#define WIN32_COMMAND(name, function) \
    static const win32_test::CommandRegistrar function##_registrar(name, &function)

#define CHECK(condition)                                      \
    do {                                                      \
        if (!(condition)) {                                   \
            win32_test::fail(__FILE__, __LINE__, #condition); \
            return;                                           \
        }                                                     \
    } while (0)

#define CHECK_EQ(actual, expected)                                                        \
    do {                                                                                  \
        const auto actual_value = (actual);                                               \
        const auto expected_value = (expected);                                           \
        if (!(actual_value == expected_value)) {                                          \
            win32_test::fail(__FILE__, __LINE__,                                          \
                             std::string(#actual " == " #expected ", got ") +             \
                                 std::to_string(static_cast<long long>(actual_value)) +   \
                                 " instead of " +                                         \
                                 std::to_string(static_cast<long long>(expected_value))); \
            return;                                                                       \
        }                                                                                 \
    } while (0)
