"""Configurations a user, a broken disk or another program can leave behind: the program starts
with its defaults and says so, opens thousands of windows without freezing, and tells a failed
save instead of losing it."""

import ctypes
import json
import os
import shutil
import sys
import time

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM = sys.argv[1], sys.argv[2]
DAMAGED = "配置文件无法读取，已另存为 config.json.bad，本次使用默认设置"
NOT_A_FILE = "配置文件不是普通文件，本次使用默认设置"


class _Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _Windows:
    """The client windows on screen, read through one Xlib connection: xdotool takes longer
    than the program to go through thousands of windows."""

    IS_VIEWABLE = 2

    def __init__(self, desktop):
        x = desktop._x
        self.display, lib = x.display, x.lib
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                             ctypes.POINTER(_Attributes)]
        lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        self.lib = lib
        self.pid_atom = lib.XInternAtom(self.display, b"_NET_WM_PID", 0)
        self.type_atom = lib.XInternAtom(self.display, b"_NET_WM_WINDOW_TYPE", 0)
        self.utility = lib.XInternAtom(self.display, b"_NET_WM_WINDOW_TYPE_UTILITY", 0)

    def _children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        found, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.lib.XQueryTree(self.display, window, ctypes.byref(root),
                                   ctypes.byref(parent), ctypes.byref(found),
                                   ctypes.byref(count)):
            return []
        result = [found[i] for i in range(count.value)]
        if found:
            self.lib.XFree(found)
        return result

    def _first_long(self, window, atom):
        kind, format_ = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if self.lib.XGetWindowProperty(self.display, window, atom, 0, 1, 0, 0,
                                       ctypes.byref(kind), ctypes.byref(format_),
                                       ctypes.byref(count), ctypes.byref(after),
                                       ctypes.byref(data)) != 0 or not data:
            return None
        value = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value else None
        self.lib.XFree(data)
        return value

    def floating_shown(self, pid):
        """How many utility windows of the process stand viewable in a window manager's frame."""
        shown = 0
        for frame in self._children(self.lib.XDefaultRootWindow(self.display)):
            for client in self._children(frame):
                attributes = _Attributes()
                if (self.lib.XGetWindowAttributes(self.display, client, ctypes.byref(attributes))
                        and attributes.map_state == self.IS_VIEWABLE
                        and self._first_long(client, self.pid_atom) == pid
                        and self._first_long(client, self.type_atom) == self.utility):
                    shown += 1
        return shown


def status_and_labels(a11y, pid):
    """The status bar's message and every label (balloons included) of the program."""
    return a11y.texts(pid, role="status bar") + a11y.texts(pid)


def config_folder(desktop, name):
    appdata = os.path.join(desktop.workdir, name)
    folder = os.path.join(appdata, "Vessamo")
    os.makedirs(folder, exist_ok=True)
    return appdata, folder


def nested_deep(path):
    with open(path, "w", encoding="utf-8") as out:
        out.write('{"stocks": ["sh600519"], "market_override": ' + "[" * 100000 + "]" * 100000
                  + "}")


def linked_to_zero(path):
    os.symlink("/dev/zero", path)


def linked_to_fifo(path):
    fifo = path + ".fifo"
    os.mkfifo(fifo)
    os.symlink(fifo, path)


def a_folder(path):
    os.makedirs(os.path.join(path, "inside"))


def test_unusable_files_give_the_defaults_and_a_message(desktop):
    a11y = harness.Accessibility(desktop)
    for make in (nested_deep, linked_to_zero, linked_to_fifo, a_folder):
        # Only a regular file is kept aside; the message says what happened to each.
        message = DAMAGED if make is nested_deep else NOT_A_FILE
        appdata, folder = config_folder(desktop, make.__name__)
        path = os.path.join(folder, "config.json")
        make(path)
        started = time.monotonic()
        program = harness.Program(desktop, PROGRAM, appdata)
        program.wait_main_window(timeout=5)
        check(time.monotonic() - started < 5, f"{make.__name__}: no main window within 5 s")
        wait_for(lambda: message in status_and_labels(a11y, program.pid), 10,
                 lambda: f"{make.__name__}: the message about the unreadable file; the program "
                         f"says {status_and_labels(a11y, program.pid)}")
        check(program.process.poll() is None, f"{make.__name__}: the program ended")
        if make is nested_deep:
            check(os.path.getsize(path + ".bad") > 200000,
                  "the nested file was not kept as config.json.bad")
        check(not os.path.exists(path + ".bad") or make is nested_deep,
              f"{make.__name__}: something was kept aside")
        program.quit_from_tray()
        check(program.wait_exit() == 0, f"{make.__name__}: the quit did not end with 0")
        if make is a_folder:
            check(os.path.isdir(os.path.join(path, "inside")), "the folder was touched")
        else:
            check(harness.read_config(path)["stocks"] == [],
                  f"{make.__name__}: the saved file does not hold the defaults")


def test_two_thousand_open_windows_come_up_and_the_program_answers(desktop):
    stocks = [f"sh{600000 + n:06d}" for n in range(400)]
    fields = ["name", "code", "price", "change", "change_pct"]
    windows = {}
    for n, code in enumerate(stocks):
        for f, field in enumerate(fields):
            index = n * len(fields) + f
            windows[f"{code}|{field}"] = {"open": True, "x": 40 + (index % 40) * 45,
                                          "y": 40 + (index // 40) * 19}
    appdata = os.path.join(desktop.workdir, "many")
    path = harness.write_config(appdata, {"stocks": stocks, "windows": windows,
                                          "flash_new_window": False})
    # Without the accessibility bridge, which would announce each of the 2000 windows.
    always_on = desktop.env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")
    try:
        started = time.monotonic()
        program = harness.Program(desktop, PROGRAM, appdata)
    finally:
        desktop.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = always_on

    try:
        # The time is printed, not judged: a loaded machine takes longer than a quiet one.
        # Counted once a second: each count asks the busy X server about every window.
        shown = _Windows(desktop)
        wait_for(lambda: shown.floating_shown(program.pid) >= len(windows), 150,
                 lambda: f"2000 floating windows on screen, "
                         f"{shown.floating_shown(program.pid)} are", interval=1)
        print(f"2000 floating windows on screen after {time.monotonic() - started:.1f} s")
        program.wait_main_window(timeout=5)
        program.quit_from_tray()
        check(program.wait_exit(timeout=15) == 0, "the quit did not end with 0")
    finally:
        program.kill()
    saved = harness.read_config(path)["windows"]
    check(sum(1 for record in saved.values() if record.get("open")) == len(windows),
          "not every window was saved as open")


def test_a_failed_save_is_told_and_the_next_one_writes(desktop):
    appdata, folder = config_folder(desktop, "unwritable")
    path = harness.write_config(appdata, {
        "stocks": ["sh600519"],
        "windows": {"sh600519|price": {"open": True, "x": 400, "y": 300}},
        "flash_new_window": False,
    })
    program = harness.Program(desktop, PROGRAM, appdata)
    program.wait_main_window()
    window = wait_for(lambda: next((w for w in desktop.floating_windows(program.pid)
                                    if desktop.viewable(w)), None),
                      10, "the floating window")
    a11y = harness.Accessibility(desktop)

    # The folder made unwritable; an administrator writes anywhere, so for one the
    # temporary file's name is taken by a folder instead.
    blocker = os.path.join(folder, "config.json.tmp")
    if os.geteuid() == 0:
        os.makedirs(os.path.join(blocker, "inside"))
    else:
        os.chmod(folder, 0o500)
    desktop.drag(window, 120, 60)
    time.sleep(0.3)
    # The reason in the user's words, not the system's English.
    wait_for(lambda: "设置未能保存：无法写入文件（可能没有权限）"
             in status_and_labels(a11y, program.pid),
             10, lambda: f"the failed save in the status bar: {status_and_labels(a11y, program.pid)}")
    check(harness.read_config(path)["windows"]["sh600519|price"]["x"] == 400,
          "the file changed in an unwritable folder")

    if os.geteuid() == 0:
        shutil.rmtree(blocker)
    else:
        os.chmod(folder, 0o700)
    desktop.drag(window, 60, 40)
    time.sleep(0.3)
    info = desktop.window_info(window)
    wait_for(lambda: harness.read_config(path)["windows"]["sh600519|price"]
             == {"open": True, "x": info["x"], "y": info["y"]},
             10, lambda: f"the layout saved at {info['x']},{info['y']}: "
                         f"{json.dumps(harness.read_config(path)['windows'])}")
    program.kill()



# The program's own files beside config.json, read or written through a temporary file.
OWN_FILES = ["quotes.json", "quotes.json.tmp", "window_state.json", "window_state.json.tmp",
             "release.json", "config.json.tmp", "vessamo.lock"]
REFUSING_RELEASES = "http://127.0.0.1:9/release.json"


def test_pipes_in_place_of_the_programs_files_stop_nothing(desktop):
    a11y = harness.Accessibility(desktop)
    failures = []
    with harness.QuoteSim(desktop, QUOTE_SIM) as sim:
        for name in OWN_FILES:
            appdata, folder = config_folder(desktop, "pipe-" + name)
            # A moved window is saved at once: config.json.tmp is written in the run too.
            path = harness.write_config(appdata, {
                "stocks": ["sh600519"], "flash_new_window": False,
                "windows": {"sh600519|price": {"open": True, "x": 400, "y": 300}}})
            os.mkfifo(os.path.join(folder, name))
            # A release service that refuses: the notice falls back on release.json.
            program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint,
                                      extra_env={"LANMOOR_RELEASE_URL": REFUSING_RELEASES})
            try:
                program.wait_main_window(timeout=10)
                # The first reply is what writes quotes.json.
                wait_for(lambda: any(row[2] not in ("", "--")
                                     for row in a11y.table_rows(program.pid) or []), 10,
                         "a quote in the table")
                window = wait_for(lambda: next((w for w in desktop.floating_windows(program.pid)
                                                if desktop.viewable(w)), None),
                                  10, "the floating window")
                desktop.drag(window, 60, 40)
                wait_for(lambda: harness.read_config(path)["windows"]["sh600519|price"]["x"]
                         != 400, 10, "the moved window saved")
                program.quit_from_tray()
                check(program.wait_exit() == 0, "the quit did not end with 0")
                for kept in ("quotes.json", "window_state.json"):
                    check(os.path.isfile(os.path.join(folder, kept)), f"no {kept} written")
            except Exception as failure:  # a program that hangs may also time out the bus
                failures.append(f"{name}: {failure}")
            finally:
                program.kill()
    check(not failures, "; ".join(failures))


def test_a_folder_that_cannot_be_made_stops_the_start(desktop):
    blocked = os.path.join(desktop.workdir, "blocked")
    with open(blocked, "w") as out:
        out.write("a file where folders should go")
    program = harness.Program(desktop, PROGRAM, blocked, extra_env={"HOME": blocked})
    a11y = harness.Accessibility(desktop)
    expected = f"无法启动：配置目录不可写（{blocked}/.vessamo）"
    wait_for(lambda: expected in a11y.texts(program.pid), 15, "the message")
    box = wait_for(lambda: next((w for w in desktop.windows_of(program.pid)
                                 if desktop.viewable(w)), None), 5, "the message box")
    desktop.xdotool("windowactivate", "--sync", str(box))
    desktop.xdotool("key", "Return")
    check(program.wait_exit() == 1, "the program did not end with 1")


def main():
    # One desktop for all: the accessibility bus is read through one connection per process.
    with harness.Desktop(accessibility=True) as desktop:
        tests = []
        cases = [test_unusable_files_give_the_defaults_and_a_message,
                 test_a_failed_save_is_told_and_the_next_one_writes,
                 test_pipes_in_place_of_the_programs_files_stop_nothing,
                 test_a_folder_that_cannot_be_made_stops_the_start]
        # Thousands of windows keep the X server and the window manager busy for one to two
        # minutes on a loaded machine, the program's own part being a few seconds: on request.
        if os.environ.get("LANMOOR_E2E_MANY_WINDOWS") == "1":
            cases.append(test_two_thousand_open_windows_come_up_and_the_program_answers)
        else:
            print("SKIP test_two_thousand_open_windows_come_up_and_the_program_answers "
                  "(LANMOOR_E2E_MANY_WINDOWS=1 runs it)")
        # The 2000 windows last: the window manager is busy for a while after them.
        for test in cases:
            def run(test=test):
                test(desktop)
            run.__name__ = test.__name__
            tests.append(run)
        return harness.run_tests(tests)


if __name__ == "__main__":
    sys.exit(main())
