"""Price levels the prices are beyond during a session: one balloon for all of them, each stock
named by its alias inside an isolate (the alias's bidi override and control characters gone),
none for a stock off the watch list, and none again while the prices stay there; the table
shows the cleaned alias too."""

import os
import re
import sys

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM, LIBFAKETIME = sys.argv[1], sys.argv[2], sys.argv[3]
# A Monday morning in China: the program refreshes and judges alerts only in sessions.
SESSION_TIME = "2026-10-19 10:30:00"


def test_one_alert_balloon_for_the_watched_stocks():
    with harness.Desktop(accessibility=True) as desktop, \
            harness.QuoteSim(desktop, QUOTE_SIM, ["--start-at", SESSION_TIME]) as sim:
        appdata = os.path.join(desktop.workdir, "appdata")
        harness.write_config(appdata, {
            "stocks": ["sh600519", "sz000001"],
            "interval": 1,
            "aliases": {"sh600519": "\u202e甲\t"},
            "alerts": {"sh600519": {"above": 1}, "sz000001": {"above": 1},
                       "sh600000": {"above": 1}},
        })
        program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint,
                                   extra_env=harness.faked_clock(LIBFAKETIME, SESSION_TIME))
        program.wait_main_window()
        a11y = harness.Accessibility(desktop)
        alert = re.compile("^2 条价格提醒：\n"
                           "\u2068甲\u2069 现价 \\d+\\.\\d+，高于 1\\.00\n"
                           "\u2068平安银行\u2069 现价 \\d+\\.\\d+，高于 1\\.00$")

        def alert_texts():
            return [text for text in a11y.texts(program.pid) if alert.match(text)]
        wait_for(alert_texts, 15,
                 lambda: f"the alert balloon; the labels say {a11y.texts(program.pid)}")
        rows = a11y.table_rows(program.pid)
        check(rows and rows[0][0] == "甲", f"the name cell does not show the alias: {rows}")

        # The balloon goes after 6 s; the price stays above the level, so no other follows.
        wait_for(lambda: not alert_texts(), 10, "the balloon to go")
        requests = len(sim.requested_code_lists())
        wait_for(lambda: len(sim.requested_code_lists()) >= requests + 3, 10,
                 "three more refreshes")
        check(not alert_texts(), "the alert came again while the price stayed above the level")

        program.quit_from_tray()
        check(program.wait_exit() == 0, "the program did not end with 0")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_one_alert_balloon_for_the_watched_stocks]))
