"""One unit test executable of the cross build, run under Wine with the offscreen platform.

    run_unit_test.py TARGET      (test_market_gbk: build-windows/tests/test_market_gbk.exe)

QtTest writes its results to a file: the console of a program under Wine may not reach us.
"""

import os
import sys

import wine
from wine import check

UNIT_TEST_ENV = {
    "QT_QPA_PLATFORM": "offscreen",
    "LANMOOR_QUOTE_ENDPOINT": "",
    "LANMOOR_RELEASE_URL": "",
}


def run_once(runner, executable, results, env):
    """One run; True when the executable wrote its results file, as QtTest does before its first
    test function."""
    outcome = runner.run([executable, "-o", wine.windows_path(results) + ",txt"],
                         timeout=240, check_result=False, env=env)
    return outcome, os.path.exists(results)


def main(target):
    wine.skip_without_windows_qt()
    executable = os.path.join(wine.BUILD, "tests", target + ".exe")
    check(os.path.exists(executable), f"{executable} was not built")
    with wine.harness.Desktop(tray=False) as desktop, \
            wine.Wine(desktop, [os.path.join(wine.QT_PREFIX, "bin"),
                                *wine.MINGW_RUNTIME_DIRS]) as runner:
        env = dict(runner.env, **UNIT_TEST_ENV)
        env["QT_PLUGIN_PATH"] = wine.windows_path(os.path.join(wine.QT_PREFIX, "plugins"))
        results = os.path.join(desktop.workdir, "results.txt")
        outcome, wrote = run_once(runner, executable, results, env)
        if not wrote:
            # No results file: the process ended before QtTest opened it, so before any code of
            # ours ran (seen once in CI, 2.6 s in, exit code 1, nothing said). Once more, with
            # Wine's error messages on, so a fault that repeats says what it is.
            print(f"{target} ended with {outcome.returncode} before its first test, saying "
                  f"{(outcome.stdout + outcome.stderr).strip()!r}; running it once more")
            outcome, wrote = run_once(runner, executable, results,
                                      dict(env, WINEDEBUG=wine.ERROR_MESSAGES))
        if wrote:
            with open(results, encoding="utf-8", errors="replace") as text:
                sys.stdout.write(text.read())
        else:
            sys.stdout.write(outcome.stdout + outcome.stderr)
            print(f"{target} wrote no results")
        print(f"{target} ended with {outcome.returncode}")
        return 0 if outcome.returncode == 0 and wrote else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
