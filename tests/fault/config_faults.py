#!/usr/bin/env python3
"""Configuration durability under faults.

  config_faults.py kill-during-saves WRITER [ROUNDS]
      Starts WRITER (config_writer) in a burst of saves and kills it with SIGKILL at a random
      moment, ROUNDS times over the same file: config.json must always be a complete document,
      the old or a newer one, never partial or empty.
  config_faults.py full-disk WRITER
      Mounts a small tmpfs and lets WRITER save into it until it runs full.
"""
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

KEYS = ["stocks", "windows", "style", "hotkey", "interval", "boss_key_hide_main",
        "flash_new_window", "market_override", "dismissed_version", "autostart",
        "start_minimized"]
SKIP = 77


def generation_of(path):
    """The generation of a complete, self-consistent document; raises otherwise."""
    with open(path, "rb") as file:
        raw = file.read()
    if not raw:
        raise ValueError("config.json is empty")
    document = json.loads(raw.decode("utf-8"))
    if list(document) != KEYS:
        raise ValueError(f"keys are {list(document)}")
    generation = document["windows"]["sh600000|price"]["x"]
    stocks = document["stocks"]
    if len(stocks) != generation % 40 + 1:
        raise ValueError(f"{len(stocks)} stocks in generation {generation}")
    for code in stocks:
        record = document["windows"][code + "|price"]
        if record != {"open": True, "x": generation, "y": 2 * generation}:
            raise ValueError(f"window of {code} is {record} in generation {generation}")
    return generation


def kill_during_saves(writer, rounds):
    random.seed(os.environ.get("LANMOOR_FAULT_SEED", time.time_ns()))
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "config.json")
        last = 0
        mid_save = 0
        for round_number in range(1, rounds + 1):
            process = subprocess.Popen([writer, "burst", path], stdout=subprocess.PIPE)
            line = process.stdout.readline()
            if line != b"saving\n":
                process.kill()
                process.wait()
                print(f"round {round_number}: the writer did not start ({line!r})")
                return 1
            time.sleep(random.uniform(0, 0.03))
            process.send_signal(signal.SIGKILL)
            process.wait()
            process.stdout.close()
            if os.path.exists(path + ".tmp") or os.path.exists(
                    os.path.join(folder, "config.json.tmp")):
                mid_save += 1
            try:
                generation = generation_of(path)
            except (ValueError, KeyError, TypeError, UnicodeDecodeError) as error:
                print(f"round {round_number}: config.json is damaged: {error}")
                return 1
            if generation < last:
                print(f"round {round_number}: generation went back from {last} to {generation}")
                return 1
            last = generation
        print(f"{rounds} kills, {last} saves in all; {mid_save} kills left a temporary file "
              f"behind (killed while saving); config.json was complete every time")
        return 0


def full_disk(writer):
    if os.geteuid() != 0:
        print("needs root to mount a tmpfs")
        return SKIP
    with tempfile.TemporaryDirectory() as folder:
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0700",
                                  "lanmoor-full-disk", folder], capture_output=True, text=True)
        if mounted.returncode != 0:
            print(f"cannot mount a tmpfs here: {mounted.stderr.strip()}")
            return SKIP
        try:
            return subprocess.run([writer, "full-disk", folder]).returncode
        finally:
            subprocess.run(["umount", folder], check=True)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "kill-during-saves":
        rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 300
        return kill_during_saves(sys.argv[2], rounds)
    if len(sys.argv) == 3 and sys.argv[1] == "full-disk":
        return full_disk(sys.argv[2])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
