"""The portable archive under Wine, in a fresh prefix without WINEPATH: unpacked into a
temporary folder, its lanmoor.exe runs with what the archive holds, asks for quotes over HTTPS
through the TLS backend the archive carries, keeps its configuration in %APPDATA%\\Vessamo as the
installed program does, starts at login from that folder and knows it runs from there.

    test_portable.py QUOTE_SIM
"""

import os
import sys
import zipfile

import desktop as wine_desktop
import wine
from wine import check, harness, wait_for

QUOTE_SIM = sys.argv[1]
NAME = "lanmoor-1.0.0-win64-portable"
ARCHIVE = os.path.join(wine.BUILD, NAME + ".zip")


def test_unpacked_archive_runs():
    with zipfile.ZipFile(ARCHIVE) as archive:
        names = archive.namelist()
        staged = [os.path.relpath(os.path.join(top, name), os.path.dirname(wine.STAGE_BIN))
                  for top, _, files in os.walk(os.path.dirname(wine.STAGE_BIN)) for name in files]
        missing = [f for f in staged if f"{NAME}/{f}" not in names]
        check(not missing, f"not in the archive: {missing}")

        with wine_desktop.Session(QUOTE_SIM, fresh_prefix=True, https=True) as session:
            session.trust_test_authority()
            # A folder with a blank in its name, as the user's own folders often have.
            folder = os.path.join(session.desktop.workdir, "Portable Tools")
            archive.extractall(folder)
            program_file = os.path.join(folder, NAME, "bin", "lanmoor.exe")
            session.write_config({"stocks": ["sh600519"], "autostart": True})
            env = dict(session.wine.env, LANMOOR_DIAGNOSTICS="1",
                       LANMOOR_QUOTE_ENDPOINT=session.sim.endpoint)
            program = wine_desktop.Program(session, program_file, env=env)
            program.wait_main_window()
            wait_for(lambda: ["sh600519"] in session.sim.requested_code_lists(), 30,
                     "the portable copy's request for the watch list")

            bin_folder = wine.windows_path(os.path.dirname(program_file))
            quoted = f'"{bin_folder}\\lanmoor.exe"'
            wait_for(lambda: session.wine.run_value() == quoted, 15,
                     lambda: f"the Run value {quoted}; it is {session.wine.run_value()}")
            seen = wait_for(lambda: session.diagnostics().get("window icon")
                            and session.diagnostics(), 15, "the program's diagnostics")
            check(seen.get("run mode") == "installed", f"run mode: {seen.get('run mode')}")
            check(seen.get("portable folder") == bin_folder,
                  f"portable folder: {seen.get('portable folder')}, not {bin_folder}")
            check(seen.get("window icon") == "icon.png", f"window icon: {seen.get('window icon')}")
            check(seen.get("tls backend") == "schannel", f"tls backend: {seen.get('tls backend')}")
            program.end()
            saved = harness.read_config(session.config_path)
            check(saved.get("stocks") == ["sh600519"] and saved.get("autostart") is True,
                  f"the configuration in %APPDATA%\\Vessamo is {saved}")
            unpacked = {os.path.relpath(os.path.join(top, name), folder)
                        for top, _, files in os.walk(folder) for name in files}
            written = sorted(unpacked - {os.path.normpath(n) for n in names})
            check(not written, f"the program wrote into its folder: {written}")


if __name__ == "__main__":
    wine.skip_without_windows_qt()
    sys.exit(harness.run_tests([test_unpacked_archive_runs]))
