"""What a user meets in a first hour: the last values at a start without a network, a removal
taken back with its windows, the stale marker on time while requests fail, and the main window
back where it was."""

import json
import os
import sys
import time

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM, LIBFAKETIME = sys.argv[1], sys.argv[2], sys.argv[3]
CODES = ["sh600519", "sz000001", "sh601318"]
UNREACHABLE = "http://127.0.0.1:9"
# One desktop for every test: the accessibility bus is bound to the first one the process reads.
desktop = None


def in_china_session(extra=None):
    """The program's clock on a Monday morning in China, running on from there."""
    env = harness.faked_clock(LIBFAKETIME, "2026-12-14 10:30:00")
    env.update(extra or {})
    return env


def filled(a11y, program, count):
    rows = a11y.table_rows(program.pid)
    if not rows or len(rows) != count or any(cell in ("", "--") for row in rows for cell in row):
        return None
    return rows


def markers(a11y, program):
    """The stale marker of each row's price cell, empty while the values are live."""
    rows = a11y.table_rows(program.pid, lambda cell: cell.description)
    return [row[2] for row in rows] if rows else []


def test_offline_start_shows_the_last_values_marked():
    with harness.QuoteSim(desktop, QUOTE_SIM) as sim:
        appdata = os.path.join(desktop.workdir, "offline")
        config_path = harness.write_config(appdata, {"stocks": CODES, "interval": 1})
        folder = os.path.dirname(config_path)
        a11y = harness.Accessibility(desktop)

        program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint)
        program.wait_main_window()
        wait_for(lambda: filled(a11y, program, 3), 10, "quotes in the table")
        program.quit_from_tray()
        check(program.wait_exit() == 0, "the first run did not end with 0")
        with open(os.path.join(folder, "quotes.json"), encoding="utf-8") as source:
            kept = {quote["code"]: quote for quote in json.load(source)["quotes"]}
        check(sorted(kept) == sorted(CODES), f"the cache holds {sorted(kept)}")
        check("quotes" not in harness.read_config(config_path), "the quotes went into config.json")

        started = time.monotonic()
        program = harness.Program(desktop, PROGRAM, appdata, endpoint=UNREACHABLE)
        program.wait_main_window()
        rows = wait_for(lambda: filled(a11y, program, 3), 2,
                        "the kept values in the table of an offline start")
        shown_after = time.monotonic() - started
        for row, code in zip(rows, CODES):
            check(row[0] == kept[code]["name"] and row[2] == kept[code]["price"],
                  f"row {row} does not show the kept {kept[code]}")
        stopped = [m for m in markers(a11y, program)]
        check(all(m.startswith("停在 ") for m in stopped), f"the values are not marked: {stopped}")
        refused = "行情获取失败（第 1 次）"
        wait_for(lambda: any(refused in t for t in a11y.status_texts(program.pid)), 10,
                 "the failed first request")
        check(filled(a11y, program, 3) == rows, "a failed request took the kept values away")
        check(markers(a11y, program) == stopped, "a failed request took the marker away")
        print(f"  kept values on screen {shown_after:.1f} s after the start")

        # A damaged cache is no error: the start goes on with placeholders and replaces it.
        program.kill()
        with open(os.path.join(folder, "quotes.json"), "w") as out:
            out.write('{"format": "lanmoor-quotes", "quotes": [')
        program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint)
        program.wait_main_window()
        wait_for(lambda: filled(a11y, program, 3), 10, "quotes after a damaged cache")
        program.quit_from_tray()
        check(program.wait_exit() == 0, "the run with a damaged cache did not end with 0")
        with open(os.path.join(folder, "quotes.json"), encoding="utf-8") as source:
            check(len(json.load(source)["quotes"]) == 3, "the damaged cache was not replaced")


def test_a_removal_comes_back_with_its_windows():
    with harness.QuoteSim(desktop, QUOTE_SIM) as sim:
        appdata = os.path.join(desktop.workdir, "undo")
        harness.write_config(appdata, {"stocks": CODES, "windows": {
            "sz000001|price": {"open": True, "x": 400, "y": 300},
            "sz000001|name": {"open": True, "x": 700, "y": 300},
        }})
        a11y = harness.Accessibility(desktop)
        program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint)
        main = program.wait_main_window()
        wait_for(lambda: filled(a11y, program, 3), 10, "quotes in the table")

        def shown_floats():
            return sorted((info["x"], info["y"]) for w in desktop.floating_windows(program.pid)
                          for info in [desktop.window_info(w)] if info and info["viewable"])
        before = wait_for(lambda: len(shown_floats()) == 2 and shown_floats(), 10,
                          "the two floating windows")

        desktop.xdotool("windowactivate", "--sync", str(main))
        x, y = a11y.cell_middle(program.pid, 1, 1)
        desktop.xdotool("mousemove", str(x), str(y), "click", "1")
        desktop.xdotool("key", "Delete")
        wait_for(lambda: not shown_floats(), 5, "the removal to close the windows")
        wait_for(lambda: [row[1] for row in a11y.table_rows(program.pid)] == ["600519", "601318"],
                 5, "the row to go")
        check(any(t.startswith("已删除 ") for t in a11y.texts(program.pid)),
              f"no word of the removal: {a11y.texts(program.pid)}")

        desktop.xdotool("key", "ctrl+z")
        wait_for(lambda: shown_floats() == before, 5,
                 lambda: f"the windows back at {before}; they are at {shown_floats()}")
        wait_for(lambda: [row[1] for row in a11y.table_rows(program.pid)]
                 == ["600519", "000001", "601318"], 5, "the row back at its place")
        program.kill()


def test_the_stale_marker_comes_at_its_deadline_while_requests_fail():
    appdata = os.path.join(desktop.workdir, "stale")
    harness.write_config(appdata, {"stocks": CODES, "interval": 4})
    a11y = harness.Accessibility(desktop)
    with harness.QuoteSim(desktop, QUOTE_SIM, ["--start-at", "2026-12-14 10:30:00"]) as sim:
        program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint,
                                  extra_env=in_china_session())
        program.wait_main_window(timeout=30)
        wait_for(lambda: filled(a11y, program, 3), 15, "quotes in the table")
        check(not any(markers(a11y, program)), "fresh values are marked")
        replies = len(sim.requested_code_lists())
    # The provider is gone from here on: the last good reply came at most one interval ago.
    gone = time.monotonic()
    # Three intervals are 12 s: the floor of 20 s applies.
    deadline = 20
    marked = wait_for(lambda: all(markers(a11y, program)) and time.monotonic(), deadline + 2,
                      "the stale marker")
    late = marked - gone
    check(late >= deadline - 4 - 0.5,
          f"marked {late:.1f} s after the provider went, before the deadline")
    print(f"  marked {late:.1f} s after the provider went ({replies} good replies)")
    program.kill()


def test_the_main_window_comes_back_where_it_was():
    appdata = os.path.join(desktop.workdir, "place")
    config_path = harness.write_config(appdata, {"stocks": CODES})
    a11y = harness.Accessibility(desktop)
    program = harness.Program(desktop, PROGRAM, appdata, endpoint=UNREACHABLE)
    main = program.wait_main_window()
    desktop.xdotool("windowsize", "--sync", str(main), "640", "380")
    desktop.xdotool("windowmove", "--sync", str(main), "1100", "500")
    placed = desktop.window_info(main)
    wait_for(lambda: (placed["x"], placed["y"]) in a11y.window_places(program.pid), 10,
             lambda: f"the program to learn of the move; it has "
                     f"{a11y.window_places(program.pid)}")
    program.quit_from_tray()
    check(program.wait_exit() == 0, "the program did not end with 0")
    check("main_window" not in harness.read_config(config_path),
          "the window's place went into config.json")

    program = harness.Program(desktop, PROGRAM, appdata, endpoint=UNREACHABLE)
    main = program.wait_main_window()
    again = wait_for(lambda: (lambda info: info if (info["x"], info["y"]) ==
                              (placed["x"], placed["y"]) else None)(desktop.window_info(main)),
                     5, lambda: f"the main window at {placed['x']},{placed['y']}; it is at "
                                f"{desktop.window_info(main)}")
    check((again["width"], again["height"]) == (placed["width"], placed["height"]),
          f"the size came back as {again['width']}x{again['height']}")
    program.kill()


if __name__ == "__main__":
    with harness.Desktop(accessibility=True) as desktop:
            sys.exit(harness.run_tests([test_offline_start_shows_the_last_values_marked,
                                    test_a_removal_comes_back_with_its_windows,
                                    test_the_stale_marker_comes_at_its_deadline_while_requests_fail,
                                    test_the_main_window_comes_back_where_it_was]))
