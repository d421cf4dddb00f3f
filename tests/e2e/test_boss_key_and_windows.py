"""The boss key hides and restores the floating windows (and the main window); a dragged
floating window keeps its place across the tray's quit and the next start."""

import os
import sys
import time

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM = sys.argv[1], sys.argv[2]
PRICE, NAME = "sh600519|price", "sh600519|name"


def placed(desktop, program, count):
    """The viewable floating windows by position once there are `count` of them."""
    def find():
        windows = [w for w in desktop.floating_windows(program.pid) if desktop.viewable(w)]
        return windows if len(windows) == count else None
    return wait_for(find, 15, f"{count} floating windows on screen")


def at(desktop, windows, x, y):
    for window in windows:
        info = desktop.window_info(window)
        if abs(info["x"] - x) <= 2 and abs(info["y"] - y) <= 2:
            return window
    return None


def test_boss_key_drag_and_reopen():
    with harness.Desktop() as desktop, harness.QuoteSim(desktop, QUOTE_SIM) as sim:
        appdata = os.path.join(desktop.workdir, "appdata")
        path = harness.write_config(appdata, {
            "stocks": ["sh600519"],
            "windows": {PRICE: {"open": True, "x": 400, "y": 300},
                        NAME: {"open": True, "x": 400, "y": 420}},
            "boss_key_hide_main": True,
            "flash_new_window": False,
        })

        program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint)
        main = program.wait_main_window()
        floats = placed(desktop, program, 2)
        price = wait_for(lambda: at(desktop, floats, 400, 300), 10, "the price window at 400,300")

        # Boss key: both floating windows and the main window go.
        desktop.xdotool("key", "alt+grave")
        wait_for(lambda: not any(desktop.viewable(w) for w in floats + [main]), 10,
                 "the boss key to hide everything")
        # Again: the floating windows come back, the main window stays hidden.
        desktop.xdotool("key", "alt+grave")
        wait_for(lambda: all(desktop.viewable(w) for w in floats), 10,
                 "the boss key to restore the floating windows")
        time.sleep(0.3)
        check(not desktop.viewable(main), "restoring showed the main window")

        # Drag the price window by 150, 80.
        info = desktop.window_info(price)
        start_x, start_y = info["x"] + info["width"] // 2, info["y"] + info["height"] // 2
        desktop.xdotool("mousemove", str(start_x), str(start_y))
        desktop.xdotool("mousedown", "1")
        for step in range(1, 11):
            desktop.xdotool("mousemove", str(start_x + 15 * step), str(start_y + 8 * step))
            time.sleep(0.02)
        desktop.xdotool("mouseup", "1")
        wait_for(lambda: at(desktop, [price], 550, 380), 10, "the price window at 550,380")

        program.quit_from_tray()
        check(program.wait_exit() == 0, "the program did not end with 0")
        record = harness.read_config(path)["windows"][PRICE]
        check((record.get("x"), record.get("y"), record.get("open")) == (550, 380, True),
              f"the saved price window record is {record}")

        again = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint)
        again.wait_main_window()
        floats = placed(desktop, again, 2)
        wait_for(lambda: at(desktop, floats, 550, 380), 10,
                 lambda: "the reopened window at 550,380; the floating windows are at " +
                 str([(i["x"], i["y"]) for i in map(desktop.window_info, floats) if i]))
        check(at(desktop, floats, 400, 420), "the name window did not reopen at 400,420")
        again.quit_from_tray()
        check(again.wait_exit() == 0, "the second run did not end with 0")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_boss_key_drag_and_reopen]))
