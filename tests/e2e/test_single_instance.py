"""A second start while the program runs says so, ends with 0 and leaves the configuration."""

import os
import sys

import harness
from harness import check, wait_for

PROGRAM = sys.argv[1]


def test_second_start_says_already_running():
    with harness.Desktop(accessibility=True) as desktop:
        appdata = os.path.join(desktop.workdir, "appdata")
        path = harness.write_config(appdata, {"stocks": [], "interval": 7})
        first = harness.Program(desktop, PROGRAM, appdata)
        first.wait_main_window()
        before = (open(path, "rb").read(), os.stat(path).st_mtime_ns)

        second = harness.Program(desktop, PROGRAM, appdata)
        def titled_box():
            for window in desktop.windows_of(second.pid):
                info = desktop.window_info(window)
                if info and info["viewable"] and "Lanmoor" in info["name"]:
                    return window
            return None
        box = wait_for(titled_box, 15, "the message box titled Lanmoor")
        a11y = harness.Accessibility(desktop)
        wait_for(lambda: "程序已经在运行了。" in a11y.texts(second.pid), 10,
                 "the text of the box")
        desktop.xdotool("windowactivate", "--sync", str(box))
        desktop.xdotool("key", "Return")
        check(second.wait_exit() == 0, "the second copy did not end with 0")

        check((open(path, "rb").read(), os.stat(path).st_mtime_ns) == before,
              "the second copy touched the configuration")
        check(first.process.poll() is None, "the first copy ended")
        check(desktop.viewable(desktop.main_window(first.pid)), "the first copy's window went")
        first.kill()


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_second_start_says_already_running]))
