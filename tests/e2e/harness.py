"""A private X11 desktop for whole-program tests: Xvfb, a session bus, openbox and a tray host.

Every process is started here, in its own process group, and stopped here by that group;
every wait has a time limit.
"""

import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_for(predicate, timeout, what, interval=0.05):
    """Polls until the predicate gives a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            described = what() if callable(what) else what
            raise TestFailure(f"timed out after {timeout} s waiting for {described}")
        time.sleep(interval)


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, up to what reading a ZPixmap needs."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class _Xlib:
    """The few Xlib calls the standard tools do not offer: selection owners, screen pixels."""

    def __init__(self, display):
        self.lib = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XGetSelectionOwner.restype = ctypes.c_ulong
        self.lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XGetImage.restype = ctypes.POINTER(XImage)
        self.lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.lib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.display = self.lib.XOpenDisplay(display.encode())
        if not self.display:
            raise TestFailure(f"cannot open display {display}")

    def selection_owned(self, name):
        atom = self.lib.XInternAtom(self.display, name.encode(), 0)
        return self.lib.XGetSelectionOwner(self.display, atom) != 0

    def grey_rows(self, x, y, width, height):
        """The screen's rectangle as rows of grey levels (0 black, 255 white), as composed on
        the root window."""
        all_planes, z_pixmap = 0xFFFFFFFFFFFFFFFF, 2
        image = self.lib.XGetImage(self.display, self.lib.XDefaultRootWindow(self.display),
                                   x, y, width, height, all_planes, z_pixmap)
        check(bool(image), f"no image of the screen at {x},{y} {width}x{height}")
        try:
            # Xvfb's 24-bit screen: four bytes a pixel, blue first.
            check(image.contents.bits_per_pixel == 32, "the screen is not 32 bits a pixel")
            stride = image.contents.bytes_per_line
            data = ctypes.string_at(image.contents.data, stride * height)
        finally:
            self.lib.XDestroyImage(image)
        rows = []
        for row in range(height):
            line = data[row * stride:row * stride + width * 4]
            rows.append(bytes((line[i] + 6 * line[i + 1] + 3 * line[i + 2]) // 10
                              for i in range(0, len(line), 4)))
        return rows

    def close(self):
        self.lib.XCloseDisplay(self.display)


class Desktop:
    """Xvfb + session bus + openbox + trayer, torn down in reverse order. Without `tray` no
    tray host runs, as on a desktop without a notification area (or before its panel is up)."""

    def __init__(self, accessibility=False, workdir=None, tray=True):
        self.accessibility = accessibility
        self.tray = tray
        self.workdir = workdir or tempfile.mkdtemp(prefix="lanmoor-e2e-")
        self._own_workdir = workdir is None
        self._processes = []
        self.env = None
        self.display = None
        self._last_click = float("-inf")

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _spawn(self, args, env=None, **kwargs):
        log = open(os.path.join(self.workdir, os.path.basename(args[0]) + ".log"), "ab")
        process = subprocess.Popen(args, env=env or self.env, stdout=kwargs.pop("stdout", log),
                                   stderr=log, start_new_session=True, **kwargs)
        self._processes.append(process)
        return process

    def _start(self):
        read_fd, write_fd = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24",
                     "-nolisten", "tcp", "-noreset"], env=dict(os.environ), pass_fds=(write_fd,))
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 10
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise TestFailure("Xvfb did not report its display")
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise TestFailure("Xvfb ended before it reported its display")
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()

        home = os.path.join(self.workdir, "home")
        os.makedirs(home, exist_ok=True)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_RUNTIME_DIR": self._runtime_dir(),
            "DISPLAY": self.display,
            "LANG": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb",
            "LANMOOR_RELEASE_URL": "",
        }
        if self.accessibility:
            bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE)
            address = bus.stdout.readline().decode().strip()
            check(address, "the session bus reported no address")
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
            self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
            self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        else:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"

        self._x = _Xlib(self.display)
        self._spawn(["openbox", "--sm-disable"])
        wait_for(lambda: self._x.selection_owned("WM_S0"), 10, "the window manager")
        if self.tray:
            self._spawn(["trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                         "request", "--height", "24", "--SetDockType", "true", "--transparent",
                         "false"])
            wait_for(lambda: self._x.selection_owned("_NET_SYSTEM_TRAY_S0"), 10, "the tray host")

    def _runtime_dir(self):
        path = os.path.join(self.workdir, "runtime")
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def stop(self):
        if getattr(self, "_x", None):
            self._x.close()
            self._x = None
        for process in reversed(self._processes):
            _stop_group(process)
        self._processes.clear()
        if self._own_workdir and os.environ.get("LANMOOR_E2E_KEEP") != "1":
            shutil.rmtree(self.workdir, ignore_errors=True)

    # ---- reading the screen ----

    def xdotool(self, *args, check_result=True, timeout=10):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                                text=True, timeout=timeout)
        if check_result and result.returncode != 0:
            raise TestFailure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def drag(self, window, dx, dy, steps=4, pause=0.0, hold=0.0):
        """A left drag from the window's middle by dx, dy, in steps; `hold` seconds still after
        the press and before the release, as a hand holds."""
        info = self.window_info(window)
        x, y = info["x"] + info["width"] // 2, info["y"] + info["height"] // 2
        self.xdotool("mousemove", str(x), str(y))
        self.xdotool("mousedown", "1")
        time.sleep(hold)
        for step in range(1, steps + 1):
            # xdotool reads a negative number as an option: stay on the screen
            self.xdotool("mousemove", str(max(0, x + dx * step // steps)),
                         str(max(0, y + dy * step // steps)))
            time.sleep(pause)
        time.sleep(hold)
        self.xdotool("mouseup", "1")

    def windows_of(self, pid):
        """All X windows that carry the process id, mapped or not."""
        # A search goes through every window of the screen: thousands take a while.
        out = self.xdotool("search", "--pid", str(pid), check_result=False, timeout=60)
        return [int(w) for w in out.split()]

    def window_info(self, window):
        if window is None:
            return None  # xwininfo without an id would wait for a mouse click
        result = subprocess.run(["xwininfo", "-id", str(window)], env=self.env,
                                capture_output=True, text=True, timeout=10)
        if result.returncode != 0:
            return None
        text = result.stdout
        def number(label):
            match = re.search(label + r":\s+(-?\d+)", text)
            return int(match.group(1)) if match else None
        state = re.search(r"Map State:\s+(\w+)", text)
        name = re.search(r'xwininfo: Window id: \S+ (.*)$', text, re.M)
        return {
            "x": number("Absolute upper-left X"),
            "y": number("Absolute upper-left Y"),
            "width": number("Width"),
            "height": number("Height"),
            "viewable": bool(state and state.group(1) == "IsViewable"),
            "name": name.group(1) if name else "",
        }

    def close_window(self, window):
        """Asks for the window to close as the window manager's close button does."""
        self.xdotool("windowactivate", "--sync", str(window))
        self.xdotool("key", "alt+F4")

    # Longer than the toolkit's double-click time (400 ms): a second press sooner than that is
    # delivered as a double click only, which a tray icon or a window may treat differently.
    CLICK_SPACING = 0.6

    def click(self, window, button="1"):
        """One single click, never the second half of a double click."""
        since = time.monotonic() - self._last_click
        if since < self.CLICK_SPACING:
            time.sleep(self.CLICK_SPACING - since)
        self.xdotool("mousemove", "--window", str(window), "8", "8")
        self.xdotool("click", button)
        self._last_click = time.monotonic()

    def window_type(self, window):
        result = subprocess.run(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"],
                                env=self.env, capture_output=True, text=True, timeout=10)
        return result.stdout

    def main_window(self, pid):
        for window in self.windows_of(pid):
            info = self.window_info(window)
            if info and "Lanmoor 1.0.0" in info["name"]:
                return window
        return None

    def floating_windows(self, pid):
        """The floating windows: utility-type top-levels of the program, mapped or not."""
        found = []
        for window in self.windows_of(pid):
            if "_NET_WM_WINDOW_TYPE_UTILITY" in self.window_type(window):
                found.append(window)
        return found

    def viewable(self, window):
        info = self.window_info(window)
        return bool(info and info["viewable"])

    def grey_rows(self, window):
        """What the window shows on the screen, as rows of grey levels."""
        info = self.window_info(window)
        check(info, f"no window {window}")
        return self._x.grey_rows(info["x"], info["y"], info["width"], info["height"])

    def save_grey(self, rows, name):
        """Keeps an image as a PGM file in the work folder (LANMOOR_E2E_KEEP=1 keeps that)."""
        path = os.path.join(self.workdir, name + ".pgm")
        with open(path, "wb") as out:
            out.write(b"P5\n%d %d\n255\n" % (len(rows[0]), len(rows)) + b"".join(rows))
        return path


def _stop_group(process):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait(timeout=5)
    else:
        # Helpers that it launched (the accessibility bus) may still be in its group.
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


# The tests' certificate for 127.0.0.1, signed by an authority of their own that no computer
# trusts (tests/support/tls/make_certificates.sh).
TLS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "tls")
TLS_ARGS = ["--certificate", os.path.join(TLS_DIR, "server.pem"),
            "--key", os.path.join(TLS_DIR, "server.key")]


class QuoteSim:
    """The provider simulator on a free loopback port, logging every request; over HTTPS with
    TLS_ARGS among its arguments."""

    def __init__(self, desktop, binary, extra_args=(), log_name="quote-sim-requests.log"):
        self.desktop = desktop
        self.binary = binary
        self.extra_args = list(extra_args)
        self.log_path = os.path.join(desktop.workdir, log_name)
        self.process = None
        self.port = None

    def __enter__(self):
        # The simulator prints its address on its first line, then every request it gets.
        with open(self.log_path, "wb") as log:
            self.process = self.desktop._spawn([self.binary, "--port", "0", *self.extra_args],
                                               env=dict(os.environ), stdout=log)
        def address():
            check(self.process.poll() is None, "quote-sim ended at start")
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                match = re.search(r"listening on (https?)://127\.0\.0\.1:(\d+)", log.readline())
            return match and (match.group(1), int(match.group(2)))
        self.scheme, self.port = wait_for(address, 10, "the quote simulator's address")
        return self

    def __exit__(self, *exc):
        _stop_group(self.process)
        return False

    @property
    def endpoint(self):
        return f"{self.scheme}://127.0.0.1:{self.port}"

    def requests(self):
        """The logged requests, in order: each its target and its headers by lower-case name."""
        if not os.path.exists(self.log_path):
            return []
        requests = []
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            for line in log:
                if line.startswith("GET "):
                    requests.append((line.split()[1], {}))
                elif line.startswith("  ") and requests and ":" in line:
                    name, _, value = line.strip().partition(":")
                    requests[-1][1][name.lower()] = value.strip()
        return requests

    def closed_without_request(self):
        """How many connections ended before a request came over them."""
        if not os.path.exists(self.log_path):
            return 0
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return sum(line.startswith("closed without a request") for line in log)

    def requested_code_lists(self):
        """The code lists of the logged quote requests, in order."""
        if not os.path.exists(self.log_path):
            return []
        lists = []
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            for line in log:
                match = re.search(r"/q=([A-Za-z0-9_.,]+)", line)
                if match:
                    lists.append(match.group(1).split(","))
        return lists


class Program:
    """One run of the real program with its configuration folder in the work folder."""

    def __init__(self, desktop, binary, appdata, endpoint=None, extra_env=None,
                 second_endpoint=None):
        self.desktop = desktop
        env = dict(desktop.env)
        env["APPDATA"] = appdata
        # Port 9 refuses: a program told of no source never reaches the internet.
        env["LANMOOR_QUOTE_ENDPOINT"] = endpoint or "http://127.0.0.1:9"
        env["LANMOOR_SECOND_QUOTE_ENDPOINT"] = second_endpoint or "http://127.0.0.1:9"
        # Each source's suggestions where its quotes are: the simulator answers both.
        env["LANMOOR_SUGGEST_ENDPOINT"] = env["LANMOOR_QUOTE_ENDPOINT"]
        env["LANMOOR_SECOND_SUGGEST_ENDPOINT"] = env["LANMOOR_SECOND_QUOTE_ENDPOINT"]
        env.update(extra_env or {})
        self.process = desktop._spawn([binary], env=env)
        self.pid = self.process.pid

    def wait_main_window(self, timeout=15):
        return wait_for(lambda: self._main_viewable(), timeout, "the main window")

    def _main_viewable(self):
        check(self.process.poll() is None, f"the program ended with {self.process.returncode}")
        window = self.desktop.main_window(self.pid)
        return window if window and self.desktop.viewable(window) else None

    def wait_exit(self, timeout=15):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"the program did not end within {timeout} s")

    def kill(self):
        _stop_group(self.process)

    def tray_icon(self, timeout=10):
        """The tray icon's window: the program's window docked inside the tray host."""
        def find():
            for window in self.desktop.windows_of(self.pid):
                info = self.desktop.window_info(window)
                if info and info["viewable"] and info["width"] and info["width"] <= 48 \
                        and info["height"] <= 48 and info["y"] >= 1080 - 48:
                    return window
            return None
        return wait_for(find, timeout, "the tray icon")

    def quit_from_tray(self):
        desktop = self.desktop
        before = set(desktop.windows_of(self.pid))
        desktop.click(self.tray_icon(), "3")
        wait_for(lambda: any(desktop.viewable(w) for w in desktop.windows_of(self.pid)
                             if w not in before), 5, "the tray menu")
        # The menu opens with nothing selected: Up selects its last entry, "退出".
        desktop.xdotool("key", "Up", "Return")


def faked_clock(libfaketime, moment, zone="Asia/Shanghai"):
    """The environment that starts a program with its wall clock at `moment` ("YYYY-MM-DD
    HH:MM:SS" in `zone`), running on from there. Timers keep the real monotonic clock; file
    times stay real for fontconfig's cache."""
    return {"TZ": zone, "LD_PRELOAD": libfaketime, "FAKETIME": "@" + moment,
            "FAKETIME_DONT_FAKE_MONOTONIC": "1", "NO_FAKE_STAT": "1"}


def write_config(appdata, document):
    folder = os.path.join(appdata, "Vessamo")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "config.json")
    with open(path, "w", encoding="utf-8") as out:
        json.dump(document, out, ensure_ascii=False, indent=2)
    return path


def read_config(path):
    with open(path, encoding="utf-8") as source:
        return json.load(source)


def run_tests(tests):
    """Runs the named test functions in order; exit code 1 when any failed."""
    failed = 0
    for test in tests:
        started = time.monotonic()
        try:
            test()
            print(f"PASS {test.__name__} ({time.monotonic() - started:.1f} s)")
        except Exception as error:  # report every failure, then go on with the next test
            failed += 1
            print(f"FAIL {test.__name__}: {error}")
    sys.stdout.flush()
    return 1 if failed else 0


class Accessibility:
    """Reads the program's widgets through the accessibility bus of an accessible Desktop."""

    def __init__(self, desktop):
        check(desktop.accessibility, "the desktop was started without accessibility")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = desktop.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["DISPLAY"] = desktop.display
        import pyatspi  # the bus address must be set before the import
        self.pyatspi = pyatspi

    def application(self, pid):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    def _walk(self, node, depth=0):
        if node is None or depth > 40:
            return
        yield node
        role = node.getRoleName()
        if role == "table":  # cells are read through the table interface
            return
        for child in node:
            yield from self._walk(child, depth + 1)

    def texts(self, pid, role="label"):
        # A window that goes while the tree is walked (a balloon) ends that walk: walk again.
        for attempt in range(3):
            try:
                app = self.application(pid)
                if app is None:
                    return []
                return [node.name for node in self._walk(app) if node.getRoleName() == role]
            except Exception:
                if attempt == 2:
                    raise
                time.sleep(0.1)

    def window_places(self, pid):
        """Where the program has its shown windows, as the top-left corners of their insides."""
        app = self.application(pid)
        if app is None:
            return []
        return [tuple(node.queryComponent().getPosition(self.pyatspi.DESKTOP_COORDS))
                for node in app if node is not None and node.getRoleName() == "frame"]

    def status_texts(self, pid):
        """What the status bars say (the main window gives its message as the bar's name)."""
        return self.texts(pid, role="status bar")

    def table_rows(self, pid, read=lambda cell: cell.name):
        """What `read` gives of each cell of the first table (its text unless told), row by
        row; None while there is no table."""
        app = self.application(pid)
        if app is None:
            return None
        for node in self._walk(app):
            if node.getRoleName() == "table":
                table = node.queryTable()
                return [[read(table.getAccessibleAt(row, column))
                         for column in range(table.nColumns)] for row in range(table.nRows)]
        return None

    def cell_middle(self, pid, row, column):
        """The screen point in the middle of a table cell."""
        def middle(cell):
            box = cell.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
            return box.x + box.width // 2, box.y + box.height // 2
        return self.table_rows(pid, middle)[row][column]
