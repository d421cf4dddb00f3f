"""The staged or installed lanmoor.exe under Wine on a private desktop with a tray host."""

import os
import re
import shutil
import subprocess

import wine
from wine import check, harness, wait_for

SCREEN_HEIGHT = 1080
PRICE, NAME = "sh600519|price", "sh600519|name"


class Session:
    """A desktop, the quote simulator, Wine, and the Wine user's configuration folder, emptied."""

    def __init__(self, quote_sim, dll_dirs=()):
        self.quote_sim = quote_sim
        self.dll_dirs = dll_dirs

    def __enter__(self):
        self._desktop = harness.Desktop()
        self.desktop = self._desktop.__enter__()
        try:
            self._sim = harness.QuoteSim(self.desktop, self.quote_sim)
            self.sim = self._sim.__enter__()
            self._wine = wine.Wine(self.desktop, self.dll_dirs)
            self.wine = self._wine.__enter__()
            self.config_dir = os.path.join(self.wine.user_folder("APPDATA"), "Vessamo")
            shutil.rmtree(self.config_dir, ignore_errors=True)
            self.wine.run(["reg", "delete",
                           "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                           "/v", "Lanmoor", "/f"], check_result=False)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for part in ("_wine", "_sim", "_desktop"):
            if hasattr(self, part):
                getattr(self, part).__exit__(*exc)
        return False

    @property
    def config_path(self):
        return os.path.join(self.config_dir, "config.json")

    def write_config(self, document):
        return harness.write_config(os.path.dirname(self.config_dir), document)

    def start(self, executable):
        return Program(self, executable)

    def staged_copy(self):
        """The staged program copied out of the source tree, where it runs as an installed build
        (inside the source tree it would take itself for a run from the source)."""
        folder = os.path.join(self.desktop.workdir, "Lanmoor")
        if not os.path.exists(folder):
            shutil.copytree(os.path.dirname(wine.STAGE_BIN), folder)
        return os.path.join(folder, "bin", "lanmoor.exe")

    def tray_icon(self, timeout=15):
        """The tray icon: Wine's explorer.exe docks a window of its own into the tray host."""
        def find():
            tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.desktop.env,
                                  capture_output=True, text=True, timeout=10).stdout
            for match in re.finditer(r"^ {9,}(0x[0-9a-f]+) .*\(\"explorer\.exe\" .*$", tree, re.M):
                window = int(match[1], 16)
                info = self.desktop.window_info(window)
                if info and info["viewable"] and info["y"] >= SCREEN_HEIGHT - 48:
                    return window
            return None
        return wait_for(find, timeout, "the tray icon")

    def tray_menu_entry(self, program, ups):
        """Opens the program's tray menu and picks the entry `ups` places above its end (1: "退出").
        A click that opened nothing is made again."""
        desktop = self.desktop
        shown = lambda: {w for w in desktop.windows_of(program.pid) if desktop.viewable(w)}
        before = shown()
        icon = self.tray_icon()
        for attempt in range(3):
            # Wine's tray takes a click for the icon once the pointer has moved over it, and a
            # press as a hand makes it, held for a moment.
            desktop.xdotool("mousemove", "--window", str(icon), "4", "4")
            desktop.xdotool("mousemove", "--window", str(icon), "8", "8", "sleep", "0.2")
            desktop.xdotool("mousedown", "3", "sleep", "0.1", "mouseup", "3")
            try:
                # Under Wine on a busy machine the menu can take many seconds to show, and a
                # second click while it comes would close it again.
                wait_for(lambda: shown() - before, 20, "the tray menu")
                break
            except harness.TestFailure:
                if attempt == 2:
                    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=desktop.env,
                                          capture_output=True, text=True, timeout=10).stdout
                    raise harness.TestFailure(
                        f"no tray menu after clicks on {icon:#x}; the desktop's tray windows: " +
                        " | ".join(line.strip() for line in tree.splitlines()
                                   if "explorer" in line or "trayer" in line))
        desktop.xdotool("key", *(["Up"] * ups), "Return")


class Program:
    """One run of a lanmoor.exe under Wine; the Unix process id is the Windows program's."""

    def __init__(self, session, executable, env=None):
        self.session = session
        self.desktop = session.desktop
        if env is None:
            env = dict(session.wine.env, LANMOOR_QUOTE_ENDPOINT=session.sim.endpoint)
        self.process = session.wine.start([executable], env=env)
        self.pid = self.process.pid

    def wait_main_window(self, timeout=60):
        def shown():
            check(self.process.poll() is None, f"the program ended with {self.process.returncode}")
            for window in self.desktop.windows_of(self.pid):
                info = self.desktop.window_info(window)
                if info and info["viewable"] and info["name"] == '"Lanmoor 1.0.0"':
                    return window
            return None
        return wait_for(shown, timeout, lambda: "the main window titled exactly Lanmoor 1.0.0; "
                        "the program's windows are " + str(self.window_names()))

    def window_names(self):
        infos = [self.desktop.window_info(w) for w in self.desktop.windows_of(self.pid)]
        return [i["name"] for i in infos if i and i["viewable"]]

    def floating_windows(self, count, timeout=30):
        """The viewable floating windows once there are `count` of them."""
        def find():
            found = []
            for window in self.desktop.windows_of(self.pid):
                info = self.desktop.window_info(window)
                # Wine shows the floating windows unmanaged, untitled (Qt gives them the
                # application's name) and of the normal type.
                if info and info["viewable"] and info["name"] == '"Vessamo"' \
                        and info["height"] < 100:  # not the tray menu, which has that name too
                    found.append(window)
            return found if len(found) == count else None
        return wait_for(find, timeout, f"{count} floating windows on screen")

    def wait_exit(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise harness.TestFailure(f"the program did not end within {timeout} s")

    def quit_from_tray(self):
        self.session.tray_menu_entry(self, 1)


def at(desktop, windows, x, y):
    for window in windows:
        info = desktop.window_info(window)
        if info and abs(info["x"] - x) <= 2 and abs(info["y"] - y) <= 2:
            return window
    return None
