#!/usr/bin/env bash
# The platform's core and headless driver stand without SDL, and so does loading pictures: the
# test programs that exercise them (platform_tests, test_loader) need no SDL library at run time.
#   check_no_sdl.sh PROGRAM...
set -uo pipefail
(($# > 0)) || { echo "usage: check_no_sdl.sh PROGRAM..."; exit 2; }
command -v readelf >/dev/null || { echo "readelf is missing: not checked"; exit 77; }
status=0
for program in "$@"; do
  [[ $(head -c 4 "$program" | od -An -c | tr -d ' ') == 177ELF ]] ||
    { echo "$program is not an ELF program: not checked"; exit 77; }
  needed=$(readelf -d "$program" | awk '/NEEDED/ {print $NF}' | tr -d '[]')
  if grep -Eqi 'sdl|libX11' <<<"$needed"; then
    echo "$program needs $(grep -Ei 'sdl|libX11' <<<"$needed" | tr '\n' ' ')"
    status=1
  else
    echo "$program needs neither SDL nor Xlib (it needs: $(tr '\n' ' ' <<<"$needed"))"
  fi
done
exit "$status"
