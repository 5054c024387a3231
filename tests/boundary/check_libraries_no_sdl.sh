#!/usr/bin/env bash
# The game's own libraries call nothing of SDL: no undefined symbol of theirs is SDL's. Only the
# window driver (tanvek_platform_sdl) and the test programs that compare with SDL may use it.
#   check_libraries_no_sdl.sh NM LIBRARY...
set -uo pipefail
nm=${1:?usage: check_libraries_no_sdl.sh NM LIBRARY...}
shift
command -v "$nm" >/dev/null || { echo "$nm is missing: not checked"; exit 77; }
status=0
for library in "$@"; do
  if ! undefined=$("$nm" -u "$library" 2>/dev/null); then
    echo "$nm cannot read $library: not checked"
    exit 77
  fi
  # A library that calls nothing outside itself would prove nothing about the check.
  [[ -n $undefined ]] || { echo "$library has no undefined symbols at all"; exit 1; }
  sdl=$(awk '{print $NF}' <<<"$undefined" | grep -E '^_?SDL_' | sort -u)
  if [[ -n $sdl ]]; then
    echo "$library calls SDL: $(tr '\n' ' ' <<<"$sdl")"
    status=1
  else
    echo "$library calls no SDL"
  fi
done
exit "$status"
