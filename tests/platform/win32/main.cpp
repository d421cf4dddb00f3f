/*
 * A small test runner for the Win32 code that does without Qt. Registrar objects put tests and
 * child commands into two lists, which wmain then works through. Without arguments it runs every
 * test; with arguments it looks up the first as a command and returns that command's result, so a
 * test can start this same program as a child process and judge it by its exit code.
 */
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "win32_test.h"

namespace win32_test {

namespace {

struct TestCase {
    const char* name;
    TestFunction run;
};

// A static inside the function exists from its first use on, so registrars in other source files
// can add to it whatever the order of static initialisation.
std::vector<TestCase>& tests() {
    static std::vector<TestCase> all;
    return all;
}

std::vector<std::pair<std::wstring, CommandFunction>>& commands() {
    static std::vector<std::pair<std::wstring, CommandFunction>> all;
    return all;
}

bool current_failed = false;

}  // namespace

Registrar::Registrar(const char* name, TestFunction test) {
    tests().push_back({name, test});
}

CommandRegistrar::CommandRegistrar(const wchar_t* name, CommandFunction command) {
    commands().emplace_back(name, command);
}

// Only marks the running test as failed; it does not end it.
void fail(const char* file, int line, const std::string& what) {
    current_failed = true;
    std::printf("    %s:%d: %s\n", file, line, what.c_str());
}

std::wstring self_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A result equal to the buffer size means the path was cut off, so the buffer doubles:
        // 260, 520, 1040.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Returns the exit code, or -1 if the program did not start or ran past the timeout.
int run_command_line(const std::wstring& command_line, unsigned timeout_ms) {
    // CreateProcessW may write into the command line, so it gets a copy.
    std::wstring writable = command_line;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return -1;
    }
    int result = -1;
    if (WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) {
            result = static_cast<int>(code);
        }
    } else {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

int run_self(const std::wstring& arguments, unsigned timeout_ms) {
    return run_command_line(L"\"" + self_path() + L"\" " + arguments, timeout_ms);
}

}  // namespace win32_test

int wmain(int argc, wchar_t** argv) {
    // Unbuffered, so lines already printed survive a crash and keep their order with a child's
    // output.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc > 1) {
        const std::wstring name = argv[1];
        const std::vector<std::wstring> arguments(argv + 2, argv + argc);
        for (const auto& [command, function] : win32_test::commands()) {
            if (command == name) {
                return function(arguments);
            }
        }
        std::printf("unknown command\n");
        return 2;
    }

    int passed = 0;
    int failed = 0;
    for (const auto& test : win32_test::tests()) {
        win32_test::current_failed = false;
        test.run();
        std::printf("%s %s\n", win32_test::current_failed ? "FAIL" : "PASS", test.name);
        ++(win32_test::current_failed ? failed : passed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    // A run without a single test counts as failed.
    return failed == 0 && passed > 0 ? 0 : 1;
}
