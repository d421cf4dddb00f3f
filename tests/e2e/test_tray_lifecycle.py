"""The program is never left running out of reach, and never gives itself away: without a
tray host a close ends it; with one, balloons point at the icon, hiding says nothing, the
panels go and come back with the main window, which comes back at its place. Titles read as
set, and Qt's own texts are Chinese."""

import os
import socket
import subprocess
import sys
import time

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM = sys.argv[1], sys.argv[2]


def wm_name(desktop, window):
    """The title as the window manager reads it (_NET_WM_NAME, UTF-8)."""
    result = subprocess.run(["xprop", "-id", str(window), "_NET_WM_NAME"], env=desktop.env,
                            capture_output=True, text=True, timeout=10)
    value = result.stdout.partition("=")[2].strip()
    return value[1:-1] if value.startswith('"') else value


def closed_port():
    """A loopback port nobody listens on: a provider that is stopped."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def window_named(desktop, program, title):
    for window in desktop.windows_of(program.pid):
        if desktop.viewable(window) and wm_name(desktop, window) == title:
            return window
    return None


def test_without_a_tray_host_a_close_ends_the_program():
    with harness.Desktop(tray=False) as desktop:
        appdata = os.path.join(desktop.workdir, "appdata")
        # Hidden at start with no tray, the program could not be reached at all.
        harness.write_config(appdata, {"start_minimized": True})
        for run in ("first", "second"):
            program = harness.Program(desktop, PROGRAM, appdata)
            main = program.wait_main_window()
            check(wm_name(desktop, main) == "Lanmoor 1.0.0",
                  f"the window manager reads the title {wm_name(desktop, main)!r}")
            desktop.close_window(main)
            # The quit saves the settings with a flush to disk, which takes seconds beside a
            # build that writes hard; the harness's usual limit still catches a program left running.
            check(program.wait_exit() == 0, f"the {run} run did not end with 0")


def test_balloons_panels_and_places_with_a_tray_host():
    with harness.Desktop(accessibility=True) as desktop:
        appdata = os.path.join(desktop.workdir, "appdata")
        harness.write_config(appdata, {
            "stocks": ["sh600519"],
            "windows": {"sh600519|price": {"open": True, "x": 400, "y": 300}},
            "start_minimized": True,
            "boss_key_hide_main": True,
        })
        program = harness.Program(desktop, PROGRAM, appdata,
                                  endpoint=f"http://127.0.0.1:{closed_port()}")
        a11y = harness.Accessibility(desktop)
        icon = program.tray_icon()

        # The start-up balloon points at the icon, at the bottom right, not at 0,0.
        started = "已在后台运行，单击托盘图标可打开主窗口"
        wait_for(lambda: started in a11y.texts(program.pid), 10, "the start-up balloon")
        floats = set(desktop.floating_windows(program.pid))
        balloons = [info for window in desktop.windows_of(program.pid)
                    if window != icon and window not in floats
                    for info in [desktop.window_info(window)]
                    if info and info["viewable"] and info["width"] > 60]
        check(balloons and all(b["x"] > 960 and b["y"] > 540 for b in balloons),
              f"the start-up balloon stands at {[(b['x'], b['y']) for b in balloons]}")

        # A balloon over the icon would take the clicks meant for it.
        wait_for(lambda: started not in a11y.texts(program.pid), 10, "the start-up balloon to go")
        desktop.click(icon)
        main = program.wait_main_window()
        # Qt's own network reason, in Chinese.
        refused = "行情获取失败（第 1 次）：连接被拒绝 · 主行情源"
        wait_for(lambda: refused in a11y.status_texts(program.pid), 10,
                 lambda: f"{refused!r} in the status bar, which reads "
                         f"{a11y.status_texts(program.pid)}")

        # The main window comes back where it was.
        desktop.xdotool("windowmove", "--sync", str(main), "300", "200")
        placed = desktop.window_info(main)
        # The window manager tells the program of the move once it is done: a busy machine can
        # deliver the next click first, and the program would keep the place it knew.
        wait_for(lambda: (placed["x"], placed["y"]) in a11y.window_places(program.pid), 10,
                 lambda: f"the program to learn of the move to {placed['x']},{placed['y']}; "
                         f"it has {a11y.window_places(program.pid)}")
        # The accessibility bridge asks the X server where the window is; the program's own
        # idea follows the window manager's report, which a loaded machine delivers later.
        time.sleep(1)
        desktop.click(icon)
        wait_for(lambda: not desktop.viewable(main), 5, "a tray click to hide the main window")
        desktop.click(icon)
        wait_for(lambda: desktop.viewable(main), 5, "a tray click to show the main window")
        again = desktop.window_info(main)
        check((again["x"], again["y"]) == (placed["x"], placed["y"]),
              f"the main window came back at {again['x']},{again['y']}, "
              f"not at {placed['x']},{placed['y']}")

        # The settings panel, from the tray menu: its title as set.
        desktop.click(icon, "3")
        time.sleep(0.5)
        desktop.xdotool("key", "Up", "Up", "Up", "Return")  # "悬浮窗设置…"
        panel = wait_for(lambda: window_named(desktop, program, "悬浮窗设置"), 10,
                         "the settings panel titled exactly 悬浮窗设置")

        # Hiding: everything goes, and no balloon says so.
        desktop.xdotool("key", "alt+grave")
        wait_for(lambda: not any(desktop.viewable(w) for w in [main, panel, *floats]), 10,
                 "the boss key to hide the windows, the main window and the panel")
        time.sleep(1.5)
        check("已隐藏 1 个悬浮窗" not in a11y.texts(program.pid), "hiding showed a balloon")
        # Restoring: the floating window and its balloon; the main window stays hidden.
        desktop.xdotool("key", "alt+grave")
        wait_for(lambda: "已恢复 1 个悬浮窗" in a11y.texts(program.pid), 10,
                 "the balloon of the restore")
        check(all(desktop.viewable(w) for w in floats), "the floating window did not come back")
        check(not desktop.viewable(main) and not desktop.viewable(panel),
              "restoring the floating windows showed the main window or the panel")
        # The main window comes back with its panel.
        wait_for(lambda: "已恢复 1 个悬浮窗" not in a11y.texts(program.pid), 10,
                 "the balloon of the restore to go")
        desktop.click(icon)
        wait_for(lambda: desktop.viewable(main) and desktop.viewable(panel), 5,
                 "the main window to come back with its panel")

        program.quit_from_tray()
        check(program.wait_exit() == 0, "the program did not end with 0")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_without_a_tray_host_a_close_ends_the_program,
                                test_balloons_panels_and_places_with_a_tray_host]))
