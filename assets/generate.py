#!/usr/bin/env python3
"""Generates Tanvek's four pictures, heli.bmp, font.bmp, grass.bmp and explosion.bmp, and
its desktop icons, icon-16.png to icon-256.png: the helicopter in the cave.

Usage: python3 assets/generate.py [OUTDIR]   (default: the folder holding this script)

The output is the same byte for byte on every machine: the script uses only integer
arithmetic, a fixed-seed xorshift generator of its own and a BMP writer of its own
(24-bit BI_RGB, bottom-up rows padded to 4 bytes, 54-byte header). The icons' pixels are
the same everywhere too; their PNG files are zlib-compressed, and assets/check.sh compares
what they decode to.

Coordinates. The game draws in the screen's native portrait coordinates (x across the
cave, y along it) while the player holds the device in landscape: native x points up
and native y points right. The helicopter and explosion pictures are designed here in
landscape (X to the right, Y down) and stored turned, so that a sprite pixel at column
i, row j shows at landscape column j and at height i above the sprite's bottom.
The glyph sheet is stored unturned; the game turns it when it loads it.
"""

import gzip
import os
import struct
import sys
import zlib

MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)

FONT_FILE = "/usr/share/consolefonts/Lat15-TerminusBold16.psf.gz"

# ---------------------------------------------------------------------------
# Deterministic helpers
# ---------------------------------------------------------------------------

M32 = 0xFFFFFFFF


class XorShift32:
    """Marsaglia's xorshift32; the only source of randomness here."""

    def __init__(self, seed):
        self.state = (seed & M32) or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & M32
        x ^= x >> 17
        x ^= (x << 5) & M32
        self.state = x
        return x

    def below(self, n):
        """An integer 0 <= value < n."""
        return self.next() % n

    def between(self, lo, hi):
        """An integer lo <= value <= hi."""
        return lo + self.next() % (hi - lo + 1)


def hash3(x, y, seed):
    """A well-mixed 32-bit value for integer lattice point (x, y)."""
    h = (x * 0x8DA6B343 + y * 0xD8163841 + seed * 0xCB1AB31F) & M32
    h ^= h >> 15
    h = (h * 0x2C1B3C6D) & M32
    h ^= h >> 12
    h = (h * 0x297A2D39) & M32
    h ^= h >> 15
    return h


def smooth(t):
    """Smoothstep of t in 0..256, result in 0..256."""
    return (t * t * (768 - 2 * t)) >> 16


def value_noise(x, y, cell, seed, period_y=None):
    """Bilinear value noise in 0..255 with lattice spacing `cell`; wraps along y every
    period_y lattice cells when given."""
    cx, fx = divmod(x, cell)
    cy, fy = divmod(y, cell)
    tx = smooth(fx * 256 // cell)
    ty = smooth(fy * 256 // cell)
    cy1 = cy + 1
    if period_y is not None:
        cy %= period_y
        cy1 %= period_y
    v00 = hash3(cx, cy, seed) & 255
    v10 = hash3(cx + 1, cy, seed) & 255
    v01 = hash3(cx, cy1, seed) & 255
    v11 = hash3(cx + 1, cy1, seed) & 255
    top = v00 * (256 - tx) + v10 * tx
    bottom = v01 * (256 - tx) + v11 * tx
    return (top * (256 - ty) + bottom * ty) >> 16


def clamp8(v):
    return 0 if v < 0 else 255 if v > 255 else v


def mix(a, b, t, scale=256):
    """Integer blend of two colours, t in 0..scale."""
    return tuple((a[k] * (scale - t) + b[k] * t) // scale for k in range(3))


def isqrt(n):
    """Integer square root, floor."""
    if n <= 0:
        return 0
    x = n
    y = (x + 1) // 2
    while y < x:
        x = y
        y = (x + n // x) // 2
    return x


def packs_to_zero(c):
    """True if an RGB colour becomes 0x0000 in RGB565 (the glyph and explosion key)."""
    return c[0] < 8 and c[1] < 4 and c[2] < 8


def packs_to_magenta(c):
    """True if an RGB colour becomes 0xF81F in RGB565 (the helicopter's key)."""
    return c[0] >= 248 and c[1] < 4 and c[2] >= 248


# ---------------------------------------------------------------------------
# BMP writer
# ---------------------------------------------------------------------------


def write_bmp(path, width, height, rows):
    """Writes rows (top row first, each a list of (r, g, b)) as a 24-bit BI_RGB BMP."""
    assert len(rows) == height and all(len(r) == width for r in rows)
    stride = (width * 3 + 3) & ~3
    image_size = stride * height
    header = struct.pack(
        "<2sIHHI", b"BM", 54 + image_size, 0, 0, 54
    ) + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, image_size, 2835, 2835, 0, 0)
    body = bytearray()
    pad = bytes(stride - width * 3)
    for row in reversed(rows):
        for r, g, b in row:
            body += bytes((b, g, r))
        body += pad
    with open(path, "wb") as f:
        f.write(header)
        f.write(body)


def turn_for_screen(landscape):
    """Turns a picture designed in landscape (rows top first) into the stored sprite:
    sprite column i, row j = landscape column j at height i above the bottom."""
    lh = len(landscape)
    lw = len(landscape[0])
    return [[landscape[lh - 1 - i][j] for i in range(lh)] for j in range(lw)]


# ---------------------------------------------------------------------------
# font.bmp: the glyph sheet
# ---------------------------------------------------------------------------


def read_psf(path):
    """Returns (width, height, glyphs, table): glyphs as lists of row bit-strings
    ('1'/'0', leftmost pixel first), table mapping code points to glyph indices."""
    with gzip.open(path, "rb") as f:
        data = f.read()
    table = {}
    if data[:2] == b"\x36\x04":
        mode, charsize = data[2], data[3]
        count = 512 if mode & 1 else 256
        width, height, bpr = 8, charsize, 1
        offset = 4
        glyph_bytes = data[offset : offset + count * charsize]
        if mode & 6:
            pos = offset + count * charsize
            for index in range(count):
                in_sequence = False
                while True:
                    (u,) = struct.unpack_from("<H", data, pos)
                    pos += 2
                    if u == 0xFFFF:
                        break
                    if u == 0xFFFE:
                        in_sequence = True
                    elif not in_sequence:
                        table.setdefault(u, index)
    elif data[:4] == b"\x72\xb5\x4a\x86":
        _, headersize, flags, count, charsize, height, width = struct.unpack_from("<7I", data, 4)
        bpr = (width + 7) // 8
        glyph_bytes = data[headersize : headersize + count * charsize]
        if flags & 1:
            pos = headersize + count * charsize
            for index in range(count):
                in_sequence = False
                while True:
                    b = data[pos]
                    if b == 0xFF:
                        pos += 1
                        break
                    if b == 0xFE:
                        in_sequence = True
                        pos += 1
                        continue
                    n = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                    u = ord(data[pos : pos + n].decode("utf-8"))
                    pos += n
                    if not in_sequence:
                        table.setdefault(u, index)
    else:
        raise ValueError(path + ": not a PSF font")
    if not table:
        table = {code: code for code in range(count)}
    glyphs = []
    for index in range(count):
        raw = glyph_bytes[index * charsize : (index + 1) * charsize]
        rows = []
        for r in range(height):
            bits = "".join(format(raw[r * bpr + k], "08b") for k in range(bpr))
            rows.append(bits[:width])
        glyphs.append(rows)
    return width, height, glyphs, table


def make_font(font_path):
    width, height, glyphs, table = read_psf(font_path)
    if width != 8 or height != 16:
        raise ValueError(font_path + ": expected 8x16 glyphs")
    ink = (255, 255, 255)
    sheet = [[BLACK] * 256 for _ in range(256)]
    for code in range(32, 127):
        if code not in table:
            raise ValueError(font_path + ": no glyph for code %d" % code)
        glyph = glyphs[table[code]]
        n = code - 32
        x0 = 16 * (n % 16)
        y0 = 16 * (n // 16)
        for r in range(16):
            for c in range(8):
                if glyph[r][c] == "1":
                    sheet[y0 + r][x0 + c] = ink
    return 256, 256, sheet


# ---------------------------------------------------------------------------
# heli.bmp: the helicopter, designed in landscape 48 long and 27 tall
# ---------------------------------------------------------------------------

HELI_LENGTH = 48  # landscape width, along the cave (stored height)
HELI_SPAN = 27  # landscape height, across the cave (stored width)

HELI_COLOURS = {
    "outline": (34, 30, 40),
    "body": (214, 52, 38),
    "body_light": (246, 110, 80),
    "body_dark": (150, 30, 28),
    "stripe": (250, 214, 70),
    "glass": (150, 220, 250),
    "glass_light": (232, 250, 255),
    "glass_dark": (70, 130, 190),
    "metal": (150, 152, 164),
    "metal_dark": (88, 90, 104),
    "metal_light": (206, 208, 220),
    "blur": (186, 196, 214),
}


def draw_heli():
    """The helicopter in landscape, rows top first, MAGENTA where nothing is drawn."""
    W, H = HELI_LENGTH, HELI_SPAN
    part = [[None] * W for _ in range(H)]  # which component covers each pixel

    def put(x, y, name):
        if 0 <= x < W and 0 <= y < H:
            part[y][x] = name

    # Cabin: an ellipse with its rounded nose at the right, centre (31.5, 13.5),
    # radii 13 x 7.5 (tested in doubled coordinates). Row 0 is the rotor, row 26 the
    # bottom of the skids, column 0 the tail end and column 47 the nose.
    for y in range(H):
        for x in range(W):
            dx = 2 * x - 63
            dy = 2 * y - 27
            if dx * dx * 225 + dy * dy * 676 <= 676 * 225:
                put(x, y, "body")
    # Engine housing on the cabin roof.
    for y in range(4, 8):
        for x in range(22, 35):
            if not (y == 4 and x in (22, 34)):
                put(x, y, "engine")
    # Tail boom, tapering from the cabin to the fin.
    for x in range(3, 22):
        top = 12 - (x - 3) * 3 // 18
        bottom = 14 + (x - 3) * 3 // 18
        for y in range(top, bottom + 1):
            if part[y][x] is None:
                put(x, y, "boom")
    # Tail fin, swept back.
    for y in range(3, 15):
        for x in range(1 + (y - 3) // 4, 4 + (y - 3) // 2):
            put(x, y, "fin")

    outline = [[False] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            if part[y][x] is None:
                continue
            for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                if not (0 <= nx < W and 0 <= ny < H) or part[ny][nx] is None:
                    outline[y][x] = True

    c = HELI_COLOURS
    pic = [[MAGENTA] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            p = part[y][x]
            if p is None:
                continue
            if outline[y][x]:
                pic[y][x] = c["outline"]
                continue
            if p == "engine":
                pic[y][x] = c["metal_light"] if y == 5 else c["metal"]
                if x in (25, 26, 27) and y in (6,):
                    pic[y][x] = c["metal_dark"]
            elif p in ("body", "boom", "fin"):
                if y <= 8 or (p == "boom" and y == 12 - (x - 3) * 3 // 18 + 1):
                    pic[y][x] = c["body_light"]
                elif y >= 18 or (p == "boom" and y == 14 + (x - 3) * 3 // 18 - 1):
                    pic[y][x] = c["body_dark"]
                else:
                    pic[y][x] = c["body"]
                if p in ("body", "boom") and y in (15, 16) and x >= 12 and x <= 40:
                    pic[y][x] = c["stripe"]
    # Cockpit window: the upper front quarter of the cabin.
    for y in range(7, 14):
        for x in range(33, 46):
            if part[y][x] == "body" and not outline[y][x] and x - 33 >= (13 - y) // 2:
                pic[y][x] = c["glass"]
                if y == 13 or x - 33 == (13 - y) // 2:
                    pic[y][x] = c["glass_dark"]
    for x, y in ((37, 8), (38, 8), (36, 9), (37, 9), (35, 10)):
        pic[y][x] = c["glass_light"]
    # Side door outline and a window in it.
    for y in range(9, 15):
        pic[y][24] = c["body_dark"]
    for x in range(27, 31):
        for y in range(9, 12):
            pic[y][x] = c["glass"] if y > 9 else c["glass_dark"]
    # Rotor mast and hub.
    for y in (2, 3):
        for x in (28, 29):
            pic[y][x] = c["metal_dark"]
    for x in range(26, 32):
        pic[1][x] = c["outline"]
    # Main rotor: a long blade, lighter towards the tips to suggest motion.
    for x in range(8, 47):
        pic[0][x] = c["metal_dark"] if 14 <= x <= 42 else c["blur"]
        if pic[1][x] == MAGENTA:
            pic[1][x] = c["blur"] if (x < 14 or x > 42) else c["metal"]
    # Tail rotor on the fin: two crossed blades, light as they spin, round a dark hub.
    for k in range(-3, 4):
        if k:
            pic[7 + k][4 + k] = c["blur"]
            pic[7 - k][4 + k] = c["blur"]
    pic[7][4] = c["metal_dark"]
    # Skids and struts.
    for y in range(21, 25):
        for x in (24, 38):
            pic[y][x] = c["metal_dark"]
    for x in range(18, 45):
        pic[25][x] = c["metal"]
        pic[26][x] = c["outline"]
    pic[25][45] = c["metal"]
    pic[24][45] = c["outline"]
    pic[24][46] = c["outline"]
    pic[25][46] = c["outline"]
    pic[26][17] = MAGENTA
    pic[26][45] = MAGENTA
    pic[25][17] = c["outline"]

    for row in pic:
        for col in row:
            assert col == MAGENTA or not packs_to_magenta(col)
    return pic


def make_heli():
    sprite = turn_for_screen(draw_heli())
    return HELI_SPAN, HELI_LENGTH, sprite


# ---------------------------------------------------------------------------
# grass.bmp: the cave-wall rock, 100 across the cave by 340 along it
# ---------------------------------------------------------------------------

GRASS_W = 100
GRASS_H = 340  # 17 bands of 20 rows; wraps from row 339 to row 0


def make_grass():
    W, H = GRASS_W, GRASS_H
    seed = 0x6C8E9CF5
    Q = 4  # stone geometry is worked out in quarter pixels

    # Stones: a cellular pattern, cells 14 across by 17 along (20 cells wrap in the 340
    # rows), one stone centre and one tone per cell.
    cw, ch = 14, 17
    ncy = H // ch
    rng = XorShift32(seed)
    centre = {}
    tone = {}
    for cy in range(ncy):
        for cx in range(-2, W // cw + 3):
            centre[(cx, cy)] = (
                (cx * cw + rng.between(2, cw - 3)) * Q,
                (cy * ch + rng.between(2, ch - 3)) * Q,
            )
            tone[(cx, cy)] = rng.between(-16, 16)

    def stone(qx, qy):
        """Nearest stone to a point in quarter pixels, and the point's distance to that
        stone's border, in quarter pixels."""
        x, y = qx // Q, qy // Q
        near = []
        for cy in range(y // ch - 1, y // ch + 2):
            wy = cy % ncy
            for cx in range(x // cw - 1, x // cw + 2):
                px, py = centre[(cx, wy)]
                py += (cy - wy) * ch * Q
                near.append(((qx - px) ** 2 + (qy - py) ** 2, px, py, (cx, wy)))
        near.sort()
        d1, x1, y1, cell = near[0]
        d2, x2, y2, _ = near[1]
        gap = isqrt((x2 - x1) ** 2 + (y2 - y1) ** 2) or 1
        return cell, (d2 - d1) // (2 * gap)

    cells = [[None] * (W + 2) for _ in range(H)]
    field = [[0] * (W + 2) for _ in range(H)]
    for y in range(H):
        for x in range(-1, W + 1):
            # Wobbly stone borders: the pattern is looked up at a displaced point.
            wx = (value_noise(x, y, 5, seed + 7, H // 5) - 128) * 3 * Q // 128
            wy = (value_noise(x, y, 5, seed + 8, H // 5) - 128) * 3 * Q // 128
            cell, border = stone(x * Q + Q // 2 + wx, y * Q + Q // 2 + wy)
            # Height: bevelled near the border, then flat with a rough top.
            rough = value_noise(x, y, 4, seed + 2, H // 4) // 16
            field[y][x + 1] = min(border, 3 * Q) * 8 + rough
            cells[y][x + 1] = (cell, border)

    def hf(x, y):
        return field[y % H][x + 1]

    rock = (118, 104, 90)
    crevice = (40, 34, 32)
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            depth = min(x, W - 1 - x)
            # Light comes out of the cave: from the side of column 0 on the low half and
            # from the side of column 99 on the high half, turning smoothly in between.
            toward = (x - 50) * 256 // 24
            toward = -256 if toward < -256 else 256 if toward > 256 else toward
            gx = hf(x + 1, y) - hf(x - 1, y)
            gy = hf(x, y + 1) - hf(x, y - 1)
            light = (gx * toward - gy * 110) // 256
            light = -46 if light < -46 else 46 if light > 46 else light
            cell, border = cells[y][x + 1]
            broad = (value_noise(x, y, 10, seed + 1, H // 10) - 128) // 8
            grain = (hash3(x, y, seed + 6) & 7) - 4
            shade = light + tone[cell] + broad + grain - depth * 2 // 3
            colour = tuple(clamp8(rock[k] + shade) for k in range(3))
            if border < Q:
                colour = mix(colour, crevice, 190 - border * 30)
            # The lit rock surface facing the cave, with a shadowed lip behind it.
            # Its depth changes along the cave (separately on each side), 2 to 4 pixels.
            side = 0 if x < W // 2 else 1
            lip = 2 + value_noise(side * 500, y, 5, seed + 9, H // 5) * 3 // 256
            if depth < lip:
                lit = (212, 192, 158) if depth < lip - 1 else (178, 158, 128)
                lift = light // 3 + grain + tone[cell] // 2
                colour = tuple(clamp8(lit[k] + lift) for k in range(3))
            elif depth == lip:
                colour = mix(colour, crevice, 110)
            row.append(colour)
        rows.append(row)
    return W, H, rows


# ---------------------------------------------------------------------------
# explosion.bmp: 15 frames of 35 x 50, growing and fading
# ---------------------------------------------------------------------------

FRAME_ACROSS = 35  # native x; landscape height
FRAME_ALONG = 50  # native y; landscape width
FRAME_X = (0, 35, 71, 106, 142, 177)
EXPLOSION_W = 212
EXPLOSION_H = 150
# Centre of the blast in landscape coordinates of a frame (X right, Y down): about the
# middle of the helicopter's cabin.
BLAST_X = 27
BLAST_Y = 19

FIRE_RAMP = (
    (0, (96, 22, 14)),  # glowing embers
    (60, (176, 38, 16)),
    (110, (232, 90, 20)),
    (160, (255, 156, 34)),
    (205, (255, 220, 84)),
    (240, (255, 250, 196)),
    (256, (255, 255, 240)),
)
SMOKE = ((86, 80, 78), (58, 54, 54))  # light and shaded smoke

BAYER4 = ((0, 8, 2, 10), (12, 4, 14, 6), (3, 11, 1, 9), (15, 7, 13, 5))


def fire_colour(heat):
    heat = 0 if heat < 0 else 255 if heat > 255 else heat
    for k in range(1, len(FIRE_RAMP)):
        h1, c1 = FIRE_RAMP[k]
        if heat < h1:
            h0, c0 = FIRE_RAMP[k - 1]
            return mix(c0, c1, (heat - h0) * 256 // (h1 - h0))
    return FIRE_RAMP[-1][1]


def make_explosion():
    seed = 0x3A5F0C21
    rng = XorShift32(seed)
    # Puffs of fire: an offset from the centre, a size and a start frame each; the first
    # is the fire ball itself.
    puffs = [(0, 0, 11, 0)]
    for _ in range(8):
        ox = rng.between(-8, 8)
        oy = rng.between(-4, 4)
        puffs.append((ox, oy, rng.between(5, 7), rng.between(1, 3)))
    # Sparks: a velocity in 1/16 pixel per frame and a lifetime in frames.
    sparks = []
    while len(sparks) < 16:
        vx = rng.between(-100, 100)
        vy = rng.between(-70, 70)
        if vx * vx + vy * vy >= 60 * 60:
            sparks.append((vx, vy, rng.between(3, 7)))

    LW, LH = FRAME_ALONG, FRAME_ACROSS
    # Growth of a puff's radius in 1/16 of its size, by age in frames.
    growth = (9, 11, 13, 14, 15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16)
    # Of every 16 pixels of the cloud, how many remain as it thins out.
    remain = (16, 16, 16, 16, 16, 16, 16, 16, 16, 13, 11, 8, 6, 4, 2)
    sheet = [[BLACK] * EXPLOSION_W for _ in range(EXPLOSION_H)]
    for f in range(15):
        pic = [[BLACK] * LW for _ in range(LH)]
        smoke = 0 if f < 5 else min(256, (f - 4) * 48)  # share of smoke in the colour
        rise = f // 4  # the cloud drifts up as it cools
        for y in range(LH):
            for x in range(LW):
                best = None
                low = 0
                for ox, oy, size, born in puffs:
                    age = f - born
                    if age < 0:
                        continue
                    r16 = size * growth[age]  # radius in 1/16 pixel
                    # Puffs move outward a little as they grow.
                    cx = BLAST_X * 16 + ox * (16 + age)
                    cy = (BLAST_Y - rise) * 16 + oy * (16 + age)
                    dx = x * 16 + 8 - cx
                    dy = y * 16 + 8 - cy
                    wobble = (value_noise(x * 2, y * 2 + f * 5, 5, seed + born) - 128) // 6
                    d = isqrt(dx * dx + dy * dy) + wobble
                    if d >= r16:
                        continue
                    # Hot in the middle of a young puff, cooler to its rim and with age.
                    heat = 280 - age * 24 - d * 130 // r16 - born * 12
                    if best is None or heat > best:
                        best = heat
                        low = (dy + r16 // 2) * 256 // r16  # 0 top .. 384 bottom
                if best is None or BAYER4[y % 4][x % 4] >= remain[f]:
                    continue
                colour = fire_colour(best)
                if smoke:
                    shade = mix(SMOKE[0], SMOKE[1], 0 if low < 0 else min(low, 256))
                    glow = best * 256 // 160  # hot parts keep glowing through the smoke
                    glow = 0 if glow < 0 else 256 if glow > 256 else glow
                    keep = glow * (256 - smoke) // 256 + (256 - smoke) // 4
                    colour = mix(shade, colour, min(keep, 256))
                pic[y][x] = colour
        # Sparks fly out straight, falling a little, and cool from yellow to red.
        for vx, vy, life in sparks:
            if f == 0 or f > life:
                continue
            for trail in range(3):
                t = f * 16 - trail * 6  # in 1/16 frame
                sx = BLAST_X + (vx * t) // 256
                sy = BLAST_Y + (vy * t) // 256 + (t * t) // 2560
                if 0 <= sx < LW and 0 <= sy < LH and pic[sy][sx] == BLACK:
                    pic[sy][sx] = fire_colour(270 - f * 130 // life - trail * 60)
        frame = turn_for_screen(pic)  # FRAME_ALONG rows of FRAME_ACROSS columns
        x0 = FRAME_X[f % 6]
        y0 = 50 * (f // 6)
        for j in range(FRAME_ALONG):
            for i in range(FRAME_ACROSS):
                col = frame[j][i]
                assert col == BLACK or not packs_to_zero(col)
                sheet[y0 + j][x0 + i] = col
    return EXPLOSION_W, EXPLOSION_H, sheet


# ---------------------------------------------------------------------------
# icon-N.png: the desktop icons, the helicopter between the cave's rock bands
# ---------------------------------------------------------------------------

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

SKY = (100, 100, 255)  # the game's sky
ROCK = (118, 104, 90)
ROCK_LIT = (212, 192, 158)  # the rock surface facing the cave, as in grass.bmp
ROCK_LIP = (78, 68, 60)

# The rock edges as polylines over the icon's width, in thousandths of its size: the ceiling's
# lower edge and the floor's upper edge, bending as the cave does.
CEILING_EDGE = ((0, 215), (250, 165), (500, 245), (750, 185), (1000, 230))
FLOOR_EDGE = ((0, 800), (250, 760), (500, 830), (750, 775), (1000, 810))

SUB = 4  # samples per pixel along each axis, for smooth edges


def below_edge(edge, sx, sy, units):
    """True if sample (sx, sy), in 1/units of the icon's size, lies below the polyline edge
    (at a greater y). Exact integer arithmetic."""
    for (x0, y0), (x1, y1) in zip(edge, edge[1:]):
        if sx * 1000 < x1 * units or (x1, y1) == edge[-1]:
            # sy / units > y0 / 1000 + (y1 - y0) / 1000 * (sx / units - x0 / 1000) / ((x1 - x0) / 1000)
            return sy * 1000 * (x1 - x0) > y0 * units * (x1 - x0) + (y1 - y0) * (sx * 1000 - x0 * units)
    return False


def icon_background(n):
    """The rounded tile of sky and rock, as (r, g, b, a) rows; a in 0..255."""
    units = n * 2 * SUB  # sample coordinates: odd multiples of 1/(2 SUB) pixel
    margin = units // 16
    radius = units // 6
    low, high = margin, units - margin
    lit = max(units // 24, 2 * SUB)  # at least a pixel of lit surface
    lip = max(units // 48, SUB)
    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            acc = [0, 0, 0]
            covered = 0
            for j in range(SUB):
                sy = (2 * SUB) * y + 2 * j + 1
                for i in range(SUB):
                    sx = (2 * SUB) * x + 2 * i + 1
                    if not (low <= sx < high and low <= sy < high):
                        continue
                    cx = min(max(sx, low + radius), high - radius)
                    cy = min(max(sy, low + radius), high - radius)
                    if (sx - cx) ** 2 + (sy - cy) ** 2 > radius * radius:
                        continue
                    if not below_edge(CEILING_EDGE, sx, sy, units):
                        colour = ROCK_LIP if below_edge(CEILING_EDGE, sx, sy + lit + lip, units) else ROCK
                        if below_edge(CEILING_EDGE, sx, sy + lit, units):
                            colour = ROCK_LIT
                    elif below_edge(FLOOR_EDGE, sx, sy, units):
                        colour = ROCK_LIP if not below_edge(FLOOR_EDGE, sx, sy - lit - lip, units) else ROCK
                        if not below_edge(FLOOR_EDGE, sx, sy - lit, units):
                            colour = ROCK_LIT
                    else:
                        colour = SKY
                    for k in range(3):
                        acc[k] += colour[k]
                    covered += 1
            if covered:
                row.append(tuple((acc[k] + covered // 2) // covered for k in range(3)) + (covered * 255 // (SUB * SUB),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def make_icon(n, heli):
    """An n x n icon: the background tile with the helicopter, 3/4 of the icon across, in the
    middle. Each helicopter pixel covers n/64 icon pixels along each axis; an icon pixel takes
    the area-weighted mean of what covers it."""
    rows = icon_background(n)
    hw, hh = len(heli[0]), len(heli)
    # Lengths in 1/64 of an icon pixel, so that a helicopter pixel is n long.
    x0 = (64 * n - hw * n) // 2
    y0 = (64 * n - hh * n) // 2
    full = 64 * 64
    for y in range(n):
        top, bottom = 64 * y, 64 * y + 64
        j0 = max(0, (top - y0) // n)
        j1 = min(hh, (bottom - y0 + n - 1) // n)
        for x in range(n):
            left, right = 64 * x, 64 * x + 64
            i0 = max(0, (left - x0) // n)
            i1 = min(hw, (right - x0 + n - 1) // n)
            weight = 0
            acc = [0, 0, 0]
            for j in range(j0, j1):
                wy = min(bottom, y0 + (j + 1) * n) - max(top, y0 + j * n)
                if wy <= 0:
                    continue
                for i in range(i0, i1):
                    colour = heli[j][i]
                    if colour == MAGENTA:
                        continue
                    wx = min(right, x0 + (i + 1) * n) - max(left, x0 + i * n)
                    if wx <= 0:
                        continue
                    w = wx * wy
                    weight += w
                    for k in range(3):
                        acc[k] += w * colour[k]
            if weight == 0:
                continue
            r, g, b, a = rows[y][x]
            # The helicopter over the tile: premultiplied, so that its edges blend with the
            # tile's own coverage.
            out_a = (weight * 255 + a * (full - weight) + full // 2) // full
            if out_a == 0:
                continue
            mixed = [
                (acc[k] * 255 + (r, g, b)[k] * a * (full - weight) + out_a * full // 2) // (out_a * full)
                for k in range(3)
            ]
            rows[y][x] = (mixed[0], mixed[1], mixed[2], out_a)
    return rows


def write_png(path, rows):
    """Writes rows (top row first, each a list of (r, g, b, a)) as an 8-bit RGBA PNG."""
    height = len(rows)
    width = len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for pixel in row:
            raw += bytes(pixel)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


# ---------------------------------------------------------------------------


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = argv[1] if len(argv) > 1 else here
    if not os.path.exists(FONT_FILE):
        sys.stderr.write("generate.py: %s not found (package console-setup-linux)\n" % FONT_FILE)
        return 2
    os.makedirs(outdir, exist_ok=True)
    for name, make in (
        ("heli.bmp", make_heli),
        ("font.bmp", lambda: make_font(FONT_FILE)),
        ("grass.bmp", make_grass),
        ("explosion.bmp", make_explosion),
    ):
        width, height, rows = make()
        write_bmp(os.path.join(outdir, name), width, height, rows)
    heli = draw_heli()
    for n in ICON_SIZES:
        write_png(os.path.join(outdir, "icon-%d.png" % n), make_icon(n, heli))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
