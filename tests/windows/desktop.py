"""The staged or installed lanmoor.exe under Wine on a private desktop with a tray host."""

import os
import re
import shutil
import subprocess

import wine
from wine import check, harness, wait_for

PRICE, NAME = "sh600519|price", "sh600519|name"
INK = 128  # darker than this is text on the light default style


class Session:
    """A desktop, the quote simulator, Wine, and the Wine user's configuration folder, emptied.
    With `fresh_prefix` Wine runs in a new prefix of its own, as on a computer that never had
    the program. With `https` the simulator answers over HTTPS with the tests' certificate,
    which Wine trusts only after `trust_test_authority`."""

    def __init__(self, quote_sim, dll_dirs=(), fresh_prefix=False, https=False):
        self.quote_sim = quote_sim
        self.dll_dirs = dll_dirs
        self.fresh_prefix = fresh_prefix
        self.https = https
        self._trusted = []

    def __enter__(self):
        self._desktop = harness.Desktop()
        self.desktop = self._desktop.__enter__()
        try:
            self._sim = harness.QuoteSim(self.desktop, self.quote_sim,
                                         harness.TLS_ARGS if self.https else ())
            self.sim = self._sim.__enter__()
            prefix = (os.path.join(self.desktop.workdir, "wineprefix") if self.fresh_prefix
                      else wine.WINEPREFIX)
            self._wine = wine.Wine(self.desktop, self.dll_dirs, prefix)
            self.wine = self._wine.__enter__()
            self.config_dir = os.path.join(self.wine.user_folder("APPDATA"), "Vessamo")
            shutil.rmtree(self.config_dir, ignore_errors=True)
            self.wine.run(["reg", "delete", wine.RUN_KEY, "/v", "Lanmoor", "/f"],
                          check_result=False)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        # The shared prefix trusts no test certificate beyond the test that needed it.
        for key in self._trusted:
            self.wine.distrust(key)
        for part in ("_wine", "_sim", "_desktop"):
            if hasattr(self, part):
                getattr(self, part).__exit__(*exc)
        return False

    @property
    def config_path(self):
        return os.path.join(self.config_dir, "config.json")

    def trust_test_authority(self):
        self._trusted.append(self.wine.trust_test_authority())

    def log(self):
        """What the Wine processes of the session wrote on standard error."""
        path = os.path.join(self.desktop.workdir, "wine.log")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def diagnostics(self):
        """The program's `lanmoor: key: value` lines (LANMOOR_DIAGNOSTICS=1), from the log of
        its Wine process."""
        return dict(re.findall(r"^lanmoor: ([^:]+): ?(.*?)\r?$", self.log(), re.M))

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

    def toolbar_buttons(self, main, count=6, timeout=10):
        """The screen places of the main window's toolbar buttons, left to right, each the middle
        of its label, once all `count` are drawn. Qt draws the buttons inside the window's one X
        window, so they are found by their labels' ink: the toolbar's labels are the first text
        from the top."""
        def labels():
            rows = self.desktop.grey_rows(main)
            inked = [min(row) < INK for row in rows]
            # Not yet drawn, the window is black.
            if True not in inked or False not in inked[inked.index(True):]:
                return None
            top = inked.index(True)
            bottom = inked.index(False, top)
            columns = [x for x in range(len(rows[0]))
                       if any(rows[y][x] < INK for y in range(top, bottom))]
            # Within a label the glyphs nearly touch; between two labels lie the buttons' margins.
            least_gap = 2 * (bottom - top) // 3
            found = [[columns[0], columns[0]]]
            for x in columns[1:]:
                if x - found[-1][1] > least_gap:
                    found.append([x, x])
                found[-1][1] = x
            info = self.desktop.window_info(main)
            middle = info["y"] + (top + bottom) // 2
            return [(info["x"] + (left + right) // 2, middle) for left, right in found]
        def drawn():
            found = labels()
            return found if found and len(found) == count else None
        def seen():
            path = self.desktop.save_grey(self.desktop.grey_rows(main), "main-window")
            return f"{count} toolbar labels; found {labels()} in {path}"
        return wait_for(drawn, timeout, seen)

    def open_program_settings(self, main, timeout=10):
        """Opens the program settings dialog from the toolbar (its second button) as a user does
        and returns the dialog's window once it is the active one."""
        x, y = self.toolbar_buttons(main)[1]
        self.desktop.xdotool("windowactivate", "--sync", str(main))
        self.desktop.xdotool("mousemove", str(x), str(y))
        self.desktop.xdotool("click", "1")
        def dialog():
            for window in self.desktop.windows_of(self.pid):
                info = self.desktop.window_info(window)
                if info and info["viewable"] and info["name"] == '"程序设置"':
                    return window
            return None
        found = wait_for(dialog, timeout, lambda: "the program settings dialog; the program's "
                         "windows are " + str(self.window_names()))
        self.desktop.xdotool("windowactivate", "--sync", str(found))
        return found

    def wait_exit(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise harness.TestFailure(f"the program did not end within {timeout} s")

    def end(self):
        """Ends the run as the system would end a program at once; what it saved stays."""
        harness._stop_group(self.process)


def at(desktop, windows, x, y):
    for window in windows:
        info = desktop.window_info(window)
        if info and abs(info["x"] - x) <= 2 and abs(info["y"] - y) <= 2:
            return window
    return None
