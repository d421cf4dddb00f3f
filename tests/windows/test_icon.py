"""The icons of the cross build, read back from the resources of the executables: lanmoor.exe
carries every size Windows asks for, each the program's own picture (assets/icon.png) scaled
down, and the installer shows the same picture.

    test_icon.py
"""

import os
import sys

from PIL import Image, ImageChops

import pe_icons
import wine
from wine import check, harness

SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
PICTURE = os.path.join(wine.SOURCE_DIR, "assets", "icon.png")
INSTALLER = os.path.join(wine.BUILD, "lanmoor-1.0.0-win64.exe")


def picture(size):
    with Image.open(PICTURE) as opened:
        return opened.convert("RGBA").resize((size, size), Image.Resampling.LANCZOS)


def largest_difference(image, size):
    """The largest difference of one channel between the image and the picture at its size,
    both with their colours weighted by their opacity (a clear pixel's colour is no part of
    the picture)."""
    shown = [im.convert("RGBa") for im in (image, picture(size))]
    return max(high for _, high in ImageChops.difference(*shown).getextrema())


def test_program_carries_every_size_of_its_picture():
    images = pe_icons.icon_images(os.path.join(wine.STAGE_BIN, "lanmoor.exe"))
    check(sorted(images) == SIZES, f"the icon of lanmoor.exe has the sizes {sorted(images)}")
    for size in SIZES:
        check(images[size].size == (size, size), f"the {size} px image is {images[size].size}")
        # A picture stored upside down, with its colours swapped or as another picture
        # differs by far more than rounding.
        difference = largest_difference(images[size], size)
        check(difference <= 2, f"the {size} px image differs from assets/icon.png by "
                               f"{difference} in a channel")


def test_installer_shows_the_program_icon():
    images = pe_icons.icon_images(INSTALLER)
    check(256 in images and largest_difference(images[256], 256) <= 2,
          f"the installer's icon is not the program's picture (sizes {sorted(images)})")


if __name__ == "__main__":
    wine.skip_without_windows_qt()
    sys.exit(harness.run_tests([test_program_carries_every_size_of_its_picture,
                                test_installer_shows_the_program_icon]))
