"""A holding set through the row menu's dialog: the table gains the two profit columns, each
computed from the row's own price and change, and a row of totals; a double click on a total
opens its floating window with the same text, and the file keeps the cost as it was typed."""

import os
import sys
from decimal import Decimal, ROUND_HALF_UP

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM = sys.argv[1], sys.argv[2]
SHARES, COST = 200, "1450.5"
PROFIT_COLUMNS = ["今日盈亏", "持仓盈亏"]


def money(value):
    """Two decimals, half away from zero, thousands grouped, a sign when not zero."""
    cents = value.quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)
    return "0.00" if cents == 0 else f"{cents:+,.2f}"


def expected_profits(row):
    """Today's and the position's profit as the row's own price and change give them."""
    price, change = Decimal(row[2]), Decimal(row[3])
    return [money(change * SHARES), money((price - Decimal(COST)) * SHARES)]


def names_of(a11y, pid):
    app = a11y.application(pid)
    return [node.name for node in a11y._walk(app)] if app else []


def new_window_shown(desktop, pid, before):
    """Whether the program shows a window that it did not have before (a menu, a dialog)."""
    return any(desktop.viewable(window) for window in desktop.windows_of(pid)
               if window not in before)


def test_a_holding_set_in_the_dialog_shows_profits_and_a_total_window():
    with harness.Desktop(accessibility=True) as desktop, \
            harness.QuoteSim(desktop, QUOTE_SIM) as sim:
        appdata = os.path.join(desktop.workdir, "appdata")
        path = harness.write_config(appdata, {"stocks": ["sh600519", "sz000001"],
                                              "flash_new_window": False})
        program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint)
        main = program.wait_main_window()
        a11y = harness.Accessibility(desktop)

        def filled():
            rows = a11y.table_rows(program.pid)
            return rows if rows and len(rows) == 2 and all(
                cell not in ("", "--") for row in rows for cell in row) else None
        rows = wait_for(filled, 15, "quotes in the table")
        check(all(len(row) == 5 for row in rows), f"more than five columns: {rows}")

        # The row menu's third entry opens the dialog: shares first, then the cost.
        desktop.xdotool("windowactivate", "--sync", str(main))
        before = desktop.windows_of(program.pid)
        x, y = a11y.cell_middle(program.pid, 0, 0)
        desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "3")
        wait_for(lambda: new_window_shown(desktop, program.pid, before), 10, "the row menu")
        desktop.xdotool("key", "Down", "Down", "Down", "Return")
        wait_for(lambda: "设置持仓" in names_of(a11y, program.pid), 10,
                 lambda: f"the holding dialog; the program shows {names_of(a11y, program.pid)}")
        desktop.xdotool("key", "ctrl+a")
        desktop.xdotool("type", "--delay", "20", str(SHARES))
        desktop.xdotool("key", "Tab")
        desktop.xdotool("type", "--delay", "20", COST)
        desktop.xdotool("key", "Return")

        def profits_shown():
            rows = a11y.table_rows(program.pid)
            if not rows or len(rows) != 3 or len(rows[0]) != 7:
                return None
            today, position = expected_profits(rows[0])
            wanted = [rows[0][:5] + [today, position], rows[1][:5] + ["", ""],
                      ["合计", "", "", "", "", "CNY " + today, "CNY " + position]]
            return rows if rows == wanted else None
        rows = wait_for(profits_shown, 15,
                        lambda: f"the profits of 200 shares; the table holds "
                                f"{a11y.table_rows(program.pid)}")

        # A double click on the total of today's profit opens its window, with the cell's text.
        floating_before = len(desktop.floating_windows(program.pid))
        x, y = a11y.cell_middle(program.pid, 2, 5)
        desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "--repeat", "2", "1")
        wait_for(lambda: len(desktop.floating_windows(program.pid)) == floating_before + 1, 10,
                 "the total's floating window")

        def total_in_window():
            rows = a11y.table_rows(program.pid)
            return rows and rows[2][5] in names_of(a11y, program.pid)
        wait_for(total_in_window, 10,
                 lambda: f"a window reading {a11y.table_rows(program.pid)[2][5]!r}; the "
                         f"program shows {names_of(a11y, program.pid)}")

        program.quit_from_tray()
        check(program.wait_exit() == 0, "the program did not end with 0")
        with open(path, encoding="utf-8") as source:
            text = source.read()
        check('"cost": 1450.5\n' in text, f"the cost was not written as typed:\n{text}")
        saved = harness.read_config(path)
        check(saved.get("holdings") == {"sh600519": {"shares": SHARES, "cost": 1450.5}},
              f"the holdings saved are {saved.get('holdings')}")
        check(list(saved)[-1] == "holdings", f"holdings are not last: {list(saved)}")
        check(saved["windows"].get("total:CNY|today_pl", {}).get("open") is True,
              f"the total's window is not recorded open: {saved['windows']}")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_a_holding_set_in_the_dialog_shows_profits_and_a_total_window]))
