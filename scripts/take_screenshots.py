"""Screenshots for the README, taken on a private X server with a window manager, a tray host
and a compositor (so that the floating windows' translucency shows).

  take_screenshots.py PROGRAM QUOTE_SIM OUT_DIR
"""

import ctypes
import os
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import harness  # noqa: E402
from harness import wait_for  # noqa: E402

PROGRAM, QUOTE_SIM, OUT_DIR = sys.argv[1:4]
# Inside a morning session, so that the program refreshes.
SESSION_TIME = "2026-10-19 10:30:00"
STOCKS = ["sh600519", "sz000001", "sz300750", "sh688981", "sh601318", "bj920118"]


def grab_png(display_name, x, y, width, height, path):
    """Writes a rectangle of the screen, as composited, to a PNG file."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(harness.XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    z_pixmap = 2
    image = x11.XGetImage(display, x11.XDefaultRootWindow(display), x, y, width, height,
                          0xFFFFFFFF, z_pixmap).contents
    if image.bits_per_pixel != 32:
        raise RuntimeError(f"{image.bits_per_pixel} bits per pixel")
    raw = ctypes.string_at(image.data, image.bytes_per_line * height)
    x11.XCloseDisplay(display)
    rows = []
    for row in range(height):
        line = raw[row * image.bytes_per_line:row * image.bytes_per_line + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]  # from BGRX
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" +
                  chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def paint_desktop(display_name, width, height):
    """A gradient wallpaper on the root window, where a compositor finds it (_XROOTPMAP_ID)."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreatePixmap.restype = ctypes.c_ulong
    x11.XCreatePixmap.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint,
                                  ctypes.c_uint]
    x11.XCreateGC.restype = ctypes.c_void_p
    x11.XCreateGC.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p]
    x11.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
    x11.XFillRectangle.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int,
                                   ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x11.XSetWindowBackgroundPixmap.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    x11.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSetCloseDownMode.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    root = x11.XDefaultRootWindow(display)
    pixmap = x11.XCreatePixmap(display, root, width, height, 24)
    gc = x11.XCreateGC(display, pixmap, 0, None)
    top, bottom = (0x2B, 0x4A, 0x5E), (0x6A, 0x8F, 0x84)
    band = 4
    for y in range(0, height, band):
        t = y / height
        red, green, blue = (int(a + (b - a) * t) for a, b in zip(top, bottom))
        x11.XSetForeground(display, gc, (red << 16) | (green << 8) | blue)
        x11.XFillRectangle(display, pixmap, gc, 0, y, width, band)
    pixmap_value = ctypes.c_ulong(pixmap)
    x_a_pixmap, prop_mode_replace, retain_permanent = 20, 0, 1
    x11.XChangeProperty(display, root, x11.XInternAtom(display, b"_XROOTPMAP_ID", 0), x_a_pixmap,
                        32, prop_mode_replace, ctypes.byref(pixmap_value), 1)
    x11.XSetWindowBackgroundPixmap(display, root, pixmap)
    x11.XClearWindow(display, root)
    x11.XSetCloseDownMode(display, retain_permanent)  # the pixmap outlives this connection
    x11.XCloseDisplay(display)


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    with harness.Desktop() as desktop, \
            harness.QuoteSim(desktop, QUOTE_SIM, ["--start-at", SESSION_TIME, "--seed", "3"]) as sim:
        paint_desktop(desktop.display, 1920, 1080)
        desktop._spawn(["xcompmgr"])
        wait_for(lambda: desktop._x.selection_owned("_NET_WM_CM_S0"), 10, "the compositor")
        appdata = os.path.join(desktop.workdir, "appdata")
        harness.write_config(appdata, {
            "stocks": STOCKS,
            "windows": {
                "sh600519|price": {"open": True, "x": 760, "y": 150},
                "sh600519|change_pct": {"open": True, "x": 840, "y": 150},
                "sz300750|price": {"open": True, "x": 760, "y": 178},
                "sz300750|change_pct": {"open": True, "x": 840, "y": 178},
            },
            "style": {"font_family": "Noto Sans CJK SC", "font_size": 11, "color": "#8C8C8C",
                      "alpha": 70},
            "interval": 2,
            "flash_new_window": False,
        })
        program = harness.Program(desktop, PROGRAM, appdata, endpoint=sim.endpoint, extra_env={
            # The simulator's clock reads China time: the program runs in China's zone.
            "TZ": "Asia/Shanghai",
            "FAKETIME": f"@{SESSION_TIME}",
            "FAKETIME_DONT_FAKE_MONOTONIC": "1",
            # Real file times, or fontconfig takes its cache for stale and rewrites it.
            "NO_FAKE_STAT": "1",
            "LD_PRELOAD": "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
        })
        main_window = program.wait_main_window()
        desktop.xdotool("windowmove", "--sync", str(main_window), "40", "40")
        desktop.xdotool("windowsize", "--sync", str(main_window), "640", "400")
        # A few refreshes, so that the changes are of the session, not the first reply.
        wait_for(lambda: len(sim.requested_code_lists()) >= 3, 20, "three quote requests")
        time.sleep(0.5)
        info = desktop.window_info(main_window)
        margin = 8
        grab_png(desktop.display, info["x"] - margin, info["y"] - 30, info["width"] + 2 * margin,
                 info["height"] + 30 + margin, os.path.join(OUT_DIR, "main-window.png"))

        # The floating windows on the desktop, beside the main window's right edge.
        grab_png(desktop.display, 560, 110, 440, 130, os.path.join(OUT_DIR, "floating-windows.png"))
        program.kill()
    print(f"wrote {OUT_DIR}/main-window.png and {OUT_DIR}/floating-windows.png")


if __name__ == "__main__":
    main()
