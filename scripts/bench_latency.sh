#!/usr/bin/env bash
# Press-to-picture latency of the window under a private X server, beside the least SDL2
# program that repaints on a press (bench/peers/peer_window.c): presses through XTest at random
# moments and reads the window back until the press shows (bench/latency/press_latency.c).
#   scripts/bench_latency.sh [--presses N] [--scale S] [TANVEK...]   (default: build/tanvek)
# For each executable: in flight (the helicopter's climb) and on the still menu ("New Game"
# pressed), median and 90th percentile in ms. Goals: flight at most 9 ms median and 12 ms at
# p90; the menu at most 1.2 x the peer's median.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
ROOT=$PWD

presses=30
scale=4
exes=()
while (($#)); do
  case $1 in
    --presses) presses=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    -*) echo "bench_latency.sh: unknown option $1" >&2; exit 2 ;;
    *) exes+=("$(realpath "$1")"); shift ;;
  esac
done
((${#exes[@]})) || exes=("$ROOT/build/tanvek")
if [[ ! -x $ROOT/build/bench/bench_press_latency || ! -x $ROOT/build/bench/bench_peer_window ]]; then
  cmake -S . -B build -DTANVEK_BENCH=ON >/dev/null || exit 1
  cmake --build build -j4 --target bench_press_latency bench_peer_window >/dev/null || exit 1
fi
PRESS=$ROOT/build/bench/bench_press_latency
PEER=$ROOT/build/bench/bench_peer_window

# shellcheck source=lib/game_window.sh
source "$ROOT/scripts/lib/game_window.sh"
make_work
start_xvfb 1920x1200x24

# Runs the harness in mode $2 against the window titled $1; prints its summary line.
harness() {
  local wid
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
  [[ -n $wid ]] || fail "no window titled $1 appeared"
  sleep 1
  "$PRESS" "$wid" "$2" "$presses" "$RANDOM" >"$WORK/press.out" || fail "the harness failed: $(tail -n 3 "$WORK/press.out")"
  tail -n 1 "$WORK/press.out"
}

echo "press to picture at scale $scale, $presses presses each (ms)"
"$PEER" click "$scale" &
peer=$!
CHILD_PIDS="${CHILD_PIDS:-} $peer"
echo "peer, repaint on press: $(harness Peer change)"
kill -TERM "$peer"
wait "$peer"
for exe in "${exes[@]}"; do
  for mode in flight menu; do
    TANVEK=$exe start_game "$mode" --scale "$scale"
    echo "$mode: $(harness Tanvek "$mode")  $exe"
    kill -TERM "$GAME_PID"
    wait_exit "$GAME_PID" 10
  done
done
