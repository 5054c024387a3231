#!/usr/bin/env python3
"""Renders a landscape preview of the game's pictures as the game would draw them.

Usage: python3 assets/preview.py BMPDIR OUTDIR [SCALE]

Reads the four pictures from BMPDIR and writes PNG files into OUTDIR (standard library
only): frame.png (the stopped game over a straight cave with the helicopter at altitude
110, the block, the menu and the distance label), explosion.png (the explosion frames
over the sky), heli.png, grass.png and font.png (the glyph sheet turned and drawn as
the game does). Colours go through RGB565 as on the device; everything is shown turned
a quarter turn counterclockwise, as the player holds the device, and scaled by SCALE
(default 3).
"""

import os
import struct
import sys
import zlib

W, H = 240, 320  # native screen


def pack565(r, g, b):
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)


def unpack565(p):
    r, g, b = (p >> 11) & 31, (p >> 5) & 63, p & 31
    return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))


class Surface:
    def __init__(self, width, height, pixels=None):
        self.width = width
        self.height = height
        self.pixels = pixels if pixels is not None else [0] * (width * height)
        self.key = None

    def fill(self, r, g, b):
        c = pack565(r, g, b)
        self.pixels = [c] * (self.width * self.height)

    def fill_rect(self, x1, y1, x2, y2, r, g, b):
        x1, y1 = max(x1, 0), max(y1, 0)
        x2, y2 = min(x2, self.width - 1), min(y2, self.height - 1)
        c = pack565(r, g, b)
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                self.pixels[y * self.width + x] = c

    def rotate_clockwise(self):
        w, h = self.width, self.height
        old = self.pixels
        new = [0] * (w * h)
        for i in range(h):
            for j in range(w):
                new[j * h + (h - 1 - i)] = old[i * w + j]
        self.width, self.height, self.pixels = h, w, new


def load_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    assert bits == 24 and height > 0
    stride = (width * 3 + 3) & ~3
    px = [0] * (width * height)
    for r in range(height):
        base = offset + (height - 1 - r) * stride
        for c in range(width):
            b, g, rr = data[base + 3 * c : base + 3 * c + 3]
            px[r * width + c] = pack565(rr, g, b)
    return Surface(width, height, px)


def blit_rect(src, dst, sx, sy, w, h, dx, dy):
    for j in range(h):
        for i in range(w):
            p = src.pixels[(sy + j) * src.width + sx + i]
            if src.key is not None and p == src.key:
                continue
            dst.pixels[(dy + j) * dst.width + dx + i] = p


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def draw_skewed_strip(src, dst, sx, sy, w, h, dx, dy, edge0, edge1):
    hf, df, ef = f32(h), f32(edge1 - edge0), f32(edge0)
    for d in range(h - 1, -1, -1):
        s = f32(f32(f32(f32(d) / hf) * df) + ef)
        x0 = int(s) + dx
        y = dy + d
        for k in range(w):
            x = x0 + k
            if 0 <= x < dst.width and 0 <= y < dst.height:
                dst.pixels[y * dst.width + x] = src.pixels[(sy + d) * src.width + sx + k]


def draw_text(dst, font, text, x, y):
    """Vertical mode, font already turned."""
    for ch in text:
        n = ord(ch) - 32
        blit_rect(font, dst, (15 - n // 16) * 16, (n % 16) * 16, 16, 16, x, y)
        y += 8


def landscape(s):
    """Rows of (r, g, b), native x up and native y right."""
    return [
        [unpack565(s.pixels[y * s.width + (s.width - 1 - row)]) for y in range(s.height)]
        for row in range(s.width)
    ]


def write_png(path, rows, scale):
    height, width = len(rows) * scale, len(rows[0]) * scale
    raw = bytearray()
    for row in rows:
        line = bytearray(b"\x00")
        for c in row:
            line += bytes(c) * scale
        raw += bytes(line) * scale

    def chunk(tag, body):
        return (
            struct.pack(">I", len(body))
            + tag
            + body
            + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)
        )

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def cave(target, grass, distance, floors, ceilings):
    for a in range(17):
        y = 20 * a - distance % 20
        band = ((distance // 20 + a) * 20) % 340
        draw_skewed_strip(grass, target, 0, band, 100, 20, -100, y, floors[a], floors[a + 1])
        draw_skewed_strip(grass, target, 0, band, 100, 20, 0, y, ceilings[a], ceilings[a + 1])


def main(argv):
    bmpdir, outdir = argv[1], argv[2]
    scale = int(argv[3]) if len(argv) > 3 else 3
    os.makedirs(outdir, exist_ok=True)
    heli = load_bmp(os.path.join(bmpdir, "heli.bmp"))
    heli.key = pack565(255, 0, 255)
    font = load_bmp(os.path.join(bmpdir, "font.bmp"))
    font.key = 0
    font.rotate_clockwise()
    grass = load_bmp(os.path.join(bmpdir, "grass.bmp"))
    boom = load_bmp(os.path.join(bmpdir, "explosion.bmp"))
    boom.key = 0

    # A stopped game over a straight cave, helicopter at altitude 110.
    t = Surface(W, H)
    t.fill(100, 100, 255)
    blit_rect(heli, t, 0, 0, heli.width, heli.height, 110, 0)
    cave(t, grass, 0, [40] * 18, [200] * 18)
    t.fill_rect(100, 180, 150, 200, 100, 255, 100)
    t.fill_rect(70, 110, 100, 220, 128, 128, 128)
    t.fill_rect(140, 110, 170, 220, 128, 128, 128)
    draw_text(t, font, "New Game", 145, 135)
    draw_text(t, font, "Quit", 75, 150)
    draw_text(t, font, "Distance: 0", 220, 100)
    write_png(os.path.join(outdir, "frame.png"), landscape(t), scale)

    # The crash: the fifth explosion frame where the helicopter was, under the menu.
    t = Surface(W, H)
    t.fill(100, 100, 255)
    blit_rect(boom, t, 142, 0, 35, 50, 110, 0)
    cave(t, grass, 0, [40] * 18, [200] * 18)
    t.fill_rect(70, 110, 100, 220, 128, 128, 128)
    t.fill_rect(140, 110, 170, 220, 128, 128, 128)
    draw_text(t, font, "New Game", 145, 135)
    draw_text(t, font, "Quit", 75, 150)
    draw_text(t, font, "Distance: 0", 220, 100)
    write_png(os.path.join(outdir, "crash.png"), landscape(t), scale)

    # A winding cave at some distance, to see the bands join.
    floors = [40 + (k * 7) % 10 for k in range(18)]
    ceilings = [200 - (k * 5) % 10 - (k * 7) % 10 for k in range(18)]
    t = Surface(W, H)
    t.fill(100, 100, 255)
    blit_rect(heli, t, 0, 0, heli.width, heli.height, 90, 0)
    cave(t, grass, 333, floors, ceilings)
    draw_text(t, font, "Distance: 16", 220, 100)
    write_png(os.path.join(outdir, "winding.png"), landscape(t), scale)

    # The explosion frames, each over the sky, five to a row as the player sees them.
    sky = unpack565(pack565(100, 100, 255))
    grid = [[sky] * (5 * 54) for _ in range(3 * 39)]
    for f in range(15):
        cell = Surface(35, 50)
        cell.fill(100, 100, 255)
        sx = int(float(f % 6) * (1.0 / 6.0) * 213.0)
        blit_rect(boom, cell, sx, (f // 6) * 50, 35, 50, 0, 0)
        view = landscape(cell)
        for y in range(35):
            for x in range(50):
                grid[(f // 5) * 39 + 2 + y][(f % 5) * 54 + 2 + x] = view[y][x]
    write_png(os.path.join(outdir, "explosion.png"), grid, scale + 1)

    # The helicopter on its own, and the texture as it lies along the cave.
    h = Surface(heli.width + 8, heli.height + 8)
    h.fill(100, 100, 255)
    blit_rect(heli, h, 0, 0, heli.width, heli.height, 4, 4)
    write_png(os.path.join(outdir, "heli.png"), landscape(h), scale * 2)
    write_png(os.path.join(outdir, "grass.png"), landscape(grass), scale)

    # Every glyph, upright, as the game draws its text.
    g = Surface(6 * 18 + 4, 16 * 8 + 16)
    for row in range(6):
        text = "".join(chr(32 + 16 * row + k) for k in range(16) if 32 + 16 * row + k < 127)
        draw_text(g, font, text, g.width - 18 - 18 * row, 4)
    write_png(os.path.join(outdir, "font.png"), landscape(g), scale)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
