"""The .deb: built by CPack with computed dependencies, installed, and run once under Xvfb as
the installed build: it finds its icon in the installed data folder and Qt's TLS backend, and
writes its XDG autostart entry with the installed path.

  test_package.py BUILD_DIR E2E_DIR
With LANMOOR_TEST_DPKG_INSTALL=1 (CI, as root on a throwaway machine) the package is installed
with dpkg -i and removed again; otherwise it is unpacked into a temporary root and its
dependencies are checked against the installed packages.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

BUILD_DIR, E2E_DIR = sys.argv[1], sys.argv[2]
sys.path.insert(0, E2E_DIR)
import harness  # noqa: E402
from harness import check, wait_for  # noqa: E402

PACKAGE = "lanmoor"


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def build_package(out_dir):
    run("cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
        "-B", out_dir)
    packages = glob.glob(os.path.join(out_dir, "*.deb"))
    check(len(packages) == 1, f"cpack made {packages}")
    return packages[0]


def check_contents(deb):
    depends = run("dpkg-deb", "-f", deb, "Depends")
    # libqt6network6 carries Qt's TLS backend plugins; ca-certificates the authorities that
    # HTTPS is checked against.
    for library in ("libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "libc6",
                    "ca-certificates"):
        check(re.search(rf"\b{library}\b", depends),
              f"{library} is missing from the dependencies: {depends}")
    files = run("dpkg-deb", "-c", deb)
    for path in ("./usr/bin/lanmoor", "./usr/share/lanmoor/assets/icon.png",
                 "./usr/share/applications/lanmoor.desktop"):
        check(re.search(rf" {re.escape(path)}$", files, re.M), f"{path} is not in the package")
    check(re.search(r" \./usr/share/icons/hicolor/\d+x\d+/apps/lanmoor\.png$", files, re.M),
          "the themed icon is not in the package")
    return depends


def check_dependencies_installed(depends):
    """Every dependency (first alternative) is installed in a version that satisfies it."""
    for item in depends.split(","):
        match = re.match(r"\s*([\w.+-]+)(?:\s*\(([<>=]+)\s*([^)]+)\))?", item.split("|")[0])
        name, relation, version = match.groups()
        installed = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name],
                                   capture_output=True, text=True).stdout
        check(installed, f"dependency {name} is not installed")
        if relation:
            operator = {">=": "ge", "<=": "le", "=": "eq", ">>": "gt", "<<": "lt"}[relation]
            check(subprocess.run(["dpkg", "--compare-versions", installed, operator,
                                  version]).returncode == 0,
                  f"{name} {installed} does not satisfy {relation} {version}")


def diagnostics(log_path):
    """The program's diagnostics lines as a dict, once they are all there."""
    if not os.path.exists(log_path):
        return None
    with open(log_path, encoding="utf-8", errors="replace") as log:
        lines = dict(re.findall(r"^lanmoor: ([^:]+): (.*)$", log.read(), re.M))
    return lines if "tls backend" in lines else None


def run_installed(root):
    """Starts <root>/usr/bin/lanmoor once with start at login on; checks what it reports."""
    program = os.path.join(root, "usr", "bin", "lanmoor")
    data = os.path.join(root, "usr", "share", "lanmoor")
    with harness.Desktop() as desktop:
        appdata = os.path.join(desktop.workdir, "appdata")
        harness.write_config(appdata, {"autostart": True})
        running = harness.Program(desktop, program, appdata,
                                  extra_env={"LANMOOR_DIAGNOSTICS": "1"})
        report = wait_for(lambda: diagnostics(os.path.join(desktop.workdir, "lanmoor.log")), 20,
                          "the installed program's diagnostics")
        check(running.process.poll() is None, "the installed program ended")
        check(report["run mode"] == "installed", f"run mode: {report['run mode']}")
        check(report["data folder"] == data, f"data folder: {report['data folder']}")
        icon = os.path.join(data, "assets", "icon.png")
        check(report["icon"] == f"{icon} (found)", f"icon: {report['icon']}")
        check(report["window icon"] == "icon.png", f"window icon: {report['window icon']}")
        check(report["start at login available"] == "yes", "start at login is not available")
        check(report["start at login command"] == f'"{program}"',
              f"start at login command: {report['start at login command']}")
        check(report["start at login enabled"] == "yes", "start at login is not on")
        # Qt's OpenSSL backend, from the plugins of the libqt6network6 package.
        check(report["tls backend"] == "openssl", f"tls backend: {report['tls backend']}")

        entry_path = os.path.join(desktop.env["XDG_CONFIG_HOME"], "autostart", "Lanmoor.desktop")
        check(os.path.exists(entry_path), "no XDG autostart entry was written")
        with open(entry_path, encoding="utf-8") as entry:
            text = entry.read()
        exec_line = re.search(r"^Exec=(.*)$", text, re.M)
        check(exec_line and exec_line.group(1).startswith(f'"{program}"'),
              f"the autostart entry's Exec is {exec_line and exec_line.group(1)}")
        check(not re.search(r"^Hidden=true", text, re.M), "the autostart entry is hidden")
        running.kill()
        print(f"installed program at {program}: {report}")


def test_package_installs_and_runs_as_the_installed_build():
    work = tempfile.mkdtemp(prefix="lanmoor-package-")
    try:
        deb = build_package(os.path.join(work, "out"))
        depends = check_contents(deb)
        print(f"{os.path.basename(deb)}: Depends: {depends}")
        if os.environ.get("LANMOOR_TEST_DPKG_INSTALL") == "1":
            was_installed = subprocess.run(["dpkg-query", "-W", PACKAGE],
                                           capture_output=True).returncode == 0
            run("dpkg", "-i", deb)
            try:
                run_installed("/")
            finally:
                if not was_installed:
                    run("dpkg", "-r", PACKAGE)
        else:
            check_dependencies_installed(depends)
            root = os.path.join(work, "root")
            run("dpkg-deb", "-x", deb, root)
            run_installed(root)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_package_installs_and_runs_as_the_installed_build]))
