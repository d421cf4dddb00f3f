"""The first quote source answers over HTTPS with a certificate the computer does not trust:
the connection is refused, the status line says why and names the source, no request goes
out over it, encrypted or not, and after a few refreshes the second source stands in."""

import os
import sys

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM, LIBFAKETIME = sys.argv[1], sys.argv[2], sys.argv[3]
# Just after a Monday's close, while the program awaits the closing values: it refreshes every
# second.
CHINA_TIME = "2026-12-14 15:00:05"
SIM_ARGS = ["--seed", "3", "--at", CHINA_TIME, "--closing-auction"]
REFUSED = "行情获取失败（第 1 次）：安全连接失败：证书不受信任 · 主行情源"
SECOND = "（备用行情源）"


def test_an_untrusted_certificate_is_refused_and_said():
    with harness.Desktop(accessibility=True) as desktop, \
            harness.QuoteSim(desktop, QUOTE_SIM, SIM_ARGS + harness.TLS_ARGS,
                             "untrusted-source.log") as untrusted, \
            harness.QuoteSim(desktop, QUOTE_SIM, SIM_ARGS, "second-source.log") as second:
        check(untrusted.endpoint.startswith("https://"),
              f"the simulator is at {untrusted.endpoint}")
        appdata = os.path.join(desktop.workdir, "appdata")
        harness.write_config(appdata, {"stocks": ["sh600519"], "interval": 1})
        program = harness.Program(desktop, PROGRAM, appdata, endpoint=untrusted.endpoint,
                                  second_endpoint=second.endpoint,
                                  extra_env=harness.faked_clock(LIBFAKETIME, CHINA_TIME))
        program.wait_main_window(timeout=30)
        a11y = harness.Accessibility(desktop)
        seen = []

        def status():
            text = " ".join(a11y.status_texts(program.pid))
            if not seen or seen[-1] != text:
                seen.append(text)
            return text
        wait_for(lambda: REFUSED in status(), 15,
                 lambda: f"the status line to say why; it read {seen}")
        wait_for(lambda: SECOND in status(), 15,
                 lambda: f"the second source to stand in; the status line read {seen}")
        check(not untrusted.requests(),
              f"requests reached the untrusted server: {untrusted.requests()}")
        check(second.requests(), "no request reached the second source")
        program.kill()


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_an_untrusted_certificate_is_refused_and_said]))
