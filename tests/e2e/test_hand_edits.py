"""config.json edited by hand while the program runs: the edit is applied at once (the table,
the floating windows and the file after the program's next save follow it), and an edit that
cannot be read is kept as config.json.bad and told, not applied."""

import json
import os
import sys
import time

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM = sys.argv[1], sys.argv[2]
UNREADABLE = "配置文件的外部修改无法读取，已另存为 config.json.bad"


def edit(path, change):
    """Changes the document in place, as a text editor that writes into the file does."""
    document = harness.read_config(path)
    change(document)
    with open(path, "w", encoding="utf-8") as out:
        json.dump(document, out, ensure_ascii=False, indent=2)


def test_hand_edits_are_applied_and_kept():
    with harness.Desktop(accessibility=True) as desktop, \
            harness.QuoteSim(desktop, QUOTE_SIM) as sim:
        appdata = os.path.join(desktop.workdir, "appdata")
        path = harness.write_config(appdata, {"stocks": ["sh600519"], "flash_new_window": False})
        program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint)
        program.wait_main_window()
        a11y = harness.Accessibility(desktop)
        wait_for(lambda: a11y.table_rows(program.pid), 10, "the table")

        def codes():
            return [row[1] for row in a11y.table_rows(program.pid) or []]

        # A stock and an open floating window added by hand.
        edit(path, lambda document: (
            document["stocks"].append("sz000001"),
            document.setdefault("windows", {}).update(
                {"sz000001|code": {"open": True, "x": 500, "y": 400}})))
        edited = time.monotonic()
        wait_for(lambda: codes() == ["600519", "000001"], 5,
                 lambda: f"the added stock in the table; it shows {codes()}")
        took = time.monotonic() - edited
        check(took <= 2, f"the added stock took {took:.1f} s to show")
        window = wait_for(lambda: next((w for w in desktop.floating_windows(program.pid)
                                        if desktop.viewable(w)), None),
                          5, "the floating window opened by hand")
        info = desktop.window_info(window)
        check((info["x"], info["y"]) == (500, 400),
              f"the floating window is at {info['x']},{info['y']}, not at 500,400")

        # An edit that is no document: kept aside, not applied, told.
        with open(path, "w", encoding="utf-8") as out:
            out.write('{"stocks": ["sh600036"')
        wait_for(lambda: UNREADABLE in a11y.status_texts(program.pid) + a11y.texts(program.pid),
                 5, lambda: f"the message about the unreadable edit; the program says "
                            f"{a11y.status_texts(program.pid) + a11y.texts(program.pid)}")
        with open(path + ".bad", encoding="utf-8") as kept:
            check(kept.read() == '{"stocks": ["sh600036"', "config.json.bad is not the edit")
        check(codes() == ["600519", "000001"], f"the unreadable edit changed the table: {codes()}")

        # The program's next save writes what it holds: the hand-added stock and window too.
        program.quit_from_tray()
        check(program.wait_exit() == 0, "the program did not end with 0")
        saved = harness.read_config(path)
        check(saved["stocks"] == ["sh600519", "sz000001"], f"the saved stocks: {saved['stocks']}")
        check(saved["windows"].get("sz000001|code", {}).get("open") is True,
              f"the saved windows: {saved['windows']}")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_hand_edits_are_applied_and_kept]))
