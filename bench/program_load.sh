#!/usr/bin/env bash
# Load of the whole program in a working day's shape: the real build/lanmoor on a private X
# server with a window manager and a tray host, against build/quote-sim, with 50 stocks,
# 20 open floating windows and a 1 s refresh interval. Prints the average CPU use of one core
# (from /proc), the peak and steady resident memory, and the time from the process start to
# the main window being mapped. The program and the simulator run on a clock that starts at
# 10:00 China time of the last weekday (libfaketime), so the 1 s refresh really runs as in a
# session. Beside it runs build/bench/lanmoor_qt_floor: the least a Qt Widgets program costs for
# the same visible work (tray icon, the start's table of the 50 stocks put away, 20 translucent
# windows showing the program's texts and fitted to them after each reply of one GET a second),
# so the program's figures can be read against what the toolkit itself takes here; both are
# measured in the same seconds, so a busy machine hits both alike. The load run is repeated;
# then an idle run at 20:00 China time of a weekday counts the wake-ups of both main threads
# and the program's requests after its start request. The last line compares the two: medians
# over the load runs (CPU as a ratio, memory and start as differences) and the idle run's
# main-thread wake-ups a minute beyond Qt alone's.
#   bench/program_load.sh [seconds] [runs] [idle seconds]     (default 60 3 180)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages
scripts/ensure-packages "${TEST_PACKAGES[@]}" "${DEMO_PACKAGES[@]}"
exec /usr/bin/python3 - "${1:-60}" "${2:-3}" "${3:-180}" "$PWD/build/lanmoor" "$PWD/build/quote-sim" \
    "$PWD/build/bench/lanmoor_qt_floor" <<'PYTHON'
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.getcwd(), "tests", "e2e"))
sys.path.insert(0, os.path.join(os.getcwd(), "bench"))
import harness
import workload

seconds, runs, idle_seconds = float(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
program_path, sim_path, floor_path = sys.argv[4], sys.argv[5], sys.argv[6]
ticks_per_second = os.sysconf("SC_CLK_TCK")
page_kib = os.sysconf("SC_PAGE_SIZE") // 1024

stocks = workload.STOCKS
# Qt alone asks for the same stocks in the opposite order, so the simulator's log tells the
# program's requests from its.
floor_codes = ",".join(reversed(stocks))


def read_status(path, *names):
    with open(path) as status:
        return {line.split(":")[0]: int(line.split()[1]) for line in status
                if line.startswith(names)}


class Usage:
    """CPU time, wake-ups and resident memory of one process, from /proc."""

    def __init__(self, pid):
        self.pid = pid
        self.ticks, self.switches = self._ticks(), self._switches()
        self.main_switches = self._main_switches()
        self.samples = []

    def _ticks(self):
        with open(f"/proc/{self.pid}/stat") as stat:
            fields_ = stat.read().rsplit(")", 1)[1].split()
        return int(fields_[11]) + int(fields_[12])  # utime + stime, exited threads included

    def _switches(self):
        # Every wake-up of a sleeping thread is a voluntary context switch. Counted per thread,
        # so that a thread that ends meanwhile (a pooled one) does not take its count along.
        counts = {}
        for task in os.listdir(f"/proc/{self.pid}/task"):
            try:
                counts[task] = self._task_switches(task)
            except OSError:
                pass  # a thread that ended meanwhile
        return counts

    def _task_switches(self, task):
        return read_status(f"/proc/{self.pid}/task/{task}/status",
                           "voluntary_ctxt_switches")["voluntary_ctxt_switches"]

    def _main_switches(self):
        return self._task_switches(self.pid)

    def sample(self):
        with open(f"/proc/{self.pid}/statm") as statm:
            self.samples.append(int(statm.read().split()[1]) * page_kib)

    def finish(self, elapsed):
        self.memory = read_status(f"/proc/{self.pid}/status",
                                  "VmHWM", "RssAnon", "RssFile", "RssShmem")
        self.cpu = (self._ticks() - self.ticks) / ticks_per_second / elapsed * 100
        self.wakeups = sum(count - self.switches.get(task, 0)
                           for task, count in self._switches().items()) / elapsed
        self.main_wakeups_per_minute = (self._main_switches() - self.main_switches) / elapsed * 60
        later = sorted(self.samples[len(self.samples) // 2:] or [0])
        self.steady = later[len(later) // 2]
        self.peak = max(self.samples + [self.memory["VmHWM"]])

    def report(self, name):
        print(f"  {name}: CPU {self.cpu:.2f} % of one core, {self.wakeups:.0f} wake-ups a second; "
              f"RSS peak {self.peak / 1024:.1f} MiB, steady {self.steady / 1024:.1f} MiB "
              f"(anonymous {self.memory['RssAnon'] / 1024:.1f}, "
              f"file-backed {self.memory['RssFile'] / 1024:.1f}, "
              f"shared {self.memory['RssShmem'] / 1024:.1f})")


def weekday_at(clock):
    day = time.localtime()
    while time.strftime("%a", day) in ("Sat", "Sun"):
        day = time.localtime(time.mktime(day) - 86400)
    return time.strftime("%Y-%m-%d", day) + " " + clock


def visible_window(desktop, pid, name=None):
    """One xdotool call per poll whatever the number of windows, the same for both programs."""
    args = ["search", "--onlyvisible", "--pid", str(pid)] + (["--name", name] if name else [])
    return desktop.xdotool(*args, check_result=False).split()


def start_ms(desktop, args, env=None, name=None):
    """Time from the process start to its first visible window (its main window by name)."""
    env = dict(desktop.env, **(env or {}))
    started = time.monotonic()
    process = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        harness.wait_for(lambda: visible_window(desktop, process.pid, name), 30,
                         f"a window of {args[0]}", interval=0.01)
        return (time.monotonic() - started) * 1000
    finally:
        harness._stop_group(process)


def start_program(desktop, sim, appdata, instant):
    """The program the way it runs all day: the main window closed into the tray, the floating
    windows on screen. (A shown, focused main window adds the code input's cursor blink.)"""
    program = harness.Program(desktop, program_path, appdata, endpoint=sim.endpoint,
                              extra_env=workload.faketime(instant))
    program.wait_main_window(timeout=30)
    harness.wait_for(lambda: len([w for w in desktop.floating_windows(program.pid)
                                  if desktop.viewable(w)]) == 20, 30, "20 floating windows")
    main = desktop.main_window(program.pid)
    desktop.close_window(main)
    harness.wait_for(lambda: not desktop.viewable(main), 10, "the main window in the tray")
    return program


def measure(desktop, sim, appdata, instant, duration, floor_args):
    """Program and Qt alone side by side for the duration; returns both usages and the
    number of the program's requests from its start on."""
    program = start_program(desktop, sim, appdata, instant)
    floor = subprocess.Popen([floor_path, f"{sim.endpoint}/q={floor_codes}", "20", *floor_args],
                             env=desktop.env, stdout=subprocess.DEVNULL, start_new_session=True)
    try:
        time.sleep(3)
        usages = [Usage(program.pid), Usage(floor.pid)]
        clock_before = time.monotonic()
        while time.monotonic() - clock_before < duration:
            time.sleep(0.5)
            for usage in usages:
                usage.sample()
        elapsed = time.monotonic() - clock_before
        for usage in usages:
            usage.finish(elapsed)
    finally:
        harness._stop_group(floor)
        program.kill()
    own = [codes for codes in sim.requested_code_lists() if codes[0] == stocks[0]]
    return usages, len(own), elapsed


def configure(desktop, name):
    appdata = os.path.join(desktop.workdir, name)
    harness.write_config(appdata, workload.config())
    return appdata


print(f"stocks {len(stocks)}, floating windows 20, interval 1 s, main window in the tray; "
      f"{runs} load runs of {seconds:.0f} s at 10:00 and an idle run of {idle_seconds:.0f} s "
      f"at 20:00 China time")
results = []
session = weekday_at("10:00:00")
with harness.Desktop() as desktop, \
        harness.QuoteSim(desktop, sim_path, ["--start-at", session]) as sim:
    for run in range(runs):
        # Start times on the real clock (libfaketime itself slows a start down).
        program_start = start_ms(desktop, [program_path],
                                 {"APPDATA": configure(desktop, f"first{run}"),
                                  "LANMOOR_QUOTE_ENDPOINT": sim.endpoint}, "Lanmoor 1.0.0")
        floor_start = start_ms(desktop, [floor_path, f"{sim.endpoint}/q={floor_codes}", "20",
                                         "idle"])
        (program, floor), _, elapsed = measure(desktop, sim, configure(desktop, f"load{run}"),
                                               session, seconds, [])
        print(f"run {run + 1}, {elapsed:.0f} s: start to first window mapped (polled every "
              f"10 ms): program {program_start:.0f} ms, Qt alone {floor_start:.0f} ms")
        program.report("program")
        floor.report("Qt alone, same visible work")
        results.append({"cpu": program.cpu / max(floor.cpu, 0.01),
                        "anon": (program.memory["RssAnon"] - floor.memory["RssAnon"]) / 1024,
                        "files": (program.memory["RssFile"] - floor.memory["RssFile"]) / 1024,
                        "start": program_start - floor_start})

evening = weekday_at("20:00:00")
with harness.Desktop() as desktop, \
        harness.QuoteSim(desktop, sim_path, ["--start-at", evening]) as sim:
    (program, floor), requests, elapsed = measure(desktop, sim, configure(desktop, "idle"),
                                                  evening, idle_seconds, ["idle"])
print(f"idle, {elapsed:.0f} s: main thread wake-ups a minute: program "
      f"{program.main_wakeups_per_minute:.1f}, Qt alone {floor.main_wakeups_per_minute:.1f}; "
      f"the program's requests after its start request: {requests - 1}")
program.report("program")
floor.report("Qt alone, idle")

median = {name: statistics.median(result[name] for result in results) for name in results[0]}
idle_extra = program.main_wakeups_per_minute - floor.main_wakeups_per_minute
print(f"ratio: cpu {median['cpu']:.2f}x, anon {median['anon']:+.1f} MiB, "
      f"files {median['files']:+.1f} MiB, start {median['start']:+.0f} ms, "
      f"idle wakeups {idle_extra:+.0f}/min")
PYTHON
