#!/usr/bin/env bash
# Regenerates the four pictures into a temporary directory and compares them byte for byte
# with the committed ones. Exits 77 (skipped) when the console font they are drawn from is
# not installed, 1 when a picture differs or is missing.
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
if ((status == 0)); then
  echo "OK: the four pictures match their generator"
fi
exit "$status"
