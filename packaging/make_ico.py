"""Makes the Windows icon of the program from its own picture (assets/icon.png, the one the
tray shows): one image for each size Windows asks for in Explorer, the Start menu, the taskbar
and the program list, each scaled down from that picture. The small sizes are stored as 32-bit
bitmaps and 256 as PNG, the layout Windows' own icons have.

    make_ico.py ICON.png OUT.ico
"""

import io
import struct
import sys

from PIL import Image

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)


def bitmap(image):
    """A 32-bit bottom-up DIB with the AND mask an icon's bitmap carries (set where the image
    is fully transparent); its header gives twice the height, the colour and the mask rows."""
    size = image.width
    pixels = image.tobytes("raw", "BGRA")
    stride = size * 4
    rows = [pixels[y * stride:(y + 1) * stride] for y in range(size)]
    mask_stride = (size + 31) // 32 * 4
    mask = bytearray()
    for y in reversed(range(size)):
        row = bytearray(mask_stride)
        for x in range(size):
            if rows[y][x * 4 + 3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         stride * size + len(mask), 0, 0, 0, 0)
    return header + b"".join(reversed(rows)) + bytes(mask)


def png(image):
    out = io.BytesIO()
    image.save(out, "PNG", optimize=True)
    return out.getvalue()


def icon_file(picture):
    images = []
    for size in SIZES:
        scaled = picture.resize((size, size), Image.Resampling.LANCZOS)
        images.append((size, png(scaled) if size == 256 else bitmap(scaled)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    data = b""
    for size, encoded in images:
        # A width and height of 0 stand for 256.
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(encoded),
                                 offset + len(data))
        data += encoded
    return directory + data


def main(source, target):
    with Image.open(source) as opened:
        picture = opened.convert("RGBA")
    if picture.width != picture.height or picture.width < max(SIZES):
        sys.exit(f"{source}: the icon must be square and at least {max(SIZES)} pixels, "
                 f"not {picture.width}x{picture.height}")
    with open(target, "wb") as out:
        out.write(icon_file(picture))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
