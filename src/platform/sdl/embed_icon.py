#!/usr/bin/env python3
"""Writes a PNG picture (8-bit RGBA, not interlaced, as assets/generate.py draws the icons) as
C++: its width, height and pixels as 32-bit ARGB values, for the window's icon.

Usage: embed_icon.py ICON.png OUTPUT.inc
"""

import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("embed_icon.py: %s is not a PNG picture" % path)
    pos, header, packed = 8, None, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed += body
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise SystemExit("embed_icon.py: %s is not 8-bit RGBA without interlacing" % path)
    raw = zlib.decompress(packed)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            corner = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                best = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - corner), 2, corner))[2]
                line[x] = (line[x] + best) & 255
        rows.append(line)
        previous = line
    return width, height, rows


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    width, height, rows = read_png(argv[1])
    values = []
    for line in rows:
        for x in range(width):
            r, g, b, a = line[4 * x : 4 * x + 4]
            values.append("0x%02X%02X%02X%02Xu" % (a, r, g, b))
    with open(argv[2], "w", encoding="ascii") as f:
        f.write("// Made by embed_icon.py from %s.\n" % argv[1].rsplit("/", 1)[-1])
        f.write("constexpr int kIconWidth = %d;\nconstexpr int kIconHeight = %d;\n" % (width, height))
        f.write("constexpr uint32_t kIconPixels[] = {\n")
        for start in range(0, len(values), 8):
            f.write("    " + ", ".join(values[start : start + 8]) + ",\n")
        f.write("};\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
