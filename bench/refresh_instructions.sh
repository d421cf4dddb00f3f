#!/usr/bin/env bash
# What one refresh costs the processor, in instructions: the real program under callgrind on a
# private X server with a window manager and a tray host, against build/quote-sim, with 50
# stocks, 20 open floating windows, 8 of the stocks held and a 1 s interval, at 10:00 China time
# of the last weekday (libfaketime), the prices walking the same way at every run. Once the
# program has settled, callgrind counts the instructions of every thread over N refreshes; the
# figure is that count over the replies the simulator answered meanwhile, start-up excluded. Twice: with the main window closed into
# the tray, as it is most of the day, and with it shown.
#   bench/refresh_instructions.sh [refreshes] [program]     (default 100 build/lanmoor)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages
scripts/ensure-packages "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
exec /usr/bin/python3 - "${1:-100}" "$(realpath "${2:-build/lanmoor}")" "$PWD/build/quote-sim" \
    <<'PYTHON'
import glob
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.getcwd(), "tests", "e2e"))
sys.path.insert(0, os.path.join(os.getcwd(), "bench"))
import harness
import workload

refreshes, program_path, sim_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
HELD = 8
# Under callgrind the program runs some fifty times slower than on its own.
SLOW = 120


def weekday_at(clock):
    day = time.localtime()
    while time.strftime("%a", day) in ("Sat", "Sun"):
        day = time.localtime(time.mktime(day) - 86400)
    return time.strftime("%Y-%m-%d", day) + " " + clock


def replies(sim):
    """The program's requests the simulator has answered so far."""
    return sum(1 for codes in sim.requested_code_lists() if codes[0] == workload.STOCKS[0])


def instructions(desktop, sim, main_shown):
    name = "shown" if main_shown else "tray"
    appdata = os.path.join(desktop.workdir, name)
    harness.write_config(appdata, workload.config(held=HELD))
    out = os.path.join(desktop.workdir, f"callgrind.{name}")
    env = dict(desktop.env, APPDATA=appdata, LANMOOR_QUOTE_ENDPOINT=sim.endpoint,
               **workload.faketime(weekday_at("10:00:00")))
    process = desktop._spawn(["valgrind", "--tool=callgrind", "--instr-atstart=no",
                              f"--callgrind-out-file={out}", program_path], env=env)
    try:
        main = harness.wait_for(lambda: desktop.main_window(process.pid), SLOW,
                                "the main window")
        harness.wait_for(lambda: len([w for w in desktop.floating_windows(process.pid)
                                      if desktop.viewable(w)]) == 20, SLOW, "20 floating windows")
        if not main_shown:
            harness.wait_for(lambda: desktop.viewable(main), SLOW, "the main window shown")
            desktop.close_window(main)
            harness.wait_for(lambda: not desktop.viewable(main), SLOW, "the main window hidden")
        # A few refreshes for caches and fonts to settle.
        settled = replies(sim) + 5
        harness.wait_for(lambda: replies(sim) >= settled, SLOW, "five refreshes")
        subprocess.run(["callgrind_control", "-z", str(process.pid)], check=True,
                       capture_output=True)
        subprocess.run(["callgrind_control", "-i", "on", str(process.pid)], check=True,
                       capture_output=True)
        first = replies(sim)
        harness.wait_for(lambda: replies(sim) >= first + refreshes, SLOW * refreshes,
                         f"{refreshes} refreshes")
        counted = replies(sim) - first
        subprocess.run(["callgrind_control", "-i", "off", str(process.pid)], check=True,
                       capture_output=True)
        subprocess.run(["callgrind_control", "-d", str(process.pid)], check=True,
                       capture_output=True)
    finally:
        harness._stop_group(process)
    total = 0
    for dump in glob.glob(out + "*"):
        with open(dump) as lines:
            for line in lines:
                if line.startswith("totals:"):
                    total += int(line.split()[1])
    return total / counted, counted


print(f"stocks {len(workload.STOCKS)}, floating windows 20, {HELD} held, interval 1 s, "
      f"{program_path}")
session = weekday_at("10:00:00")
figures = {}
with harness.Desktop() as desktop, \
        harness.QuoteSim(desktop, sim_path, ["--start-at", session, "--seed", "1"]) as sim:
    for shown in (False, True):
        per_refresh, counted = instructions(desktop, sim, shown)
        where = "shown" if shown else "in the tray"
        figures[where] = per_refresh
        print(f"main window {where}: {per_refresh / 1e6:.2f} M instructions per refresh "
              f"over {counted} refreshes")
print("instructions per refresh: " +
      ", ".join(f"main window {where} {value / 1e6:.2f} M" for where, value in figures.items()))
PYTHON
