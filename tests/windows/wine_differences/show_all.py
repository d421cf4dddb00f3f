"""Runs each reproduction of a Wine difference on the Windows tests' desktop and checks that
Wine still behaves as docs/wine.md says; when one no longer shows, that page and the tests that
work around it are due for a change.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import wine  # noqa: E402
from wine import check, harness  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def show(runner, name):
    work = os.path.join(runner.desktop.workdir, name)
    os.makedirs(work)
    result = subprocess.run([os.path.join(HERE, name, "show.sh"), work], env=runner.env,
                            capture_output=True, text=True, timeout=180)
    print(f"--- {name}\n{result.stdout}{result.stderr}", end="")
    check(result.returncode == 0, f"{name}/show.sh ended with {result.returncode}")
    return result.stdout


def test_no_code_page_54936():
    with harness.Desktop(tray=False) as desktop, wine.Wine(desktop) as runner:
        out = show(runner, "no_code_page_54936")
        check("code page 54936: fails" in out, "Wine decodes with code page 54936 now")
        check("code page 936: U+8D35 U+5DDE U+8305 U+53F0" in out,
              "code page 936 no longer decodes the GBK name")


def test_reset_reads_as_orderly_close():
    with harness.Desktop(tray=False) as desktop, wine.Wine(desktop) as runner:
        out = show(runner, "reset_reads_as_orderly_close")
        check("reset: 0, orderly close: 20," in out, "Wine reports a reset as such now")


def test_reset_while_unselected_is_lost():
    with harness.Desktop(tray=False) as desktop, wine.Wine(desktop) as runner:
        out = show(runner, "reset_while_unselected_is_lost")
        check("orderly close: FD_CLOSE in 5 of 5," in out,
              "Wine no longer reports an orderly close once the notifications are on again")
        check("reset: FD_CLOSE in 0 of 5, no message at all in 5 of 5" in out,
              "Wine reports a reset that came while the notifications were off now")


def test_no_font_named_simsun():
    with harness.Desktop(tray=False) as desktop, wine.Wine(desktop) as runner:
        out = show(runner, "no_font_named_simsun")
        check(re.search(r"any character set: face (?!宋体).*, glyphs missing: 4 of 4", out),
              "Wine gives a dialog that asks for 宋体 a face with Chinese glyphs now")
        check(re.search(r"GB2312: face .*, glyphs missing: 0 of 4", out),
              "Wine no longer finds a Chinese face for 宋体 asked for with GB2312")


def test_docked_icon_keeps_its_docking_size():
    # The reproduction starts tray hosts of its own.
    with harness.Desktop(tray=False) as desktop, wine.Wine(desktop) as runner:
        out = show(runner, "docked_icon_keeps_its_docking_size")
        # How far the panel had widened when Wine docked the icon varies with the machine's
        # load; the window keeps that width, and the clicks, 8 pixels in, are lost when it is
        # narrower than that.
        widened = re.search(r"widened panel: Wine's window (\d+)x24, clicks arrived: (\d) of 2", out)
        check(widened is not None and int(widened.group(1)) < 24,
              "Wine's window for the icon follows its panel as it widens now")
        if int(widened.group(1)) <= 8:
            check(widened.group(2) == "0",
                  "Wine takes clicks beyond the window it docked the icon in now")
        check("panel of the icon's width: Wine's window 24x24, clicks arrived: 2 of 2" in out,
              "clicks on an icon docked into a panel of its width no longer arrive")


def test_certificates_a_program_brings():
    with harness.Desktop(tray=False) as desktop, wine.Wine(desktop) as runner:
        out = show(runner, "certificates_a_program_brings")
        check("authority.p12: not imported" in out,
              "Wine imports a PKCS #12 file of certificates without a key now")
        check("server.p12: imported, 1 certificates, 1 with a key, chain search: nothing" in out,
              "Wine's CertFindChainInStore finds a certificate with its key now")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_no_code_page_54936, test_reset_reads_as_orderly_close,
                                test_reset_while_unselected_is_lost,
                                test_no_font_named_simsun,
                                test_docked_icon_keeps_its_docking_size,
                                test_certificates_a_program_brings]))
