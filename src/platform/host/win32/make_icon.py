#!/usr/bin/env python3
"""Writes a Windows icon file (.ico) holding PNG pictures, one entry each, as Windows Vista
and later read them: tanvek.exe's icon, made from the desktop icons assets/generate.py draws.

Usage: make_icon.py OUTPUT.ico PICTURE.png...
"""

import struct
import sys


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    pictures = []
    for path in argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
            sys.stderr.write("make_icon.py: %s is not a PNG picture\n" % path)
            return 1
        width, height = struct.unpack(">II", data[16:24])
        if width > 256 or height > 256:
            sys.stderr.write("make_icon.py: %s is larger than 256 x 256\n" % path)
            return 1
        pictures.append((width, height, data))
    out = struct.pack("<HHH", 0, 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    for width, height, data in pictures:
        # 256 is written as 0; 32 bits per pixel, one plane.
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, _, data in pictures:
        out += data
    with open(argv[1], "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
