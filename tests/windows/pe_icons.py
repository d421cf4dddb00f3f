"""The icon of a Windows executable, read from its resources as Windows reads it: the first icon
group (RT_GROUP_ICON) and the images (RT_ICON) it names, put together again as an .ico file."""

import io
import struct

from PIL import Image

RT_ICON = 3
RT_GROUP_ICON = 14


class PEFile:
    """The resource tree of a 32- or 64-bit PE file."""

    def __init__(self, path):
        with open(path, "rb") as source:
            self.data = source.read()
        if self.data[:2] != b"MZ":
            raise ValueError(f"{path} is not an executable")
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path} has no PE header")
        sections, optional_size = struct.unpack_from("<H12xH", self.data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", self.data, optional)[0]
        # The data directories follow the fields of PE32 (0x10B) or PE32+ (0x20B); the third
        # is the resource directory.
        directories = optional + (96 if magic == 0x10B else 112)
        self.resource_rva = struct.unpack_from("<I", self.data, directories + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for index in range(sections):
            size, address, raw_size, raw_offset = struct.unpack_from(
                "<IIII", self.data, table + index * 40 + 8)
            self.sections.append((address, max(size, raw_size), raw_offset))

    def offset(self, rva):
        for address, size, raw_offset in self.sections:
            if address <= rva < address + size:
                return rva - address + raw_offset
        raise ValueError(f"address {rva:#x} lies in no section")

    def _entries(self, directory_offset):
        """(id or name, offset relative to the resource section, is a directory) of a
        resource directory's entries."""
        base = self.offset(self.resource_rva)
        at = base + directory_offset
        named, numbered = struct.unpack_from("<HH", self.data, at + 12)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, at + 16 + index * 8)
            yield name, target & 0x7FFFFFFF, bool(target & 0x80000000)

    def resources(self, kind):
        """{id or name: bytes} of one resource type in the order of the directory (names first),
        the first language of each."""
        if not self.resource_rva:
            return {}
        found = {}
        for type_id, types, _ in self._entries(0):
            if type_id != kind:
                continue
            for name, languages, _ in self._entries(types):
                _, entry, _ = next(self._entries(languages))
                rva, size = struct.unpack_from("<II", self.data,
                                               self.offset(self.resource_rva) + entry)
                found[name] = self.data[self.offset(rva):self.offset(rva) + size]
        return found


def icon_file(path):
    """The executable's first icon group with its images, as the bytes of an .ico file."""
    executable = PEFile(path)
    groups = executable.resources(RT_GROUP_ICON)
    if not groups:
        return None
    group = next(iter(groups.values()))
    images = executable.resources(RT_ICON)
    count = struct.unpack_from("<H", group, 4)[0]
    entries, data = [], b""
    offset = 6 + 16 * count
    for index in range(count):
        # GRPICONDIRENTRY: the fields of an .ico directory entry, with the image's resource id
        # where the file has its offset.
        fields = struct.unpack_from("<BBBBHHIH", group, 6 + index * 14)
        image = images[fields[7]]
        entries.append(struct.pack("<BBBBHHII", *fields[:6], len(image), offset + len(data)))
        data += image
    return struct.pack("<HHH", 0, 1, count) + b"".join(entries) + data


def icon_images(path):
    """{size: RGBA image} of the executable's icon, every image decoded; empty without an
    icon."""
    ico = icon_file(path)
    if ico is None:
        return {}
    with Image.open(io.BytesIO(ico)) as icon:
        return {size[0]: icon.ico.getimage(size).convert("RGBA") for size in icon.ico.sizes()}
