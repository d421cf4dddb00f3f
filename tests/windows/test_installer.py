"""The NSIS installer under Wine: a silent install into Program Files with its start-menu entry,
the installed program at work, and a silent uninstall that leaves the user's configuration.

    test_installer.py QUOTE_SIM
"""

import glob
import os
import re
import shutil
import struct
import sys

import desktop as wine_desktop
import wine
from wine import check, harness, wait_for

QUOTE_SIM = sys.argv[1]
VERSION = "1.0.0"
INSTALLER = os.path.join(wine.BUILD, f"lanmoor-{VERSION}-win64.exe")
INSTALLED_EXE = "C:\\Program Files\\Lanmoor\\bin\\lanmoor.exe"
INSTALLED_FILES = ["bin/lanmoor.exe", "bin/Qt6Core.dll", "bin/Qt6Gui.dll", "bin/Qt6Widgets.dll",
                   "bin/Qt6Network.dll", "bin/libstdc++-6.dll", "bin/libgcc_s_seh-1.dll",
                   "bin/libwinpthread-1.dll", "bin/platforms/qwindows.dll",
                   "bin/styles/qwindowsvistastyle.dll", "bin/translations/qtbase_zh_CN.qm",
                   "share/lanmoor/assets/icon.png", "Uninstall.exe"]


def file_version(path):
    """The file version of a Windows executable's version resource (VS_FIXEDFILEINFO)."""
    with open(path, "rb") as executable:
        data = executable.read()
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    check(at >= 0, f"{os.path.basename(path)} has no version resource")
    most, least = struct.unpack_from("<II", data, at + 8)
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def start_menu_entries(prefix):
    return glob.glob(os.path.join(prefix, "drive_c", "**", "Start Menu", "Programs", "Lanmoor",
                                  "*.lnk"), recursive=True)


def diagnostics(session):
    """The program's `lanmoor: key: value` lines, from the log of its Wine process."""
    path = os.path.join(session.desktop.workdir, "wine.log")
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8", errors="replace") as log:
        return dict(re.findall(r"^lanmoor: ([^:]+): (.*?)\r?$", log.read(), re.M))


def test_install_run_and_uninstall():
    check(file_version(INSTALLER) == VERSION + ".0",
          f"the installer's file version is {file_version(INSTALLER)}")
    with wine_desktop.Session(QUOTE_SIM) as session:
        install_dir = wine.unix_path(session.wine.prefix, "C:\\Program Files\\Lanmoor")
        if os.path.exists(os.path.join(install_dir, "Uninstall.exe")):
            session.wine.run([os.path.join(install_dir, "Uninstall.exe"), "/S",
                              "_?=" + "C:\\Program Files\\Lanmoor"], timeout=120)
        shutil.rmtree(install_dir, ignore_errors=True)

        session.wine.run([INSTALLER, "/S"], timeout=300)
        missing = [f for f in INSTALLED_FILES if not os.path.isfile(os.path.join(install_dir, f))]
        check(not missing, f"not installed: {missing}")
        check(file_version(os.path.join(install_dir, "bin", "lanmoor.exe")) == VERSION + ".0",
              "the installed lanmoor.exe has another version")
        entries = start_menu_entries(session.wine.prefix)
        shortcut = [e for e in entries if os.path.basename(e) == "Lanmoor.lnk"]
        check(shortcut, f"no start-menu entry Lanmoor; found {entries}")
        with open(shortcut[0], "rb") as link:
            target = link.read()
        check(INSTALLED_EXE.encode() in target or INSTALLED_EXE.encode("utf-16-le") in target,
              "the start-menu entry does not point at the installed lanmoor.exe")

        # The installed program: its icon from share, start at login allowed and written.
        session.write_config({"stocks": ["sh600519"], "autostart": True})
        env = dict(session.wine.env, LANMOOR_DIAGNOSTICS="1",
                   LANMOOR_QUOTE_ENDPOINT=session.sim.endpoint)
        program = wine_desktop.Program(session, INSTALLED_EXE, env=env)
        program.wait_main_window()
        wait_for(lambda: ["sh600519"] in session.sim.requested_code_lists(), 30,
                 "the installed program's request for the watch list")
        quoted = f'"{INSTALLED_EXE}"'
        wait_for(lambda: session.wine.run_value() == quoted, 15,
                 lambda: f"the Run value {quoted}; it is {session.wine.run_value()}")
        seen = wait_for(lambda: diagnostics(session).get("window icon") and diagnostics(session),
                        15, "the program's diagnostics")
        check(seen.get("run mode") == "installed", f"run mode: {seen.get('run mode')}")
        check(seen.get("window icon") == "icon.png", f"window icon: {seen.get('window icon')}")
        check(seen.get("icon", "").replace("\\", "/").lower().startswith(
                  "c:/program files/lanmoor/share/lanmoor/assets/icon.png"),
              f"icon: {seen.get('icon')}")
        check(seen.get("start at login available") == "yes", "start at login is not available")
        program.end()
        with open(session.config_path, "rb") as saved:
            config_before = saved.read()

        session.wine.run([os.path.join(install_dir, "Uninstall.exe"), "/S",
                          "_?=" + "C:\\Program Files\\Lanmoor"], timeout=120)
        # With _?= the uninstaller runs in place and leaves itself; Windows' own way copies it
        # to a temporary folder first, which Wine's wait would not follow.
        left = [f for f in INSTALLED_FILES[:-1] if os.path.exists(os.path.join(install_dir, f))]
        check(not left, f"left after the uninstall: {left}")
        check(not start_menu_entries(session.wine.prefix),
              f"start-menu entries left: {start_menu_entries(session.wine.prefix)}")
        check(session.wine.run_value() is None, "the uninstaller left the Run value")
        with open(session.config_path, "rb") as saved:
            check(saved.read() == config_before, "the uninstall changed the configuration")


if __name__ == "__main__":
    wine.skip_without_windows_qt()
    sys.exit(harness.run_tests([test_install_run_and_uninstall]))
