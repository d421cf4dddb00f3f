"""The update notice on a real desktop: the release record comes from a loopback server,
the notice is shown once per version after the start has set everything to work (quotes are
asked for and the boss key hides and restores the floating windows while it is open), and a
start without the server falls back to the record kept from the last one."""

import http.server
import json
import os
import sys
import threading
import time

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM = sys.argv[1], sys.argv[2]
TITLE = "有新版本可用"
RECORD = {"version": "1.2.0", "download_url": "https://example.com/lanmoor-1.2.0.zip",
          "note": "修复若干问题"}


class ReleaseServer:
    """Serves the release record at /release.json on a free loopback port."""

    def __init__(self, record):
        body = json.dumps(record, ensure_ascii=False).encode()
        served = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                served.append(self.path)
                status = 200 if self.path == "/release.json" else 404
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        return False

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}/release.json"


def notice_window(desktop, program):
    for window in desktop.windows_of(program.pid):
        if desktop.viewable(window):
            name = desktop.xdotool("getwindowname", str(window), check_result=False)
            if TITLE in name:
                return window
    return None


def test_notice_once_per_version_and_from_the_kept_record():
    with harness.Desktop() as desktop, harness.QuoteSim(desktop, QUOTE_SIM) as sim:
        appdata = os.path.join(desktop.workdir, "appdata")
        path = harness.write_config(appdata, {
            "stocks": ["sh600519"],
            "boss_key_hide_main": False,
            "windows": {"sh600519|price": {"open": True, "x": 300, "y": 300}},
        })
        kept = os.path.join(appdata, "Vessamo", "release.json")

        with ReleaseServer(RECORD) as server:
            env = {"LANMOOR_RELEASE_URL": server.url}
            program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint,
                                      extra_env=env)
            box = wait_for(lambda: notice_window(desktop, program), 15, "the update notice")
            check(server.requests == ["/release.json"], f"release requests: {server.requests}")
            # Stored before the box is shown; the program's work goes on behind the box.
            check(harness.read_config(path).get("dismissed_version") == "1.2.0",
                  "dismissed_version was not saved before the notice")
            with open(kept, encoding="utf-8") as source:
                check(json.load(source)["version"] == "1.2.0", "the record was not kept")
            wait_for(lambda: sim.requested_code_lists(), 10, "a quote request behind the notice")

            def floating_shown():
                return [w for w in desktop.floating_windows(program.pid) if desktop.viewable(w)]
            wait_for(floating_shown, 10, "the floating window restored behind the notice")
            desktop.xdotool("key", "alt+grave")
            wait_for(lambda: not floating_shown(), 5, "the boss key to hide the floating window")
            desktop.xdotool("key", "alt+grave")
            wait_for(floating_shown, 5, "the boss key to restore the floating window")
            check(notice_window(desktop, program), "the notice went with the boss key")

            desktop.xdotool("windowactivate", "--sync", str(box))
            desktop.xdotool("key", "Return")  # "稍后再说", the box's accept button
            wait_for(lambda: not notice_window(desktop, program), 5, "the notice to close")
            program.quit_from_tray()
            check(program.wait_exit() == 0, "the program did not end with 0")

            # The same record again: no notice.
            again = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint,
                                    extra_env=env)
            again.wait_main_window()
            wait_for(lambda: len(server.requests) == 2, 10, "the second release request")
            time.sleep(1.5)
            check(notice_window(desktop, again) is None, "the same version was announced twice")
            again.quit_from_tray()
            check(again.wait_exit() == 0, "the second run did not end with 0")
            gone_url = server.url

        # The server is gone: the record kept from the last start stands in for it.
        document = harness.read_config(path)
        document["dismissed_version"] = "1.1.0"
        harness.write_config(appdata, document)
        offline = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint,
                                  extra_env={"LANMOOR_RELEASE_URL": gone_url})
        box = wait_for(lambda: notice_window(desktop, offline), 15, "the notice from the kept record")
        desktop.xdotool("windowactivate", "--sync", str(box))
        desktop.xdotool("key", "Return")
        wait_for(lambda: not notice_window(desktop, offline), 5, "the notice to close")
        offline.quit_from_tray()
        check(offline.wait_exit() == 0, "the offline run did not end with 0")
        check(harness.read_config(path).get("dismissed_version") == "1.2.0",
              "the offline notice did not store its version")


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_notice_once_per_version_and_from_the_kept_record]))
