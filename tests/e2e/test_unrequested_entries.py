"""A provider whose every reply also carries thousands of entries for codes nobody asked for,
new ones each time: for a minute of refreshes each second the program's memory stays where it
was and the status counts only the watched stock."""

import os
import re
import sys
import time

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM, LIBFAKETIME = sys.argv[1], sys.argv[2], sys.argv[3]
# A Monday morning in China: the program refreshes only in sessions.
SESSION_TIME = "2026-10-19 10:00:00"
UNREQUESTED = 5000
MIB = 1024 * 1024


def resident_bytes(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise harness.TestFailure("no VmRSS for the program")


def least_resident_bytes(pid, seconds):
    """The least of the readings taken five times a second for some seconds: a reading taken
    while a reply of some MiB is being decoded shows that reply, not what the program keeps."""
    readings = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        readings.append(resident_bytes(pid))
        time.sleep(0.2)
    return min(readings)


def test_unrequested_entries_are_neither_kept_nor_counted():
    with harness.Desktop(accessibility=True) as desktop, \
            harness.QuoteSim(desktop, QUOTE_SIM, ["--start-at", SESSION_TIME, "--quiet",
                                                  "--unrequested", str(UNREQUESTED)]) as sim:
        appdata = os.path.join(desktop.workdir, "appdata")
        harness.write_config(appdata, {"stocks": ["sh600519"], "interval": 1})
        program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint,
                                   extra_env=harness.faked_clock(LIBFAKETIME, SESSION_TIME))
        program.wait_main_window()
        a11y = harness.Accessibility(desktop)
        updated = re.compile(r"^已更新 (\d+) 只 · ")

        def counts():
            return [int(match.group(1)) for match in
                    (updated.match(text) for text in a11y.status_texts(program.pid)) if match]
        wait_for(counts, 15, lambda: f"a refresh; the status says {a11y.status_texts(program.pid)}")
        # Let the first replies settle what a refresh needs, then measure from there. The
        # status is read every ten seconds only: each reading through the accessibility bus
        # costs the program memory of its own.
        time.sleep(10)
        start = least_resident_bytes(program.pid, 10)
        seen = set()
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            seen.update(counts())
            time.sleep(10)
        grown = least_resident_bytes(program.pid, 10) - start
        print(f"the program grew by {grown / MIB:.1f} MiB in a minute")
        # Kept, each unrequested entry would cost a quote's nine strings and an index entry, some
        # hundreds of bytes: 300,000 of them in a minute come near 100 MiB.
        check(grown <= 10 * MIB, f"the program grew by {grown / MIB:.1f} MiB in a minute")
        check(seen == {1}, f"the status counted {sorted(seen)} stocks, not the one watched")

        program.quit_from_tray()
        check(program.wait_exit() == 0, "the program did not end with 0")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_unrequested_entries_are_neither_kept_nor_counted]))
