#!/usr/bin/env bash
# Load of the whole program in a working day's shape: the real build/lanmoor on a private X
# server with a window manager and a tray host, against build/quote-sim, with 50 stocks,
# 20 open floating windows and a 1 s refresh interval. Prints the average CPU use of one core
# (from /proc), the peak and steady resident memory, and the time from the process start to
# the main window being mapped. The program and the simulator run on a clock that starts at
# 10:00 of the last weekday (libfaketime), so the 1 s refresh really runs as in a session.
# Beside it runs build/bench/lanmoor_qt_floor: the least a Qt Widgets program costs for the same
# visible work (tray icon, 20 translucent windows repainted after each reply of one GET a
# second), so the program's figures can be read against what the toolkit itself takes here.
#   bench/program_load.sh [seconds]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages
scripts/ensure-packages "${TEST_PACKAGES[@]}" "${DEMO_PACKAGES[@]}"
exec /usr/bin/python3 - "${1:-60}" "$PWD/build/lanmoor" "$PWD/build/quote-sim" \
    "$PWD/build/bench/lanmoor_qt_floor" <<'PYTHON'
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.getcwd(), "tests", "e2e"))
import harness

seconds = float(sys.argv[1])
program_path, sim_path, floor_path = sys.argv[2], sys.argv[3], sys.argv[4]
ticks_per_second = os.sysconf("SC_CLK_TCK")
page_kib = os.sysconf("SC_PAGE_SIZE") // 1024

# 50 stocks the simulator knows, repeated over its list with other numbers of the same markets.
known = ["sh600519", "sh601318", "sh600036", "sh601398", "sh600000", "sh600276", "sh600887",
         "sh600030", "sh600900", "sh601012", "sh600577", "sh601857", "sz000001", "sz000002",
         "sz000858", "sz000333", "sz002594", "sz002415", "sz000651", "sz002230", "sz000725",
         "sz300750", "sz300059", "sz300760", "sz300015", "sz301269", "sh688981", "sh688111",
         "sh688599", "sh688041", "bj430047", "bj830799", "bj832982", "bj920118"]
stocks = known + [f"sh6010{n:02d}" for n in range(50 - len(known))]
fields = ["price", "change_pct"]
windows = {}
for index, code in enumerate(stocks[:10]):
    for column, field in enumerate(fields):
        windows[f"{code}|{field}"] = {"open": True, "x": 40 + 150 * column,
                                      "y": 40 + 40 * index}


class Usage:
    """CPU time, wake-ups and resident memory of one process, from /proc."""

    def __init__(self, pid):
        self.pid = pid
        self.ticks, self.switches = self._ticks(), self._switches()
        self.samples = []

    def _ticks(self):
        with open(f"/proc/{self.pid}/stat") as stat:
            fields_ = stat.read().rsplit(")", 1)[1].split()
        return int(fields_[11]) + int(fields_[12])  # utime + stime, exited threads included

    def _switches(self):
        # Every wake-up of a sleeping thread is a voluntary context switch.
        total = 0
        for task in os.listdir(f"/proc/{self.pid}/task"):
            try:
                with open(f"/proc/{self.pid}/task/{task}/status") as status:
                    total += sum(int(line.split()[1]) for line in status
                                 if line.startswith("voluntary_ctxt_switches"))
            except OSError:
                pass  # a thread that ended meanwhile
        return total

    def sample(self):
        with open(f"/proc/{self.pid}/statm") as statm:
            self.samples.append(int(statm.read().split()[1]) * page_kib)

    def finish(self, elapsed):
        with open(f"/proc/{self.pid}/status") as status:
            self.memory = {line.split(":")[0]: int(line.split()[1]) for line in status
                           if line.startswith(("VmHWM", "RssAnon", "RssFile", "RssShmem"))}
        self.cpu = (self._ticks() - self.ticks) / ticks_per_second / elapsed * 100
        self.wakeups = (self._switches() - self.switches) / elapsed
        later = sorted(self.samples[len(self.samples) // 2:])
        self.steady = later[len(later) // 2]
        self.peak = max(self.samples + [self.memory["VmHWM"]])

    def report(self, name):
        print(f"{name}: CPU {self.cpu:.2f} % of one core, {self.wakeups:.0f} wake-ups a second; "
              f"RSS peak {self.peak / 1024:.1f} MiB, steady {self.steady / 1024:.1f} MiB "
              f"(anonymous {self.memory['RssAnon'] / 1024:.1f}, "
              f"file-backed {self.memory['RssFile'] / 1024:.1f}, "
              f"shared {self.memory['RssShmem'] / 1024:.1f})")


day = time.localtime()
while time.strftime("%a", day) in ("Sat", "Sun"):
    day = time.localtime(time.mktime(day) - 86400)
session = time.strftime("%Y-%m-%d", day) + " 10:00:00"
# File times stay real: shifted ones make fontconfig take its cache for stale and rewrite it,
# and the next start of any program scans every font again.
# The simulator's clock reads China time, so the program runs in China's zone.
faketime = {"TZ": "Asia/Shanghai",
            "LD_PRELOAD": "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
            "FAKETIME": "@" + session, "FAKETIME_DONT_RESET": "1", "NO_FAKE_STAT": "1"}

with harness.Desktop() as desktop, \
        harness.QuoteSim(desktop, sim_path, ["--start-at", session]) as sim:
    def configure(name):
        appdata = os.path.join(desktop.workdir, name)
        harness.write_config(appdata, {"stocks": stocks, "windows": windows, "interval": 1,
                                       "flash_new_window": False})
        return appdata

    # Start time on the real clock (libfaketime itself slows a start down).
    started = time.monotonic()
    first = harness.Program(desktop, program_path, configure("first"), endpoint=sim.endpoint)
    first.wait_main_window(timeout=30)
    start_ms = (time.monotonic() - started) * 1000
    first.kill()

    program = harness.Program(desktop, program_path, configure("load"), endpoint=sim.endpoint,
                              extra_env=faketime)
    program.wait_main_window(timeout=30)
    harness.wait_for(lambda: len([w for w in desktop.floating_windows(program.pid)
                                  if desktop.viewable(w)]) == 20, 30, "20 floating windows")

    # The way it runs all day: the main window closed into the tray, the floating windows on
    # screen. (A shown, focused main window adds the code input's cursor blink, 2 wakeups a second.)
    main = desktop.main_window(program.pid)
    desktop.close_window(main)
    harness.wait_for(lambda: not desktop.viewable(main), 10, "the main window in the tray")

    floor = subprocess.Popen([floor_path, f"{sim.endpoint}/q=" + ",".join(stocks), "20"],
                             env=desktop.env, stdout=subprocess.DEVNULL, start_new_session=True)
    time.sleep(3)
    requests_before = len(sim.requested_code_lists())
    usages = [Usage(program.pid), Usage(floor.pid)]
    clock_before = time.monotonic()
    while time.monotonic() - clock_before < seconds:
        time.sleep(0.5)
        for usage in usages:
            usage.sample()
    elapsed = time.monotonic() - clock_before
    for usage in usages:
        usage.finish(elapsed)
    requests = len(sim.requested_code_lists()) - requests_before
    floor.kill()
    floor.wait()
    program.kill()

print(f"stocks {len(stocks)}, floating windows 20, interval 1 s, main window in the tray, "
      f"measured {elapsed:.0f} s")
print(f"quote requests during the measurement: {requests} (the program's and Qt alone's)")
print(f"start to main window mapped: {start_ms:.0f} ms (polled every 50 ms)")
usages[0].report("program")
usages[1].report("Qt alone, same visible work")
PYTHON
