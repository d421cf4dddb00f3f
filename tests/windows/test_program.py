"""The staged lanmoor.exe under Wine: its window and quotes, the floating windows, the boss key
through RegisterHotKey, a drag, config.json with CR LF, start at login in the Run key as the
configuration says and as the program settings dialog switches it, quotes over HTTPS from a
server whose certificate the user's roots vouch for and none from one they do not, and a second
copy. A click on Wine's tray icon opens the program's menu only now and then here, so the tray
is not used: each run is ended by the test, and the dialog is opened from the main window's
toolbar.

    test_program.py QUOTE_SIM
"""

import json
import os
import sys

import desktop as wine_desktop
import wine
from desktop import NAME, PRICE, at
from wine import check, harness, wait_for

QUOTE_SIM = sys.argv[1]
CONFIG = {
    "stocks": ["sh600519", "sz000001"],
    "windows": {PRICE: {"open": True, "x": 400, "y": 300},
                NAME: {"open": True, "x": 400, "y": 420}},
    "flash_new_window": False,
    "boss_key_hide_main": False,
    "autostart": False,
}


def test_window_quotes_floating_windows_boss_key_and_drag():
    with wine_desktop.Session(QUOTE_SIM) as session:
        desktop = session.desktop
        session.write_config(CONFIG)
        program = session.start(session.staged_copy())
        main = program.wait_main_window()
        wait_for(lambda: ["sh600519", "sz000001"] in session.sim.requested_code_lists(), 30,
                 "a request for the watch list")

        floats = program.floating_windows(2)
        price = wait_for(lambda: at(desktop, floats, 400, 300), 10, "the price window at 400,300")
        check(at(desktop, floats, 400, 420), "the name window did not reopen at 400,420")

        # Alt+` reaches the program through RegisterHotKey: hide, then restore.
        desktop.xdotool("key", "alt+grave")
        wait_for(lambda: not any(desktop.viewable(w) for w in floats), 10,
                 "the boss key to hide the floating windows")
        check(desktop.viewable(main), "the boss key hid the main window, which it keeps")
        desktop.xdotool("key", "alt+grave")
        wait_for(lambda: all(desktop.viewable(w) for w in floats), 10,
                 "the boss key to restore the floating windows")

        # A left drag moves the window through the system's move loop; the new place is saved.
        desktop.drag(price, 150, 80, steps=10, pause=0.02, hold=0.3)
        wait_for(lambda: at(desktop, [price], 550, 380), 10,
                 lambda: f"the price window at 550,380; it is at {place(desktop, price)}")
        wait_for(lambda: saved_place(session, PRICE) == (550, 380, True), 10,
                 lambda: f"the saved place 550,380; it is {saved_place(session, PRICE)}")
        with open(session.config_path, "rb") as saved:
            raw = saved.read()
        check(b"\r\n" in raw and raw.count(b"\n") == raw.count(b"\r\n"),
              "config.json is not written with CR LF line ends")

        program.end()

        again = session.start(session.staged_copy())
        again.wait_main_window()
        floats = again.floating_windows(2)
        wait_for(lambda: at(desktop, floats, 550, 380), 15,
                 lambda: "the dragged window reopened at 550,380; they are at "
                 + str([place(desktop, w) for w in floats]))
        again.end()


def test_start_at_login_follows_the_configuration():
    with wine_desktop.Session(QUOTE_SIM) as session:
        staged = session.staged_copy()
        quoted = f'"{wine.windows_path(staged)}"'
        session.write_config(dict(CONFIG, windows={}, autostart=True))
        program = session.start(staged)
        program.wait_main_window()
        wait_for(lambda: session.wine.run_value() == quoted, 15,
                 lambda: f"the Run value {quoted}; it is {session.wine.run_value()}")
        program.end()

        session.write_config(dict(CONFIG, windows={}, autostart=False))
        program = session.start(staged)
        program.wait_main_window()
        wait_for(lambda: session.wine.run_value() is None, 15, "the Run value to go")
        program.end()


def test_start_at_login_switched_in_the_program_settings():
    with wine_desktop.Session(QUOTE_SIM) as session:
        staged = session.staged_copy()
        quoted = f'"{wine.windows_path(staged)}"'
        session.write_config(dict(CONFIG, windows={}, autostart=False))
        program = session.start(staged)
        main = program.wait_main_window()
        for switched_on, run_value in ((True, quoted), (False, None)):
            dialog = program.open_program_settings(main)
            # The dialog opens with the focus on the start-at-login box: Space switches it and
            # Return is OK.
            session.desktop.xdotool("key", "space", "Return")
            wait_for(lambda: not session.desktop.viewable(dialog), 10, "the dialog to close")
            wait_for(lambda: session.wine.run_value() == run_value, 15,
                     lambda: f"the Run value {run_value}; it is {session.wine.run_value()}")
            saved = harness.read_config(session.config_path).get("autostart")
            check(saved is switched_on, f"autostart saved as {saved}, not {switched_on}")
        program.end()


def test_keypad_boss_key_is_not_its_main_row_twin():
    with wine_desktop.Session(QUOTE_SIM) as session:
        desktop = session.desktop
        session.write_config(dict(CONFIG, hotkey="Ctrl+Num+1"))
        program = session.start(session.staged_copy())
        program.wait_main_window()
        floats = program.floating_windows(2)
        desktop.xdotool("key", "Num_Lock")  # Xvfb starts with it off: the keypad gives digits
        desktop.xdotool("key", "ctrl+1")
        desktop.xdotool("key", "ctrl+KP_1")
        wait_for(lambda: not any(desktop.viewable(w) for w in floats), 10,
                 "Ctrl+keypad 1 to hide the floating windows")
        desktop.xdotool("key", "ctrl+1")
        # The main-row key is not the boss key: the windows stay hidden until the keypad key.
        desktop.xdotool("key", "ctrl+KP_1")
        wait_for(lambda: all(desktop.viewable(w) for w in floats), 10,
                 "Ctrl+keypad 1 to restore the floating windows")
        program.end()


def test_quotes_over_https_from_a_trusted_server_only():
    with wine_desktop.Session(QUOTE_SIM, https=True) as session:
        staged = session.staged_copy()
        session.write_config(dict(CONFIG, windows={}))
        program = session.start(staged)
        program.wait_main_window()
        wait_for(lambda: session.sim.closed_without_request(), 30,
                 "the program to close its connection to the untrusted server")
        check(not session.sim.requests(), f"requests went out: {session.sim.requests()}")
        program.end()

        session.trust_test_authority()
        program = session.start(staged)
        program.wait_main_window()
        wait_for(lambda: ["sh600519", "sz000001"] in session.sim.requested_code_lists(), 30,
                 "the request over HTTPS to the trusted server")
        program.end()


def test_the_end_of_the_session_saves_as_the_quit_does():
    """A log-off or a shut-down, which asks every program to save and then ends it: a user who
    never quits from the tray keeps the main window's place all the same."""
    with wine_desktop.Session(QUOTE_SIM) as session:
        session.write_config(dict(CONFIG, windows={}))
        program = session.start(session.staged_copy())
        program.wait_main_window()
        wait_for(lambda: ["sh600519", "sz000001"] in session.sim.requested_code_lists(), 30,
                 "a request for the watch list")
        kept = os.path.join(session.config_dir, "window_state.json")
        check(not os.path.exists(kept), "window_state.json before the end of the session")

        session.wine.run(["wineboot", "--end-session"], timeout=60)
        wait_for(lambda: os.path.exists(kept), 15, "window_state.json at the end of the session")
        with open(kept, encoding="utf-8") as source:
            place = json.load(source)["main_window"]
        # The size of a first run, which nothing changed.
        check((place["width"], place["height"]) == (780, 440), f"window_state.json holds {place}")
        program.end()


def place(desktop, window):
    info = desktop.window_info(window) or {}
    return info.get("x"), info.get("y")


def saved_place(session, key):
    try:
        record = harness.read_config(session.config_path)["windows"][key]
    except (OSError, ValueError, KeyError):
        return None
    return record.get("x"), record.get("y"), record.get("open")


def test_second_copy_says_already_running():
    with wine_desktop.Session(QUOTE_SIM) as session:
        session.write_config(dict(CONFIG, windows={}))
        first = session.start(session.staged_copy())
        first.wait_main_window()
        second = session.start(session.staged_copy())
        def box():
            for window in session.desktop.windows_of(second.pid):
                info = session.desktop.window_info(window)
                if info and info["viewable"] and "Lanmoor" in info["name"]:
                    return window
            return None
        found = wait_for(box, 30, "the box of the second copy")
        session.desktop.xdotool("windowactivate", "--sync", str(found))
        session.desktop.xdotool("key", "Return")
        check(second.wait_exit() == 0, "the second copy did not end with 0")
        check(first.process.poll() is None, "the first copy ended")
        first.end()


if __name__ == "__main__":
    wine.skip_without_windows_qt()
    sys.exit(harness.run_tests([test_window_quotes_floating_windows_boss_key_and_drag,
                                test_start_at_login_follows_the_configuration,
                                test_start_at_login_switched_in_the_program_settings,
                                test_keypad_boss_key_is_not_its_main_row_twin,
                                test_quotes_over_https_from_a_trusted_server_only,
                                test_second_copy_says_already_running,
                                test_the_end_of_the_session_saves_as_the_quit_does]))
