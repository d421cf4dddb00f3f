/*
 * Checks the hotkey wrapper against the real system: registering, releasing, recognising the
 * message and typing the keys. Windows gives a combination to one holder at a time, so the refusal
 * to another process is tested by running this program again in child mode, whose exit code brings
 * back the error. The tests share one id and one combination, so a test that registers must
 * release before it ends.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "core/win32/hotkey_win32.h"
#include "win32_test.h"

namespace {

constexpr int HOTKEY_ID = 161;
// MOD_ALT (1) with MOD_NOREPEAT (0x4000); in decimal 16385, the mask in CHILD_ALT_GRAVE, which
// must change with it.
constexpr unsigned ALT_NOREPEAT = 0x4001;
constexpr unsigned VK_GRAVE = 192;

// Child mode: "register-hotkey MASK VK" exits with 0 or the error code of the refusal.
int register_in_child(const std::vector<std::wstring>& arguments) {
    if (arguments.size() != 2) {
        return 2;
    }
    // std::stoul reads decimal here, so a mask written as 0x4001 would come out as 0.
    const auto registration =
        win32::register_hotkey(HOTKEY_ID, std::stoul(arguments[0]), std::stoul(arguments[1]));
    if (registration.ok) {
        win32::unregister_hotkey(HOTKEY_ID);
        return 0;
    }
    return static_cast<int>(registration.error);
}
WIN32_COMMAND(L"register-hotkey", register_in_child);

const std::wstring CHILD_ALT_GRAVE = L"register-hotkey 16385 192";

// Waits for one message of the kind on this thread's queue.
bool wait_for_message(MSG& message, UINT kind, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to 0.
    while (GetTickCount() - start < timeout_ms) {
        if (PeekMessageW(&message, nullptr, kind, kind, PM_REMOVE)) {
            return true;
        }
        // Wakes on new input only, so the 50 ms bound makes sure the queue is looked at again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
}

void send_key(WORD virtual_key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(input));
}

}  // namespace

WIN32_TEST(a_registered_combination_is_refused_to_a_second_process) {
    const auto first = win32::register_hotkey(HOTKEY_ID, ALT_NOREPEAT, VK_GRAVE);
    CHECK(first.ok);
    CHECK_EQ(first.error, 0ul);

    // 1409 is ERROR_HOTKEY_ALREADY_REGISTERED; the child must run while this process still holds
    // the combination.
    CHECK_EQ(win32_test::run_self(CHILD_ALT_GRAVE), 1409);

    win32::unregister_hotkey(HOTKEY_ID);
    CHECK_EQ(win32_test::run_self(CHILD_ALT_GRAVE), 0);
}

WIN32_TEST(unregistering_twice_is_harmless) {
    CHECK(win32::register_hotkey(HOTKEY_ID, ALT_NOREPEAT, VK_GRAVE).ok);
    CHECK(win32::unregister_hotkey(HOTKEY_ID));
    CHECK(!win32::unregister_hotkey(HOTKEY_ID));
    // And the combination is free again for anyone.
    CHECK_EQ(win32_test::run_self(CHILD_ALT_GRAVE), 0);
    CHECK(win32::register_hotkey(HOTKEY_ID, ALT_NOREPEAT, VK_GRAVE).ok);
    win32::unregister_hotkey(HOTKEY_ID);
}

WIN32_TEST(the_same_id_twice_is_refused_with_its_own_error) {
    // A stale error is planted so that a success reporting it instead of 0 would fail.
    SetLastError(ERROR_ACCESS_DENIED);
    const auto first = win32::register_hotkey(HOTKEY_ID, ALT_NOREPEAT, VK_GRAVE);
    CHECK(first.ok);
    CHECK_EQ(first.error, 0ul);
    const auto twice = win32::register_hotkey(HOTKEY_ID, ALT_NOREPEAT, VK_GRAVE);
    CHECK(!twice.ok);
    CHECK_EQ(twice.error, 1409ul);
    win32::unregister_hotkey(HOTKEY_ID);
}

WIN32_TEST(only_the_hotkey_message_of_our_id_is_a_press) {
    MSG message{};
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // gives the thread its queue
    const DWORD thread = GetCurrentThreadId();
    CHECK(PostThreadMessageW(thread, WM_HOTKEY, HOTKEY_ID, MAKELPARAM(MOD_ALT, VK_GRAVE)));
    CHECK(wait_for_message(message, WM_HOTKEY, 2000));
    CHECK(win32::is_hotkey_message(&message, HOTKEY_ID));
    CHECK(!win32::is_hotkey_message(&message, HOTKEY_ID + 1));

    // Same id in wParam, other message: the id alone must not count.
    CHECK(PostThreadMessageW(thread, WM_APP, HOTKEY_ID, 0));
    CHECK(wait_for_message(message, WM_APP, 2000));
    CHECK(!win32::is_hotkey_message(&message, HOTKEY_ID));
    CHECK(!win32::is_hotkey_message(nullptr, HOTKEY_ID));
}

WIN32_TEST(typing_the_combination_posts_the_hotkey_message) {
    CHECK(win32::register_hotkey(HOTKEY_ID, ALT_NOREPEAT, VK_GRAVE).ok);
    // Alt goes down first and up last, so that it is held while the key is pressed.
    send_key(VK_MENU, true);
    send_key(VK_GRAVE, true);
    send_key(VK_GRAVE, false);
    send_key(VK_MENU, false);
    MSG message{};
    const bool arrived = wait_for_message(message, WM_HOTKEY, 5000);
    win32::unregister_hotkey(HOTKEY_ID);
    CHECK(arrived);
    CHECK(win32::is_hotkey_message(&message, HOTKEY_ID));
    // The message carries the modifiers without the no-repeat bit: 1, not 0x4001.
    CHECK_EQ(LOWORD(message.lParam), MOD_ALT);
    CHECK_EQ(HIWORD(message.lParam), VK_GRAVE);
}
