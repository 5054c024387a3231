#!/usr/bin/env python3
"""Draws the page's icon from the game's helicopter picture.

    make_icon.py HELI_BMP ICON_PNG

The picture is stored as the native portrait screen holds it; the icon shows it as the player
sees it (turned a quarter turn counterclockwise), on a transparent square, each pixel doubled.
The picture's colour key, magenta, is transparent. Standard library only.
"""
import struct
import sys
import zlib

SCALE = 2
KEY = (255, 0, 255)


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
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    width, height, rows = read_bmp(sys.argv[1])
    # Landscape (X, Y) shows native (width - 1 - Y, X): the picture turns to height x width.
    view_width, view_height = height, width
    side = max(view_width, view_height) * SCALE
    left = (side - view_width * SCALE) // 2
    top = (side - view_height * SCALE) // 2
    out = [[0] * (side * 4) for _ in range(side)]
    for y in range(view_height):
        for x in range(view_width):
            colour = rows[x][width - 1 - y]
            if colour == KEY:
                continue
            for dy in range(SCALE):
                row = out[top + y * SCALE + dy]
                for dx in range(SCALE):
                    i = (left + x * SCALE + dx) * 4
                    row[i:i + 4] = [colour[0], colour[1], colour[2], 255]
    with open(sys.argv[2], "wb") as f:
        f.write(png(side, side, out))


if __name__ == "__main__":
    main()
