#!/usr/bin/env python3
"""Draws the page's icons from the game's helicopter picture.

    make_icon.py HELI_BMP ICON_PNG [SIDE [maskable]]

The picture is stored as the native portrait screen holds it; the icon shows it as the player
sees it (turned a quarter turn counterclockwise), centred on a square of SIDE pixels (by default
twice the picture's longer side), each pixel a square of whole pixels, as large as fits in nine
tenths of the side. The picture's colour key, magenta, is transparent. A maskable icon is drawn
on an opaque black square with the whole helicopter inside the central circle of four fifths of
the side, which every mask shape keeps. Standard library only.
"""
import math
import struct
import sys
import zlib

KEY = (255, 0, 255)
BACKGROUND = [0, 0, 0, 255]


def read_bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise SystemExit(f"{path}: not a bitmap file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0:
        raise SystemExit(f"{path}: not an uncompressed 24-bit bitmap")
    bottom_up = height > 0
    height = abs(height)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height):
        row_index = height - 1 - y if bottom_up else y
        start = offset + row_index * stride
        rows.append([(data[start + 3 * x + 2], data[start + 3 * x + 1], data[start + 3 * x])
                     for x in range(width)])
    return width, height, rows


def png(width, height, rgba_rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes(row) for row in rgba_rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    args = sys.argv[1:]
    if len(args) not in (2, 3, 4) or (len(args) == 4 and args[3] != "maskable"):
        raise SystemExit(__doc__)
    maskable = len(args) == 4
    width, height, rows = read_bmp(args[0])
    # Landscape (X, Y) shows native (width - 1 - Y, X): the picture turns to height x width.
    view_width, view_height = height, width
    if len(args) >= 3:
        try:
            side = int(args[2])
        except ValueError:
            raise SystemExit(f"make_icon.py: the side must be a number of pixels, not {args[2]}")
        if maskable:
            # The picture's diagonal within the safe circle.
            room = side * 0.8 / math.hypot(view_width, view_height)
        else:
            room = side * 0.9 / max(view_width, view_height)
        scale = int(room)
        if scale < 1:
            raise SystemExit(f"make_icon.py: a side of {side} pixels cannot hold the picture")
    else:
        scale = 2
        side = max(view_width, view_height) * scale
    left = (side - view_width * scale) // 2
    top = (side - view_height * scale) // 2
    out = [(BACKGROUND * side if maskable else [0] * (side * 4)) for _ in range(side)]
    for y in range(view_height):
        for x in range(view_width):
            colour = rows[x][width - 1 - y]
            if colour == KEY:
                continue
            for dy in range(scale):
                row = out[top + y * scale + dy]
                for dx in range(scale):
                    i = (left + x * scale + dx) * 4
                    row[i:i + 4] = [colour[0], colour[1], colour[2], 255]
    with open(args[1], "wb") as f:
        f.write(png(side, side, out))


if __name__ == "__main__":
    main()
