"""An index, a Hong Kong and a US stock added through the input field: each gets its row under
the code users know, with the provider's answer, and all three go out in one request."""

import os
import sys

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM, LIBFAKETIME = sys.argv[1], sys.argv[2], sys.argv[3]
# Monday morning in China and Hong Kong, both in session: every refresh asks for the whole list.
CHINA_TIME = "2026-12-14 10:30:00"

# What is typed, the row it gives (name and code) and the watch list's entry.
ADDED = [
    ("sh000001", ["上证指数", "000001"], "sh000001"),
    ("700", ["腾讯控股", "00700"], "hk00700"),
    ("aapl", ["苹果", "AAPL"], "usAAPL"),
]


def click_widget(desktop, a11y, pid, role, name=None):
    """Clicks the middle of the program's first widget of that accessible role (and name)."""
    def find():
        app = a11y.application(pid)
        nodes = [node for node in a11y._walk(app) if node.getRoleName() == role
                 and name in (None, node.name)] if app else []
        return nodes[0] if nodes else None
    node = wait_for(find, 10, f"a widget of role {role} {name or ''}")
    x, y, width, height = node.queryComponent().getExtents(a11y.pyatspi.DESKTOP_COORDS)
    desktop.xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2),
                    "click", "1")


def test_index_hong_kong_and_us_stocks_are_added_by_typing():
    with harness.Desktop(accessibility=True) as desktop, \
            harness.QuoteSim(desktop, QUOTE_SIM, ["--start-at", CHINA_TIME]) as sim:
        appdata = os.path.join(desktop.workdir, "appdata")
        path = harness.write_config(appdata, {"stocks": [], "interval": 1})
        program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint,
                                   extra_env=harness.faked_clock(LIBFAKETIME, CHINA_TIME))
        main = program.wait_main_window(timeout=30)
        a11y = harness.Accessibility(desktop)
        desktop.xdotool("windowactivate", "--sync", str(main))

        for count, (typed, row, _) in enumerate(ADDED, start=1):
            click_widget(desktop, a11y, program.pid, "text")
            desktop.xdotool("key", "ctrl+a")
            desktop.xdotool("type", "--delay", "20", typed)
            desktop.xdotool("key", "Return")
            # The name sits inside an isolate, so that it cannot move the code and price.
            result = "\u2068" + row[0] + "\u2069\u3000" + row[1] + "\u3000"
            wait_for(lambda: any(label.startswith(result)
                                 for label in a11y.texts(program.pid)), 10,
                     lambda: f"the look-up of {typed!r}; labels {a11y.texts(program.pid)}")
            click_widget(desktop, a11y, program.pid, "push button", "加入自选")
            wait_for(lambda: len(a11y.table_rows(program.pid) or []) == count, 10,
                     f"a row for {typed!r}")

        expected = [row for _, row, _ in ADDED]
        wait_for(lambda: [cells[:2] for cells in a11y.table_rows(program.pid)] == expected, 10,
                 lambda: f"the rows {expected}; the table holds {a11y.table_rows(program.pid)}")
        rows = a11y.table_rows(program.pid)
        check(all(cells[2] not in ("", "--") and cells[4].endswith("%") for cells in rows),
              f"values missing in {rows}")

        codes = [code for _, _, code in ADDED]
        check(harness.read_config(path)["stocks"] == codes,
              f"the watch list saved is {harness.read_config(path)['stocks']}")
        asked = ["sh000001", "r_hk00700", "usAAPL"]
        wait_for(lambda: asked in sim.requested_code_lists(), 10,
                 lambda: f"one request for {asked}; got {sim.requested_code_lists()[-3:]}")
        program.kill()


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_index_hong_kong_and_us_stocks_are_added_by_typing]))
