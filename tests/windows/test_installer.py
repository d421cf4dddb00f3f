"""The NSIS installer under Wine, each test in a fresh prefix without WINEPATH, as on a computer
that never had the program: a silent install for the user alone into
%LOCALAPPDATA%\\Programs\\Lanmoor with its entry in the user's program list and its shortcut in
the user's Start menu, the installed program at work, an upgrade over the earlier layout in
"Program Files", a new install over a running copy into another folder, and a silent uninstall
that leaves the user's configuration.

    test_installer.py QUOTE_SIM
"""

import glob
import os
import struct
import subprocess
import sys

import desktop as wine_desktop
import pe_icons
import wine
from wine import check, harness, wait_for

QUOTE_SIM = sys.argv[1]
VERSION = "1.0.0"
INSTALLER = os.path.join(wine.BUILD, f"lanmoor-{VERSION}-win64.exe")
EARLIER_INSTALLER_SOURCE = os.path.join(wine.HERE, "earlier_installer")
INSTALLED_FILES = ["bin/lanmoor.exe", "bin/Qt6Core.dll", "bin/Qt6Gui.dll", "bin/Qt6Widgets.dll",
                   "bin/Qt6Network.dll", "bin/libstdc++-6.dll", "bin/libgcc_s_seh-1.dll",
                   "bin/libwinpthread-1.dll", "bin/platforms/qwindows.dll",
                   "bin/styles/qwindowsvistastyle.dll", "bin/tls/qschannelbackend.dll",
                   "bin/translations/qtbase_zh_CN.qm",
                   "share/lanmoor/assets/icon.png", "Uninstall.exe"]
UNINSTALL_KEYS = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
CONFIG = {"stocks": ["sh600519"], "autostart": True}


class Installation:
    """Where the installer puts the program in a session's prefix, in Windows' and in Unix
    terms."""

    def __init__(self, session, folder):
        self.session = session
        self.folder = folder
        self.unix_folder = wine.unix_path(session.wine.prefix, folder)
        self.program = folder + "\\bin\\lanmoor.exe"

    def missing_files(self):
        return [f for f in INSTALLED_FILES
                if not os.path.isfile(os.path.join(self.unix_folder, f))]

    def uninstall(self):
        # With _?= the uninstaller runs in place and leaves itself; Windows' own way copies it
        # to a temporary folder first, which Wine's wait would not follow.
        self.session.wine.run([os.path.join(self.unix_folder, "Uninstall.exe"), "/S",
                               "_?=" + self.folder], timeout=120)


def default_installation(session):
    return Installation(session, session.wine.folder("LOCALAPPDATA") + "\\Programs\\Lanmoor")


def file_version(path):
    """The file version of a Windows executable's version resource (VS_FIXEDFILEINFO)."""
    with open(path, "rb") as executable:
        data = executable.read()
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    check(at >= 0, f"{os.path.basename(path)} has no version resource")
    most, least = struct.unpack_from("<II", data, at + 8)
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def program_list(session):
    """The program list's entries of the program: {root\\key name: values}, for the computer
    (HKLM) and the user (HKCU)."""
    entries = {}
    for root in ("HKLM", "HKCU"):
        for name, values in session.wine.registry(f"{root}\\{UNINSTALL_KEYS}").items():
            if "lanmoor" in values.get("DisplayName", "").lower():
                entries[f"{root}\\{name}"] = values
    return entries


def start_menu_entries(session):
    """The program's shortcuts in any Start menu of the prefix (the user's and all users'),
    relative to the drive."""
    drive = os.path.join(session.wine.prefix, "drive_c")
    found = glob.glob(os.path.join(drive, "**", "Start Menu", "**", "*.lnk"), recursive=True)
    return sorted(os.path.relpath(path, drive) for path in found if "lanmoor" in path.lower())


def user_start_menu_shortcut(session):
    appdata = os.path.relpath(session.wine.user_folder("APPDATA"),
                              os.path.join(session.wine.prefix, "drive_c"))
    return os.path.join(appdata, "Microsoft", "Windows", "Start Menu", "Programs", "Lanmoor.lnk")


def shortcut_points_at(session, shortcut, program):
    with open(os.path.join(session.wine.prefix, "drive_c", shortcut), "rb") as link:
        target = link.read()
    return program.encode() in target or program.encode("utf-16-le") in target


def start_installed(session, installation):
    """The installed program, started as the Start menu starts it, once it asks for quotes
    (over HTTPS in a session that serves them so)."""
    env = dict(session.wine.env, LANMOOR_DIAGNOSTICS="1",
               LANMOOR_QUOTE_ENDPOINT=session.sim.endpoint)
    program = wine_desktop.Program(session, installation.program, env=env)
    program.wait_main_window()
    wait_for(lambda: CONFIG["stocks"] in session.sim.requested_code_lists(), 30,
             "the installed program's request for the watch list")
    return program


def saved_config(session):
    with open(session.config_path, "rb") as saved:
        return saved.read()


def check_one_entry(session, installation):
    entries = program_list(session)
    check(list(entries) == ["HKCU\\Lanmoor"], f"the program list has {list(entries)}")
    folder = entries["HKCU\\Lanmoor"].get("InstallLocation")
    check(folder == installation.folder, f"the entry names {folder}")


def test_install_for_the_user_run_and_uninstall():
    check(file_version(INSTALLER) == VERSION + ".0",
          f"the installer's file version is {file_version(INSTALLER)}")
    with wine_desktop.Session(QUOTE_SIM, fresh_prefix=True, https=True) as session:
        session.trust_test_authority()
        installation = default_installation(session)
        session.wine.run([INSTALLER, "/S"], timeout=300)

        check(not installation.missing_files(), f"not installed: {installation.missing_files()}")
        check(not os.path.exists(os.path.join(session.wine.user_folder("ProgramFiles"),
                                              "Lanmoor")), "something went to Program Files")
        check(file_version(os.path.join(installation.unix_folder, "bin", "lanmoor.exe"))
              == VERSION + ".0", "the installed lanmoor.exe has another version")
        entry = program_list(session).get("HKCU\\Lanmoor", {})
        uninstaller = f'"{installation.folder}\\Uninstall.exe"'
        expected = {"DisplayName": "Lanmoor", "DisplayVersion": VERSION, "Publisher": "Lanmoor",
                    "DisplayIcon": installation.program, "InstallLocation": installation.folder,
                    "UninstallString": uninstaller, "QuietUninstallString": uninstaller + " /S"}
        wrong = {name: entry.get(name) for name, value in expected.items()
                 if entry.get(name) != value}
        check(not wrong, f"the user's program list entry has {wrong}, not {expected}")
        installed_kib = sum(os.path.getsize(os.path.join(top, name)) for top, _, names
                            in os.walk(installation.unix_folder) for name in names) / 1024
        check(abs(entry.get("EstimatedSize", 0) - installed_kib) < 0.05 * installed_kib,
              f"estimated size {entry.get('EstimatedSize')} KiB for {installed_kib:.0f} KiB")
        check_one_entry(session, installation)
        shortcut = user_start_menu_shortcut(session)
        check(start_menu_entries(session) == [shortcut],
              f"Start menu entries {start_menu_entries(session)}, not the user's {shortcut}")
        check(shortcut_points_at(session, shortcut, installation.program),
              "the Start menu entry does not point at the installed lanmoor.exe")
        uninstaller_icon = pe_icons.icon_images(os.path.join(installation.unix_folder,
                                                             "Uninstall.exe"))
        check(256 in uninstaller_icon, "the uninstaller has no icon of 256 pixels")

        # The installed program: its quotes over HTTPS through the TLS backend it carries, its
        # icon from share, start at login allowed and written.
        session.write_config(CONFIG)
        program = start_installed(session, installation)
        quoted = f'"{installation.program}"'
        wait_for(lambda: session.wine.run_value() == quoted, 15,
                 lambda: f"the Run value {quoted}; it is {session.wine.run_value()}")
        seen = wait_for(lambda: session.diagnostics().get("window icon") and session.diagnostics(),
                        15, "the program's diagnostics")
        check(seen.get("run mode") == "installed", f"run mode: {seen.get('run mode')}")
        check(seen.get("portable folder") == "", f"portable folder: {seen.get('portable folder')}")
        check(seen.get("window icon") == "icon.png", f"window icon: {seen.get('window icon')}")
        check(seen.get("tls backend") == "schannel", f"tls backend: {seen.get('tls backend')}")
        icon = installation.folder + "/share/lanmoor/assets/icon.png (found)"
        check(seen.get("icon", "").lower() == icon.replace("\\", "/").lower(),
              f"icon: {seen.get('icon')}")
        program.end()
        config_before = saved_config(session)

        installation.uninstall()
        left = [f for f in INSTALLED_FILES[:-1]
                if os.path.exists(os.path.join(installation.unix_folder, f))]
        check(not left, f"left after the uninstall: {left}")
        check(not program_list(session), f"entries left: {list(program_list(session))}")
        check(not start_menu_entries(session),
              f"Start menu entries left: {start_menu_entries(session)}")
        check(session.wine.run_value() is None, "the uninstaller left the Run value")
        check(saved_config(session) == config_before, "the uninstall changed the configuration")


def earlier_installer(workdir):
    """The installer of the earlier layout (earlier_installer/), made around the staged
    lanmoor.exe."""
    build = os.path.join(workdir, "earlier-installer")
    for command, folder in ((["cmake", "-S", EARLIER_INSTALLER_SOURCE, "-B", build,
                              "-DPROGRAM=" + os.path.join(wine.STAGE_BIN, "lanmoor.exe")], None),
                            (["cpack"], build)):
        made = subprocess.run(command, cwd=folder, capture_output=True, text=True, timeout=300)
        check(made.returncode == 0, f"{' '.join(command)}: {made.stdout} {made.stderr}")
    return os.path.join(build, "lanmoor-0.9.0-win64.exe")


def test_upgrade_over_the_program_files_layout():
    with wine_desktop.Session(QUOTE_SIM, fresh_prefix=True) as session:
        session.wine.run([earlier_installer(session.desktop.workdir), "/S"], timeout=300)
        earlier = Installation(session, session.wine.folder("ProgramFiles") + "\\Lanmoor")
        earlier_entry = program_list(session).get("HKLM\\Lanmoor", {})
        check(earlier_entry.get("DisplayVersion") == "0.9.0",
              f"the earlier installer left the entries {list(program_list(session))}")
        session.write_config(CONFIG)
        config_before = saved_config(session)
        # As the program of that installation wrote it.
        session.wine.run(["reg", "add", wine.RUN_KEY, "/v", "Lanmoor", "/t", "REG_SZ",
                          "/d", f'"{earlier.program}"', "/f"])

        session.wine.run([INSTALLER, "/S"], timeout=300)
        installation = default_installation(session)
        check(not installation.missing_files(), f"not installed: {installation.missing_files()}")
        check(not os.path.exists(earlier.unix_folder), "the earlier installation is still there")
        check_one_entry(session, installation)
        check(not session.wine.registry("HKLM\\Software\\Lanmoor"),
              "the earlier installation's record is still there")
        check(start_menu_entries(session) == [user_start_menu_shortcut(session)],
              f"Start menu entries {start_menu_entries(session)}")
        check(session.wine.run_value() == f'"{installation.program}"',
              f"the Run value is {session.wine.run_value()}")
        check(saved_config(session) == config_before, "the upgrade changed the configuration")

        program = start_installed(session, installation)
        program.end()


def test_install_elsewhere_over_a_running_copy():
    with wine_desktop.Session(QUOTE_SIM, fresh_prefix=True) as session:
        session.wine.run([INSTALLER, "/S"], timeout=300)
        first = default_installation(session)
        session.write_config(CONFIG)
        program = start_installed(session, first)
        wait_for(lambda: session.wine.run_value() == f'"{first.program}"', 15,
                 lambda: f"the Run value of the first installation; it is "
                         f"{session.wine.run_value()}")

        # The running copy keeps its files locked: it is asked to quit first.
        moved = Installation(session, "C:\\Tools\\Lanmoor")
        session.wine.run([INSTALLER, "/S", "/D=" + moved.folder], timeout=300)
        check(program.wait_exit(timeout=5) == 0, "the running copy did not end with 0")
        check(not moved.missing_files(), f"not installed: {moved.missing_files()}")
        check(not os.path.exists(first.unix_folder), "the first installation is still there")
        check_one_entry(session, moved)
        check(start_menu_entries(session) == [user_start_menu_shortcut(session)],
              f"Start menu entries {start_menu_entries(session)}")
        check(shortcut_points_at(session, user_start_menu_shortcut(session), moved.program),
              "the Start menu entry does not point at the new place")
        check(session.wine.run_value() == f'"{moved.program}"',
              f"the Run value is {session.wine.run_value()}")
        # The copy saved the whole configuration as it quit; the user's settings are in it.
        saved = harness.read_config(session.config_path)
        check(saved.items() >= CONFIG.items(), f"the configuration after the install is {saved}")


if __name__ == "__main__":
    wine.skip_without_windows_qt()
    sys.exit(harness.run_tests([test_install_for_the_user_run_and_uninstall,
                                test_upgrade_over_the_program_files_layout,
                                test_install_elsewhere_over_a_running_copy]))
