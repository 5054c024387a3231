#!/usr/bin/env bash
# The time --verify takes over a long recording, side by side with a plain headless replay of
# it: the long golden flight (some 11.7 minutes of play), median of three runs of each, and the
# figure for ten minutes of play.
#   scripts/bench_verify.sh [TANVEK] [RECORDING]
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/tanvek}")
recording=$(realpath "${2:-tests/golden/long-flight/run.rec}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
# The virtual duration, as --verify reports it.
virtual=$(cd "$work" && "$exe" --verify "$recording" | sed -n 's/^duration: \([0-9.]*\) s.*/\1/p')
median() { tr ' ' '\n' | grep . | sort -g | sed -n 2p; }
declare -A times
for _ in 1 2 3; do
  for mode in replay verify; do
    if [[ $mode == replay ]]; then
      args=(--headless --replay "$recording")
    else
      args=(--verify "$recording")
    fi
    t=$( (cd "$work" && /usr/bin/time -f '%e' "$exe" "${args[@]}" >/dev/null) 2>&1 | tail -n 1)
    times[$mode]+="$t "
  done
done
for mode in replay verify; do
  t=$(median <<<"${times[$mode]}")
  printf '%-7s %.2f s for %.0f s of play (%.2f s for ten minutes)\n' "$mode" "$t" "$virtual" \
    "$(echo "$t * 600 / $virtual" | bc -l)"
done
