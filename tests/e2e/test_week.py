"""A week without a restart, in about ten minutes: the real program and the provider simulator
share a wall clock (libfaketime) that the test moves through the moments that matter, from a
Monday before the open to the next Monday's open, with a sleeping laptop, a corrected clock, a
provider that goes away and a market holiday on the way. Everything is judged from outside: the
simulator's request log, the accessibility bus and the window list.

The watched markets and the moments are tables: a market of its own (its codes, sessions and
zone) adds a row to MARKETS and its opens and closes to the week, and the request check below
then holds its requests to its sessions as well."""

import datetime
import hashlib
import os
import re
import signal
import subprocess
import sys
import threading
import time
import urllib.request

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM, LIBFAKETIME = sys.argv[1], sys.argv[2], sys.argv[3]

CHINA = datetime.timezone(datetime.timedelta(hours=8))
ONE_MINUTE = datetime.timedelta(minutes=1)


class Market:
    """The sessions of one market, on its weekdays, in its own zone, and how long after a
    session's end the program may still ask for the closing values."""

    def __init__(self, name, codes, zone, sessions, closing_wait):
        self.name, self.codes, self.zone = name, codes, zone
        self.sessions = [(datetime.time.fromisoformat(start), datetime.time.fromisoformat(end))
                         for start, end in sessions]
        self.closing_wait = closing_wait

    def asks_for_quotes(self, instant):
        local = instant.astimezone(self.zone)
        if local.weekday() >= 5 or local.date() in HOLIDAYS:
            return False
        for start, end in self.sessions:
            opened = datetime.datetime.combine(local.date(), start, self.zone)
            ended = datetime.datetime.combine(local.date(), end, self.zone)
            if opened <= local <= ended + self.closing_wait:
                return True
        return False


A_SHARES = Market("A-shares", ["sh600519", "sz000001", "sh601318"], CHINA,
                  [("09:15:00", "11:30:00"), ("13:00:00", "15:00:00")],
                  datetime.timedelta(minutes=3))
MARKETS = [A_SHARES]
CODES = [code for market in MARKETS for code in market.codes]
FLOATING = "sh600519|price"

MONDAY = datetime.date(2026, 12, 14)
WEDNESDAY = MONDAY + datetime.timedelta(days=2)
# Wednesday's holiday: once the program has judged it, it makes no request that day (a judging
# request or two in its first minutes is what it takes to see it).
HOLIDAYS = {WEDNESDAY}


def china(day, clock_time):
    return datetime.datetime.combine(MONDAY + datetime.timedelta(days=day),
                                     datetime.time.fromisoformat(clock_time), CHINA)


class WallClock:
    """The faked wall clock of the program and the simulator: an offset from the real clock in
    a file that libfaketime reads again every second. Timers keep the real monotonic clock, as
    they do when a computer's clock is set."""

    CACHE_SEC = 1

    def __init__(self, workdir):
        self.path = os.path.join(workdir, "faketime")
        self.offsets = [(float("-inf"), 0)]  # (real time of the move, offset from then on)

    def env(self):
        return {"TZ": "Asia/Shanghai", "LD_PRELOAD": LIBFAKETIME,
                "FAKETIME_TIMESTAMP_FILE": self.path,
                "FAKETIME_CACHE_DURATION": str(self.CACHE_SEC),
                "FAKETIME_DONT_FAKE_MONOTONIC": "1",
                # File times stay real for fontconfig's cache.
                "NO_FAKE_STAT": "1"}

    def set(self, instant):
        offset = round(instant.timestamp() - time.time())
        with open(self.path + ".new", "w") as spec:
            spec.write(f"{offset:+d}\n")
        os.replace(self.path + ".new", self.path)
        self.offsets.append((time.time(), offset))
        time.sleep(self.CACHE_SEC + 0.2)  # every reader has the new time

    def now(self):
        return self.at(time.time())

    def _offset_at(self, real):
        return [offset for moved, offset in self.offsets if moved <= real][-1]

    def at(self, real):
        return datetime.datetime.fromtimestamp(real + self._offset_at(real), CHINA)

    def readings(self, real):
        """What a process may have read at that real time: just after a move, the old time
        from its cache as well."""
        late = real - self.CACHE_SEC - 0.2
        return [datetime.datetime.fromtimestamp(real + self._offset_at(moment), CHINA)
                for moment in (real, late)]


class Provider:
    """quote-sim on one port for the whole week, started again with other options (a holiday,
    a silence) and stopped for a provider that refuses connections. A watcher stamps every
    logged request with the faked time it came at."""

    def __init__(self, desktop, clock):
        self.desktop, self.clock = desktop, clock
        self.port, self.process = None, None
        self.requests = []  # (real time, target)
        self._logs, self._read = [], {}
        self._stop_watching = threading.Event()
        self._watcher = threading.Thread(target=self._watch, daemon=True)

    def start(self, *options):
        log_path = os.path.join(self.desktop.workdir, f"quote-sim-{len(self._logs)}.log")
        with open(log_path, "wb") as log:
            self.process = self.desktop._spawn(
                [QUOTE_SIM, "--port", str(self.port or 0), "--closing-auction", *options],
                env=dict(os.environ, **self.clock.env()), stdout=log)

        def address():
            check(self.process.poll() is None, "quote-sim ended at start")
            with open(log_path, encoding="utf-8", errors="replace") as log:
                match = re.search(r"127\.0\.0\.1:(\d+)", log.readline())
            return match and int(match.group(1))
        self.port = wait_for(address, 10, "the quote simulator's address")
        self._logs.append(log_path)
        if not self._watcher.is_alive():
            self._watcher.start()

    def stop(self):
        harness._stop_group(self.process)

    @property
    def endpoint(self):
        return f"http://127.0.0.1:{self.port}"

    def _watch(self):
        while not self._stop_watching.wait(0.05):
            for path in list(self._logs):
                with open(path, encoding="utf-8", errors="replace") as log:
                    log.seek(self._read.get(path, 0))
                    lines = log.readlines()
                    self._read[path] = log.tell()
                now = time.time()
                for line in lines:
                    match = re.match(r"GET (\S+)", line)
                    if match:
                        self.requests.append((now, match.group(1)))

    def program_requests(self, since=0.0):
        """Real times of the program's quote requests (the whole watch list, in its order)."""
        wanted = "/q=" + ",".join(CODES)
        return [real for real, target in list(self.requests)
                if target == wanted and real >= since]

    def release_requests(self):
        return [real for real, target in list(self.requests) if target == "/release.json"]

    def close_prices(self):
        """Prices as the provider gives them now, asked in an order the program never uses."""
        asked = ",".join(reversed(CODES))
        with urllib.request.urlopen(f"{self.endpoint}/q={asked}", timeout=10) as reply:
            body = reply.read().decode("gbk", errors="replace")
        # Keyed by the six digits, as the table shows the code.
        return {code[2:]: fields.split("~")[3]
                for code, fields in re.findall(r'v_(\w+)="([^"]*)"', body)}


class Week:
    def __init__(self, desktop):
        self.desktop = desktop
        self.clock = WallClock(desktop.workdir)
        self.provider = Provider(desktop, self.clock)
        self.appdata = os.path.join(desktop.workdir, "appdata")
        self.program = None
        self.a11y = None
        self.starts = 0
        self.fresh_brightness = None

    # ---- the program ----

    def start_program(self):
        self.program = harness.Program(
            self.desktop, PROGRAM, self.appdata, endpoint=self.provider.endpoint,
            extra_env=dict(self.clock.env(),
                           LANMOOR_RELEASE_URL=f"{self.provider.endpoint}/release.json"))
        self.starts += 1
        self.program.wait_main_window(timeout=30)
        self.a11y = self.a11y or harness.Accessibility(self.desktop)

    def status(self):
        texts = self.a11y.status_texts(self.program.pid)
        return texts[0] if texts else ""

    def wait_status(self, pattern, timeout, what):
        return wait_for(lambda: re.search(pattern, self.status()), timeout,
                        lambda: f"{what}; the status says {self.status()!r}")

    def prices_shown(self):
        """The table's prices by the code column's six digits."""
        rows = self.a11y.table_rows(self.program.pid) or []
        return {row[1]: row[2] for row in rows if len(row) >= 3}

    def floating_windows_shown(self):
        return [window for window in self.desktop.floating_windows(self.program.pid)
                if self.desktop.viewable(window)]

    def floating_window(self):
        windows = wait_for(lambda: len(shown := self.floating_windows_shown()) == 1 and shown, 5,
                           lambda: f"one floating window on screen; found "
                                   f"{len(self.floating_windows_shown())}")
        return windows[0]

    def check_no_alert(self, when):
        """The alert's level is below every price: a reply judged by it fires at once, and its
        balloon and status message stay for seconds."""
        time.sleep(1)
        alerts = [text for text in self.a11y.texts(self.program.pid) + [self.status()]
                  if "高于" in text]
        check(not alerts, f"an alert {when}: {alerts}")

    def brightness(self):
        """The brightest pixel of the floating window: the stale marker halves its opacity."""
        return max(max(row) for row in self.desktop.grey_rows(self.floating_window()))

    def check_fresh(self, when):
        bright = wait_for(lambda: (level := self.brightness()) >= 0.85 * self.fresh_brightness
                          and level, 10,
                          lambda: f"the stale marker off {when} (brightness {self.brightness()}"
                                  f" against {self.fresh_brightness} fresh)")
        return bright

    # ---- the schedule ----

    def requests_after(self, since, count, timeout, what):
        return wait_for(lambda: len(self.provider.program_requests(since)) >= count and
                        self.provider.program_requests(since), timeout,
                        lambda: f"{count} requests {what}; got "
                                f"{len(self.provider.program_requests(since))}")

    def open_comes(self, moment, what, count=1):
        """Moves the clock to 10 s before an open: the requests start at the open, within one
        idle wake-up of the schedule. (In the morning's first minutes they come once a minute,
        while quote dates cannot be trusted yet.)"""
        self.clock.set(moment)
        moved = time.time()
        first = self.requests_after(moved, count, 75, f"after {what}")[0]
        check(self.clock.at(first) >= moment + datetime.timedelta(seconds=9),
              f"a request before {what}, at {self.clock.at(first):%H:%M:%S}")

    def close_comes(self, moment, what):
        """Moves the clock to 5 s before a session's end: requests go on until the closing
        values are in (a quote time 15 s past the end; the simulator stamps its own time), and
        then stop."""
        self.clock.set(moment)
        settled = moment + datetime.timedelta(seconds=5 + 15)
        since = time.time()
        wait_for(lambda: any(self.clock.at(real) >= settled
                             for real in self.provider.program_requests(since)), 75,
                 f"the closing values after {what}")
        time.sleep(5)
        late = [self.clock.at(real) for real in self.provider.program_requests(since)
                if self.clock.at(real) >= settled]
        check(len(late) == 1, f"requests went on after the closing values of {what}: "
                              f"{[f'{at:%H:%M:%S}' for at in late]}")

    def quiet_for(self, seconds, what):
        since = time.time()
        time.sleep(seconds)
        late = self.provider.program_requests(since)
        check(not late, f"{len(late)} requests {what}")

    def check_requests_only_in_sessions(self):
        """Every request came while a watched market asked for quotes, but the one each start
        makes whatever the time and the one or two it takes to judge a holiday."""
        requests = self.provider.program_requests()
        stray = [real for real in requests
                 if not any(market.asks_for_quotes(reading) for market in MARKETS
                            for reading in self.clock.readings(real))]
        holiday_judging = [real for real in stray if self.clock.at(real).date() in HOLIDAYS]
        others = [f"{self.clock.at(real):%a %H:%M:%S}" for real in stray
                  if real not in holiday_judging]
        check(len(others) <= self.starts and len(holiday_judging) <= 2,
              f"requests outside the sessions: {others}, on the holiday: {len(holiday_judging)}"
              f" ({self.starts} starts)")


def test_a_week_unattended():
    with harness.Desktop(accessibility=True) as desktop:
        week = Week(desktop)
        clock, provider = week.clock, week.provider
        clock.set(china(0, "08:59:00"))
        # Until a stock first trades, the provider sends the last close: Friday's, on Monday.
        provider.start("--date", (MONDAY - datetime.timedelta(days=3)).isoformat())
        config_path = harness.write_config(week.appdata, {
            "stocks": CODES, "interval": 1, "flash_new_window": False,
            "style": {"color": "#FFFFFF", "alpha": 100, "font_size": 20},
            "windows": {FLOATING: {"open": True, "x": 300, "y": 300}},
            # Beyond every price: a level that fires from a previous day's price would show.
            "alerts": {"sh600519": {"above": 1}},
            # The week follows the first source alone; the switch to the second has its own test.
            "quote_source": "primary",
        })
        with open(config_path, "rb") as config:
            config_bytes = config.read()
        config_seen = os.stat(config_path).st_mtime_ns

        # Monday before the open: the start request, then nothing until 09:15.
        week.start_program()
        week.wait_status(r"已更新 \d+ 只 · 08:5\d:\d\d · 非交易时段", 15, "the start request")
        wait_for(lambda: provider.release_requests(), 10, "the update check")
        week.open_comes(china(0, "09:14:50"), "Monday's open")
        week.check_no_alert("at Monday's open from Friday's close")
        week.fresh_brightness = week.brightness()
        provider.stop()
        provider.start()

        # Lunch, slept through: the clock jumps two hours on into the afternoon session.
        week.close_comes(china(0, "11:29:55"), "the morning session")
        clock.set(clock.now() + datetime.timedelta(hours=2))
        jumped = time.time()
        requests = week.requests_after(jumped, 5, 75, "after the jump into the afternoon")
        check(requests[4] - requests[0] >= 3, "a storm of requests after the jump")

        # The lid closed for ten minutes in the session: one refresh at waking, no burst.
        os.kill(week.program.pid, signal.SIGSTOP)
        clock.set(clock.now() + datetime.timedelta(minutes=10))
        os.kill(week.program.pid, signal.SIGCONT)
        woke = time.time()
        first = week.requests_after(woke, 1, 1.5, "within an interval of waking")[0]
        time.sleep(2)
        check(len(provider.program_requests(woke)) <= (time.time() - first) + 1,
              f"a burst of requests after waking: {len(provider.program_requests(woke))}")
        week.wait_status(f"已更新 \\d+ 只 · {clock.now():%H:%M}", 5, "the status after waking")

        # The clock corrected one hour back, into lunch: quiet until 13:00.
        clock.set(clock.now() - datetime.timedelta(hours=1))
        time.sleep(2)  # a request already on its way
        week.quiet_for(6, "at lunch after the clock was set back")
        week.open_comes(china(0, "12:59:50"), "the afternoon session", count=3)

        # The provider refuses connections for twenty minutes, is silent for ten, comes back.
        provider.stop()
        clock.set(clock.now() + datetime.timedelta(minutes=20))
        week.wait_status(r"行情获取失败（第 [3-9] 次）", 20, "failures counted")
        shown = week.prices_shown()
        check(all(re.match(r"\d+\.\d\d$", shown.get(code[2:], "")) for code in CODES),
              f"the last values were not kept: {shown}")
        wait_for(lambda: week.brightness() < 0.7 * week.fresh_brightness, 10,
                 "the stale marker while the provider refuses")
        provider.start("--delay", "600000")
        clock.set(clock.now() + datetime.timedelta(minutes=10))
        silent = time.time()
        silent_request = week.requests_after(silent, 1, 65, "while the provider is silent")[0]
        # The status said "正在刷新行情…" when it was sent; the next failure is this request's.
        week.wait_status(r"行情获取失败（第 \d+ 次）", 12,
                         "the silent request given up after the time limit")
        check(time.time() - silent_request >= 7, "the silent request was given up too soon")
        check(week.prices_shown() == shown, "the values changed while the provider was silent")
        provider.stop()
        provider.start()
        back = time.time()
        first = week.requests_after(back, 1, 62, "within the longest back-off")[0]
        week.wait_status(r"已更新 \d+ 只", 5, "a good reply once the provider is back")
        week.check_fresh("once the provider is back")
        time.sleep(3)
        check(len(provider.program_requests(back)) <= (time.time() - first) + 2,
              "a storm of requests once the provider was back")

        # The close: the closing values stay on screen all evening.
        week.close_comes(china(0, "14:59:55"), "Monday's close")
        closing = provider.close_prices()
        wait_for(lambda: week.prices_shown() == closing, 5,
                 lambda: f"the closing prices {closing}; shown {week.prices_shown()}")
        week.wait_status(r"已更新 \d+ 只 · 15:00:\d\d · 非交易时段", 5, "the closing status")
        clock.set(china(0, "15:03:30"))
        week.quiet_for(5, "after the closing values")
        clock.set(china(0, "23:59:54"))
        week.quiet_for(12, "around midnight")

        # Tuesday's open.
        week.open_comes(china(1, "09:14:50"), "Tuesday's open")
        week.check_fresh("at Tuesday's open")

        # Tuesday evening the user quits; Wednesday, a market holiday, starts with the login.
        clock.set(china(1, "18:00:00"))
        check(os.stat(config_path).st_mtime_ns == config_seen,
              "the configuration file was written though nothing was changed")
        week.program.quit_from_tray()
        check(week.program.wait_exit() == 0, "the program did not end with 0")
        with open(config_path, "rb") as config:
            check(config.read() == config_bytes,
                  "the quit rewrote a configuration that nothing had changed")
        provider.stop()
        clock.set(china(2, "09:20:30"))
        provider.start("--date", (MONDAY + datetime.timedelta(days=1)).isoformat())
        week.start_program()
        week.wait_status(r"已更新 \d+ 只 · 09:2\d:\d\d · 今日休市", 15, "the holiday judged")
        week.check_no_alert("on the holiday from Tuesday's close")
        week.quiet_for(6, "on the holiday once it was judged")
        check(len(provider.release_requests()) == 2, "the update check was not once per start")

        # Thursday: the holiday is forgotten.
        provider.stop()
        clock.set(china(3, "09:14:50"))
        provider.start()
        week.open_comes(china(3, "09:14:50"), "Thursday's open")
        # Requests at all tell the judgement is gone; the status may be the alert's by now, whose
        # level Thursday's own price is beyond.
        check("休市" not in week.status(), f"Thursday still closed: {week.status()!r}")
        week.check_fresh("at Thursday's open")

        # Friday's close, the weekend, the next Monday.
        week.close_comes(china(4, "14:59:55"), "Friday's close")
        closing = provider.close_prices()
        wait_for(lambda: week.prices_shown() == closing, 5,
                 lambda: f"Friday's closing prices {closing}; shown {week.prices_shown()}")
        clock.set(china(5, "10:00:00"))
        week.quiet_for(6, "on Saturday")
        clock.set(china(6, "10:00:00"))
        week.quiet_for(6, "on Sunday")
        week.open_comes(china(7, "09:14:50"), "the next Monday's open")
        week.check_fresh("at the next Monday's open")

        week.check_requests_only_in_sessions()
        check(len(provider.release_requests()) == week.starts,
              "the update check was not once per start")
        check(len(week.desktop.floating_windows(week.program.pid)) == 1,
              "floating windows came or went on their own")
        with open(config_path, "rb") as config:
            check(config.read() == config_bytes and
                  os.stat(config_path).st_mtime_ns == config_seen,
                  "the configuration file was written though nothing was changed")
        week.program.quit_from_tray()
        check(week.program.wait_exit() == 0, "the program did not end with 0")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_a_week_unattended]))
