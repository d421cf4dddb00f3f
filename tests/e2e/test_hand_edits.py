"""config.json edited by hand while the program runs: the edit is applied at once (the table,
the floating windows and the file after the program's next save follow it); an editor that
empties the file and writes it a moment later loses nothing; an edit that cannot be read is not
applied but kept as config.json.bad, told, and the file written back at once."""

import json
import os
import sys
import time

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM = sys.argv[1], sys.argv[2]
UNREADABLE = "配置文件的外部修改无法读取，已另存为 config.json.bad，并写回当前设置"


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

        # An editor that empties the file, pauses and then writes: an edit in progress, neither
        # kept aside nor written over; the edit applies once written.
        document = harness.read_config(path)
        document["stocks"].append("sh601318")
        with open(path, "w", encoding="utf-8") as out:
            out.flush()
            time.sleep(1.0)
            json.dump(document, out, ensure_ascii=False, indent=2)
        wait_for(lambda: codes() == ["600519", "000001", "601318"], 5,
                 lambda: f"the edit written after a pause in the table; it shows {codes()}")
        check(not os.path.exists(path + ".bad"), "the emptied file was kept as config.json.bad")

        # An edit that is no document: kept aside, not applied, told, and the file written back
        # at once, so that an end by a crash finds the program's document.
        for broken in ('{"stocks": ["sh600036"', '{"stocks": '):
            with open(path, "w", encoding="utf-8") as out:
                out.write(broken)
            wait_for(lambda: read_text(path + ".bad") == broken, 10,
                     lambda: f"{broken!r} kept as config.json.bad; it holds "
                             f"{read_text(path + '.bad')!r}")
            wait_for(lambda: UNREADABLE in a11y.status_texts(program.pid)
                     + a11y.texts(program.pid), 5,
                     lambda: f"the message about the unreadable edit; the program says "
                             f"{a11y.status_texts(program.pid) + a11y.texts(program.pid)}")
            wait_for(lambda: readable_stocks(path) == ["sh600519", "sz000001", "sh601318"], 5,
                     lambda: f"the document written back; the file holds {read_text(path)!r}")
        check(read_text(path + ".bad.1") == '{"stocks": ["sh600036"',
              "the earlier copy was not kept as config.json.bad.1")
        check(codes() == ["600519", "000001", "601318"],
              f"an unreadable edit changed the table: {codes()}")

        # Killed as a power cut would: the file holds what the program held, windows included.
        program.kill()
        saved = harness.read_config(path)
        check(saved["stocks"] == ["sh600519", "sz000001", "sh601318"],
              f"the saved stocks: {saved['stocks']}")
        check(saved["windows"].get("sz000001|code", {}).get("open") is True,
              f"the saved windows: {saved['windows']}")


def read_text(path):
    try:
        with open(path, encoding="utf-8") as source:
            return source.read()
    except OSError:
        return None


def readable_stocks(path):
    try:
        return harness.read_config(path).get("stocks")
    except (OSError, ValueError):
        return None


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_hand_edits_are_applied_and_kept]))
