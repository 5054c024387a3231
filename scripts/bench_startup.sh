#!/usr/bin/env bash
# Start-up: the time from exec to the first frame handed to the window system, for the game in
# a window under a private X server and, side by side, for the least SDL2 program that shows a
# frame in a window of the same size (bench/startup/minimal_window.c), the floor. Runs each in
# turn, R times, and prints the medians and each game's ratio to the floor (goal: 1.3 or less).
#   scripts/bench_startup.sh [--runs R] [--scale N] [TANVEK...]   (default: build/tanvek)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
ROOT=$PWD

runs=15
scale=4
exes=()
while (($#)); do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    -*) echo "bench_startup.sh: unknown option $1" >&2; exit 2 ;;
    *) exes+=("$(realpath "$1")"); shift ;;
  esac
done
((${#exes[@]})) || exes=("$ROOT/build/tanvek")
if [[ ! -x $ROOT/build/bench/bench_launch || ! -x $ROOT/build/bench/bench_minimal_window ]]; then
  cmake -S . -B build -DTANVEK_BENCH=ON >/dev/null || exit 1
  cmake --build build -j"$(nproc)" --target bench_launch bench_minimal_window >/dev/null || exit 1
fi
LAUNCH=$ROOT/build/bench/bench_launch
MINIMAL=$ROOT/build/bench/bench_minimal_window

# shellcheck source=lib/game_window.sh
source "$ROOT/scripts/lib/game_window.sh"
make_work
start_xvfb 1920x1080x24

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# Milliseconds from the exec noted in file $1 to the time $2 (nanoseconds, the same clock).
since_exec() { echo "scale=2; ($2 - $(cat "$1")) / 1000000" | bc; }

# The floor: the minimal program prints its first frame's time and ends by itself.
floor_once() {
  local out
  out=$("$LAUNCH" "$WORK/exec" "$MINIMAL" "$scale") || fail "the minimal program failed"
  since_exec "$WORK/exec" "${out#first_frame_ns=}"
}

# The game: started, its window waited for, closed; its figures tell when the first frame went.
game_once() {
  local exe=$1 stats="$WORK/stats"
  rm -f "$stats"
  mkdir -p "$WORK/game"
  (cd "$WORK/game" && TANVEK_STATS=$stats exec "$LAUNCH" "$WORK/exec" "$exe" --scale "$scale" \
    >"$WORK/game.out" 2>"$WORK/game.err") &
  GAME_PID=$!
  CHILD_PIDS="${CHILD_PIDS:-} $GAME_PID"
  wait_window
  sleep 0.3
  kill -TERM "$GAME_PID"
  wait_exit "$GAME_PID" 10
  ((EXIT_CODE == 0)) || fail "$exe ended with exit code $EXIT_CODE"
  local shown
  shown=$(sed -n 's/^first_frame_ns=//p' "$stats" 2>/dev/null)
  [[ -n $shown && $shown != 0 ]] || fail "$exe wrote no first_frame_ns (an older executable?)"
  since_exec "$WORK/exec" "$shown"
}

floors=()
declare -A times
for ((run = 1; run <= runs; run++)); do
  floors+=("$(floor_once)")
  for exe in "${exes[@]}"; do
    times[$exe]+="$(game_once "$exe") "
  done
done
floor=$(median "${floors[@]}")
printf 'exec to first frame at scale %d, medians of %d runs: minimal SDL2 program %s ms\n' \
  "$scale" "$runs" "$floor"
for exe in "${exes[@]}"; do
  # shellcheck disable=SC2086  # the list splits on purpose
  t=$(median ${times[$exe]})
  printf '  %s ms, %.2f x the floor (goal <= 1.3)  %s\n' "$t" "$(echo "$t / $floor" | bc -l)" "$exe"
done
