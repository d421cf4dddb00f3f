"""The real program killed with SIGKILL right after dragging its floating windows, round
after round on the same configuration: every drag saves, and config.json is always a complete
document that the next run starts from.

  test_kill_program_during_moves.py PROGRAM QUOTE_SIM E2E_DIR [ROUNDS]
"""

import json
import os
import random
import signal
import sys
import time

PROGRAM, QUOTE_SIM, E2E_DIR = sys.argv[1:4]
ROUNDS = int(sys.argv[4]) if len(sys.argv) > 4 else 30
sys.path.insert(0, E2E_DIR)
import harness  # noqa: E402
from harness import check, wait_for  # noqa: E402

KEYS = ["stocks", "windows", "style", "hotkey", "interval", "boss_key_hide_main",
        "flash_new_window", "market_override", "dismissed_version", "autostart",
        "start_minimized"]
WINDOWS = ["sh600519|price", "sz300750|change_pct"]


def complete_document(path):
    """The saved document; fails unless it is complete and holds both window records."""
    with open(path, "rb") as file:
        raw = file.read()
    check(raw, "config.json is empty")
    document = json.loads(raw.decode("utf-8"))
    check(list(document) == KEYS, f"config.json has the keys {list(document)}")
    check(document["stocks"] == ["sh600519", "sz300750"], f"stocks: {document['stocks']}")
    for key in WINDOWS:
        record = document["windows"].get(key, {})
        check(record.get("open") is True and isinstance(record.get("x"), int)
              and isinstance(record.get("y"), int), f"the record of {key} is {record}")
    return document



def test_kill_after_moves_leaves_a_complete_configuration():
    random.seed(os.environ.get("LANMOOR_FAULT_SEED", time.time_ns()))
    with harness.Desktop() as desktop, harness.QuoteSim(desktop, QUOTE_SIM) as sim:
        appdata = os.path.join(desktop.workdir, "appdata")
        path = harness.write_config(appdata, {
            "stocks": ["sh600519", "sz300750"],
            "windows": {WINDOWS[0]: {"open": True, "x": 500, "y": 300},
                        WINDOWS[1]: {"open": True, "x": 800, "y": 500}},
            "flash_new_window": False,
        })
        moves = 0
        changed = 0
        for round_number in range(1, ROUNDS + 1):
            before = complete_document(path) if round_number > 1 else None
            program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint)
            def both_shown():
                shown = [window for window in desktop.floating_windows(program.pid)
                         if desktop.viewable(window)]
                return shown if len(shown) == 2 else None
            floating = wait_for(both_shown, 15, f"both floating windows in round {round_number}")
            # Back and forth, so that the windows stay on the screen round after round.
            direction = 1 if round_number % 2 else -1
            for _ in range(random.randint(2, 6)):
                desktop.drag(random.choice(floating), direction * 30, direction * 20)
                moves += 1
            time.sleep(random.uniform(0, 0.02))
            os.kill(program.pid, signal.SIGKILL)
            program.process.wait(timeout=5)
            after = complete_document(path)
            changed += before is not None and after["windows"] != before["windows"]
        print(f"{ROUNDS} kills after {moves} drags; the saved positions changed in {changed} "
              f"rounds; config.json was complete every time")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_kill_after_moves_leaves_a_complete_configuration]))
