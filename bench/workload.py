"""The working day the whole-program benchmarks load the program with: 50 stocks the simulator
knows, 20 floating windows (price and change percent of the first ten), a 1 s interval; held
stocks when asked for."""

# 50 stocks the simulator knows, repeated over its list with other numbers of the same markets.
_KNOWN = ["sh600519", "sh601318", "sh600036", "sh601398", "sh600000", "sh600276", "sh600887",
          "sh600030", "sh600900", "sh601012", "sh600577", "sh601857", "sz000001", "sz000002",
          "sz000858", "sz000333", "sz002594", "sz002415", "sz000651", "sz002230", "sz000725",
          "sz300750", "sz300059", "sz300760", "sz300015", "sz301269", "sh688981", "sh688111",
          "sh688599", "sh688041", "bj430047", "bj830799", "bj832982", "bj920118"]
STOCKS = _KNOWN + [f"sh6010{n:02d}" for n in range(50 - len(_KNOWN))]
FLOATING_WINDOWS = {f"{code}|{field}": {"open": True, "x": 40 + 150 * column, "y": 40 + 40 * row}
                    for row, code in enumerate(STOCKS[:10])
                    for column, field in enumerate(["price", "change_pct"])}
LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def config(held=0):
    """The configuration; with `held`, that many of the first stocks held (with their profit
    columns and a row of totals in the table)."""
    document = {"stocks": STOCKS, "windows": FLOATING_WINDOWS, "interval": 1,
                "flash_new_window": False}
    if held:
        document["holdings"] = {code: {"shares": 100 * (n + 1), "cost": 10.5}
                                for n, code in enumerate(STOCKS[:held])}
    return document


def faketime(instant, speed=1):
    """A wall clock from the China time `instant` on, `speed` times as fast as the real one;
    the timers keep pace. File times stay real: shifted ones make
    fontconfig take its cache for stale and rewrite it, and the next start of any program
    scans every font again."""
    return {"TZ": "Asia/Shanghai", "LD_PRELOAD": LIBFAKETIME,
            "FAKETIME": f"@{instant}" + (f" x{speed}" if speed != 1 else ""),
            "FAKETIME_DONT_RESET": "1", "NO_FAKE_STAT": "1"}
