#!/usr/bin/env bash
# Headless throughput: virtual seconds of play per wall-clock second, for the 60-second script
# bench/headless-60s.txt, and the largest resident size. Median of five runs of each executable
# given, run side by side.
#   scripts/bench_headless.sh [TANVEK...]   (default: build/tanvek)
set -euo pipefail
cd "$(dirname "$0")/.."
script=$PWD/bench/headless-60s.txt
[ $# -gt 0 ] || set -- build/tanvek
exes=()
for exe in "$@"; do exes+=("$(realpath "$exe")"); done
set -- "${exes[@]}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
declare -A times memory
for _ in 1 2 3 4 5; do
  for exe in "$@"; do
    out=$( (cd "$work" && /usr/bin/time -f '%e %M' "$exe" --headless --script "$script") 2>&1 |
      tail -n 1)
    times[$exe]+="${out% *} "
    memory[$exe]+="${out#* } "
  done
done
median() { tr ' ' '\n' | grep . | sort -g | sed -n 3p; }
for exe in "$@"; do
  t=$(median <<<"${times[$exe]}")
  m=$(median <<<"${memory[$exe]}")
  printf '%s: %.0f virtual s per s (median %.2f s for 60 s of play), %s KB resident\n' \
    "$exe" "$(echo "60 / $t" | bc -l)" "$t" "$m"
done
