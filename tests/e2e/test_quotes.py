"""Three watched stocks: one batch request and the table fills; closing the main window hides
it into the tray with one balloon per run; the tray's quit saves."""

import json
import os
import sys
import time

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM = sys.argv[1], sys.argv[2]
CODES = ["sh600519", "sz300750", "bj920118"]


def test_table_fills_closes_to_tray_and_quit_keeps_the_file():
    with harness.Desktop(accessibility=True) as desktop, \
            harness.QuoteSim(desktop, QUOTE_SIM) as sim:
        appdata = os.path.join(desktop.workdir, "appdata")
        # Written on one line: a save by the program would rewrite it indented.
        path = os.path.join(appdata, "Vessamo", "config.json")
        os.makedirs(os.path.dirname(path))
        with open(path, "w", encoding="utf-8") as out:
            json.dump({"stocks": CODES, "interval": 1}, out)
        with open(path, "rb") as source:
            written = source.read()

        program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint)
        program.wait_main_window()
        a11y = harness.Accessibility(desktop)

        def filled():
            rows = a11y.table_rows(program.pid)
            if not rows or len(rows) != 3:
                return None
            if any(cell in ("", "--") for row in rows for cell in row):
                return None
            return rows
        rows = wait_for(filled, 10, "quotes in every cell of the table")
        check([row[1] for row in rows] == [code[2:] for code in CODES],
              f"the code column is {[row[1] for row in rows]}")
        check(all(row[4].endswith("%") for row in rows), f"change percent cells: {rows}")

        requests = sim.requested_code_lists()
        check(requests and requests[0] == CODES,
              f"the first request was not one batch of the three codes: {requests[:3]}")
        check(all(codes == CODES for codes in requests),
              f"a request was not the whole batch: {requests}")

        # Closing hides into the tray; the balloon says so the first time only.
        tip = "程序仍在后台运行，单击托盘图标可重新打开。"
        main = desktop.main_window(program.pid)
        desktop.close_window(main)
        wait_for(lambda: not desktop.viewable(main), 5, "the close to hide the main window")
        wait_for(lambda: tip in a11y.texts(program.pid), 5, "the balloon on the first close")
        desktop.click(program.tray_icon())
        wait_for(lambda: desktop.viewable(main), 5, "a tray click to show the main window")
        wait_for(lambda: tip not in a11y.texts(program.pid), 8, "the balloon to go")
        desktop.close_window(main)
        wait_for(lambda: not desktop.viewable(main), 5, "the second close to hide the window")
        time.sleep(1)
        check(tip not in a11y.texts(program.pid), "the balloon came again on the second close")
        check(program.process.poll() is None, "closing the main window ended the program")

        program.quit_from_tray()
        check(program.wait_exit() == 0, "the program did not end with 0")
        # Nothing was changed: the file keeps the user's bytes.
        with open(path, "rb") as source:
            check(source.read() == written, "the configuration was rewritten though unchanged")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_table_fills_closes_to_tray_and_quit_keeps_the_file]))
