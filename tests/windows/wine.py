"""The cross-built Windows programs under Wine, on a private desktop of the harness.

The tests share one Wine prefix and run one at a time (ctest's resource lock): two wineservers on
one prefix collide. A test that finds no Qt for Windows exits with SKIP.
"""

import hashlib
import os
import ssl
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import harness  # noqa: E402
from harness import check, wait_for  # noqa: E402,F401

SKIP = 77
SOURCE_DIR = os.path.abspath(os.path.join(HERE, "..", ".."))
QT_PREFIX = os.environ.get("LANMOOR_WINDOWS_QT", "/opt/lanmoor-qt6-mingw")
BUILD = os.environ.get("LANMOOR_WINDOWS_BUILD", os.path.join(SOURCE_DIR, "build-windows"))
STAGE_BIN = os.path.join(BUILD, "stage", "bin")
WINEPREFIX = os.environ.get("LANMOOR_WINEPREFIX", os.path.join(BUILD, "wineprefix"))
MINGW_RUNTIME_DIRS = ["/usr/lib/gcc/x86_64-w64-mingw32/12-posix", "/usr/x86_64-w64-mingw32/lib"]
RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
HIVES = {"HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE"}
# Wine's own programs that the harness runs: each says why when it fails.
WINE_TOOLS = {"reg", "cmd", "wineboot"}
# Wine's error messages on (its fixme messages stay off).
ERROR_MESSAGES = "err+all,fixme-all"
# Where Windows keeps the certificate authorities a user trusts: one key per certificate, named
# by its SHA-1 thumbprint.
USER_ROOTS_KEY = "HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates"


def skip_without_windows_qt():
    """Ends the test as skipped, with the reason and the remedy, when there is no Qt for
    Windows; with Qt present, a missing cross build is a failure of the build, not a skip."""
    if not os.path.exists(os.path.join(QT_PREFIX, "lib", "cmake", "Qt6", "Qt6Config.cmake")):
        print(f"SKIP: no Qt for Windows in {QT_PREFIX}. Make it available with\n"
              f"  LANMOOR_WINDOWS_QT_ARCHIVE=../shared/toolchains/qt6.4.2-mingw-w64.tar.xz "
              f"scripts/windows-qt {QT_PREFIX}\n"
              f"(or scripts/windows-qt alone to build it from Debian's source), then "
              f"scripts/windows-build.")
        sys.stdout.flush()
        sys.exit(SKIP)
    check(os.path.exists(os.path.join(STAGE_BIN, "lanmoor.exe")),
          f"no cross build in {BUILD}: scripts/windows-build failed or did not run")


def windows_path(path):
    """The path as a Windows program under Wine sees it (Wine's Z: is the Unix root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def unix_path(prefix, windows):
    """The Unix path of C:\\... inside the prefix."""
    drive, rest = windows.split(":", 1)
    check(drive.upper() == "C", f"not on drive C: {windows}")
    return os.path.join(prefix, "drive_c", *[part for part in rest.split("\\") if part])


class Wine:
    """Wine on a harness Desktop: the environment of its programs and the prefix's lifetime.
    The prefix is the tests' shared one unless another (a fresh one) is named."""

    def __init__(self, desktop, dll_dirs=(), prefix=WINEPREFIX):
        self.desktop = desktop
        self.prefix = prefix
        self.env = dict(desktop.env)
        self.env.update({
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            # No Mono or Gecko download dialogs, no menu entries in the desktop's home.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
            "USER": os.environ.get("USER") or "lanmoor",
        })
        if dll_dirs:
            self.env["WINEPATH"] = ";".join(windows_path(d) for d in dll_dirs)

    def __enter__(self):
        os.makedirs(self.prefix, exist_ok=True)
        if not os.path.exists(os.path.join(self.prefix, "system.reg")):
            self.run(["wineboot", "-i"], timeout=300)
        # A crash must end the program at once, not wait behind a dialog.
        self.run(["reg", "add", "HKCU\\Software\\Wine\\WineDbg", "/v", "ShowCrashDialog",
                  "/t", "REG_DWORD", "/d", "0", "/f"])
        return self

    def __exit__(self, *exc):
        # Every Wine process of this prefix ends before the desktop goes.
        for args in (["wineserver", "-k"], ["wineserver", "-w"]):
            subprocess.run(args, env=self.env, timeout=60, capture_output=True)
        return False

    def run(self, args, timeout=120, check_result=True, env=None):
        """`wine ARGS`, waited for; returns the completed process with its text output."""
        env = env or self.env
        result = self._run(args, timeout, env)
        if args[0] in WINE_TOOLS and result.returncode != 0 and not (result.stdout +
                                                                     result.stderr).strip():
            # Wine's tools say why they fail: ending with nothing said is Wine failing to start
            # the program (seen in CI about once in a hundred tests, exit code 1 at once). Once
            # more, with Wine's error messages on, so that a fault that repeats says what it is.
            print(f"wine {' '.join(args)} ended with {result.returncode}, saying nothing; "
                  f"once more", flush=True)
            result = self._run(args, timeout, dict(env, WINEDEBUG=ERROR_MESSAGES))
        if check_result and result.returncode != 0:
            raise harness.TestFailure(f"wine {' '.join(args)} ended with {result.returncode}: "
                                      f"{result.stdout.strip()} {result.stderr.strip()}")
        return result

    @staticmethod
    def _run(args, timeout, env):
        return subprocess.run(["wine", *args], env=env, capture_output=True, text=True,
                              errors="replace", timeout=timeout)

    def start(self, args, env=None):
        """`wine ARGS` started in the background in its own process group, logged to the desktop's
        work folder; the Unix process id is that of the Windows program."""
        return self.desktop._spawn(["wine", *args], env=env or self.env)

    def folder(self, name):
        """A known folder of the Wine user (APPDATA, LOCALAPPDATA, ProgramFiles …) as Windows
        names it."""
        return self.run(["cmd", "/c", "echo", f"%{name}%"]).stdout.strip()

    def user_folder(self, name):
        """A known folder of the Wine user as a Unix path."""
        return unix_path(self.prefix, self.folder(name))

    def registry(self, key):
        """{path below the key ("" for the key itself): {value name: data}} of a registry key
        and all its subkeys, numbers as int; empty when there is no such key."""
        result = self.run(["reg", "query", key, "/s"], check_result=False)
        if result.returncode != 0:
            return {}
        # reg names each key by its full path, and leaves out a key without values.
        hive, below = key.split("\\", 1)
        top = HIVES.get(hive.upper(), hive) + "\\" + below
        tree, values = {}, None
        for line in result.stdout.splitlines():
            if line.startswith("HKEY_"):
                values = tree.setdefault(line.strip()[len(top) + 1:], {})
            elif values is not None and line.strip():
                # "    name    type    data", four blanks apart (names may hold single ones)
                name, kind, *data = line.strip().split("    ", 2)
                data = data[0] if data else ""
                values[name] = int(data, 16) if kind == "REG_DWORD" else data
        return tree

    def trust_test_authority(self):
        """Puts the tests' certificate authority among the Wine user's trusted roots, as a
        certificate is kept there: its "Blob" value holds the certificate as property 32
        (CERT_CERT_PROP_ID) in the serialized form of property id, encoding (1), length and the
        DER bytes. Returns the key, for `distrust`."""
        with open(os.path.join(harness.TLS_DIR, "authority.pem"), encoding="ascii") as pem:
            der = ssl.PEM_cert_to_DER_cert(pem.read())
        key = USER_ROOTS_KEY + "\\" + hashlib.sha1(der).hexdigest().upper()
        blob = struct.pack("<III", 32, 1, len(der)) + der
        self.run(["reg", "add", key, "/v", "Blob", "/t", "REG_BINARY", "/d", blob.hex(), "/f"])
        return key

    def distrust(self, key):
        self.run(["reg", "delete", key, "/f"], check_result=False)

    def run_value(self, name="Lanmoor"):
        """The data of a value of the user's Run key, or None when there is no such value."""
        return self.registry(RUN_KEY).get("", {}).get(name)
