"""Stocks found by name and pinyin as a user types them: the list of suggestions opens under the
field, a Return or a click picks one, the next Return adds it and clears the field. With both
suggestion sources down, a typed code still adds its stock, and no message box comes."""

import os
import sys

import harness
from harness import check, wait_for

PROGRAM, QUOTE_SIM = sys.argv[1], sys.argv[2]
GAP = "\u3000"
UNAVAILABLE = "联想暂不可用，可直接输入代码"


def named(name):
    """A name inside its isolate, as the program composes it with codes."""
    return "\u2068" + name + "\u2069"


class LookUp:
    """The look-up row of one running program, typed into and read as a user does."""

    def __init__(self, desktop, a11y, program):
        self.desktop, self.a11y, self.program = desktop, a11y, program

    def _nodes(self, role):
        app = self.a11y.application(self.program.pid)
        return [node for node in self.a11y._walk(app) if node.getRoleName() == role] if app else []

    def _click(self, node):
        x, y, width, height = node.queryComponent().getExtents(self.a11y.pyatspi.DESKTOP_COORDS)
        self.desktop.xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")

    def type(self, text):
        """Types into the emptied field, key by key."""
        self._click(wait_for(lambda: (self._nodes("text") or [None])[0], 10, "the field"))
        self.desktop.xdotool("key", "ctrl+a", "BackSpace")
        self.desktop.xdotool("type", "--delay", "60", text)

    def _list_items(self):
        """The lines of the suggestion list (not those of a combo box), while it is open."""
        showing = self.a11y.pyatspi.STATE_SHOWING
        return [item for node in self._nodes("list") if node.name == "候选股票"
                and node.getState().contains(showing)
                for item in node if item is not None and item.getRoleName() == "list item"]

    def lines(self):
        return [item.name for item in self._list_items()]

    def wait_lines(self, what, first):
        """The lines once the list opens with `first` as its first line."""
        return wait_for(lambda: self.lines()[:1] == [first] and self.lines(), 10,
                        lambda: f"the suggestions for {what} from {first!r}; lines {self.lines()}")

    def click_line(self, text):
        line = [item for item in self._list_items() if item.name == text]
        check(line, f"no line {text!r} in {self.lines()}")
        self._click(line[0])

    def result(self):
        """The result line: the label the program writes its look-ups into."""
        for text in self.a11y.texts(self.program.pid):
            if text.startswith(("\u2068", "查询", "未查询到", "已加入自选", "请输入")):
                return text
        return ""

    def wait_result(self, start):
        return wait_for(lambda: self.result().startswith(start) and self.result(), 10,
                        lambda: f"a result line starting {start!r}; it reads {self.result()!r}")

    def field(self):
        return self._nodes("text")[0].queryText().getText(0, -1)

    def no_box(self):
        """No dialog or alert of the program is open."""
        app = self.a11y.application(self.program.pid)
        boxes = [node.name for node in app if node is not None
                 and node.getRoleName() in ("dialog", "alert")]
        check(not boxes, f"a box came: {boxes}")


def add(look_up, table_rows, count, name, code):
    """The stock picked is looked up; Return adds it and leaves the field empty."""
    look_up.wait_result(named(name) + GAP + code + GAP + "现价 ")
    look_up.desktop.xdotool("key", "Return")
    wait_for(lambda: len(table_rows() or []) == count, 10, f"a row for {name}")
    look_up.wait_result("已加入自选：" + named(name) + GAP + code)
    check(look_up.field() == "", f"the field still holds {look_up.field()!r}")


def names_and_pinyin_find_stocks_that_return_adds(desktop, a11y, sim):
    appdata = os.path.join(desktop.workdir, "found")
    path = harness.write_config(appdata, {"stocks": []})
    program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint,
                              second_endpoint=sim.endpoint)
    main = program.wait_main_window(timeout=30)
    desktop.xdotool("windowactivate", "--sync", str(main))
    look_up = LookUp(desktop, a11y, program)
    table_rows = lambda: a11y.table_rows(program.pid)

    # Pinyin, the first line picked with Return.
    look_up.type("gzmt")
    look_up.wait_lines("gzmt", named("贵州茅台") + GAP + "600519" + GAP + "沪A")
    desktop.xdotool("key", "Return")
    add(look_up, table_rows, 1, "贵州茅台", "600519")

    # A name typed in Chinese, its line clicked.
    look_up.type("腾讯")
    tencent = named("腾讯控股") + GAP + "00700" + GAP + "港股"
    look_up.wait_lines("腾讯", tencent)
    look_up.click_line(tencent)
    add(look_up, table_rows, 2, "腾讯控股", "00700")

    # A ticker in lower case.
    look_up.type("aapl")
    look_up.wait_lines("aapl", named("苹果") + GAP + "AAPL" + GAP + "美股")
    desktop.xdotool("key", "Return")
    add(look_up, table_rows, 3, "苹果", "AAPL")

    # The other spellings find the same stocks, already listed: Return adds nothing.
    for typed, line in [("茅台", named("贵州茅台") + GAP + "600519" + GAP + "沪A"),
                        ("txkg", named("腾讯控股") + GAP + "00700" + GAP + "港股")]:
        look_up.type(typed)
        look_up.wait_lines(typed, line)
        desktop.xdotool("key", "Return")
        result = look_up.wait_result(line.split(GAP)[0])
        check(result.endswith(" · 已在自选股中"), f"the result line reads {result!r}")
        desktop.xdotool("key", "Return")
    check(len(table_rows()) == 3, f"the table holds {table_rows()}")

    codes = ["sh600519", "hk00700", "usAAPL"]
    wait_for(lambda: harness.read_config(path)["stocks"] == codes, 10,
             lambda: f"the watch list {codes}; saved {harness.read_config(path)['stocks']}")
    asked = [target for target, _ in sim.requests() if target.startswith("/s3/")]
    check(asked and asked[-1] == "/s3/?v=2&q=txkg&t=all", f"suggestions asked: {asked}")
    look_up.no_box()
    program.kill()


def codes_still_add_their_stocks_while_suggestions_are_down(desktop, a11y, sim):
    appdata = os.path.join(desktop.workdir, "down")
    path = harness.write_config(appdata, {"stocks": []})
    # Port 9 refuses: neither suggestion source answers, both quote sources do.
    down = {"LANMOOR_SUGGEST_ENDPOINT": "http://127.0.0.1:9",
            "LANMOOR_SECOND_SUGGEST_ENDPOINT": "http://127.0.0.1:9"}
    program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint,
                              second_endpoint=sim.endpoint, extra_env=down)
    main = program.wait_main_window(timeout=30)
    desktop.xdotool("windowactivate", "--sync", str(main))
    look_up = LookUp(desktop, a11y, program)

    look_up.type("600519")
    lines = look_up.wait_lines("600519", UNAVAILABLE)
    check(lines == [UNAVAILABLE], f"the list shows {lines}")
    desktop.xdotool("key", "Return")
    add(look_up, lambda: a11y.table_rows(program.pid), 1, "贵州茅台", "600519")
    check(harness.read_config(path)["stocks"] == ["sh600519"],
          f"the watch list saved is {harness.read_config(path)['stocks']}")
    look_up.no_box()
    program.kill()


def test_stocks_are_found_by_name_pinyin_and_code():
    # One desktop for both runs: its accessibility bus is the one this process reads.
    with harness.Desktop(accessibility=True) as desktop, \
            harness.QuoteSim(desktop, QUOTE_SIM) as sim:
        a11y = harness.Accessibility(desktop)
        names_and_pinyin_find_stocks_that_return_adds(desktop, a11y, sim)
        codes_still_add_their_stocks_while_suggestions_are_down(desktop, a11y, sim)


if __name__ == "__main__":
    sys.exit(harness.run_tests([test_stocks_are_found_by_name_pinyin_and_code]))
