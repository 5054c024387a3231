#!/usr/bin/env bash
# Measures the window driver's pacing: the game played in a real window under a private X
# server for a while, three times, at the default scale (or --scale N). Prints, for each run
# and as medians, the simulation steps per second (goal: 140 or more) and the CPU time the
# game's process takes (goal: at most 10 % of one core).
#   scripts/bench_window.sh [--seconds S] [--scale N] [--screen WxH] [--runs R] [TANVEK]
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
ROOT=$PWD

seconds=10
scale_args=()
screen=1920x1080
runs=3
TANVEK=""
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --scale) scale_args=(--scale "$2"); shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -*) echo "bench_window.sh: unknown option $1" >&2; exit 2 ;;
    *) TANVEK=$1; shift ;;
  esac
done
if [[ -z $TANVEK ]]; then
  TANVEK=$ROOT/build/tanvek
  if [[ ! -x $TANVEK ]]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
    cmake --build build -j"$(nproc)" --target tanvek >/dev/null || exit 1
  fi
fi
TANVEK=$(realpath "$TANVEK")

# shellcheck source=../tests/window/window_lib.sh
source "$ROOT/tests/window/window_lib.sh"
make_work
start_xvfb "${screen}x24"
ticks_per_second=$(getconf CLK_TCK)

# CPU ticks (user + system) of process $1.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# The value of key $2 in stats file $1.
stat_value() { sed -n "s/^$2=//p" "$1"; }

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

all_steps=() all_cpu=()
for ((run = 1; run <= runs; run++)); do
  stats="$WORK/stats$run"
  TANVEK_STATS=$stats start_game "run$run" "${scale_args[@]}"
  wait_window
  scale=$((WW / 320))
  sleep 0.5
  # Play: hold the stylus over "New Game" for 0.1 s, lift it for 0.1 s, and again. A press on
  # the menu starts a new game; during a flight the helicopter climbs and sinks in turn.
  x=$((165 * scale + scale / 2)) y=$((84 * scale + scale / 2))
  start_ticks=$(cpu_ticks "$GAME_PID")
  start_time=$(date +%s.%N)
  end=$(echo "$start_time + $seconds" | bc)
  while (($(echo "$(date +%s.%N) < $end" | bc))); do
    xdotool mousemove --window "$WID" "$x" "$y" mousedown 1
    sleep 0.1
    xdotool mouseup 1
    sleep 0.1
  done
  end_ticks=$(cpu_ticks "$GAME_PID")
  end_time=$(date +%s.%N)
  kill -TERM "$GAME_PID"
  wait_exit "$GAME_PID" 10
  ((EXIT_CODE == 0)) || fail "run $run ended with exit code $EXIT_CODE"
  [[ -f $stats ]] || fail "run $run wrote no figures"

  cpu=$(echo "scale=2; 100 * ($end_ticks - $start_ticks) / $ticks_per_second / ($end_time - $start_time)" | bc)
  mean=$(stat_value "$stats" step_ms_mean)
  steps=$(echo "scale=1; 1000 / $mean" | bc)
  late=$(echo "scale=1; 100 * $(stat_value "$stats" steps_late) / $(stat_value "$stats" steps)" | bc)
  loop=$(stat_value "$stats" loop_ms)
  passes=$(echo "scale=0; 1000 * $(stat_value "$stats" polls) / $loop" | bc)
  presents=$(echo "scale=1; 1000 * $(stat_value "$stats" screen_presents) / $loop" | bc)
  printf 'run %d: scale %d, %s steps/s (%s %% of steps late), CPU %s %% of one core, %s passes/s, %s presents/s\n' \
    "$run" "$scale" "$steps" "$late" "$cpu" "$passes" "$presents"
  all_steps+=("$steps") all_cpu+=("$cpu")
done

steps=$(median "${all_steps[@]}")
cpu=$(median "${all_cpu[@]}")
verdict() { if (($(echo "$1" | bc))); then echo "met"; else echo "MISSED"; fi; }
echo "median of $runs runs: $steps steps/s (goal >= 140: $(verdict "$steps >= 140")), CPU $cpu % of one core (goal <= 10: $(verdict "$cpu <= 10"))"
