#!/usr/bin/env bash
# The platform's core and headless driver stand without SDL: the test program that exercises
# them (platform_tests) needs no SDL library at run time.
#   check_no_sdl.sh PROGRAM
set -uo pipefail
program=${1:?usage: check_no_sdl.sh PROGRAM}
command -v readelf >/dev/null || { echo "readelf is missing: not checked"; exit 77; }
[[ $(head -c 4 "$program" | od -An -c | tr -d ' ') == 177ELF ]] ||
  { echo "$program is not an ELF program: not checked"; exit 77; }
needed=$(readelf -d "$program" | awk '/NEEDED/ {print $NF}' | tr -d '[]')
if grep -qi sdl <<<"$needed"; then
  echo "$program needs SDL: $(grep -i sdl <<<"$needed" | tr '\n' ' ')"
  exit 1
fi
echo "$program needs no SDL (it needs: $(tr '\n' ' ' <<<"$needed"))"
