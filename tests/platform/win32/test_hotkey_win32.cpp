/*
 * Checks hotkey registration against the real system, within one process and between two. The test
 * program starts itself again in a command mode, so that a second process asks for the same
 * combination and reports the outcome as its exit code. Presses are made with SendInput and reach
 * the window's callback only while the test thread pumps messages, which dispatch_until does. The
 * tests share one id and mostly one combination, so each relies on the previous window having
 * given its hotkey up.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win/win32/hotkey_win32.h"
#include "win32_test.h"

namespace {

constexpr int HOTKEY_ID = 161;
constexpr unsigned ALT_NOREPEAT = 0x4001;
constexpr unsigned CONTROL_NOREPEAT = 0x4002;
constexpr unsigned VK_GRAVE = 192;

// Child mode: "register-hotkey MASK VK" exits with 0 or the error code of the refusal.
int register_in_child(const std::vector<std::wstring>& arguments) {
    // A wrong argument count exits with 2, which matches neither result the tests expect (0 or
    // 1409).
    if (arguments.size() != 2) {
        return 2;
    }
    // A grab that succeeds lasts no longer than the child, so the parent can register the
    // combination again afterwards.
    win32::HotkeyWindow window(HOTKEY_ID, [] {});
    const auto registration =
        window.register_hotkey(std::stoul(arguments[0]), std::stoul(arguments[1]));
    return registration.ok ? 0 : static_cast<int>(registration.error);
}
WIN32_COMMAND(L"register-hotkey", register_in_child);

// 16385 is ALT_NOREPEAT (0x4001) in decimal and 192 is VK_GRAVE. The child parses decimal text, so
// these must change together with the constants.
const std::wstring CHILD_ALT_GRAVE = L"register-hotkey 16385 192";

// Runs a plain message loop, as the system's own modal loops do (no filter, only dispatch),
// until `done` or the time limit.
template <typename Done>
bool dispatch_until(Done done, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        if (GetTickCount() - start >= timeout_ms) {
            return false;
        }
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Sleeps until input arrives, but 20 ms at most, so that `done` and the time limit are
        // looked at again without a busy loop.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

void send_keys(const std::vector<WORD>& keys) {
    std::vector<INPUT> inputs;
    for (const WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    // Keys go up in reverse order: Alt down, grave down, grave up, Alt up. The modifier is thus
    // held for the whole press.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace

WIN32_TEST(the_hotkey_window_is_a_message_only_window) {
    win32::HotkeyWindow window(HOTKEY_ID, [] {});
    CHECK(window.valid());
    const auto handle = static_cast<HWND>(window.handle());
    CHECK(FindWindowExW(HWND_MESSAGE, nullptr, L"LanmoorHotkeyWindow", nullptr) == handle);
    CHECK(!IsWindowVisible(handle));
}

WIN32_TEST(a_registered_combination_is_refused_to_a_second_process) {
    win32::HotkeyWindow window(HOTKEY_ID, [] {});
    const auto first = window.register_hotkey(ALT_NOREPEAT, VK_GRAVE);
    CHECK(first.ok);
    CHECK_EQ(first.error, 0ul);

    CHECK_EQ(win32_test::run_self(CHILD_ALT_GRAVE), 1409);

    // The same child command now succeeds, which shows that the parent's grab caused the refusal.
    CHECK(window.unregister_hotkey());
    CHECK_EQ(win32_test::run_self(CHILD_ALT_GRAVE), 0);
}

WIN32_TEST(unregistering_twice_is_harmless) {
    win32::HotkeyWindow window(HOTKEY_ID, [] {});
    CHECK(window.register_hotkey(ALT_NOREPEAT, VK_GRAVE).ok);
    CHECK(window.unregister_hotkey());
    CHECK(!window.unregister_hotkey());
    // And the combination is free again for anyone.
    CHECK_EQ(win32_test::run_self(CHILD_ALT_GRAVE), 0);
    CHECK(window.register_hotkey(ALT_NOREPEAT, VK_GRAVE).ok);
}

WIN32_TEST(the_same_id_twice_is_refused_with_its_own_error) {
    win32::HotkeyWindow window(HOTKEY_ID, [] {});
    // Plants a stale error: a successful registration must report 0, not whatever the thread's
    // last error happened to be.
    SetLastError(ERROR_ACCESS_DENIED);
    const auto first = window.register_hotkey(ALT_NOREPEAT, VK_GRAVE);
    CHECK(first.ok);
    CHECK_EQ(first.error, 0ul);
    const auto twice = window.register_hotkey(ALT_NOREPEAT, VK_GRAVE);
    CHECK(!twice.ok);
    CHECK_EQ(twice.error, 1409ul);
}

WIN32_TEST(a_press_reaches_the_window_through_a_plain_dispatch_loop) {
    // Declared before the window, whose callback refers to it, so it is destroyed after the
    // window.
    int presses = 0;
    win32::HotkeyWindow window(HOTKEY_ID, [&presses] { ++presses; });
    CHECK(window.register_hotkey(ALT_NOREPEAT, VK_GRAVE).ok);
    send_keys({VK_MENU, VK_GRAVE});
    CHECK(dispatch_until([&] { return presses == 1; }, 5000));
    // A hotkey message of another id is not a press.
    CHECK(PostMessageW(static_cast<HWND>(window.handle()), WM_HOTKEY, HOTKEY_ID + 1, 0));
    // A condition that is never true makes this a fixed 300 ms of pumping, time for a wrongly
    // counted press to show up.
    dispatch_until([] { return false; }, 300);
    CHECK_EQ(presses, 1);
}

WIN32_TEST(a_keypad_key_is_not_its_main_row_twin) {
    int presses = 0;
    win32::HotkeyWindow window(HOTKEY_ID, [&presses] { ++presses; });
    CHECK(window.register_hotkey(CONTROL_NOREPEAT, VK_NUMPAD1).ok);
    send_keys({VK_CONTROL, '1'});
    dispatch_until([] { return false; }, 500);
    CHECK_EQ(presses, 0);
    send_keys({VK_CONTROL, VK_NUMPAD1});
    CHECK(dispatch_until([&] { return presses == 1; }, 5000));
}
