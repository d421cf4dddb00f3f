"""The schedule keeps China's market time on a machine in New York: it refreshes in China's
morning session, which is the evening before there, and stays quiet at New York's 10:30."""

import os
import sys
import time

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM, LIBFAKETIME = sys.argv[1], sys.argv[2], sys.argv[3]
CODES = ["sh600519", "sz000001"]


def run_in_new_york(local_time, china_time, observe):
    """Runs the program with New York's zone and its clock at local_time, against a provider
    whose clock reads the same instant in China time; observe(sim) judges its requests."""
    with harness.Desktop() as desktop, \
            harness.QuoteSim(desktop, QUOTE_SIM, ["--start-at", china_time]) as sim:
        appdata = os.path.join(desktop.workdir, "appdata")
        harness.write_config(appdata, {"stocks": CODES, "interval": 1})
        program = harness.Program(
            desktop, PROGRAM, appdata, endpoint=sim.endpoint,
            extra_env=harness.faked_clock(LIBFAKETIME, local_time, "America/New_York"))
        program.wait_main_window(timeout=30)
        observe(sim)
        program.kill()


def test_china_morning_is_new_york_sunday_evening():
    # Monday 10:30 in China is Sunday 21:30 in New York (winter, UTC-5).
    def refreshes_at_the_interval(sim):
        wait_for(lambda: len(sim.requested_code_lists()) >= 4, 15,
                 lambda: f"requests every second; got {len(sim.requested_code_lists())}")
        check(all(codes == CODES for codes in sim.requested_code_lists()),
              f"a request was not the whole watch list: {sim.requested_code_lists()}")
    run_in_new_york("2026-12-13 21:30:00", "2026-12-14 10:30:00", refreshes_at_the_interval)


def test_new_york_morning_is_china_night():
    # Wednesday 10:30 in New York (summer, UTC-4) is 22:30 in China.
    def only_the_start_request(sim):
        wait_for(lambda: sim.requested_code_lists(), 15, "the start request")
        time.sleep(5)  # five intervals
        check(len(sim.requested_code_lists()) == 1,
              f"requests outside China's sessions: {sim.requested_code_lists()}")
    run_in_new_york("2026-07-08 10:30:00", "2026-07-08 22:30:00", only_the_start_request)


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_china_morning_is_new_york_sunday_evening,
                                test_new_york_morning_is_china_night]))
