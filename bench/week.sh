#!/usr/bin/env bash
# What a week of refreshes costs: the real build/lanmoor on a private X server with a window
# manager and a tray host, against build/quote-sim, with 50 stocks, 20 open floating windows and
# a 1 s interval, for N refreshes. Its clock (libfaketime, timers included) starts at 09:20 of a
# Monday in China and runs SPEED times as fast as the real one, so N refreshes take N/SPEED
# seconds. Every 100 refreshes it samples the heap in use (mallinfo2, read through
# build/bench/liblanmoor_heap_probe.so preloaded), the resident memory, the open file
# descriptors, the threads and the program's X resources (xrestop). The last line sums up the
# growth from the sample at refresh 300 on, when caches and pools have settled: the heap as a
# straight line through the samples, the rest as the last sample's difference, and of the X
# resources the one that grew most.
#   bench/week.sh [refreshes] [speed]     (default 3000 10)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages
scripts/ensure-packages "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
exec /usr/bin/python3 - "${1:-3000}" "${2:-10}" "$PWD/build/lanmoor" "$PWD/build/quote-sim" \
    "$PWD/build/bench/liblanmoor_heap_probe.so" <<'PYTHON'
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.getcwd(), "tests", "e2e"))
sys.path.insert(0, os.path.join(os.getcwd(), "bench"))
import harness
import workload

refreshes, speed = int(sys.argv[1]), float(sys.argv[2])
program_path, sim_path, probe_path = sys.argv[3], sys.argv[4], sys.argv[5]
SAMPLE_EVERY, SETTLED_AFTER = 100, 300
MONDAY_MORNING = "2026-12-14 09:20:00"  # past the open's grace, a session of 2 h 10 min ahead
if refreshes < SETTLED_AFTER + 2 * SAMPLE_EVERY:
    sys.exit(f"at least {SETTLED_AFTER + 2 * SAMPLE_EVERY} refreshes, to see a trend")
if refreshes / speed > 7800:
    sys.exit("that many refreshes would run past the morning session: raise the speed")


class RequestCount:
    """The program's requests so far, read on from where the simulator's log was last read."""

    def __init__(self, path):
        self.path, self.offset, self.count = path, 0, 0

    def __call__(self):
        with open(self.path, "rb") as log:
            log.seek(self.offset)
            chunk = log.read()
        whole = chunk[:chunk.rfind(b"\n") + 1]
        self.offset += len(whole)
        self.count += whole.count(b"GET /q=")
        return self.count


class HeapProbe:
    def __init__(self, workdir):
        self.fifo = os.path.join(workdir, "heap")
        os.mkfifo(self.fifo)

    def env(self):
        return {"LANMOOR_HEAP_FIFO": self.fifo}

    def __call__(self):
        answer = self.fifo + ".out"
        if os.path.exists(answer):
            os.remove(answer)
        with open(self.fifo, "wb") as ask:
            ask.write(b"?")
        harness.wait_for(lambda: os.path.exists(answer), 10, "the heap probe's answer")
        with open(answer) as text:
            return int(text.read())


def x_resources(desktop, window):
    """The X resources of the client that made the window (its id's base), by kind."""
    out = subprocess.run(["xrestop", "-b", "-m", "1"], env=desktop.env, capture_output=True,
                         text=True, timeout=30).stdout
    for block in re.split(r"\n(?=\d+ - )", out):
        fields = dict(re.findall(r"^\t(\w[\w ]*?)\s*: ~?(\w+)$", block, re.M))
        if fields and int(fields["res_base"], 16) == window & ~int(fields["res_mask"], 16):
            return {name: int(value) for name, value in fields.items()
                    if name not in ("res_base", "res_mask") and not name.endswith("bytes")}
    raise harness.TestFailure("the program is not among xrestop's clients")


def sample(pid, heap, desktop, window):
    with open(f"/proc/{pid}/status") as status:
        threads = int(re.search(r"^Threads:\s+(\d+)", status.read(), re.M).group(1))
    with open(f"/proc/{pid}/statm") as statm:
        rss_kib = int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024
    return {"heap": heap(), "rss": rss_kib, "fds": len(os.listdir(f"/proc/{pid}/fd")),
            "threads": threads, "x": x_resources(desktop, window)}


def slope_per_1000(points):
    """Least-squares slope of (refreshes, bytes), in KiB per 1000 refreshes."""
    n = len(points)
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread * 1000 / 1024


print(f"stocks {len(workload.STOCKS)}, floating windows 20, interval 1 s, {refreshes} refreshes "
      f"on a clock {speed:g} times as fast as the real one")
with harness.Desktop() as desktop, \
        harness.QuoteSim(desktop, sim_path, ["--start-at", MONDAY_MORNING]) as sim:
    appdata = os.path.join(desktop.workdir, "appdata")
    harness.write_config(appdata, workload.config())
    heap = HeapProbe(desktop.workdir)
    env = dict(workload.faketime(MONDAY_MORNING, speed), **heap.env())
    env["LD_PRELOAD"] += ":" + probe_path
    program = harness.Program(desktop, program_path, appdata, endpoint=sim.endpoint,
                              extra_env=env)
    main = program.wait_main_window(timeout=60)
    harness.wait_for(lambda: len([w for w in desktop.floating_windows(program.pid)
                                  if desktop.viewable(w)]) == 20, 60, "20 floating windows")
    # All day in the tray, as it is used.
    desktop.close_window(main)
    harness.wait_for(lambda: not desktop.viewable(main), 10, "the main window in the tray")

    count = RequestCount(sim.log_path)
    samples = {}
    started = time.monotonic()
    for mark in range(SAMPLE_EVERY, refreshes + 1, SAMPLE_EVERY):
        harness.wait_for(lambda: count() >= mark, 60 + SAMPLE_EVERY / speed * 5,
                         f"refresh {mark}", interval=0.02)
        samples[mark] = sample(program.pid, heap, desktop, main)
        x = samples[mark]["x"]
        print(f"  {mark:5d} refreshes, {time.monotonic() - started:5.0f} s: "
              f"heap {samples[mark]['heap'] / 1024:8.0f} KiB, rss {samples[mark]['rss'] / 1024:6.1f}"
              f" MiB, fds {samples[mark]['fds']}, threads {samples[mark]['threads']}, "
              f"x windows {x['windows']} pixmaps {x['pixmaps']} pictures {x['pictures']} "
              f"GCs {x['GCs']} glyphsets {x['glyphsets']} other {x['unknowns']}", flush=True)
    program.kill()

settled = {mark: value for mark, value in samples.items() if mark >= SETTLED_AFTER}
first, last = settled[min(settled)], settled[max(settled)]
heap_trend = slope_per_1000([(mark, value["heap"]) for mark, value in settled.items()])
x_growth = {name: last["x"][name] - first["x"][name] for name in last["x"]}
x_name = max(x_growth, key=lambda name: (x_growth[name], name == "pixmaps"))
print(f"week: {refreshes} refreshes, heap {heap_trend:+.0f} KiB/1000 refreshes after the first "
      f"{SETTLED_AFTER}, rss {(last['rss'] - first['rss']) / 1024:+.1f} MiB, "
      f"fds {last['fds'] - first['fds']:+d}, threads {last['threads'] - first['threads']:+d}, "
      f"x {x_name.lower()} {x_growth[x_name]:+d}")
PYTHON
