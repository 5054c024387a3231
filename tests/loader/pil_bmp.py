"""Writes a test picture as a bitmap file with Python's PIL, then decodes that file with PIL.

Usage: pil_bmp.py MODE WIDTH HEIGHT OUT.bmp OUT.rgb
MODE is a PIL image mode ("1", "L", "RGB") or "P5", an 8-bit picture with a 5-colour palette.
OUT.rgb receives PIL's own decoding of OUT.bmp: 8-bit red, green, blue, top row first.
"""

import sys

from PIL import Image


def main():
    mode, width, height, bmp_path, rgb_path = sys.argv[1:]
    width, height = int(width), int(height)
    cells = [(x, y) for y in range(height) for x in range(width)]
    if mode == "P5":
        image = Image.new("P", (width, height))
        image.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 99, 199, 250, 128, 3])
        image.putdata([(x * 3 + y) % 5 for x, y in cells])
    elif mode == "1":
        image = Image.new("1", (width, height))
        image.putdata([255 if (x + 2 * y) % 3 else 0 for x, y in cells])
    elif mode == "L":
        image = Image.new("L", (width, height))
        image.putdata([(x * 11 + y * 17) & 0xFF for x, y in cells])
    elif mode == "RGB":
        image = Image.new("RGB", (width, height))
        image.putdata([(x * 11, y * 23 + 3, (x * y * 7 + 40) & 0xFF) for x, y in cells])
    else:
        sys.exit("unknown mode " + mode)
    image.save(bmp_path, format="BMP")
    with Image.open(bmp_path) as decoded:
        with open(rgb_path, "wb") as out:
            out.write(decoded.convert("RGB").tobytes())


if __name__ == "__main__":
    main()
