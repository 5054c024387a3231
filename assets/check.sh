#!/usr/bin/env bash
# Regenerates the four pictures and the icons into a temporary directory and compares them with
# the committed ones: the pictures byte for byte, the icons by what they decode to (their
# compressed bytes depend on the zlib at hand). Exits 77 (skipped) when the console font the
# pictures are drawn from is not installed, 1 when a picture or an icon differs or is missing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
font="$(sed -n 's/^FONT_FILE = "\(.*\)"$/\1/p' "$here/generate.py")"
if [[ -z "$font" || ! -f "$font" ]]; then
  echo "SKIP: font ${font:-?} not installed (Debian package console-setup-linux)"
  exit 77
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
python3 "$here/generate.py" "$out"

status=0
for picture in heli.bmp font.bmp grass.bmp explosion.bmp; do
  if ! cmp "$here/$picture" "$out/$picture"; then
    echo "DIFFERS: $picture (regenerate with: python3 assets/generate.py)"
    status=1
  fi
done
# The size, the pixel format and the pixels of a PNG file written by generate.py, as one line.
png_pixels() {
  python3 -c '
import hashlib, struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
pos, header, idat = 8, None, b""
while pos < len(data):
    (length,) = struct.unpack(">I", data[pos : pos + 4])
    kind, body = data[pos + 4 : pos + 8], data[pos + 8 : pos + 8 + length]
    header = body if kind == b"IHDR" else header
    idat += body if kind == b"IDAT" else b""
    pos += 12 + length
print(header.hex(), hashlib.sha256(zlib.decompress(idat)).hexdigest())
' "$1"
}

icons=$(sed -n 's/^ICON_SIZES = (\(.*\))$/\1/p' "$here/generate.py" | tr -d ,)
[[ -n $icons ]] || { echo "no ICON_SIZES in generate.py"; exit 1; }
for size in $icons; do
  icon="icon-$size.png"
  if [[ ! -f $here/$icon ]]; then
    echo "MISSING: $icon (regenerate with: python3 assets/generate.py)"
    status=1
  elif [[ $(png_pixels "$here/$icon") != "$(png_pixels "$out/$icon")" ]]; then
    echo "DIFFERS: $icon (regenerate with: python3 assets/generate.py)"
    status=1
  fi
done
if ((status == 0)); then
  echo "OK: the four pictures and the icons ($icons) match their generator"
fi
exit "$status"
