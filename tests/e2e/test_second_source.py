"""The first quote source starts answering 503: within a few refreshes the program asks the
second with its Referer, the table keeps the same texts and the status line names the second
source; once the first answers again the program is back on it within 21 refreshes."""

import os
import sys

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM, LIBFAKETIME = sys.argv[1], sys.argv[2], sys.argv[3]
# Just after a Monday's close, while the program awaits the closing values: it refreshes every
# second. Each simulator takes the close in its first good reply and holds it; two simulators
# of one seed take the same close, so both sources answer the same quotes.
CHINA_TIME = "2026-12-14 15:00:05"
SIM_ARGS = ["--seed", "3", "--at", CHINA_TIME, "--closing-auction"]
CODES = ["sh600519", "sz300750", "sh000001", "usAAPL"]
SECOND = "（备用行情源）"


def test_the_second_source_stands_in_while_the_first_fails():
    with harness.Desktop(accessibility=True) as desktop, \
            harness.QuoteSim(desktop, QUOTE_SIM, SIM_ARGS, "second-source.log") as second:
        appdata = os.path.join(desktop.workdir, "appdata")
        path = harness.write_config(appdata, {"stocks": CODES, "interval": 1})
        with open(path, "rb") as source:
            written = source.read()
        first = harness.QuoteSim(desktop, QUOTE_SIM, SIM_ARGS, "first-source.log")
        first.__enter__()
        port = first.port
        program = harness.Program(desktop, PROGRAM, appdata, endpoint=first.endpoint,
                                  second_endpoint=second.endpoint,
                                  extra_env=harness.faked_clock(LIBFAKETIME, CHINA_TIME))
        program.wait_main_window(timeout=30)
        a11y = harness.Accessibility(desktop)

        def filled():
            rows = a11y.table_rows(program.pid)
            full = rows and len(rows) == len(CODES) and \
                all(cell not in ("", "--") for row in rows for cell in row)
            return rows if full else None
        from_first = wait_for(filled, 15, "quotes from the first source in every cell")
        status = lambda: " ".join(a11y.status_texts(program.pid))
        check(SECOND not in status(), f"the status names the second source: {status()}")
        check(not second.requests(), f"the second source was asked: {second.requests()}")

        # The first source answers 503 from now on (a new simulator on its port).
        first.__exit__(None, None, None)
        failing = harness.QuoteSim(desktop, QUOTE_SIM,
                                   SIM_ARGS + ["--port", str(port), "--fail", "first"],
                                   "first-source-failing.log")
        failing.__enter__()
        wait_for(lambda: SECOND in status(), 15,
                 lambda: f"the status to name the second source; it reads {status()}")
        asked = second.requests()
        check(asked, "no request reached the second source")
        target, headers = asked[0]
        check(target == "/list=sh600519,sz300750,sh000001,gb_aapl",
              f"the second source was asked for {target}")
        check(headers.get("referer") == "https://finance.sina.com.cn",
              f"the second source's request carried the headers {headers}")
        refused_first = [t for t, _ in failing.requests() if t.startswith("/q=")]
        check(1 <= len(refused_first) <= 4,
              f"{len(refused_first)} refreshes on the failing first source before the second")
        rows = wait_for(filled, 5, "the table after the switch")
        check(rows == from_first, f"the second source shows {rows}, the first showed {from_first}")

        # The first source answers again: the program is back on it within 21 refreshes.
        failing.__exit__(None, None, None)
        back = harness.QuoteSim(desktop, QUOTE_SIM, SIM_ARGS + ["--port", str(port)],
                                "first-source-back.log")
        back.__enter__()
        on_second_before = len(second.requests())
        wait_for(lambda: back.requests() and SECOND not in status(), 30,
                 lambda: f"the return to the first source; the status reads {status()}")
        # The refreshes on the second source since the first answers again, and the one that
        # brought the program back.
        refreshes = len(second.requests()) - on_second_before + 1
        check(refreshes <= 21, f"{refreshes} refreshes before the return")
        check(filled() == from_first, "the table changed on the return to the first source")
        back.__exit__(None, None, None)

        program.quit_from_tray()
        check(program.wait_exit() == 0, "the program did not end with 0")
        # The choice of source is automatic: it is not written.
        with open(path, "rb") as source:
            check(source.read() == written, "the configuration was rewritten though unchanged")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_the_second_source_stands_in_while_the_first_fails]))
