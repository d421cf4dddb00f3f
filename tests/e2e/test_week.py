"""A week without a restart, in about ten minutes: the real program and the provider simulator
share a wall clock (libfaketime) that the test moves through the moments that matter, from a
Monday before the open to the next Monday's US session, with a sleeping laptop, a corrected
clock, a provider that goes away and a market holiday on the way. It watches A-shares, a Hong
Kong and a US stock, and New York changes to daylight saving time on the weekend between: the
US session, which crosses China's midnight, starts and ends an hour earlier in China time on the
second Monday than on the first. Everything is judged from outside: the simulator's request log,
the accessibility bus and the window list.

The watched markets are a table: each holds its codes, sessions and zone, and the request check
below holds the program's requests to the sessions of the watched markets."""

import datetime
import os
import re
import signal
import subprocess
import sys
import threading
import time
import urllib.request
import zoneinfo

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM, LIBFAKETIME = sys.argv[1], sys.argv[2], sys.argv[3]

CHINA = datetime.timezone(datetime.timedelta(hours=8))


# How long after a session's end the program may still ask for its closing values: until a
# reply is stamped well past the end, at most three minutes. The simulator stamps a market
# abroad with the end itself once it has closed, so there the whole wait runs out.
CLOSING_WAIT = datetime.timedelta(minutes=3)
NO_WAIT = datetime.timedelta(0)


class Market:
    """The sessions of one market, on its weekdays, in its own zone, each with how long after
    its end the program may still ask for the closing values."""

    def __init__(self, name, codes, zone, sessions):
        self.name, self.codes, self.zone = name, codes, zone
        self.sessions = [(datetime.time.fromisoformat(start), datetime.time.fromisoformat(end),
                          wait) for start, end, wait in sessions]

    def asks_for_quotes(self, instant):
        local = instant.astimezone(self.zone)
        if local.weekday() >= 5 or local.date() in HOLIDAYS:
            return False
        for start, end, closing_wait in self.sessions:
            opened = datetime.datetime.combine(local.date(), start, self.zone)
            ended = datetime.datetime.combine(local.date(), end, self.zone)
            if opened <= local <= ended + closing_wait:
                return True
        return False


A_SHARES = Market("A-shares", ["sh600519", "sz000001", "sh601318"], CHINA,
                  [("09:15", "11:30", CLOSING_WAIT), ("13:00", "15:00", CLOSING_WAIT)])
# Hong Kong's morning ends without a closing fetch: its last values come at 12:00 itself.
HONG_KONG = Market("Hong Kong", ["hk00700"], zoneinfo.ZoneInfo("Asia/Hong_Kong"),
                   [("09:30", "12:00", NO_WAIT), ("13:00", "16:00", CLOSING_WAIT)])
US = Market("US", ["usAAPL"], zoneinfo.ZoneInfo("America/New_York"),
            [("09:30", "16:00", CLOSING_WAIT)])
MARKETS = [A_SHARES, HONG_KONG, US]
CODES = [code for market in MARKETS for code in market.codes]
# Hong Kong is asked for in its real-time form.
ASKED = ["r_" + code if code in HONG_KONG.codes else code for code in CODES]
# The stocks' names, as their price alerts begin.
HONG_KONG_NAME, US_NAME = "腾讯控股", "苹果"
# A floating window of a mainland and of a US stock, one above the other: the stale marker
# concerns only the stocks whose market is live.
FLOATING = {"sh600519": 300, "usAAPL": 420}  # by the window's y

# New York changes to daylight saving time on Sunday 8 March 2026: China is 13 hours ahead of
# it on the first Monday and 12 on the second.
MONDAY = datetime.date(2026, 3, 2)
FRIDAY_BEFORE = MONDAY - datetime.timedelta(days=3)
TUESDAY = MONDAY + datetime.timedelta(days=1)
WEDNESDAY = MONDAY + datetime.timedelta(days=2)
# Wednesday's holiday, on every market's own Wednesday (the simulator keeps Tuesday's date): once
# the program has judged it, it makes no request that day (a judging request or two in its first
# minutes is what it takes to see it).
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

    def stop_watching(self):
        """Before the desktop and its logs go away."""
        self._stop_watching.set()
        if self._watcher.is_alive():
            self._watcher.join()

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
        wanted = "/q=" + ",".join(ASKED)
        return [real for real, target in list(self.requests)
                if target == wanted and real >= since]

    def release_requests(self):
        return [real for real, target in list(self.requests) if target == "/release.json"]

    def close_prices(self, codes):
        """Prices of the codes as the provider gives them now, asked in an order the program
        never uses."""
        asked = ",".join(reversed([name for name in ASKED if name.removeprefix("r_") in codes]))
        with urllib.request.urlopen(f"{self.endpoint}/q={asked}", timeout=10) as reply:
            body = reply.read().decode("gbk", errors="replace")
        # Keyed as the table shows the code: without its market prefix.
        return {name.removeprefix("r_")[2:]: fields.split("~")[3]
                for name, fields in re.findall(r'v_(\w+)="([^"]*)"', body)}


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
        """The table's prices by the code column: the code without its market prefix."""
        rows = self.a11y.table_rows(self.program.pid) or []
        return {row[1]: row[2] for row in rows if len(row) >= 3}

    def floating_windows_shown(self):
        return [window for window in self.desktop.floating_windows(self.program.pid)
                if self.desktop.viewable(window)]

    def floating_window(self, code):
        """The code's floating window, told from the other one by its place."""
        windows = wait_for(lambda: len(shown := self.floating_windows_shown()) == len(FLOATING)
                           and shown, 5,
                           lambda: f"{len(FLOATING)} floating windows on screen; found "
                                   f"{len(self.floating_windows_shown())}")
        by_place = sorted(windows, key=lambda window: self.desktop.window_info(window)["y"])
        return by_place[sorted(FLOATING, key=FLOATING.get).index(code)]

    def alerts_shown(self, name=None):
        """Alert texts on show (of one stock's name): a level below every price fires at the
        first reply judged by it, and its balloon and status message stay for seconds."""
        return [text for text in self.a11y.texts(self.program.pid) + [self.status()]
                if "高于" in text and (name is None or name in text)]

    def check_no_alert(self, when, name=None):
        time.sleep(1)
        alerts = self.alerts_shown(name)
        check(not alerts, f"an alert {when}: {alerts}")

    def brightness(self, code="sh600519"):
        """The brightest pixel of the floating window: the stale marker halves its opacity."""
        return max(max(row) for row in self.desktop.grey_rows(self.floating_window(code)))

    def check_fresh(self, when, code="sh600519"):
        bright = wait_for(lambda: (level := self.brightness(code)) >= 0.85 * self.fresh_brightness
                          and level, 10,
                          lambda: f"the stale marker off {when} (brightness "
                                  f"{self.brightness(code)} against {self.fresh_brightness} fresh)")
        return bright

    def check_closing_values(self, codes, what):
        closing = self.provider.close_prices(codes)
        shown = lambda: {code: price for code, price in self.prices_shown().items()
                         if code in closing}
        wait_for(lambda: shown() == closing, 5,
                 lambda: f"the closing prices {closing} after {what}; shown {shown()}")

    # ---- the schedule ----

    def requests_after(self, since, count, timeout, what):
        return wait_for(lambda: len(self.provider.program_requests(since)) >= count and
                        self.provider.program_requests(since), timeout,
                        lambda: f"{count} requests {what}; got "
                                f"{len(self.provider.program_requests(since))}")

    def request_by(self, moment, since, timeout, what):
        """The real time of the first request since `since` that came at `moment` or later."""
        return wait_for(lambda: next((real for real in self.provider.program_requests(since)
                                      if self.clock.at(real) >= moment), None), timeout,
                        lambda: f"{what} (a request at {moment:%a %H:%M:%S} or later)")

    def open_comes(self, opening, what, count=1):
        """Moves the clock to 5 s before an open: the requests start at the open, within one
        idle wake-up of the schedule. (In a market's first minutes they come once a minute,
        while quote dates cannot be trusted yet.)"""
        self.clock.set(opening - datetime.timedelta(seconds=5))
        moved = time.time()
        first = self.requests_after(moved, count, 75, f"after {what}")[0]
        check(self.clock.at(first) >= opening - datetime.timedelta(seconds=1),
              f"a request before {what}, at {self.clock.at(first):%H:%M:%S}")

    def check_requests_stop(self, moment, since, what):
        """No request since `since` came two seconds or more after `moment`: one sent just
        before it may reach the request log late on a busy machine, the next one a second later
        may not."""
        wait_for(lambda: self.clock.now() >= moment + datetime.timedelta(seconds=5), 20,
                 f"the clock past {moment:%H:%M:%S}")
        late = [f"{self.clock.at(real):%H:%M:%S}" for real in self.provider.program_requests(since)
                if self.clock.at(real) >= moment + datetime.timedelta(seconds=2)]
        check(not late, f"requests went on after {what}: {late}")

    def closing_values_come(self, end, what, codes):
        """Moves the clock to 5 s before a mainland session's end: its closing values are in
        with the first reply stamped 15 s past the end (the simulator stamps its own time and
        holds the mainland's prices from the close on)."""
        self.clock.set(end - datetime.timedelta(seconds=5))
        self.request_by(end + datetime.timedelta(seconds=15), time.time(), 75,
                        f"the closing values after {what}")
        self.check_closing_values(codes, what)

    def session_ends(self, end, what):
        """Moves the clock to 5 s before the end of a session that awaits no closing values:
        requests run to its end and stop there."""
        self.clock.set(end - datetime.timedelta(seconds=5))
        since = time.time()
        self.request_by(end - datetime.timedelta(seconds=2), since, 75, f"requests up to {what}")
        self.check_requests_stop(end, since, what)

    def closing_wait_runs_out(self, end, what, codes):
        """Moves the clock to 5 s before the end of a session abroad, whose replies the
        simulator stamps with the end itself once it has closed: requests go on after the end
        for the closing values, until the closing wait has run out (the clock is moved on to
        its last seconds), and the closing values stay on show."""
        self.clock.set(end - datetime.timedelta(seconds=5))
        since = time.time()
        self.request_by(end + datetime.timedelta(seconds=1), since, 75,
                        f"the closing fetch after {what}")
        last = end + CLOSING_WAIT
        self.clock.set(last - datetime.timedelta(seconds=8))
        self.request_by(last - datetime.timedelta(seconds=3), since, 20,
                        f"the closing fetch running on after {what}")
        self.check_requests_stop(last, since, f"the closing wait of {what}")
        self.check_closing_values(codes, what)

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
        try:
            live_through(week)
        finally:
            week.provider.stop_watching()


def live_through(week):
    clock, provider = week.clock, week.provider
    mainland = A_SHARES.codes
    clock.set(china(0, "08:59:00"))
    # Until a stock first trades, the provider sends the last close: Friday's, on Monday.
    provider.start("--date", FRIDAY_BEFORE.isoformat())
    config_path = harness.write_config(week.appdata, {
        "stocks": CODES, "interval": 1, "flash_new_window": False,
        "style": {"color": "#FFFFFF", "alpha": 100, "font_size": 20},
        "windows": {f"{code}|price": {"open": True, "x": 300, "y": y}
                    for code, y in FLOATING.items()},
        # Beyond every price, on a stock of each market: a level that fires from a previous
        # day's price would show.
        "alerts": {market.codes[0]: {"above": 1} for market in MARKETS},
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
    week.open_comes(china(0, "09:15:00"), "Monday's open")
    week.check_no_alert("at Monday's open from Friday's close")
    week.fresh_brightness = week.brightness()
    provider.stop()
    provider.start()

    # Hong Kong opens at 09:30: until then its replies, which come with the mainland's, carry
    # Friday's close and must not fire its level; its first trade of the day does.
    clock.set(china(0, "09:28:40"))
    before_open = week.request_by(china(0, "09:28:40"), time.time(), 75,
                                  "the mainland's requests before Hong Kong's open")
    check(clock.at(before_open) < china(0, "09:29:50"),
          f"the first request came late, at {clock.at(before_open):%H:%M:%S}")
    week.check_no_alert("before Hong Kong's open from Friday's close", HONG_KONG_NAME)
    wait_for(lambda: week.alerts_shown(HONG_KONG_NAME), 30, "Hong Kong's level at its open")
    check(clock.now() >= china(0, "09:30:00"),
          f"Hong Kong's level fired before its open, at {clock.now():%H:%M:%S}")
    week.check_fresh("at Hong Kong's open")

    # Lunch: the mainland's ends at 11:30, Hong Kong's at 12:00 without a closing fetch.
    week.session_ends(china(0, "12:00:00"), "Hong Kong's morning session")
    # Slept through: the clock jumps into the afternoon session.
    clock.set(clock.now() + datetime.timedelta(hours=1, minutes=30))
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
    week.quiet_for(4, "at lunch after the clock was set back")
    week.open_comes(china(0, "13:00:00"), "the afternoon session", count=3)

    # The provider refuses connections for twenty minutes, is silent for ten, comes back.
    provider.stop()
    clock.set(clock.now() + datetime.timedelta(minutes=20))
    week.wait_status(r"行情获取失败（第 [3-9] 次）", 20, "failures counted")
    shown = week.prices_shown()
    check(all(re.match(r"\d+\.\d\d\d?$", shown.get(code[2:], "")) for code in CODES),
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

    # The mainland's close, while Hong Kong trades on; then Hong Kong's close and its
    # closing fetch. The closing values stay on screen all evening.
    week.closing_values_come(china(0, "15:00:00"), "the mainland's close", mainland)
    week.closing_wait_runs_out(china(0, "16:00:00"), "Hong Kong's close",
                               mainland + HONG_KONG.codes)
    week.wait_status(r"已更新 \d+ 只 · 16:0\d:\d\d · 非交易时段", 5, "the closing status")

    # The US opens at 09:30 in New York, 22:30 in China before the change; its first
    # replies may still carry Friday's close.
    provider.stop()
    provider.start("--date", FRIDAY_BEFORE.isoformat())
    week.open_comes(china(0, "22:30:00"), "the US open before the change")
    week.check_no_alert("at the US open from Friday's close", US_NAME)
    week.check_fresh("at the US open", "usAAPL")
    provider.stop()
    provider.start()
    # Its session crosses China's midnight.
    clock.set(china(0, "23:59:30"))
    week.request_by(china(1, "00:00:02"), time.time(), 75,
                    "requests across midnight in the US session")
    # It closes at 16:00 in New York, 05:00 in China before the change.
    week.closing_wait_runs_out(china(1, "05:00:00"), "the US close before the change",
                               US.codes)

    # Tuesday's open.
    week.open_comes(china(1, "09:15:00"), "Tuesday's open")
    week.check_fresh("at Tuesday's open")

    # Tuesday evening the user quits; Wednesday, a market holiday, starts with the login once
    # the mainland and Hong Kong have opened.
    clock.set(china(1, "18:00:00"))
    check(os.stat(config_path).st_mtime_ns == config_seen,
          "the configuration file was written though nothing was changed")
    week.program.quit_from_tray()
    check(week.program.wait_exit() == 0, "the program did not end with 0")
    with open(config_path, "rb") as config:
        check(config.read() == config_bytes,
              "the quit rewrote a configuration that nothing had changed")
    provider.stop()
    clock.set(china(2, "09:35:30"))
    provider.start("--date", TUESDAY.isoformat())
    week.start_program()
    # No note: the US, still to trade today, has not judged its day.
    week.wait_status(r"已更新 \d+ 只 · 09:3\d:\d\d$", 15, "the start request")
    week.check_no_alert("on the holiday from Tuesday's close")
    week.quiet_for(4, "on the holiday once it was judged")
    check(len(provider.release_requests()) == 2, "the update check was not once per start")

    # Thursday, past the opening minutes: the holiday is forgotten, requests at the interval.
    provider.stop()
    clock.set(china(3, "09:20:05"))
    provider.start()
    week.requests_after(time.time(), 3, 75, "on Thursday morning")
    # The status may be the alert's by now, whose level Thursday's own price is beyond.
    check("休市" not in week.status(), f"Thursday still closed: {week.status()!r}")
    week.check_fresh("on Thursday morning")

    # Friday's close, the weekend (New York changes to daylight saving time on Sunday
    # morning, Sunday afternoon in China), the next Monday's US session.
    week.closing_values_come(china(4, "15:00:00"), "Friday's close", mainland)
    clock.set(china(5, "10:00:00"))
    week.quiet_for(3, "on Saturday")
    clock.set(china(6, "22:00:00"))
    week.quiet_for(3, "on Sunday")
    # The US opens an hour earlier in China time after the change, at 21:30, and closes at
    # 04:00.
    week.open_comes(china(7, "21:30:00"), "the US open after the change")
    week.check_fresh("at the US open after the change", "usAAPL")
    week.closing_wait_runs_out(china(8, "04:00:00"), "the US close after the change",
                               US.codes)

    week.check_requests_only_in_sessions()
    check(len(provider.release_requests()) == week.starts,
          "the update check was not once per start")
    check(len(week.desktop.floating_windows(week.program.pid)) == len(FLOATING),
          "floating windows came or went on their own")
    with open(config_path, "rb") as config:
        check(config.read() == config_bytes and
              os.stat(config_path).st_mtime_ns == config_seen,
              "the configuration file was written though nothing was changed")
    week.program.quit_from_tray()
    check(week.program.wait_exit() == 0, "the program did not end with 0")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_a_week_unattended]))
